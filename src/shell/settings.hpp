// The player's settings and campaign progress in ironmire.ini in the save folder. Every call
// opens the file, reads or writes a few keys and closes it; nothing is kept in memory. A file
// that exists but cannot be read whole reads as defaults and is kept: the writes the game makes
// on its own (the marker, progress) leave it alone, a setting the player changes replaces it.
#pragma once

#include <array>
#include <filesystem>
#include <string_view>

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

// At start: removes what saves killed part-way left beside ironmire.ini and config.ini.
void tidy_save_folder(const std::filesystem::path& saveDir);

// Reads the settings into `state`: audioLevel -> Sound, musicOn -> Music, fullscreen ->
// Fullscreen, lighting -> LightingOn (default 1 on desktop, 0 on phones), and clears the
// one-shot skipIntro marker on disk. Returns audioLevel (0 or 1) for the master volume.
// A missing key, or a flag that is not exactly 0 or 1, reads as its default.
int load_settings(const std::filesystem::path& saveDir, GameState& state, bool phone);

// Writes one setting: "audioLevel", "musicOn", "lighting" or "fullscreen"; any non-zero value
// is stored as 1. False for another key (nothing written) or when the file cannot be written.
// The player's choice: it replaces a file that could not be read.
bool save_setting(const std::filesystem::path& saveDir, std::string_view key, int value);

// The options screen's confirm, just before the restart: fullscreen and skipIntro = 1. Like a
// setting, it replaces a file that could not be read.
bool save_fullscreen_choice(const std::filesystem::path& saveDir, int fullscreen);

// The highest unlocked level per campaign (level n of c is open when entry c >= n). Entry 0
// is the larger of "0" and the older "levelUnlock". Values are floored and clamped to
// 0..kMaxProgress; unreadable ones give 0.
std::array<int, kProgressSlots> load_progress(const std::filesystem::path& saveDir);

// After a won level `map` of `campaign`: the stored progress becomes max(stored, map + 1), so
// an earlier level never lowers it. False for a campaign outside 0..5 (nothing written) or
// when the file cannot be written; a file that could not be read is not replaced (it may hold
// more progress than this win).
bool save_progress(const std::filesystem::path& saveDir, int campaign, int map);

}  // namespace ironmire
