// A battle's input as a replay keeps it. The recorder looks at the game's input just before each
// step and writes the events that give a fresh input the same state for that step (keys down and
// up, the pointer's moves, presses and releases, the wheel): the step sees only that state, so
// the events replay it exactly, however many window events made it. prepareReplayInput gives a
// replay's game the input its battle was created with.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/replay_file.hpp"
#include "engine/core/input.hpp"

namespace ironmire {

class BattleRecorder {
 public:
  // Starts the recording of a battle being created, with its head (seed, settings, files) and
  // the input as it stands then (the pointer, what is held).
  void begin(ReplayHead head, const engine::Input& input);
  bool recording() const { return on_; }
  // Before each step of the battle: the input the step will see.
  void beforeStep(const engine::Input& input);
  long steps() const { return step_; }
  // Ends the recording: the battle up to `lastStep` (at most the steps recorded), decided for
  // `winner` (0 while undecided) with the clock at `clock`.
  Replay finish(long lastStep, int winner, std::string clock);

 private:
  static constexpr std::size_t kKeys = static_cast<std::size_t>(engine::Key::Count);
  void keyEvents(const engine::Input& input);
  void pointerEvents(const engine::Input& input);
  void add(ScriptEvent::Kind kind, engine::Key key = engine::Key::None, double x = 0, double y = 0);

  bool on_ = false;
  Replay replay_;
  long step_ = 0;
  // The input as the last step left it (its edges gone).
  std::array<bool, kKeys> held_{};
  bool buttonHeld_ = false;
  std::uint32_t presses_ = 0, pointerSerial_ = 0;
};

// Gives a fresh input the state a replay's battle was created with: the pointer where it was
// and what was held, with no edges (so the first step sees no press that was not recorded).
void prepareReplayInput(engine::Input& input, const ReplayHead& head);

}  // namespace ironmire
