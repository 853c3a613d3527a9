// Gamepad: what a game pad does to Input. The left stick and the d-pad move a pointer of the
// game's own over the screen, and push the view along when it stands at a side edge; the right
// stick scrolls the view; A presses where the pointer is, B goes back, Start pauses
// (P), the shoulders step through a row of controls. The backend reports the pad's buttons and
// axes; nothing here knows the platform.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace engine {

class Input;

enum class PadButton : std::uint8_t {
  A,
  B,
  Back,
  Start,
  LeftShoulder,
  RightShoulder,
  DpadUp,
  DpadDown,
  DpadLeft,
  DpadRight,
  Count
};

enum class PadAxis : std::uint8_t { LeftX, LeftY, RightX, RightY, Count };

class PadCursor {
 public:
  // Stick travel below this is the stick at rest (worn sticks never quite centre).
  static constexpr double kDeadZone = 0.25;
  // The pointer's speed with the stick or d-pad pushed fully, in screen heights a second.
  static constexpr double kHeightsPerSecond = 1.1;

  void button(PadButton b, bool down, Input& input);
  // `value` from -1 (left, up) to 1 (right, down).
  void axis(PadAxis a, double value) { axes_[static_cast<std::size_t>(a)] = value; }
  // Moves the pointer for `ms` milliseconds of the sticks and d-pad as they stand, within a
  // screen of `width` × `height`, and holds the scroll keys while the view is pushed.
  void tick(double ms, Input& input, double width, double height);
  // The pad was removed: everything it held is let go.
  void release(Input& input);
  bool active() const { return active_; }

 private:
  bool held(PadButton b) const { return held_[static_cast<std::size_t>(b)]; }
  double axis(PadAxis a) const { return axes_[static_cast<std::size_t>(a)]; }
  void holdScroll(Input& input, int direction);

  std::array<bool, static_cast<std::size_t>(PadButton::Count)> held_{};
  std::array<double, static_cast<std::size_t>(PadAxis::Count)> axes_{};
  double x_ = -1, y_ = -1;  // the pad's pointer; negative until it first moves
  int scrolling_ = 0;       // the scroll key it holds: -1 left, 1 right, 0 none
  bool active_ = false;     // touched since it was connected
};

}  // namespace engine
