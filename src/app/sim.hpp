// `ironmire sim`: a battle with no window and no sound, as fast as the machine allows, with
// scripted input, JSON state dumps and offscreen screenshots.
#pragma once

#include <optional>
#include <string>

#include "app/options.hpp"

namespace ironmire {

struct SimOptions {
  std::optional<std::string> maps, ai;
  bool noMaps = false;
  int campaign = 0, level = 0, difficulty = 1;
  std::string view = "1280x720";
  bool phone = false;
  int lighting = 0;
  unsigned long long seed = 1;
  std::optional<long> steps;
  std::optional<std::string> input;
  std::optional<std::string> dump;
  long dumpEvery = 0;
  long screenshotEvery = 0;
  std::optional<std::string> screenshotDir;
  bool stats = false;
  bool autoplay = false;
  bool menu = false;                  // start on the main menu; --steps counts every scene's steps
  std::optional<std::string> record;  // write the battle's replay here
  std::optional<std::string> replay;  // play this replay's battle
};

inline constexpr long kSimMaxSteps = 108000;  // one hour of battle

// Exit status of a run stopped by SIGTERM or SIGINT: 128 + the signal's number, as a shell
// reports a process ended by it (143, 130). The stop comes between two steps; the state of the
// last whole step is still dumped and the stats still printed.
inline constexpr int kSimStoppedBase = 128;

// Installs the SIGTERM and SIGINT handlers that make a running `sim` stop at the next step
// (without them SDL's own handlers would turn the signal into a quit event nobody reads), and
// lets the two through should the process have been started with them blocked. Called first
// thing in main(), before the command line is read, so that a stop sent while the run starts
// still ends it with its dump; SDL then finds them in place and leaves them.
void catchStopSignals();

// For every command but `sim`: the default handling back, and a stop caught while the command
// line was read taken now, as the default would have taken it.
void releaseStopSignals();

int runSim(const SimOptions& sim, const AppOptions& app);

}  // namespace ironmire
