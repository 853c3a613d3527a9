// Power-ups and the multiplier for either side.
#include "battle/commander_rules.hpp"

#include "battle/battle_controller.hpp"
#include "core/control_ids.hpp"
#include "engine/core/random.hpp"
#include "presentation/messages.hpp"
#include "shell/ironmire.hpp"
#include "shell/sound.hpp"

namespace ironmire {

// Both commanders call this from onStep, so it runs every step for each side and returns at once
// until powerUpDue() says a power-up is owed. Starting one and arming the controller's timer
// belong together here.
void power_up_check(engine::Scene& scene, int side) {
  Ironmire& game = ironmire_of(scene);
  const bool player = side == kPlayer;
  Side& own = game.battle().side(player);
  if (!own.powerUpDue()) return;
  const bool immune = game.random().wholeUpTo(1) == 0;
  own.startPowerUp(immune);
  // Timers count scene steps, so seconds are multiplied by the scene's rate: at 60 steps a second
  // the player's 5 s becomes 300 steps.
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

}  // namespace ironmire
