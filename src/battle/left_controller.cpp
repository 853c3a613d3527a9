// The player's commander: hotkeys, power-ups and the multiplier.
#include "battle/left_controller.hpp"

#include <array>

#include "battle/battle_controller.hpp"
#include "battle/commander_rules.hpp"
#include "engine/core/input.hpp"
#include "engine/core/scene.hpp"
#include "shell/ironmire.hpp"
#include "ui/battle_controls.hpp"
#include "units/orders.hpp"

namespace ironmire {
namespace {

constexpr int kDecayPeriodSeconds = 3;

// The digit keys follow the wide layout's hotkey labels, not the unit codes.
struct Hotkey {
  engine::Key key;
  int unitCode;
};
constexpr std::array<Hotkey, 9> kBuyKeys = {{{engine::Key::Num1, 1}, {engine::Key::Num2, 2},
                                             {engine::Key::Num3, 3}, {engine::Key::Num4, 4},
                                             {engine::Key::Num5, 7}, {engine::Key::Num6, 5},
                                             {engine::Key::Num7, 8}, {engine::Key::Num8, 6},
                                             {engine::Key::Num9, 9}}};

}  // namespace

bool spawn_button_enabled(const engine::Scene& scene, int unitCode) {
  const BattleController* ctl = battle_controller(scene);
  if (!ctl) return false;
  engine::InstanceId id;
  switch (unitCode) {
    case 1: id = ctl->soldSpawn; break;
    case 2: id = ctl->snipSpawn; break;
    case 3: id = ctl->tankSpawn; break;
    case 4: id = ctl->artillarySpawn; break;
    case 5: id = ctl->biplaneSpawn; break;
    case 6: id = ctl->flamethrowerSpawn; break;  // the compact layout's is held elsewhere
    case 7: id = ctl->guntankSpawn; break;
    case 8: id = ctl->bomberplaneSpawn; break;
    case 9: id = ctl->engSpawn; break;
    default: return false;
  }
  const auto* button = static_cast<const BtnSpawnUnit*>(scene.findEvenInactive(id));
  return button && button->enabled;
}

void LeftController::onCreate() {
  visible = false;
  BattleState& battle = ironmire(*this).battle();
  battle.PCntBonus = 0;
  battle.PCntMultiplier = 0;
  battle.PMultiplier = 1;
  setTimer(kDecay, scene().stepsPerSecond());
}

void LeftController::hotkeys() {
  const engine::Input& in = scene().input();
  engine::Scene& s = scene();
  if (in.released(engine::Key::W)) advance_troops(s);
  if (in.released(engine::Key::S)) hold_troops(s);
  for (const Hotkey& k : kBuyKeys) {
    if (!in.released(k.key)) continue;
    if (spawn_button_enabled(s, k.unitCode)) spawn_unit(s, k.unitCode);
  }
}

void LeftController::onStep() {
  hotkeys();
  power_up_check(scene(), kPlayer);
  multiplier_step(ironmire(*this).battle(), kPlayer);
}

void LeftController::onTimer(int timer) {
  if (timer != kDecay) return;
  multiplier_decay(ironmire(*this).battle(), kPlayer);
  setTimer(kDecay, kDecayPeriodSeconds * scene().stepsPerSecond());
}

}  // namespace ironmire
