// Power-ups and the multiplier for either side.
#include "battle/commander_rules.hpp"

#include "battle/battle_controller.hpp"
#include "core/control_ids.hpp"
#include "engine/core/random.hpp"
#include "presentation/messages.hpp"
#include "shell/ironmire.hpp"
#include "shell/sound.hpp"

namespace ironmire {

// Both commanders run this from onStep; the references picked by side let the rest of the body
// write straight into that side's fields of BattleState.
void power_up_check(engine::Scene& scene, int side) {
  Ironmire& game = ironmire_of(scene);
  BattleState& b = game.battle();
  const bool player = side == kPlayer;
  double& bonus = player ? b.PCntBonus : b.ECntBonus;
  int& immunity = player ? b.PImmunity : b.EImmunity;
  int& speed = player ? b.PSpeed : b.ESpeed;
  // Points go on banking while a power-up runs, because this return comes before anything is
  // spent.
  if (bonus < kPowerUpCost || immunity == 1 || speed == 1) return;
  // Subtracting keeps the surplus: 260 banked points leave 10 toward the next power-up.
  bonus -= kPowerUpCost;
  const bool immune = game.random().wholeUpTo(1) == 0;
  immunity = immune ? 1 : 0;
  speed = immune ? 0 : 1;
  const int second = scene.stepsPerSecond();
  if (const BattleParts* parts = battle_parts(scene)) {
    BattleController* ctl = parts->controller;
    if (player) {
      ctl->setTimer(BattleController::kPlayerPowerUp, 5 * second);
      ++parts->controls->powerUpsEarned;  // the tutorial's third step waits for one
    } else
      ctl->setTimer(BattleController::kComputerPowerUp, (immune ? 5 : 10) * second);
  }
  if (player) {
    scene.create<TextGrow>(0, 0, immune ? "Temporary Immunity!" : "Speed Boost!",
                           message_colors::kYellow);
    play_sfx(game, "snd_power_up", sound_priority::kSting);
  }
}

void multiplier_step(BattleState& b, int side) {
  const bool player = side == kPlayer;
  double& points = player ? b.PCntMultiplier : b.ECntMultiplier;
  if (points < kMultiplierStepPoints) return;
  // The remainder carries over: 7 points become 2 and the multiplier rises by one, while 12 become
  // 7 and need a second call.
  points -= kMultiplierStepPoints;
  ++(player ? b.PMultiplier : b.EMultiplier);
}

void multiplier_decay(BattleState& b, int side) {
  const bool player = side == kPlayer;
  double& points = player ? b.PCntMultiplier : b.ECntMultiplier;
  int& multiplier = player ? b.PMultiplier : b.EMultiplier;
  if (points > 0) {
    points -= 1;
  } else if (multiplier > 1) {
    multiplier -= 1;
    // Four is one short of kMultiplierStepPoints, so multiplier_step cannot raise the multiplier
    // straight back. From here four ticks empty the counter and the fifth takes the next step
    // down, ending at 1.
    points = 4;
  }
}

}  // namespace ironmire
