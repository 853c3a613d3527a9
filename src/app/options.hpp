// The command line of the ironmire executable.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ironmire {

// A battle started straight from the command line, skipping the menu.
struct DirectBattle {
  int campaign = 0, level = 0, difficulty = 1;
};

struct AppOptions {
  std::optional<std::string> saveDir;
  std::optional<std::string> dataDir;
  bool phone = false;
  std::optional<DirectBattle> directBattle;
  // Prints when the first frame was presented and, at exit, the peak memory
  // (tools/startup-figures).
  bool printStartup = false;
  // Prints, once a second, the frames drawn and the steps run in it (tools/frame-figures).
  bool printFrames = false;
  // The seed of the game's generator; without it, the clock (a new battle each time).
  std::optional<std::uint64_t> seed;
  // A replay to play in the window at once, at this speed; with `replayDump`, the battle's
  // state is written there as `sim --dump` writes it when the replay ends, and the game quits.
  std::optional<std::string> replay;
  double replaySpeed = 1;
  std::optional<std::string> replayDump;
};

}  // namespace ironmire
