// The level file maps.json: one level read for a battle, the level count of each campaign for
// the menu, and the full list of the file's faults for `ironmire check-data`.
// Building the field from a LevelData is the battlefield builder's job, not this file's.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/io/json.hpp"

namespace ironmire {

inline constexpr int kCampaignCount = 5;  // the menu's tabs; 0 to 3 swamp, 4 snow
// Levels a campaign holds at most (indexes 0 to 24). The end of a battle offers the next level
// below the campaign's last; the menu shows no more than these.
inline constexpr int kMaxCampaignLevels = 25;
// Narrower than this, the two 10-block (320 px) control points at the ends of the field
// would overlap.
inline constexpr int kMinLevelWidthBlocks = 20;
// Beyond this a width is taken for a typing slip; it also bounds what a battle allocates.
inline constexpr int kMaxLevelWidthBlocks = 2000;
// Entries one block array may hold: a piece for every block of the widest field. More cannot
// be meant, and would cost a battle its start-up.
inline constexpr std::size_t kMaxLevelEntries = kMaxLevelWidthBlocks;
// The largest starting bonus either side may be given, in money; the field's own fights deal
// in hundreds.
inline constexpr int kMaxResourceBonus = 1'000'000;

// Every key of a level object, each with its value when the key is absent. Positions are
// block indexes counted from the left edge, in file order.
struct LevelData {
  std::string name;
  std::optional<std::string> desc;         // kept with the level, shown nowhere
  std::optional<std::string> description;  // one line for the Missions pane
  // The words the end panel shows when the campaign's last level is won; only that level
  // carries them.
  std::optional<std::string> closing;
  int widthBlocks = 0;
  std::vector<int> trenches;  // each covers blocks p and p + 1

  int allowSniper = 1;  // 0 or 1, as the battle-wide flags
  int allowTank = 1;
  int allowArt = 1;  // the file spells the key "allowArtillary"
  int allowElite = 1;

  double treeChance = 0.5;  // 0 < c <= 1, rolled per ground block
  double rockChance = 0.5;
  double flowersChance = 0.5;
  double rainChance = 0;  // key "rain": 0 to 1

  std::string aiType = "default";  // profile key in ai_types.json
  std::optional<std::string> tip;  // '#' breaks the line
  bool tutorial = false;
  std::optional<double> pResourceBonus;
  std::optional<double> eResourceBonus;

  std::vector<int> water;
  std::vector<int> bridge;
  std::vector<int> tallGrass;
  std::vector<int> farmhouse;
  std::vector<int> barracks;  // left to right: the spawn chain takes index 0 as the leftmost
  std::vector<int> factory;   // left to right, as barracks
  std::vector<int> farm;
  std::vector<int> mortarRoost;
  std::vector<int> gunRoost;
  std::vector<int> brokentrenches;  // each covers blocks p and p + 1
};

// One fault of a data file. `campaign` and `level` locate it inside the file (-1: not inside
// a campaign or level; a level asked for by index that the file lacks is not inside either).
struct DataFault {
  std::string file;  // base name, e.g. "maps.json"
  int campaign = -1;
  int level = -1;
  std::string key;  // the key at fault; "profile.key" in a profile file; empty for a whole value
  std::string message;
  int line = 0;  // set only for text that is not JSON
  int column = 0;

  // One line: `maps.json: campaign 1, level 2: "width": must be a whole number above 0`,
  // `maps.json: campaign 0 has 3 levels, level 7 asked`, `maps.json:3:14: unexpected '}'`.
  std::string text() const;
  bool operator==(const DataFault&) const = default;
};

// The fault of a file that could not be read as JSON: its name, line, column and why.
DataFault json_fault(const engine::JsonError& error);

// Exactly one of: a level, a missing file (the battle keeps the empty field), or a fault.
struct LevelLoad {
  std::optional<LevelData> level;
  bool missingFile = false;
  std::optional<DataFault> fault;
};

// For starting a battle. Faults are only what stops a field from being built: text that is
// not JSON (or nested deeper than engine::kMaxJsonDepth), a file without a "default" array of
// campaigns, a campaign or level index outside the file, a missing "name", "width" or
// "trenches", a value of the wrong type, a width below 1 or above kMaxLevelWidthBlocks, a block
// array of more than kMaxLevelEntries entries, a scenery chance at or below 0, a bonus beyond
// kMaxResourceBonus either way. The first such fault is returned. Anything else (overlapping
// pieces, positions outside the field, a position listed twice, unknown keys, a flag of 2,
// rain above 1) is left to the builder: flags become 0 or 1, rain is clamped, and each array
// keeps every position once, at its first place in the file.
LevelLoad loadLevel(const std::filesystem::path& mapsJson, int campaign, int level);
LevelLoad levelFromDocument(const nlohmann::json& doc, std::string_view fileName, int campaign,
                            int level);

// Every fault of a level file: those above for every level, plus the rules the data keeps:
// exactly five campaigns, none empty and none of more than kMaxCampaignLevels levels; a
// "closing" only on a campaign's last level; no unknown keys; flags 0 or 1; chances above 0 and at
// most 1; rain from 0 to 1; a width of at least kMinLevelWidthBlocks; positions inside the
// field (a trench or broken trench at most at width - 2); no block shared by two of the
// trenches, broken trenches and water blocks; bridges only over water blocks; barracks and
// factories from left to right; no position listed twice in one array, and no two camps or
// roosts on one block. A missing file is one fault.
// A campaign of the player's own (a file in the save folder's levels/) is checked by the same
// rules, except that its file holds exactly one campaign.
enum class LevelFileKind { kShipped, kOwnCampaign };
std::vector<DataFault> checkLevelFile(const std::filesystem::path& mapsJson);
std::vector<DataFault> checkLevelDocument(const nlohmann::json& doc, std::string_view fileName,
                                          LevelFileKind kind = LevelFileKind::kShipped);

// Levels in each campaign of a decoded level file, in campaign order; a campaign that is not
// an array counts 0. Empty when the document has no "default" array.
std::vector<int> campaignLevelCounts(const nlohmann::json& doc);

struct LevelCounts {
  std::vector<int> levelsPerCampaign;
  bool missingFile = false;
  std::optional<DataFault> fault;  // unreadable, not JSON, or no "default" array
};
LevelCounts loadCampaignLevelCounts(const std::filesystem::path& mapsJson);
// The same of the level file `mapsJson` already read as `file`.
LevelCounts campaignLevelCounts(const engine::JsonLoad& file,
                                const std::filesystem::path& mapsJson);

// The distinct "aiType" strings that the levels name, in order of first appearance; "default"
// is not added for levels that name none.
std::vector<std::string> aiTypesNamedByLevels(const nlohmann::json& doc);

// `text` quoted, escaped and shortened as engine::quotedForMessage: every name or string from
// a data file that a fault or a note shows goes through it, so the line stays one short line.
std::string quotedForFault(std::string_view text);

// Whether `name` is one of the keys of a level object.
bool isLevelKey(std::string_view name);

// "unknown key", with the nearest of `known` suggested when it is a slip of a letter or two
// away: a misspelt key would otherwise be ignored without a word.
std::string unknownKeyMessage(std::string_view key, const std::vector<std::string_view>& known);

}  // namespace ironmire
