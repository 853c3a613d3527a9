// The weather's water level and ripple.
#include "presentation/weather_controller.hpp"

#include "core/presentation_flags.hpp"
#include "engine/core/game.hpp"
#include "engine/core/random.hpp"
#include "engine/core/scene.hpp"
#include "shell/ironmire.hpp"

namespace ironmire {
namespace {
int rippleSteps(const engine::Scene& s) {
  return s.stepsPerSecond() / 5;
}
}  // namespace

void WeatherController::onCreate() {
  visible = false;
  setTimer(kRipple, rippleSteps(scene()));
}

void WeatherController::onTimer(int timer) {
  if (timer != kRipple) return;
  const BattleParts* parts = battle_parts(*this);
  if (!(parts && parts->presentation->isRaining)) {
    // Up to 2 and back: a rise or fall of one each time, a random pick from the middle.
    if (waterMod >= 2)
      --waterMod;
    else if (waterMod <= 0)
      ++waterMod;
    else
      waterMod = static_cast<int>(game().random().wholeUpTo(2));
  }
  setTimer(kRipple, rippleSteps(scene()));
}

void WeatherController::startSnowy() {
  startWaterLevel = waterLevel = 0;
}

}  // namespace ironmire
