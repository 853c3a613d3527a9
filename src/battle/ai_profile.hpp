// The computer's profile: how long it waits before its first rally and between rallies, how long
// for money, and the weights of the units it buys, read from ai_types.json. A bad file or profile
// never stops a battle: the battle plays "default" instead, and failing that soldiers only.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/battle.hpp"

namespace ironmire {

struct AiProfile {
  std::string name;
  double rallyWait = 30;  // s
  double timeout = 10;    // s
  // The seconds before the first rally, where the profile gives them; without them the first
  // rally comes as it always has (ComputerController's kFirstRallyMinSteps). Either way a random
  // spread follows.
  std::optional<double> firstRally;
  // Unit codes, each repeated as often as its weight, after the level's gates.
  std::vector<int> unitWeights;
};

// The profile `name` of the file with the level's gates applied (admitted(), on `campaign`), or
// the fallback. `notes` receives one line per fault met on the way (empty when the named
// profile was used).
AiProfile choose_ai_profile(const std::filesystem::path& aiTypesJson, const std::string& name,
                            const Battle& gates, int campaign, std::vector<std::string>& notes);

}  // namespace ironmire
