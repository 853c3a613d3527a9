// BackgroundBattle: the parallax backdrop of a battle (sky, mountains, the biome's two hills),
// each layer sliding slower than the field as the view scrolls, darkened at night and in rain.
#pragma once

#include "engine/core/instance.hpp"
#include "engine/core/scene.hpp"

namespace ironmire {

class BackgroundBattle final : public engine::Instance {
 public:
  static constexpr engine::ObjectType kType{"BackgroundBattle"};

  void onCreate() override;
  void onDraw(engine::Renderer& r) const override;
  void applyBiome(bool snow);

  const engine::Sprite* sky = nullptr;  // chosen by the weather: day, rain or night
  const engine::Sprite* mountains = nullptr;
  const engine::Sprite* hills1 = nullptr;
  const engine::Sprite* hills2 = nullptr;
};

// How far the view has scrolled: 0 at the left end of the field, 1 at the right end, and 0
// when the field is no wider than the view. The backdrop and clouds slide by it.
double scroll_ratio(const engine::Scene& scene);
// The left edge of a backdrop layer whose art is `artW` wide: it slides as a layer `spanW` wide
// (or as wide as a wider view) would from the field's left end, with the view at its left end,
// to the field's right end, with the view at its right; on a field narrower than the view the art
// stands in the view's middle, so it goes on beyond the field's ends.
double layer_left(const engine::Scene& scene, double spanW, double artW);

}  // namespace ironmire
