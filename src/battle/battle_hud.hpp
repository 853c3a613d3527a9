// BattleHud: the battle's overlay under the controls: the control-bar shade, the pause panel,
// money, clock, the level line, both sides' bonus gauges and power-ups, the tooltip, and once
// the battle is decided the end panel with its result (it also opens the end buttons then).
#pragma once

#include "engine/core/instance.hpp"

namespace ironmire {

class BattleHud final : public engine::Instance {
 public:
  static constexpr engine::ObjectType kType{"BattleHud"};
  void onCreate() override;
  void onStep() override;
  void onDraw(engine::Renderer&) const override {}
  void onDrawOverlay(engine::Renderer& r) const override;
};

}  // namespace ironmire
