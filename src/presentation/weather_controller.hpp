// WeatherController: the battle's weather. It keeps the water level rivers are drawn at and
// makes the water's surface ripple in dry weather. Rain and snowfall join it with the weather
// of the field; until then every battle is fought in dry weather.
#pragma once

#include "engine/core/instance.hpp"

namespace ironmire {

class WeatherController final : public engine::Instance {
 public:
  static constexpr engine::ObjectType kType{"WeatherController"};
  enum Timer { kRipple = 1 };

  void onCreate() override;
  void onTimer(int timer) override;
  // Snowy fields start with the water at the top of the river blocks.
  void startSnowy();

  double rainChance = 0;       // whether it rains is PresentationFlags::isRaining
  double startWaterLevel = 5;  // px below a river block's top in dry weather
  double waterLevel = 5;       // current offset
  int waterMod = 0;            // ripple added to waterLevel: 0, 1 or 2
};

}  // namespace ironmire
