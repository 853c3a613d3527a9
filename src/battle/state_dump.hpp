// The state of a running game as one JSON object: what headless runs dump for tests, balance
// runs and bug reports. Fields are named as in the game; a field is present only once the game
// has it.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace ironmire {

class Ironmire;

nlohmann::json dumpState(const Ironmire& game, long step, const std::vector<std::string>& sounds);

}  // namespace ironmire
