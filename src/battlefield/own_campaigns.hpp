// Campaigns of the player's own: level files dropped into levels/ under the save folder. Each
// file is one campaign, read only when it is a regular file of that folder itself (no link,
// no folder below it), no longer than kMaxOwnLevelFileBytes, and checked by the level file's
// rules for a file of one campaign before the menu offers it. A file with a fault is listed
// with its first fault and is never started.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "battlefield/level_file.hpp"

namespace ironmire {

inline constexpr char kOwnLevelsFolder[] = "levels";
// A campaign of 25 wide levels takes some 30 kB; a file past this is not a level file.
inline constexpr std::size_t kMaxOwnLevelFileBytes = std::size_t{1} << 20;
// The menu lists this many files at most, in the order of their names.
inline constexpr std::size_t kMaxOwnCampaigns = 40;

struct OwnCampaign {
  std::filesystem::path file;
  std::string fileName;              // as on disk: the key its progress and records are kept under
  std::string title;                 // what the menu calls it: the name without ".json", kept short
  int levels = 0;                    // at most kMaxCampaignLevels are offered
  std::optional<DataFault> fault;    // the first fault check-data finds; none: playable
  std::vector<LevelData> levelData;  // its first `levels` levels, when it has no fault
};

// The ".json" files of `saveDir`/levels in the order of their names (bytewise), at most
// kMaxOwnCampaigns of them; a missing or linked folder gives none. Entries that are not
// regular files of the folder (links, folders, devices) are listed with their fault.
std::vector<OwnCampaign> find_own_campaigns(const std::filesystem::path& saveDir);

// One campaign's file read and checked as find_own_campaigns does.
OwnCampaign read_own_campaign(const std::filesystem::path& file);

// Level `level` of an own campaign's file, read under the same bounds, for a battle; with the
// number of levels the file holds in `levelCount` when it could be read.
LevelLoad load_own_level(const std::filesystem::path& file, int level, int* levelCount = nullptr);

// The menu's short title of a file name: without its ".json", at most `maxChars` characters
// (cut with "..."), any character a terminal or a line would act on shown escaped, and '#'
// (which breaks a drawn line) as a space.
std::string own_campaign_title(const std::string& fileName, std::size_t maxChars = 18);

}  // namespace ironmire
