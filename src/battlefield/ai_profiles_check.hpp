// Checks of the computer's profile file ai_types.json: the shape and values of every profile,
// the "default" profile, and the profiles that the level file names.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "battlefield/level_file.hpp"

namespace ironmire {

// A weight is how many entries a unit code gets in the computer's shopping list.
inline constexpr int kMaxUnitWeight = 1000;

// Every fault: a top level that is not an object of profiles; a profile that is not an object,
// lacks one of its eleven numbers or has an unknown key; "rallyWait" or "timeout" not above 0;
// a weight that is not a whole number from 0 to kMaxUnitWeight, or a "soldier" weight of 0
// (a level that bars every other unit would leave the computer nothing to buy); no "default"
// profile; a profile named by a level that the file lacks. Faults carry campaign and level -1
// and the key "profile.key" (or the profile's name alone).
// The faults of one profile, named `name` in the file.
std::vector<DataFault> checkAiProfile(const nlohmann::json& profile, std::string_view fileName,
                                      const std::string& name);
std::vector<DataFault> checkAiProfileFile(const std::filesystem::path& aiTypesJson,
                                          const std::vector<std::string>& profilesNamedByLevels);
std::vector<DataFault> checkAiProfileDocument(
    const nlohmann::json& doc, std::string_view fileName,
    const std::vector<std::string>& profilesNamedByLevels);

}  // namespace ironmire
