// BattleHud: the battle's overlay under the controls: the control-bar shade, the pause panel,
// money, clock, the level line, both sides' bonus gauges and power-ups, the tooltip, and once
// the battle is decided the end panel with its result (it also opens the end buttons then).
#pragma once

#include "engine/core/instance.hpp"
#include "engine/geom/rect.hpp"

namespace ironmire {

// The pause panel's header stands this far from the panel's top-left corner.
inline constexpr double kPauseHeaderDxPx = -6, kPauseHeaderDyPx = -30;

// The scale of both bonus gauges while the pause panel is open: 1 where, at their place in the
// top corners, neither meets the panel or its header; on a narrower view, small enough for
// both to stand beside the panel, each keeping its corner.
double bonus_gauge_scale(double viewW, double gaugeW, double gaugeTop, double gaugeH,
                         const engine::Rect& panel, const engine::Rect& header);

class BattleHud final : public engine::Instance {
 public:
  static constexpr engine::ObjectType kType{"BattleHud"};
  void onCreate() override;
  void onStep() override;
  void onDraw(engine::Renderer&) const override {}
  void onDrawOverlay(engine::Renderer& r) const override;
};

}  // namespace ironmire
