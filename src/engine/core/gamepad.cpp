// A game pad as the pointer, a button and a few keys.
#include "engine/core/gamepad.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/input.hpp"

namespace engine {
namespace {

// Travel past the dead zone, rescaled to 0..1 and squared for fine control near the centre.
double stickSpeed(double v) {
  const double a = std::abs(v);
  if (a <= PadCursor::kDeadZone) return 0;
  const double t = std::min(1.0, (a - PadCursor::kDeadZone) / (1 - PadCursor::kDeadZone));
  return std::copysign(t * t, v);
}

}  // namespace

void PadCursor::button(PadButton b, bool down, Input& input) {
  auto& held = held_[static_cast<std::size_t>(b)];
  if (held == down) return;
  held = down;
  active_ = true;
  switch (b) {
    case PadButton::A:
      if (x_ >= 0) input.padPointerMove(x_, y_);
      down ? input.buttonDown(MouseButton::Left) : input.buttonUp(MouseButton::Left);
      break;
    case PadButton::B:
    case PadButton::Back:
      if (down) input.padBack();
      break;
    case PadButton::Start:
      down ? input.keyDown(Key::P) : input.keyUp(Key::P);
      break;
    case PadButton::LeftShoulder:
    case PadButton::RightShoulder:
      if (down) input.padStep(b == PadButton::LeftShoulder ? -1 : 1);
      break;
    default:
      break;  // the d-pad moves the pointer in tick()
  }
}

void PadCursor::tick(double ms, Input& input, double width, double height) {
  // A pointer moved since (by the mouse, or by the game to a control the pad stepped to) is
  // where the pad's pointer goes on from.
  if (input.pointerKnown() && (input.pointerX() != x_ || input.pointerY() != y_)) {
    x_ = input.pointerX();
    y_ = input.pointerY();
  }
  double dx = stickSpeed(axis(PadAxis::LeftX));
  double dy = stickSpeed(axis(PadAxis::LeftY));
  if (held(PadButton::DpadLeft)) dx = -1;
  if (held(PadButton::DpadRight)) dx = 1;
  if (held(PadButton::DpadUp)) dy = -1;
  if (held(PadButton::DpadDown)) dy = 1;

  int scroll = 0;
  if (const double r = stickSpeed(axis(PadAxis::RightX)); r != 0) scroll = r < 0 ? -1 : 1;
  if (dx != 0 || dy != 0) {
    active_ = true;
    if (x_ < 0) {
      x_ = width / 2;
      y_ = height / 2;
    }
    const double px = height * kHeightsPerSecond * ms / 1000;
    const double nx = std::clamp(x_ + dx * px, 0.0, std::max(0.0, width - 1));
    const double ny = std::clamp(y_ + dy * px, 0.0, std::max(0.0, height - 1));
    // Pushed on against a side edge, the pointer pushes the view.
    if (dx < 0 && nx <= 0) scroll = -1;
    if (dx > 0 && nx >= width - 1) scroll = 1;
    if (nx != x_ || ny != y_ || !input.pointerFromPad()) {
      x_ = nx;
      y_ = ny;
      input.padPointerMove(x_, y_);
    }
  }
  holdScroll(input, scroll);
}

void PadCursor::holdScroll(Input& input, int direction) {
  if (direction == scrolling_) return;
  if (scrolling_ != 0) input.keyUp(scrolling_ < 0 ? Key::Left : Key::Right);
  scrolling_ = direction;
  if (scrolling_ != 0) input.keyDown(scrolling_ < 0 ? Key::Left : Key::Right);
}

void PadCursor::release(Input& input) {
  for (std::size_t i = 0; i < held_.size(); ++i)
    if (held_[i]) button(static_cast<PadButton>(i), false, input);
  axes_.fill(0);
  holdScroll(input, 0);
  active_ = false;
}

}  // namespace engine
