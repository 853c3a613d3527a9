// check-data: reads each file once, decides what it is, and prints the faults of the checks
// in level_file and ai_profiles_check.
#include "battlefield/check_data.hpp"

#include <algorithm>

#include "battlefield/ai_profiles_check.hpp"
#include "battlefield/level_file.hpp"
#include "engine/io/json.hpp"

namespace ironmire {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

enum class FileKind { kLevels, kProfiles, kUnknown };

struct Checked {
  std::string name;       // as the user named it, or the base name of a default file
  std::string shownName;  // the name as the faults show it
  engine::JsonLoad load;
  FileKind kind = FileKind::kUnknown;
  // Why the file was taken for its kind when its shape alone does not settle it; empty when
  // it does. Added to the file's first fault, which then reads as a fault of that kind.
  std::string guessedBecause{};
};

struct Kind {
  FileKind kind;
  std::string guessedBecause{};
};

// Counts the members of `object` that are keys of a level and of a profile.
std::pair<int, int> levelAndProfileKeys(const json& object) {
  int level = 0, profile = 0;
  for (const auto& member : object.items()) {
    if (isLevelKey(member.key())) ++level;
    if (isProfileKey(member.key())) ++profile;
  }
  return {level, profile};
}

// A level file has "default" as its array of campaigns, a profile file is an object of
// profiles. A file of neither shape is taken for what it most resembles: a "default" object
// holding more level keys than profile keys is one level written in place of the campaigns;
// failing that, the file's name decides.
Kind kindOf(const json& doc, const std::string& name) {
  if (doc.is_object()) {
    const auto campaigns = doc.find("default");
    if (campaigns != doc.end() && campaigns->is_array()) return {FileKind::kLevels, ""};
    if (campaigns != doc.end() && campaigns->is_object()) {
      const auto [level, profile] = levelAndProfileKeys(*campaigns);
      if (level > profile)
        return {FileKind::kLevels, "its \"default\" holds a level's keys, not a profile's"};
    }
    const bool allObjects = !doc.empty() && std::all_of(doc.begin(), doc.end(), [](const json& v) {
      return v.is_object();
    });
    if (allObjects) return {FileKind::kProfiles, ""};
  }
  const std::string base = fs::path(name).filename().string();
  if (base.find("map") != std::string::npos) return {FileKind::kLevels, "its name holds \"map\""};
  if (base.find("ai_type") != std::string::npos)
    return {FileKind::kProfiles, "its name holds \"ai_type\""};
  if (base.find("profile") != std::string::npos)
    return {FileKind::kProfiles, "its name holds \"profile\""};
  return {FileKind::kUnknown, ""};
}

}  // namespace

int runCheckData(const std::vector<std::string>& files, const fs::path& dataDir,
                 std::ostream& out) {
  std::vector<Checked> checked;
  if (files.empty()) {
    for (const char* name : {"maps.json", "ai_types.json"}) {
      checked.push_back({name, name, engine::loadJsonFile(dataDir / "data" / name)});
    }
  } else {
    for (const std::string& name : files)
      checked.push_back({name, engine::shownFileName(name), engine::loadJsonFile(name)});
  }

  std::vector<std::string> profileNames;
  bool anyLevelFile = false;
  for (Checked& file : checked) {
    if (!file.load.value) continue;
    Kind kind = kindOf(*file.load.value, file.name);
    file.kind = kind.kind;
    file.guessedBecause = std::move(kind.guessedBecause);
    if (file.kind != FileKind::kLevels) continue;
    anyLevelFile = true;
    for (std::string& name : aiTypesNamedByLevels(*file.load.value)) {
      if (std::find(profileNames.begin(), profileNames.end(), name) == profileNames.end()) {
        profileNames.push_back(std::move(name));
      }
    }
  }
  if (!anyLevelFile) {
    const engine::JsonLoad shipped = engine::loadJsonFile(dataDir / "data" / "maps.json");
    if (shipped.value) profileNames = aiTypesNamedByLevels(*shipped.value);
  }

  bool unreadable = false;
  std::size_t faultCount = 0;  // listed or not
  for (const Checked& file : checked) {
    std::vector<DataFault> faults;
    if (file.load.missing) {
      unreadable = true;
      faults.push_back(DataFault{"", -1, -1, "", "no such file"});
    } else if (file.load.error) {
      const engine::JsonError& error = *file.load.error;
      if (error.line <= 0) unreadable = true;
      faults.push_back(DataFault{"", -1, -1, "", error.message, error.line, error.column});
    } else if (file.kind == FileKind::kLevels) {
      // One campaign in a file not named as the shipped one: a campaign of the player's own.
      const std::vector<int> campaigns = campaignLevelCounts(*file.load.value);
      const bool own = campaigns.size() == 1 && fs::path(file.name).filename() != "maps.json";
      faults = checkLevelDocument(*file.load.value, file.shownName,
                                  own ? LevelFileKind::kOwnCampaign : LevelFileKind::kShipped);
    } else if (file.kind == FileKind::kProfiles) {
      faults = checkAiProfileDocument(*file.load.value, file.shownName, profileNames);
    } else {
      faults.push_back(DataFault{"", -1, -1, "",
                                 "neither a level file (\"default\" an array of campaigns) "
                                 "nor a profile file (an object of profiles)"});
    }
    if (!faults.empty() && !file.guessedBecause.empty()) {
      faults.front().message += std::string(" (checked as a ") +
                                (file.kind == FileKind::kLevels ? "level file" : "profile file") +
                                ": " + file.guessedBecause + ")";
    }
    for (DataFault& fault : faults) {
      if (faultCount++ >= kListedFaults) continue;
      fault.file = file.shownName;
      out << fault.text() << '\n';
    }
  }
  if (faultCount > kListedFaults) out << "and " << faultCount - kListedFaults << " more\n";
  if (faultCount == 0) {
    out << "no faults\n";
  } else {
    out << faultCount << (faultCount == 1 ? " fault\n" : " faults\n");
  }
  if (unreadable) return 2;
  return faultCount > 0 ? 1 : 0;
}

}  // namespace ironmire
