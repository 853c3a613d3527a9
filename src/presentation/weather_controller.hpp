// WeatherController: the battle's weather. Every 15 seconds it rolls the level's rain chance and
// starts or stops the rain (a snowfall in the snow biome), and reports the change to the battle
// (BattleCalls::weatherChanged), which notes it and applies the field's rules: dark clouds, and
// in a snowfall rivers frozen over walls the units cross on. It keeps the water level rivers are
// drawn at and makes the water's surface ripple in dry weather; rain darkens the sky and raises
// the water.
#pragma once

#include "engine/core/instance.hpp"

namespace engine {
class Scene;
}

namespace ironmire {

// Where the weather's drops land on the field, whose pieces live in the folders above it: the
// field fills it (battlefield/field_weather.*) and the battle hands it to the weather at
// creation.
struct FieldWeather {
  // Whether a falling drop at the point has reached a surface it splashes on.
  bool (*rainSurfaceAt)(const engine::Scene& scene, double x, double y);
};

class WeatherController final : public engine::Instance {
 public:
  static constexpr engine::ObjectType kType{"WeatherController"};
  enum Timer { kRoll = 0, kRipple = 1 };
  static constexpr int kPeriodSeconds = 15;
  static constexpr double kDryWaterLevel = 5;
  static constexpr double kWallBelowWater = 5;  // a frozen river's wall under its water line

  void onCreate() override;
  // Holds both timers while the battle is paused.
  void onStep() override;
  void onTimer(int timer) override;

  // Starts (on) or stops the rain; nothing changes when it already is as asked, except that
  // the sky is the night sky by night either way.
  void toggle_rain(bool on);
  // Snowy fields start with the water at the top of the river blocks.
  void startSnowy();
  bool raining() const;

  const FieldWeather* field = nullptr;      // none outside a battle: drops splash on nothing
  double rainChance = 0;                    // the level's: the odds each period has rain
  double startWaterLevel = kDryWaterLevel;  // px below a river block's top in dry weather
  double waterLevel = kDryWaterLevel;       // current offset: 0 while it rains
  int waterMod = 0;                         // ripple added to waterLevel: 0, 1 or 2
  int refreshTime = 0;                      // the weather period in steps

 private:
  void setSky(const char* name);  // the backdrop's sky image
  engine::InstanceId rain_;       // the shower while it falls
};

}  // namespace ironmire
