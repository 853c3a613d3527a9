// The field's side of the weather: what rain does to the clouds and rivers (a field rule the
// battle applies when the weather reports a change), and the surfaces its drops splash on (the
// set the battle hands to its WeatherController).
#pragma once

#include "presentation/weather_controller.hpp"

namespace ironmire {

extern const FieldWeather kFieldWeather;

// Rain has started (true) or stopped: the clouds' dark frames and the rivers' water image; in a
// snowfall (snow) the rivers freeze over a wall `wallDepth` px below their tops, and the walls
// go when it stops.
void field_weather_changed(engine::Scene& scene, bool raining, bool snow, double wallDepth);

}  // namespace ironmire
