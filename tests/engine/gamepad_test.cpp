// The keyboard's keys through the key map, and a game pad as pointer, button and keys.
#include <gtest/gtest.h>

#include "engine/core/gamepad.hpp"
#include "engine/core/input.hpp"
#include "engine/core/key_map.hpp"

namespace {

using engine::Input;
using engine::Key;
using engine::KeyMap;
using engine::PadAxis;
using engine::PadButton;
using engine::PadCursor;

// Looks up key names against the default bindings. Several names may lead to one game key, letter
// case does not matter, and a name bound to nothing, the empty one included, gives Key::None.
TEST(KeyMap, DefaultsNameEveryKeyAsTheWindowReportsIt) {
  const KeyMap map;
  const struct {
    const char* name;
    Key key;
  } cases[] = {{"1", Key::Num1},
               {"Keypad 1", Key::Num1},
               {"W", Key::W},
               {"w", Key::W},
               {"Left", Key::Left},
               {"Left Shift", Key::Shift},
               {"Right Shift", Key::Shift},
               {"Return", Key::Enter},
               {"Keypad Enter", Key::Enter},
               {"Escape", Key::Escape},
               {"Space", Key::Space},
               {"Q", Key::None},
               {"", Key::None}};
  for (const auto& c : cases) EXPECT_EQ(map.find(c.name), c.key) << '"' << c.name << '"';
}

// Binding replaces the whole list of names of a game key, so W answers to "Q" alone afterwards. A
// refused call must leave the old list as it was.
TEST(KeyMap, ABindingMovesTheKeyAndAKeyHeldByAnotherIsRefused) {
  KeyMap map;
  const auto before = map.version();
  ASSERT_TRUE(map.bind(Key::W, {"Q"}));
  EXPECT_EQ(map.find("q"), Key::W);
  EXPECT_EQ(map.find("W"), Key::None) << "the old key is let go";
  EXPECT_GT(map.version(), before);

  // One taken name spoils the whole list: "E" is free, but "Q" now belongs to W, so S gets neither
  // and clash reports the holder.
  Key clash = Key::None;
  EXPECT_FALSE(map.bind(Key::S, {"E", "Q"}, &clash));
  EXPECT_EQ(clash, Key::W);
  EXPECT_EQ(map.names(Key::S), (std::vector<std::string>{"S"})) << "nothing changed";
  // Lists refused for their own sake: an empty name, one of 33 characters, one with a line break,
  // and one name twice in different case. As clash still holds W from above, the first round also
  // shows that it is set back to None.
  for (const auto& bad :
       {std::vector<std::string>{""}, {std::string(33, 'x')}, {"a\nb"}, {"E", "e"}}) {
    EXPECT_FALSE(map.bind(Key::S, bad, &clash));
    EXPECT_EQ(clash, Key::None);
  }
  EXPECT_TRUE(map.bind(Key::S, {})) << "a key may be left unbound";
  EXPECT_EQ(map.find("S"), Key::None);
}

TEST(KeyMap, InputPressesTheGameKeyOfAKeyboardKeyAndKeepsItsName) {
  Input in;
  // Key::Up lets go of its names first, since W could not take "Up" while another key holds it.
  ASSERT_TRUE(in.keyMap().bind(Key::Up, {}));
  ASSERT_TRUE(in.keyMap().bind(Key::W, {"Up"}));
  in.keyboardDown("Up");
  EXPECT_TRUE(in.pressed(Key::W));
  EXPECT_FALSE(in.pressed(Key::Up));
  EXPECT_EQ(in.keyboardPressed(), "Up");
  in.keyboardDown("F7");  // bound to nothing: its name still reaches a rebinding control
  EXPECT_EQ(in.keyboardPressed(), "F7");
  // The name lasts for one step only, while the key itself stays down, so the release below still
  // finds W to let go.
  in.endStep();
  EXPECT_EQ(in.keyboardPressed(), "");
  in.keyboardUp("Up");
  EXPECT_TRUE(in.released(Key::W));
}

TEST(PadCursor, SticksAndPadMoveThePointerAtItsSpeedPastTheDeadZone) {
  Input in;
  PadCursor pad;
  // A deflection of 0.2 must not even place the pointer, so it stays unknown until a real push.
  pad.axis(PadAxis::LeftX, 0.2);  // inside the dead zone
  pad.tick(100, in, 1280, 720);
  EXPECT_FALSE(in.pointerKnown());

  pad.axis(PadAxis::LeftX, 1);
  pad.tick(500, in, 1280, 720);
  // The tick is in milliseconds and speed counts in window heights: 500 ms is half a second, over
  // a height of 720.
  ASSERT_TRUE(in.pointerFromPad());
  EXPECT_DOUBLE_EQ(in.pointerX(), 640 + 720 * PadCursor::kHeightsPerSecond * 0.5)
      << "from the centre, at full speed";
  EXPECT_DOUBLE_EQ(in.pointerY(), 360);

  pad.axis(PadAxis::LeftX, 0);
  // The stick is centred first so that only the pad moves the pointer; 100 ms of a 720 high window
  // gives the 72 below, subtracted because y grows downwards.
  pad.button(PadButton::DpadUp, true, in);
  pad.tick(100, in, 1280, 720);
  EXPECT_DOUBLE_EQ(in.pointerY(), 360 - 72 * PadCursor::kHeightsPerSecond);

  in.pointerMove(100, 100);  // the mouse takes over; the pad goes on from there
  EXPECT_FALSE(in.pointerFromPad());
  pad.tick(100, in, 1280, 720);
  EXPECT_DOUBLE_EQ(in.pointerX(), 100);
  EXPECT_TRUE(in.pointerFromPad());
}

TEST(PadCursor, ButtonsPressClickBackAndPauseAndTheEdgesScroll) {
  Input in;
  PadCursor pad;
  pad.button(PadButton::A, true, in);
  EXPECT_TRUE(in.pressed(engine::MouseButton::Left));
  pad.button(PadButton::A, false, in);
  EXPECT_TRUE(in.released(engine::MouseButton::Left));
  pad.button(PadButton::B, true, in);
  EXPECT_EQ(in.padBacks(), 1);
  pad.button(PadButton::Start, true, in);
  EXPECT_TRUE(in.held(Key::P));
  // Steps count on the press and not on the release: right, right, left leaves 1.
  pad.button(PadButton::RightShoulder, true, in);
  pad.button(PadButton::RightShoulder, false, in);
  pad.button(PadButton::RightShoulder, true, in);
  pad.button(PadButton::LeftShoulder, true, in);
  EXPECT_EQ(in.padSteps(), 1) << "two on, one back";

  pad.axis(PadAxis::LeftX, -1);
  // Two seconds of full push from the centre at 640 have to reach the edge; the ticks left over
  // push against it.
  for (int i = 0; i < 20; ++i) pad.tick(100, in, 1280, 720);
  EXPECT_DOUBLE_EQ(in.pointerX(), 0);
  EXPECT_TRUE(in.held(Key::Left)) << "pushed on against the edge, the view scrolls";
  pad.axis(PadAxis::LeftX, 0);
  pad.tick(10, in, 1280, 720);
  EXPECT_FALSE(in.held(Key::Left));
  pad.axis(PadAxis::RightX, 0.9);
  pad.tick(10, in, 1280, 720);
  EXPECT_TRUE(in.held(Key::Right)) << "the right stick scrolls";

  // No button-up will come for Start or the stick, so release has to let go of what the pad still
  // holds.
  pad.release(in);  // the pad was pulled out
  EXPECT_FALSE(in.held(Key::Right));
  EXPECT_FALSE(in.held(Key::P));
  EXPECT_FALSE(in.held(engine::MouseButton::Left));
}

}  // namespace
