// BackgroundBattle: the parallax backdrop of a battle (sky, mountains, the biome's two hills),
// each layer sliding slower than the field as the view scrolls, darkened at night and in rain.
#pragma once

#include "engine/core/instance.hpp"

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

 private:
  // r: how far the view has scrolled, 0 at the left end and 1 at the right.
  double scrollRatio() const;
};

}  // namespace ironmire
