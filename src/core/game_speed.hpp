// The pace of a battle against the player's clock. A battle always takes 30 steps for each second
// of battle time, so it is fought the same at every speed; the speed says how many seconds of
// battle time pass in one of the player's. Only the window's loop reads it, to pace its steps.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <utility>

namespace ironmire {

// The speeds a battle offers (the keys "-" and "=" and the control by the clock step through
// them), and those a replay offers its viewer.
inline constexpr std::array<double, 4> kBattleSpeeds = {0.5, 1, 2, 3};
inline constexpr std::array<double, 7> kReplaySpeeds = {0.5, 1, 2, 3, 4, 6, 8};

// The speed `steps` places along `speeds` from `speed` (faster for a positive count), held at
// the ends; a speed not in the list goes to the nearest one in the direction asked.
inline double step_speed(std::span<const double> speeds, double speed, int steps) {
  std::size_t at = 0;
  while (at + 1 < speeds.size() && speeds[at] < speed) ++at;
  if (speeds[at] > speed && steps > 0) --steps;  // between two: the faster one is one step up
  long index = static_cast<long>(at) + steps;
  if (index < 0) index = 0;
  if (index >= static_cast<long>(speeds.size())) index = static_cast<long>(speeds.size()) - 1;
  return speeds[static_cast<std::size_t>(index)];
}

// "0.5×", "1×", "3×": how a speed is shown.
inline const char* speed_label(double speed) {
  static constexpr std::array<std::pair<double, const char*>, 7> kLabels = {
      {{0.5, "0.5×"}, {1, "1×"}, {2, "2×"}, {3, "3×"}, {4, "4×"}, {6, "6×"}, {8, "8×"}}};
  for (const auto& [value, label] : kLabels)
    if (value == speed) return label;
  return "1×";
}

}  // namespace ironmire
