// The input script of headless battles: one event per line, "STEP EVENT [ARGS]", applied at
// the start of that battle step; "#" starts a comment. A replay's input is a script too: the
// recorder writes what a battle's input was in these events (formatScript), and the same player
// applies them (app/script_player.hpp).
#pragma once

#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/input.hpp"

namespace ironmire {

// Bounds of what a script may say. Beyond them a number is a slip, not a plan, and would not
// survive the step to the game's own types: steps and hold lengths stay far inside a long,
// pointer points inside any view with room to spare, trench indexes inside an int.
inline constexpr long kScriptMaxStep = 1'000'000'000;  // about a year of battle
inline constexpr double kScriptMaxCoordPx = 100'000;   // |X| and |Y|; views are at most 7680 wide
inline constexpr long kScriptMaxPadSteps = 1000;       // a pad's steps through a row in one step

struct ScriptEvent {
  enum class Kind {
    Key,
    Hold,
    Down,
    Up,
    Click,
    Press,
    Release,
    Move,
    WheelUp,
    WheelDown,
    Trench,
    PadStep,  // the game pad's steps through a row of controls (holdSteps: negative back)
    PadBack   // the game pad's B, "back" (holdSteps: how many times)
  };
  long step = 0;
  Kind kind = Kind::Key;
  engine::Key key = engine::Key::None;
  long holdSteps = 0;
  double x = 0, y = 0;
  bool placed = true;  // a click, press or release at X Y; without them, where the pointer is
  int trench = 0;
  int line = 0;  // in the script, for stable ordering
};

// Parses a whole script; events come back sorted by step (file order within a step). On a
// bad line returns nothing and sets `error` to "line N: what is wrong" (one line: words quoted
// from the script are shortened and their control characters escaped).
// `firstLine` is the number the first line read is given (a replay's input follows its head).
std::optional<std::vector<ScriptEvent>> parseScript(std::istream& in, std::string& error,
                                                    int firstLine = 1);

// The events as script lines that parseScript reads back as the same events.
std::string formatScript(const std::vector<ScriptEvent>& events);

}  // namespace ironmire
