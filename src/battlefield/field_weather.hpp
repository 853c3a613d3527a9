// The field's side of the weather: what rain does to the clouds and rivers, and the surfaces
// its drops splash on. The battle hands this set to its WeatherController.
#pragma once

#include "presentation/weather_controller.hpp"

namespace ironmire {

extern const FieldWeather kFieldWeather;

}  // namespace ironmire
