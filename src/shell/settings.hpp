// The player's settings and campaign progress in ironmire.ini in the save folder. Every call
// opens the file, reads or writes a few keys and closes it; nothing is kept in memory. A
// damaged file gives what can be read of it, and the next write saves that back after moving
// the damaged file aside; one that cannot be read at all reads as defaults and is moved aside
// in the same way, so no write loses what a file held. A link to anything but a regular file
// is never written.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/game_state.hpp"
#include "engine/io/ini.hpp"

namespace ironmire {

inline constexpr char kSettingsFile[] = "ironmire.ini";

// Campaigns with a progress entry ("unlock"/"0" to "5"); one more than the level file holds.
inline constexpr int kProgressSlots = 6;
// Stored progress is clamped to this; no campaign comes near it.
inline constexpr int kMaxProgress = 1000;

// Opens a file of the save folder (ironmire.ini, config.ini) for one access. When it exists but
// cannot be read whole, one line on standard error names it and the fault, once per file and
// fault in a run.
engine::IniFile open_save_file(const std::filesystem::path& file);

// Closes a file opened by open_save_file, saving what was written. A file moved aside first is
// named on standard error; the first save of the run that fails in a folder is said there too
// and kept for save_fault(). Returns whether it saved.
bool close_save_file(engine::IniFile& ini);

// Why saving in `saveDir` failed the first time it did in this run: the file's name in double
// quotes and the fault ("cannot be saved in its folder (Permission denied)"); empty while
// every save has succeeded.
std::string save_fault(const std::filesystem::path& saveDir);

// At start: removes what saves killed part-way left beside ironmire.ini and config.ini.
void tidy_save_folder(const std::filesystem::path& saveDir);

// Reads the settings into `state`: audioLevel -> Sound, musicOn -> Music, fullscreen ->
// Fullscreen, lighting -> LightingOn (default 1 on desktop, 0 on phones), and clears the
// one-shot skipIntro marker on disk. Returns audioLevel (0 or 1) for the master volume.
// A missing key, or a flag that is not exactly 0 or 1, reads as its default.
int load_settings(const std::filesystem::path& saveDir, GameState& state, bool phone);

// "fullscreen" alone (default 1), without touching the restart marker: for applying it before
// the menu reads the rest.
int load_fullscreen_setting(const std::filesystem::path& saveDir);

// Writes one setting: "audioLevel", "musicOn", "lighting" or "fullscreen"; any non-zero value
// is stored as 1. False for another key (nothing written) or when the file cannot be written.
bool save_setting(const std::filesystem::path& saveDir, std::string_view key, int value);

// The options screen's confirm, just before the restart: fullscreen and skipIntro = 1.
bool save_fullscreen_choice(const std::filesystem::path& saveDir, int fullscreen);

// The highest unlocked level per campaign (level n of c is open when entry c >= n). Entry 0
// is the larger of "0" and the older "levelUnlock". Values are floored and clamped to
// 0..kMaxProgress; unreadable ones give 0.
std::array<int, kProgressSlots> load_progress(const std::filesystem::path& saveDir);

// After a won level `map` of `campaign`: the stored progress becomes max(stored, map + 1), so
// an earlier level never lowers it. False for a campaign outside 0..5 (nothing written) or
// when the file cannot be written.
bool save_progress(const std::filesystem::path& saveDir, int campaign, int map);

// The record of a won level, from its fastest win: the battle time in whole seconds and that
// battle's kills and deaths. Kept in section "records" as "<campaign>.<level>.seconds",
// ".kills" and ".deaths" (e.g. "2.3.seconds=95").
struct LevelRecord {
  int seconds = 0;
  int kills = 0;
  int deaths = 0;
  bool operator==(const LevelRecord&) const = default;
};

// Stored record values are whole numbers from 0 to this; anything else reads as no record.
inline constexpr int kMaxRecordValue = 100000000;

// The record of level `map` of `campaign`, or none when the file has none or any of its three
// values is missing or not a whole number in 0..kMaxRecordValue.
std::optional<LevelRecord> load_record(const std::filesystem::path& saveDir, int campaign, int map);

// After a won level: stores `win` when the level has no readable record or `win` is faster
// than it; a slower or equal win keeps the record. True when the file holds the best record
// afterwards. False for a campaign outside 0..5, a negative level or values outside the
// stored range (nothing written), or when the file cannot be written.
bool save_record(const std::filesystem::path& saveDir, int campaign, int map, LevelRecord win);

// The score pane's view of one campaign.
struct CampaignScore {
  int levels = 0;  // levels of the campaign in the level file
  int won = 0;     // of them, those won (with a record, or unlocked past by progress)
  // One entry per level: the record of a level won with one; none for a level not won, or
  // won before records were kept.
  std::vector<std::optional<LevelRecord>> records;
  std::vector<bool> wonLevels;
};

// A campaign of the player's own (a level file in the save folder's levels/) keeps its progress
// in section "ownUnlock" and its records in "ownRecords", under its file's name made a key:
// the bytes a to z, 0 to 9, '-' and '_' as they are, every other byte as "%" and two lower-case
// hex digits ("My War.json" -> "%4dy%20%57ar%2ejson"). So no name reaches another key or
// section, and two names that differ, in case too, never share one.
std::string own_campaign_key(std::string_view fileName);
int load_own_progress(const std::filesystem::path& saveDir, std::string_view fileName);
// As save_progress and save_record, for a campaign of the player's own; false for an empty name.
bool save_own_progress(const std::filesystem::path& saveDir, std::string_view fileName, int map);
bool save_own_record(const std::filesystem::path& saveDir, std::string_view fileName, int map,
                     LevelRecord win);
CampaignScore load_own_score(const std::filesystem::path& saveDir, std::string_view fileName,
                             int levels);

// The player's record per campaign, for campaigns with `levelCounts` levels each (in order,
// from the level file). A level counts as won when it has a record or the campaign's progress
// is past it, so a file from before records still shows its wins.
std::vector<CampaignScore> load_score(const std::filesystem::path& saveDir,
                                      const std::vector<int>& levelCounts);

}  // namespace ironmire
