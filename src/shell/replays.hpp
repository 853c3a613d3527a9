// The replays in the save folder's replays/: the head of a replay file (what it records of the
// battle besides its input), the names the game gives the files, the list the score pane shows
// and the keeping rule (the 20 latest, and every win until the player deletes it). A replay file
// is outside input: its head is read line by line within fixed bounds, and the game writes only
// inside replays/, never through a link, each file whole or not at all.
#pragma once

#include <cstdint>
#include <filesystem>
#include <istream>
#include <optional>
#include <string>
#include <vector>

namespace ironmire {

struct Folders;

inline constexpr char kReplaysFolder[] = "replays";
inline constexpr char kReplaySuffix[] = ".replay";
// The first line of every replay file, with the format's number.
inline constexpr char kReplayMagic[] = "ironmire-replay";
inline constexpr int kReplayFormat = 1;
// Replays beyond the latest this many are removed, unless they record a win.
inline constexpr int kReplaysKept = 20;
// A larger file is no replay (an hour of battle with the pointer never still is under 4 MiB).
inline constexpr std::uintmax_t kReplayMaxBytes = 32u << 20;

// What a replay says of its battle besides the input.
struct ReplayHead {
  std::string version;             // of the game that recorded it
  std::uint64_t levelsHash = 0;    // content of the level file (content_hash)
  std::uint64_t profilesHash = 0;  // content of the opponent profile file
  std::uint64_t seed = 0;          // of the game's generator as the battle was created
  int campaign = 0, level = 0, difficulty = 1;
  int viewWidth = 1280, viewHeight = 720;
  bool phone = false;
  int lighting = 0;
  bool autoplay = false;  // the built-in player played the player's side
  // The input as the battle was created: the pointer (when known) and what was held.
  std::optional<std::pair<double, double>> pointer;
  std::vector<std::string> held;  // key names, and "MOUSE" for the left button
  long steps = 0;                 // the last step: the decision, or the last before it was left
  int winner = 0;                 // 0 while undecided, 1 the player, 2 the computer
  std::string clock;              // the battle clock at the end, "m:ss"
  std::string recorded;           // when, "2027-01-04 08:46" in UTC
  std::string levelName;
};

// Reads the head, up to and including its closing "input" line; `line` counts the lines read.
// Nothing on a fault, with `error` "line N: what is wrong" (one line, words shortened and
// control characters escaped).
std::optional<ReplayHead> read_replay_head(std::istream& in, int& line, std::string& error);
// The head as read_replay_head reads it, "input" line included.
std::string format_replay_head(const ReplayHead& head);

// The version and the contents of the level and profile files a battle is fought with.
void stamp_game_files(ReplayHead& head, const Folders& folders);
// Why this game cannot play the replay with its files, as one line that names what differs
// (the version, the level file, the profile file); empty when it can.
std::string replay_refusal(const ReplayHead& head, const Folders& folders);

// FNV-1a over the file's bytes; nothing when it cannot be read.
std::optional<std::uint64_t> content_hash(const std::filesystem::path& file);

// Now in UTC as a replay's head records it: "2027-01-04 08:46:07".
std::string replay_time_now();

std::filesystem::path replays_folder(const std::filesystem::path& saveDir);

// A kept replay as the score pane lists it, newest first.
struct KeptReplay {
  std::filesystem::path file;
  ReplayHead head;
};
// The replays in replays/ whose heads can be read (regular files only, links skipped).
std::vector<KeptReplay> list_replays(const std::filesystem::path& saveDir);

// Saves a replay in replays/ under a new name made of the time it was recorded and the level
// ("20270104-084607-c0-l2.replay"), then removes what the keeping rule no longer keeps. Returns
// the file, or nothing with `fault` a phrase that follows "the replay" ("cannot be saved: …").
// replays/ is made when missing; a link or anything but a folder in its place is refused.
std::optional<std::filesystem::path> save_replay(const std::filesystem::path& saveDir,
                                                 const ReplayHead& head, const std::string& text,
                                                 std::string& fault);

// Removes the replays the keeping rule lets go: beyond the kReplaysKept latest, those that do
// not record a win. Files whose heads cannot be read are left alone. Returns how many went.
int prune_replays(const std::filesystem::path& saveDir);

}  // namespace ironmire
