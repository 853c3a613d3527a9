// Fuzz target: a replay file as `ironmire --replay`, `sim --replay` and the score pane read it.
// Any crash, sanitizer report or hang is a fault; so is a fault message of more than one line,
// a head or event outside its bounds, and a replay read that does not read back the same after
// it is written again.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "app/replay_file.hpp"

namespace {

bool sameEvents(const ironmire::Replay& a, const ironmire::Replay& b) {
  if (a.events.size() != b.events.size()) return false;
  for (std::size_t i = 0; i < a.events.size(); ++i) {
    const auto &x = a.events[i], &y = b.events[i];
    if (x.step != y.step || x.kind != y.kind || x.key != y.key || x.holdSteps != y.holdSteps ||
        x.x != y.x || x.y != y.y || x.placed != y.placed || x.trench != y.trench)
      return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::string error;
  const auto replay = ironmire::parseReplay(in, error);
  if (!replay) {
    if (error.empty() || error.find('\n') != std::string::npos) std::abort();
    return 0;
  }
  const ironmire::ReplayHead& h = replay->head;
  if (h.steps < 1 || h.difficulty < 0 || h.difficulty > 3 || h.viewWidth < 320 ||
      h.viewHeight < 240 || h.winner < 0 || h.winner > 2)
    std::abort();
  for (const ironmire::ScriptEvent& e : replay->events)
    if (e.step < 1 || !std::isfinite(e.x) || !std::isfinite(e.y)) std::abort();
  // What the game writes of a replay it read, it reads back the same.
  std::istringstream again(ironmire::formatReplay(*replay));
  const auto reread = ironmire::parseReplay(again, error);
  if (!reread || reread->head.seed != h.seed || reread->head.steps != h.steps ||
      reread->head.held != h.held || !sameEvents(*replay, *reread))
    std::abort();
  return 0;
}
