// Input: the state of keys, mouse buttons, wheel and pointer for the current step. A backend
// (window events or a script) fills it; the scene reads it. Touch arrives as the pointer.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

enum class Key : std::uint8_t {
  None,
  Num0,
  Num1,
  Num2,
  Num3,
  Num4,
  Num5,
  Num6,
  Num7,
  Num8,
  Num9,
  A,
  D,
  S,
  W,
  P,
  Left,
  Right,
  Up,
  Down,
  Shift,
  Escape,
  Enter,
  Tab,
  Space,
  Minus,   // "-", and the keypad's
  Equals,  // "=", and the keypad's "+"
  Count
};

// "1", "W", "LEFT", "SHIFT", ... (case-insensitive); Key::None for an unknown name.
Key keyFromName(std::string_view name);
std::string_view keyName(Key key);

enum class MouseButton : std::uint8_t { Left, Right, Middle, Count };

class KeyMap;

class Input {
 public:
  Input();
  ~Input();
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  // Backend side: events of the coming step.
  void keyDown(Key k);
  void keyUp(Key k);
  // A keyboard key by the platform's name for it: the game key the key map gives it, if any.
  // A press is also kept as the step's last pressed keyboard key.
  void keyboardDown(std::string_view name);
  void keyboardUp(std::string_view name);
  void buttonDown(MouseButton b);
  void buttonUp(MouseButton b);
  void wheel(int notches);  // positive: up (away from the player)
  void pointerMove(double screenX, double screenY);
  // Called once the step has consumed the edges (pressed/released/wheel).
  void endStep();
  // Releases everything held (the window lost focus).
  void releaseAll();
  // The game pad moved the pointer (it is drawn as a cursor of the game's own until the mouse
  // moves it again), or stepped through a row of controls: -1 back, +1 on.
  void padPointerMove(double screenX, double screenY);
  void padStep(int direction) { padStep_ += direction; }
  // The pad's "back" button: a pane back in menus, the pause menu in a battle.
  void padBack() { ++padBack_; }

  KeyMap& keyMap() { return *keyMap_; }
  const KeyMap& keyMap() const { return *keyMap_; }

  // Game side.
  bool held(Key k) const { return held_[index(k)]; }
  bool pressed(Key k) const { return pressed_[index(k)]; }
  bool released(Key k) const { return released_[index(k)]; }
  bool held(MouseButton b) const { return buttonHeld_[index(b)]; }
  bool pressed(MouseButton b) const { return buttonPressed_[index(b)]; }
  bool released(MouseButton b) const { return buttonReleased_[index(b)]; }
  // Rises by one at each press of the button. No other press comes between a press and its
  // release, so a control that notes the serial of a press made over it knows whether a later
  // release ends that same press.
  std::uint32_t pressSerial(MouseButton b) const { return pressSerial_[index(b)]; }
  bool wheelUp() const { return wheel_ > 0; }
  bool wheelDown() const { return wheel_ < 0; }
  double pointerX() const { return pointerX_; }
  double pointerY() const { return pointerY_; }
  bool pointerKnown() const { return pointerKnown_; }
  // Rises by one at each pointer event: a move, or a press or release reported where it was.
  std::uint32_t pointerSerial() const { return pointerSerial_; }
  // Whether the pointer was last moved by the game pad.
  bool pointerFromPad() const { return pointerFromPad_; }
  // The pad's steps through a row of controls this step: negative back, positive on.
  int padSteps() const { return padStep_; }
  int padBacks() const { return padBack_; }
  // The platform's name of the keyboard key pressed last in this step, bound or not; empty
  // when none was. A rebinding control takes the new key from here.
  const std::string& keyboardPressed() const { return keyboardPressed_; }

 private:
  static constexpr std::size_t index(Key k) { return static_cast<std::size_t>(k); }
  static constexpr std::size_t index(MouseButton b) { return static_cast<std::size_t>(b); }
  static constexpr std::size_t kKeys = static_cast<std::size_t>(Key::Count);
  static constexpr std::size_t kButtons = static_cast<std::size_t>(MouseButton::Count);

  std::array<bool, kKeys> held_{}, pressed_{}, released_{};
  std::array<bool, kButtons> buttonHeld_{}, buttonPressed_{}, buttonReleased_{};
  std::array<std::uint32_t, kButtons> pressSerial_{};
  int wheel_ = 0;
  double pointerX_ = -1, pointerY_ = -1;
  bool pointerKnown_ = false;
  bool pointerFromPad_ = false;
  std::uint32_t pointerSerial_ = 0;
  int padStep_ = 0;
  int padBack_ = 0;
  std::string keyboardPressed_;
  std::unique_ptr<KeyMap> keyMap_;
};

}  // namespace engine
