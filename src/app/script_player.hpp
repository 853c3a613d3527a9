// ScriptPlayer: an input script's events (app/sim_script.hpp) applied to a game's input at the
// start of each step, the way a player's would have come: for `ironmire sim --input`, and for a
// replay's input in `sim --replay` and in the window.
#pragma once

#include <utility>
#include <vector>

#include "app/sim_script.hpp"

namespace ironmire {

class Ironmire;

class ScriptPlayer {
 public:
  explicit ScriptPlayer(std::vector<ScriptEvent> events) : events_(std::move(events)) {}
  // The events of `step`: the ends of holds first, then the step's events in their order.
  void apply(long step, Ironmire& game);
  // The same on an input alone; "trench" events, which need the battle, do nothing.
  void apply(long step, engine::Input& in) { applyTo(step, in, nullptr); }

 private:
  void applyTo(long step, engine::Input& in, Ironmire* game);
  // A click in the middle of the trench's pit, in screen coordinates.
  static void clickTrench(int index, Ironmire& game);

  std::vector<ScriptEvent> events_;
  std::size_t next_ = 0;
  std::vector<std::pair<long, engine::Key>> releases_;  // step at which to let go
};

}  // namespace ironmire
