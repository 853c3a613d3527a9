// The weather: its roll, the ripple, the pause hold, and what starting and stopping rain change.
#include "presentation/weather_controller.hpp"

#include "core/battle_calls.hpp"
#include "core/battle_flow.hpp"
#include "core/field_ids.hpp"
#include "core/presentation_flags.hpp"
#include "engine/core/game.hpp"
#include "engine/core/random.hpp"
#include "engine/core/scene.hpp"
#include "presentation/background_battle.hpp"
#include "presentation/rain.hpp"
#include "shell/ironmire.hpp"

namespace ironmire {
namespace {
int rippleSteps(const engine::Scene& s) {
  return s.stepsPerSecond() / 5;
}
}  // namespace

void WeatherController::onCreate() {
  visible = false;
  refreshTime = kPeriodSeconds * scene().stepsPerSecond();
  setTimer(kRoll, 1);  // the first roll in the battle's first step
  setTimer(kRipple, rippleSteps(scene()));
}

void WeatherController::onStep() {
  const BattleParts* parts = battle_parts(*this);
  if (!(parts && parts->flow->paused == 1)) return;
  holdTimer(kRoll);
  holdTimer(kRipple);
}

bool WeatherController::raining() const {
  return scene().find(rain_) != nullptr;
}

void WeatherController::onTimer(int timer) {
  if (timer == kRoll) {
    // A sure chance either way draws nothing, so a dry level's battles keep their numbers.
    bool rain = rainChance >= 1;
    if (rainChance > 0 && rainChance < 1) rain = game().random().realUpTo(1) < rainChance;
    toggle_rain(rain);
    setTimer(kRoll, refreshTime);
    return;
  }
  if (timer != kRipple) return;
  if (!raining()) {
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

void WeatherController::setSky(const char* name) {
  const BattleParts* parts = battle_parts(*this);
  if (!parts) return;
  if (auto* backdrop = scene().get<BackgroundBattle>(parts->field->background))
    backdrop->sky = game().sprite(name);
}

void WeatherController::toggle_rain(bool on) {
  engine::Scene& s = scene();
  BattleParts* parts = battle_parts(*this);
  const bool snow = ironmire(*this).battle().biome == "snow";
  if (on && !raining()) {
    rain_ = s.create<Rain>(0, 0, snow).id();
    setSky("spr_sky_rain");
    waterLevel = 0;  // the water rises to the top of the river blocks
    if (parts) parts->calls->weatherChanged(true, snow, waterLevel + waterMod + kWallBelowWater);
  } else if (!on && raining()) {
    if (engine::Instance* shower = s.find(rain_)) s.destroy(*shower);
    rain_ = {};
    setSky("spr_sky_day");
    waterLevel = startWaterLevel;
    if (parts) parts->calls->weatherChanged(false, snow, 0);
  }
  // By night the sky stays dark whatever the weather.
  if (parts && parts->presentation->night) setSky("spr_sky_night");
}

void WeatherController::startSnowy() {
  startWaterLevel = waterLevel = 0;
}

}  // namespace ironmire
