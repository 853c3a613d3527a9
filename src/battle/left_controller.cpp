// The player's commander: hotkeys, power-ups and the multiplier.
#include "battle/left_controller.hpp"

#include <array>

#include "battle/commander_rules.hpp"
#include "core/control_ids.hpp"
#include "engine/core/input.hpp"
#include "engine/core/scene.hpp"
#include "shell/ironmire.hpp"
#include "ui/battle_controls.hpp"
#include "units/orders.hpp"
#include "units/unit_catalogue.hpp"

namespace ironmire {
namespace {

constexpr int kDecayPeriodSeconds = 3;

// The main row's digit keys, by digit.
constexpr std::array<engine::Key, 10> kDigitKeys = {
    engine::Key::Num0, engine::Key::Num1, engine::Key::Num2, engine::Key::Num3, engine::Key::Num4,
    engine::Key::Num5, engine::Key::Num6, engine::Key::Num7, engine::Key::Num8, engine::Key::Num9};

}  // namespace

bool spawn_button_enabled(const engine::Scene& scene, int unitCode) {
  const BattleParts* parts = battle_parts(scene);
  const UnitRow* row = unitRow(unitCode);
  if (!parts || !row) return false;
  const engine::InstanceId id = parts->controls->*row->button;
  const auto* button = static_cast<const BtnSpawnUnit*>(scene.findEvenInactive(id));
  return button && button->enabled;
}

void LeftController::onCreate() {
  visible = false;
  if (BattleParts* parts = battle_parts(*this)) parts->left = this;
  ironmire(*this).battle().player.startSpawnAt(kStartX, kStartX);
  setTimer(kDecay, scene().stepsPerSecond());
}

void LeftController::hotkeys() {
  const engine::Input& in = scene().input();
  engine::Scene& s = scene();
  if (in.released(engine::Key::W)) advance_troops(s);
  if (in.released(engine::Key::S)) hold_troops(s);
  // The digit keys follow the wide row's hotkey labels, not the unit codes; in key order.
  for (char digit = '1'; digit <= '9'; ++digit) {
    const UnitRow* row = unitRowByHotkey(digit);
    if (!row || !in.released(kDigitKeys[static_cast<std::size_t>(digit - '0')])) continue;
    if (spawn_button_enabled(s, row->code)) spawn_unit(s, row->code);
  }
}

void LeftController::onDestroy() {
  // The parts outlive a commander taken out of a running battle; no pointer to it may stay.
  if (BattleParts* parts = battle_parts(*this); parts && parts->left == this) parts->left = nullptr;
}

void LeftController::onStep() {
  hotkeys();
  power_up_check(scene(), kPlayer);
  ironmire(*this).battle().player.stepMultiplier();
}

void LeftController::onTimer(int timer) {
  if (timer != kDecay) return;
  ironmire(*this).battle().player.decayMultiplier();
  setTimer(kDecay, kDecayPeriodSeconds * scene().stepsPerSecond());
}

}  // namespace ironmire
