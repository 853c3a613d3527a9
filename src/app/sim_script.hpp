// The input script of headless battles: one event per line, "STEP EVENT [ARGS]", applied at
// the start of that battle step; "#" starts a comment.
#pragma once

#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/input.hpp"

namespace ironmire {

struct ScriptEvent {
  enum class Kind { Key, Hold, Click, Press, Release, Move, WheelUp, WheelDown, Trench };
  long step = 0;
  Kind kind = Kind::Key;
  engine::Key key = engine::Key::None;
  long holdSteps = 0;
  double x = 0, y = 0;
  int trench = 0;
  int line = 0;  // in the script, for stable ordering
};

// Parses a whole script; events come back sorted by step (file order within a step). On a
// bad line returns nothing and sets `error` to "LINE: what is wrong".
std::optional<std::vector<ScriptEvent>> parseScript(std::istream& in, std::string& error);

}  // namespace ironmire
