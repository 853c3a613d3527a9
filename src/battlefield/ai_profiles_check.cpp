// Profile file checks, driven by the table of the eleven profile keys and the optional ones.
#include "battlefield/ai_profiles_check.hpp"

#include <cmath>

#include "engine/io/json.hpp"

namespace ironmire {
namespace {

using nlohmann::json;

// Picks the rule valueFault applies. Seconds may be fractional and stop play only when they are
// not a number at all, while any fault in a weight stops play.
enum class ProfileValue { kSeconds, kWeight };

// Being optional excuses only absence: a "firstRally" that is present goes through valueFault like
// the rest, so a text there still stops play.
struct ProfileKey {
  std::string_view name;
  ProfileValue value;
  bool optional = false;  // a profile may leave it out; the game then plays as before it
};

// The members of every profile; each weight belongs to one unit-type code. The eleven are
// required; "firstRally" (the seconds before the first rally) is not.
constexpr ProfileKey kProfileKeys[] = {
    {"rallyWait", ProfileValue::kSeconds},  {"timeout", ProfileValue::kSeconds},
    {"soldier", ProfileValue::kWeight},     {"sniper", ProfileValue::kWeight},
    {"tank", ProfileValue::kWeight},        {"artillary", ProfileValue::kWeight},
    {"biplane", ProfileValue::kWeight},     {"flamethrower", ProfileValue::kWeight},
    {"bomberplane", ProfileValue::kWeight}, {"guntank", ProfileValue::kWeight},
    {"engineer", ProfileValue::kWeight},    {"firstRally", ProfileValue::kSeconds, true},
};

// In table order, the optional key included. The views point into the static table, so they stay
// valid after the return.
std::vector<std::string_view> profileKeyNames() {
  std::vector<std::string_view> names;
  for (const ProfileKey& key : kProfileKeys) names.push_back(key.name);
  return names;
}

// The fault of one value. The game plays past a fault that does not stop play (it clamps the
// seconds); only the check reports it.
struct ValueFault {
  std::string message;  // empty when the value is good
  bool stopsPlay = false;
};

ValueFault valueFault(ProfileValue kind, const json& value) {
  // The type test must come first, because get<double>() throws on a JSON value that is not a
  // number.
  const bool finite = value.is_number() && std::isfinite(value.get<double>());
  const double number = finite ? value.get<double>() : 0;
  switch (kind) {
    case ProfileValue::kSeconds: {
      // Both ends are allowed. A value of 0.5 is reported but does not stop play, since it is a
      // number and can be clamped; the text "10" is reported and does.
      if (finite && number >= kMinProfileSeconds && number <= kMaxProfileSeconds) return {};
      // The cast makes the message say "1" and "3600", where std::to_string on a double would give
      // "1.000000". A fractional limit would lose its fraction here.
      const auto whole = [](double s) { return std::to_string(static_cast<int>(s)); };
      return {"must be a number of seconds from " + whole(kMinProfileSeconds) + " to " +
                  whole(kMaxProfileSeconds),
              !finite};
    }
    case ProfileValue::kWeight:
      // Judged by value, not by JSON type: 2.0 passes as a whole number, while 2.5, -1 and 1001
      // fail.
      if (!finite || std::trunc(number) != number || number < 0 || number > kMaxUnitWeight) {
        return {"must be a whole number from 0 to " + std::to_string(kMaxUnitWeight), true};
      }
      return {};
  }
  return {};
}

// The common body of both public profile checks. Faults come in table order, then the unknown
// keys; the flag drops those the game can play past.
std::vector<DataFault> profileFaults(const json& profile, std::string_view fileName,
                                     const std::string& name, bool onlyThoseThatStopPlay) {
  std::vector<DataFault> faults;
  const auto add = [&](std::string key, std::string message) {
    faults.push_back(DataFault{std::string(fileName), -1, -1, std::move(key), std::move(message)});
  };
  // Returns at once, because find() on a JSON value that is not an object finds nothing and every
  // required key would be reported as missing too.
  if (!profile.is_object()) {
    add(name, "must be an object holding the profile's eleven numbers");
    return faults;
  }
  for (const ProfileKey& key : kProfileKeys) {
    const std::string where = name + "." + std::string(key.name);
    const auto it = profile.find(key.name);
    if (it == profile.end()) {
      if (key.optional) continue;
      // Added whatever the flag says, since a missing required number stops play.
      add(where, "missing: every profile needs all eleven numbers");
      continue;
    }
    ValueFault fault = valueFault(key.value, *it);
    if (fault.message.empty() || (onlyThoseThatStopPlay && !fault.stopsPlay)) continue;
    add(where, std::move(fault.message));
  }
  // Unknown keys never stop play, so the play check ends before looking for them.
  if (onlyThoseThatStopPlay) return faults;
  for (const auto& member : profile.items()) {
    if (!isProfileKey(member.key()))
      add(name + "." + member.key(), unknownKeyMessage(member.key(), profileKeyNames()));
  }
  return faults;
}

}  // namespace

// The match is exact, case included.
bool isProfileKey(std::string_view name) {
  for (const ProfileKey& key : kProfileKeys) {
    if (key.name == name) return true;
  }
  return false;
}

std::vector<DataFault> checkAiProfile(const json& profile, std::string_view fileName,
                                      const std::string& name) {
  return profileFaults(profile, fileName, name, false);
}

std::vector<DataFault> aiProfileFaultsThatStopPlay(const json& profile, std::string_view fileName,
                                                   const std::string& name) {
  return profileFaults(profile, fileName, name, true);
}

// Checks the profiles first, then "default", then the names the levels use. A faulty profile does
// not end the check, so one run reports them all.
std::vector<DataFault> checkAiProfileDocument(
    const json& doc, std::string_view fileName,
    const std::vector<std::string>& profilesNamedByLevels) {
  std::vector<DataFault> faults;
  const auto add = [&](std::string key, std::string message) {
    faults.push_back(DataFault{std::string(fileName), -1, -1, std::move(key), std::move(message)});
  };
  if (!doc.is_object()) {
    add("", "must be an object of profiles, keyed by profile name");
    return faults;
  }
  for (const auto& profile : doc.items()) {
    auto more = checkAiProfile(profile.value(), fileName, profile.key());
    faults.insert(faults.end(), more.begin(), more.end());
  }
  if (!doc.contains("default")) {
    add("default", "missing: levels that name no \"aiType\" play it");
  }
  for (const std::string& name : profilesNamedByLevels) {
    // "default" is skipped because the test above has already reported it. Any other absent name
    // is reported once for each time it stands in the list.
    if (name != "default" && !doc.contains(name)) {
      add(name, "missing: a level names it in \"aiType\"");
    }
  }
  return faults;
}

std::vector<DataFault> checkAiProfileFile(const std::filesystem::path& aiTypesJson,
                                          const std::vector<std::string>& profilesNamedByLevels) {
  const engine::JsonLoad file = engine::loadJsonFile(aiTypesJson);
  const std::string name = engine::shownFileName(aiTypesJson.filename().string());
  // The load's outcomes are taken in this order so that the value is dereferenced only after a
  // missing file and a load error are ruled out. Only a load error carries a line and column.
  if (file.missing) return {DataFault{name, -1, -1, "", "no such file"}};
  if (file.error) {
    return {DataFault{file.error->file, -1, -1, "", file.error->message, file.error->line,
                      file.error->column}};
  }
  return checkAiProfileDocument(*file.value, name, profilesNamedByLevels);
}

}  // namespace ironmire
