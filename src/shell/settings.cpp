// Reading and writing ironmire.ini: the sound, music, window and lighting settings, the
// options-restart marker and the per-campaign progress.
#include "shell/settings.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "engine/io/ini.hpp"
#include "engine/io/json.hpp"
#include "shell/display.hpp"

namespace ironmire {
namespace {

// Turns the settings, unlock progress and win records into keys of one ini file and back again.
// Loads and saves open it through openSettings, and a function that has written ends in
// close_save_file, whose result tells the caller whether the values reached the disk. Shipped and
// own campaigns differ only in the Slot that names their sections and key, so saveProgressIn,
// saveRecordIn and scoreOf serve both. The state that outlives a call is the fault per folder,
// which save_fault hands out, and the sets of messages already printed.
constexpr char kSettingsSection[] = "settings";
constexpr char kFlagsSection[] = "flags";
constexpr char kUnlockSection[] = "unlock";
constexpr char kRecordsSection[] = "records";
constexpr char kOwnUnlockSection[] = "ownUnlock";
constexpr char kOwnRecordsSection[] = "ownRecords";

constexpr char kAudioLevelKey[] = "audioLevel";
constexpr char kMusicKey[] = "musicOn";
constexpr char kFullscreenKey[] = "fullscreen";
constexpr char kLightingKey[] = "lighting";
constexpr char kSkipIntroKey[] = "skipIntro";
// Only read here, never written: load_progress and load_score take the larger of it and slot "0",
// so an old file keeps its unlocked levels.
constexpr char kLegacyUnlockKey[] = "levelUnlock";

engine::IniFile openSettings(const std::filesystem::path& saveDir) {
  return open_save_file(saveDir / kSettingsFile);
}

// A hand-edited 7 or -1 is not a choice the player made; it reads as the default.
int readFlag(const engine::IniFile& ini, const char* section, const char* key, int fallback) {
  const double value = ini.readReal(section, key, fallback);
  if (value == 0) return 0;
  if (value == 1) return 1;
  return fallback;
}

// Floors before clamping: 2.9 gives 2, -0.5 gives 0 and 5000 gives kMaxProgress, 1000.
int clampProgress(double value) {
  // readReal only yields finite values, so the floor fits once clamped.
  return static_cast<int>(std::clamp(std::floor(value), 0.0, static_cast<double>(kMaxProgress)));
}

int readProgress(const engine::IniFile& ini, const char* key,
                 const char* section = kUnlockSection) {
  return clampProgress(ini.readReal(section, key, 0));
}

// The save folder a file of it names, in one spelling for "a" and "a/".
std::filesystem::path folderOf(const std::filesystem::path& file) {
  std::filesystem::path dir = file.parent_path();
  return dir.empty() ? std::filesystem::path(".") : dir;
}

// Where one campaign's progress and records are kept: a shipped campaign under its index in
// "unlock" and "records", a campaign of the player's own under its file's key in "ownUnlock"
// and "ownRecords".
struct Slot {
  // Both section pointers refer to the constants above, which live as long as the program, so a
  // Slot can be copied and returned freely.
  const char* unlockSection;
  const char* recordsSection;
  std::string name;  // the progress key, and the records' first part
};

Slot shippedSlot(int campaign) {
  return {kUnlockSection, kRecordsSection, std::to_string(campaign)};
}
Slot ownSlot(std::string_view fileName) {
  return {kOwnUnlockSection, kOwnRecordsSection, own_campaign_key(fileName)};
}

// Slot "2", map 3 and "seconds" give "2.3.seconds". An own campaign's name cannot add a dot of its
// own, because own_campaign_key escapes it.
std::string recordKey(const Slot& slot, int map, const char* field) {
  return slot.name + "." + std::to_string(map) + "." + field;
}

// A whole number in 0..kMaxRecordValue, or none.
std::optional<int> readRecordValue(const engine::IniFile& ini, const char* section,
                                   const std::string& key) {
  if (!ini.hasKey(section, key)) return std::nullopt;
  const double value = ini.readReal(section, key, -1);
  // A fraction such as 95.5 is refused, not rounded. The fallback of -1 fails the range test too,
  // and the upper bound keeps the cast to int within range.
  if (value < 0 || value > kMaxRecordValue || value != std::floor(value)) return std::nullopt;
  return static_cast<int>(value);
}

// All or nothing: with one of the three values missing or out of range the level has no record,
// and saveRecordIn then lets the next win replace it whatever its time.
std::optional<LevelRecord> readRecord(const engine::IniFile& ini, const Slot& slot, int map) {
  const char* section = slot.recordsSection;
  const auto seconds = readRecordValue(ini, section, recordKey(slot, map, "seconds"));
  const auto kills = readRecordValue(ini, section, recordKey(slot, map, "kills"));
  const auto deaths = readRecordValue(ini, section, recordKey(slot, map, "deaths"));
  if (!seconds || !kills || !deaths) return std::nullopt;
  return LevelRecord{*seconds, *kills, *deaths};
}

// The same range readRecordValue accepts. A value stored outside it would make the whole record
// read as none.
bool storable(int value) {
  return value >= 0 && value <= kMaxRecordValue;
}

}  // namespace

namespace {

// The first save of this run that failed in each save folder, as shown to the player. The game
// saves from one thread.
std::map<std::filesystem::path, std::string>& saveFaults() {
  static std::map<std::filesystem::path, std::string> faults;
  return faults;
}

}  // namespace

// The fault is only reported here; the caller gets the file back in either case and reads whatever
// it yields, with defaults for the rest.
engine::IniFile open_save_file(const std::filesystem::path& file) {
  auto ini = engine::IniFile::open(file);
  if (!ini.fault().empty()) {
    // The menu opens ironmire.ini several times at every start; one line is enough.
    static std::set<std::pair<std::string, std::string>> reported;
    // The set holds path and fault together, so a second, different fault of the same file is
    // still printed.
    if (reported.emplace(file.native(), ini.fault()).second) {
      const char* outcome = "";
      switch (ini.reading()) {
        case engine::IniFile::Reading::Damaged:
          outcome = "what can be read of it is used, and the next save keeps it aside first";
          break;
        case engine::IniFile::Reading::Unreadable:
          outcome = "its settings read as defaults, and the next save keeps it aside first";
          break;
        default:
          outcome = "its settings read as defaults and are not saved";
          break;
      }
      std::fprintf(stderr, "ironmire: %s %s; %s\n",
                   engine::quotedForMessage(file.string(), engine::kShownPathChars).c_str(),
                   ini.fault().c_str(), outcome);
    }
  }
  return ini;
}

// Must be the last step after writing: keptAs() and saveFault() are asked only once close() has
// run, since they tell how that save went.
bool close_save_file(engine::IniFile& ini) {
  const bool saved = ini.close();
  const std::filesystem::path& file = ini.path();
  if (!ini.keptAs().empty()) {
    static std::set<std::string> reported;
    if (reported.insert(ini.keptAs().native()).second) {
      std::fprintf(
          stderr, "ironmire: %s could not be read whole and is kept as %s\n",
          engine::quotedForMessage(file.string(), engine::kShownPathChars).c_str(),
          engine::quotedForMessage(ini.keptAs().string(), engine::kShownPathChars).c_str());
    }
  }
  if (!saved && !file.empty()) {
    const std::string why =
        engine::quotedForMessage(file.string(), engine::kShownPathChars) + " " + ini.saveFault();
    // emplace leaves an existing entry alone, so the folder's first failure stays for the rest of
    // the run, even if later saves succeed, and later failures there print nothing more.
    if (saveFaults().emplace(folderOf(file), why).second) {
      std::fprintf(stderr, "ironmire: progress cannot be saved: %s\n", why.c_str());
    }
  }
  return saved;
}

std::string save_fault(const std::filesystem::path& saveDir) {
  // Asked every step of a battle; almost always nothing has failed, and then no path is made.
  if (saveFaults().empty()) return {};
  // Builds the file's path and takes its folder again so that the key is spelled as
  // close_save_file stored it. With "a/" both sides give "a", and with an empty saveDir both give
  // ".".
  const auto found = saveFaults().find(folderOf(saveDir / kSettingsFile));
  return found == saveFaults().end() ? std::string() : found->second;
}

void tidy_save_folder(const std::filesystem::path& saveDir) {
  for (const char* name : {kSettingsFile, kConfigFile}) {
    engine::IniFile::removeStaleTemporaries(saveDir / name);
  }
}

// Each start writes as well as reads, because clearing the marker goes through a save. The result
// of that save is not returned; a failure is still recorded for save_fault.
int load_settings(const std::filesystem::path& saveDir, GameState& state, bool phone) {
  auto ini = openSettings(saveDir);
  const int audioLevel = readFlag(ini, kSettingsSection, kAudioLevelKey, 1);
  state.Music = readFlag(ini, kSettingsSection, kMusicKey, 1);
  state.Fullscreen = readFlag(ini, kSettingsSection, kFullscreenKey, 1);
  // The marker only has to be consumed; nothing depends on its value.
  readFlag(ini, kFlagsSection, kSkipIntroKey, 0);
  state.LightingOn = readFlag(ini, kSettingsSection, kLightingKey, phone ? 0 : 1);
  ini.writeReal(kFlagsSection, kSkipIntroKey, 0);
  // A failed write leaves the marker set, which costs nothing; the settings still apply.
  close_save_file(ini);
  state.Sound = audioLevel;
  return audioLevel;
}

int load_fullscreen_setting(const std::filesystem::path& saveDir) {
  return readFlag(openSettings(saveDir), kSettingsSection, kFullscreenKey, 1);
}

bool save_setting(const std::filesystem::path& saveDir, std::string_view key, int value) {
  // The match yields the file's own constant, a terminated string, which `key` as a view need not
  // be. A key outside the four, skipIntro among them, ends the call before the file is opened.
  const char* name = nullptr;
  for (const char* known : {kAudioLevelKey, kMusicKey, kLightingKey, kFullscreenKey}) {
    if (key == known) name = known;
  }
  if (name == nullptr) return false;
  auto ini = openSettings(saveDir);
  ini.writeReal(kSettingsSection, name, value != 0 ? 1 : 0);
  return close_save_file(ini);
}

bool save_fullscreen_choice(const std::filesystem::path& saveDir, int fullscreen) {
  auto ini = openSettings(saveDir);
  ini.writeReal(kSettingsSection, kFullscreenKey, fullscreen != 0 ? 1 : 0);
  // Written in the same open and close as the choice, so both go out in one save. load_settings
  // sets the marker back to 0 at the next start.
  ini.writeReal(kFlagsSection, kSkipIntroKey, 1);
  return close_save_file(ini);
}

// Missing entries read as 0, so a new file gives six zeros, which leaves level 0 of each campaign
// open.
std::array<int, kProgressSlots> load_progress(const std::filesystem::path& saveDir) {
  const auto ini = openSettings(saveDir);
  std::array<int, kProgressSlots> progress{};
  for (int c = 0; c < kProgressSlots; ++c) {
    progress[static_cast<std::size_t>(c)] = readProgress(ini, std::to_string(c).c_str());
  }
  progress[0] = std::max(progress[0], readProgress(ini, kLegacyUnlockKey));
  return progress;
}

namespace {

// Winning map 3 gives 4: over a stored 2 it becomes 4, over a stored 6 the 6 stays. For campaign 0
// the older levelUnlock key is not consulted, which loses nothing because loading takes the larger
// of the two.
bool saveProgressIn(const std::filesystem::path& saveDir, const Slot& slot, int map) {
  auto ini = openSettings(saveDir);
  const int stored = readProgress(ini, slot.name.c_str(), slot.unlockSection);
  // In double, so map + 1 cannot overflow.
  const int won = clampProgress(static_cast<double>(map) + 1);
  ini.writeReal(slot.unlockSection, slot.name, std::max(stored, won));
  return close_save_file(ini);
}

bool saveRecordIn(const std::filesystem::path& saveDir, const Slot& slot, int map,
                  LevelRecord win) {
  // Values are checked before the file is opened, so a refused win touches nothing. The upper
  // limit on `map` matches the clamp on progress.
  if (map < 0 || map > kMaxProgress) return false;
  if (!storable(win.seconds) || !storable(win.kills) || !storable(win.deaths)) return false;
  auto ini = openSettings(saveDir);
  const auto stored = readRecord(ini, slot, map);
  // Only the time decides. Against a stored 95 seconds, a win in 95 changes nothing and counts as
  // success without a save, while one in 94 replaces all three values, even with fewer kills.
  if (stored && stored->seconds <= win.seconds) return true;
  ini.writeReal(slot.recordsSection, recordKey(slot, map, "seconds"), win.seconds);
  ini.writeReal(slot.recordsSection, recordKey(slot, map, "kills"), win.kills);
  ini.writeReal(slot.recordsSection, recordKey(slot, map, "deaths"), win.deaths);
  return close_save_file(ini);
}

CampaignScore scoreOf(const engine::IniFile& ini, const Slot& slot, int levels, int unlocked) {
  CampaignScore campaign;
  campaign.levels = std::max(0, levels);
  for (int level = 0; level < campaign.levels; ++level) {
    auto record = readRecord(ini, slot, level);
    // Either source is enough. With 4 levels, progress 2 and a record for level 3 alone, levels 0,
    // 1 and 3 are won, so `won` is 3 and level 2 stays false.
    const bool won = record.has_value() || unlocked > level;
    campaign.won += won ? 1 : 0;
    campaign.wonLevels.push_back(won);
    campaign.records.push_back(record);
  }
  return campaign;
}

}  // namespace

bool save_progress(const std::filesystem::path& saveDir, int campaign, int map) {
  if (campaign < 0 || campaign >= kProgressSlots) return false;
  return saveProgressIn(saveDir, shippedSlot(campaign), map);
}

std::optional<LevelRecord> load_record(const std::filesystem::path& saveDir, int campaign,
                                       int map) {
  // Campaign 6 and above have no slot, and a negative level would only form a key that
  // saveRecordIn never writes.
  if (campaign < 0 || campaign >= kProgressSlots || map < 0) return std::nullopt;
  return readRecord(openSettings(saveDir), shippedSlot(campaign), map);
}

bool save_record(const std::filesystem::path& saveDir, int campaign, int map, LevelRecord win) {
  if (campaign < 0 || campaign >= kProgressSlots) return false;
  return saveRecordIn(saveDir, shippedSlot(campaign), map, win);
}

std::string own_campaign_key(std::string_view fileName) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string key;
  for (const char c : fileName) {
    // Plain char may be signed, and a byte above 127 would then be negative and index outside
    // kHex. As unsigned, byte 233 splits into 14 and 9 and becomes "%e9".
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || byte == '-' ||
        byte == '_') {
      key += c;
    } else {
      // '%' itself is not among the bytes kept, so it becomes "%25". That keeps the key
      // unambiguous: a file name already containing "%2e" cannot collide with one containing a
      // dot.
      key += '%';
      key += kHex[byte >> 4];
      key += kHex[byte & 15];
    }
  }
  return key;
}

int load_own_progress(const std::filesystem::path& saveDir, std::string_view fileName) {
  const Slot slot = ownSlot(fileName);
  return readProgress(openSettings(saveDir), slot.name.c_str(), slot.unlockSection);
}

bool save_own_progress(const std::filesystem::path& saveDir, std::string_view fileName, int map) {
  // An empty name would give an empty key, shared by every nameless campaign.
  if (fileName.empty()) return false;
  return saveProgressIn(saveDir, ownSlot(fileName), map);
}

bool save_own_record(const std::filesystem::path& saveDir, std::string_view fileName, int map,
                     LevelRecord win) {
  if (fileName.empty()) return false;
  return saveRecordIn(saveDir, ownSlot(fileName), map, win);
}

// Progress and records come from the same opened file, so the score reflects one state of it.
CampaignScore load_own_score(const std::filesystem::path& saveDir, std::string_view fileName,
                             int levels) {
  const auto ini = openSettings(saveDir);
  const Slot slot = ownSlot(fileName);
  return scoreOf(ini, slot, levels, readProgress(ini, slot.name.c_str(), slot.unlockSection));
}

std::vector<CampaignScore> load_score(const std::filesystem::path& saveDir,
                                      const std::vector<int>& levelCounts) {
  // One opened file serves all campaigns. Progress is read from it here because load_progress
  // would open the file a second time.
  const auto ini = openSettings(saveDir);
  std::array<int, kProgressSlots> progress{};
  for (int c = 0; c < kProgressSlots; ++c) {
    progress[static_cast<std::size_t>(c)] = readProgress(ini, std::to_string(c).c_str());
  }
  progress[0] = std::max(progress[0], readProgress(ini, kLegacyUnlockKey));

  std::vector<CampaignScore> score;
  for (std::size_t c = 0; c < levelCounts.size(); ++c) {
    if (c < progress.size()) {
      score.push_back(scoreOf(ini, shippedSlot(static_cast<int>(c)), levelCounts[c], progress[c]));
    } else {
      // Beyond the stored slots: the levels are counted, and none is won.
      CampaignScore& campaign = score.emplace_back();
      campaign.levels = std::max(0, levelCounts[c]);
      // resize fills with empty records and, below, with false, so both lists still have one entry
      // per level as scoreOf leaves them; `won` keeps its 0.
      campaign.records.resize(static_cast<std::size_t>(campaign.levels));
      campaign.wonLevels.resize(static_cast<std::size_t>(campaign.levels));
    }
  }
  return score;
}

}  // namespace ironmire
