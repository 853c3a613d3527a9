// Fuzz target: the input script of `ironmire sim`. Any crash, sanitizer report or hang is a
// fault; so is an event outside the script's bounds, events out of step order, or a fault
// message of more than one line.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "app/sim_script.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::string error;
  const auto events = ironmire::parseScript(in, error);
  if (!events) {
    if (error.empty() || error.find('\n') != std::string::npos) std::abort();
    return 0;
  }
  long last = 1;
  for (const ironmire::ScriptEvent& e : *events) {
    if (e.step < last || e.step > ironmire::kScriptMaxStep) std::abort();
    last = e.step;
    if (!std::isfinite(e.x) || !std::isfinite(e.y) ||
        std::fabs(e.x) > ironmire::kScriptMaxCoordPx ||
        std::fabs(e.y) > ironmire::kScriptMaxCoordPx)
      std::abort();
    if (e.trench < 0) std::abort();
    if (e.kind == ironmire::ScriptEvent::Kind::Hold &&
        (e.holdSteps < 1 || e.holdSteps > ironmire::kScriptMaxStep))
      std::abort();
  }
  return 0;
}
