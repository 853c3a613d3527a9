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
// "rallyWait", "timeout" and the optional "firstRally" in seconds. Shorter than a second, a rally
// or a fallback would be due before it could be armed; beyond an hour (the longest `sim` battle) it
// never comes. The game clamps a value outside this range into it.
inline constexpr double kMinProfileSeconds = 1;
inline constexpr double kMaxProfileSeconds = 3600;

// Every fault: a top level that is not an object of profiles; a profile that is not an object,
// lacks one of its eleven numbers or has an unknown key; "rallyWait", "timeout" or, where it is
// given, "firstRally" not a number from kMinProfileSeconds to kMaxProfileSeconds; a weight that is
// not a whole number from 0 to kMaxUnitWeight; no "default" profile; a profile named by a level
// that the file lacks. Faults carry campaign and level -1 and the key "profile.key" (or the
// profile's name alone). The faults of one profile, named `name` in the file.
std::vector<DataFault> checkAiProfile(const nlohmann::json& profile, std::string_view fileName,
                                      const std::string& name);
// Only the faults of one profile that keep the game from playing it: not an object, a number
// missing or not a number, a weight that is not a whole number from 0 to kMaxUnitWeight. The
// game ignores unknown keys and clamps the seconds.
std::vector<DataFault> aiProfileFaultsThatStopPlay(const nlohmann::json& profile,
                                                   std::string_view fileName,
                                                   const std::string& name);
std::vector<DataFault> checkAiProfileFile(const std::filesystem::path& aiTypesJson,
                                          const std::vector<std::string>& profilesNamedByLevels);
std::vector<DataFault> checkAiProfileDocument(
    const nlohmann::json& doc, std::string_view fileName,
    const std::vector<std::string>& profilesNamedByLevels);

// Whether `name` is one of the keys of a profile: the eleven and the optional "firstRally".
bool isProfileKey(std::string_view name);

}  // namespace ironmire
