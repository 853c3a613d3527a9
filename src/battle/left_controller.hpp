// LeftController: the player's side of a battle. Owns the spawn points, turns the hotkeys into
// purchases and orders, grants the player's power-ups and runs the multiplier's decay.
#pragma once

#include "core/spawn_points.hpp"
#include "engine/core/instance.hpp"

namespace ironmire {

class LeftController final : public engine::Instance {
 public:
  static constexpr engine::ObjectType kType{"LeftController"};
  static constexpr double kStartX = 96;
  enum Timer { kDecay = 0 };

  void onCreate() override;
  void onStep() override;
  void onTimer(int timer) override;
  void onDestroy() override;  // takes itself out of the parts

 private:
  void hotkeys();
};

// Is the spawn button behind a hotkey there and enabled? A button the layout did not create is
// not, nor one the compact row keeps under another field; the keys follow the wide row.
bool spawn_button_enabled(const engine::Scene& scene, int unitCode);

}  // namespace ironmire
