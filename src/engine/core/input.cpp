// Input state bookkeeping and key names.
#include "engine/core/input.hpp"

#include "engine/core/key_map.hpp"

#include <algorithm>
#include <cctype>
#include <string>

namespace engine {
namespace {

struct KeyNameRow {
  Key key;
  std::string_view name;
};
// Names stand here in upper case because keyFromName upper-cases its argument before comparing, so
// a row with a lower-case letter would never match.
constexpr KeyNameRow kKeyNames[] = {
    {Key::Num0, "0"},        {Key::Num1, "1"},      {Key::Num2, "2"},    {Key::Num3, "3"},
    {Key::Num4, "4"},        {Key::Num5, "5"},      {Key::Num6, "6"},    {Key::Num7, "7"},
    {Key::Num8, "8"},        {Key::Num9, "9"},      {Key::A, "A"},       {Key::D, "D"},
    {Key::S, "S"},           {Key::W, "W"},         {Key::P, "P"},       {Key::Left, "LEFT"},
    {Key::Right, "RIGHT"},   {Key::Up, "UP"},       {Key::Down, "DOWN"}, {Key::Shift, "SHIFT"},
    {Key::Escape, "ESCAPE"}, {Key::Enter, "ENTER"}, {Key::Tab, "TAB"},   {Key::Space, "SPACE"},
    {Key::Minus, "-"},       {Key::Equals, "="},
};

}  // namespace

Key keyFromName(std::string_view name) {
  std::string upper(name);
  // Taking the character as unsigned char matters: std::toupper is undefined for negative values
  // other than EOF.
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  for (const auto& row : kKeyNames)
    if (row.name == upper) return row.key;
  return Key::None;
}

std::string_view keyName(Key key) {
  for (const auto& row : kKeyNames)
    if (row.key == key) return row.name;
  return "NONE";
}

Input::Input() : keyMap_(std::make_unique<KeyMap>()) {}
// Defined here, where KeyMap is complete; the header only forward-declares it, and unique_ptr
// needs the full type to delete it.
Input::~Input() = default;

void Input::keyboardDown(std::string_view name) {
  keyboardPressed_ = name;
  keyDown(keyMap_->find(name));
}

void Input::keyboardUp(std::string_view name) {
  keyUp(keyMap_->find(name));
}

void Input::keyDown(Key k) {
  if (k == Key::None) return;
  // Only the change from up to down makes an edge, so a repeated down adds no press. A tap within
  // one step leaves pressed and released both set and held false.
  if (!held_[index(k)]) pressed_[index(k)] = true;
  held_[index(k)] = true;
}

void Input::keyUp(Key k) {
  if (k == Key::None) return;
  if (held_[index(k)]) released_[index(k)] = true;
  held_[index(k)] = false;
}

void Input::buttonDown(MouseButton b) {
  if (!buttonHeld_[index(b)]) {
    buttonPressed_[index(b)] = true;
    ++pressSerial_[index(b)];
  }
  buttonHeld_[index(b)] = true;
}

void Input::buttonUp(MouseButton b) {
  if (buttonHeld_[index(b)]) buttonReleased_[index(b)] = true;
  buttonHeld_[index(b)] = false;
}

void Input::wheel(int notches) {
  // Notches add up over the step: 2 up and 3 down leave -1, which reads as wheelDown.
  wheel_ += notches;
}

void Input::pointerMove(double screenX, double screenY) {
  pointerX_ = screenX;
  pointerY_ = screenY;
  pointerKnown_ = true;
  pointerFromPad_ = false;
  ++pointerSerial_;
}

void Input::padPointerMove(double screenX, double screenY) {
  pointerMove(screenX, screenY);
  // Must follow pointerMove, which clears the flag.
  pointerFromPad_ = true;
}

// Held states, the pointer and the serials carry over. Game::step calls this before applying a
// scene change, so the next scene's first step doesn't see these edges again.
void Input::endStep() {
  pressed_.fill(false);
  released_.fill(false);
  buttonPressed_.fill(false);
  buttonReleased_.fill(false);
  wheel_ = 0;
  padStep_ = 0;
  padBack_ = 0;
  keyboardPressed_.clear();
}

void Input::releaseAll() {
  // Going through keyUp sets the released edges, so the scene sees an ordinary release.
  for (std::size_t i = 0; i < kKeys; ++i)
    if (held_[i]) keyUp(static_cast<Key>(i));
  for (std::size_t i = 0; i < kButtons; ++i)
    if (buttonHeld_[i]) buttonUp(static_cast<MouseButton>(i));
}

}  // namespace engine
