// Replay heads, the replays folder and its keeping rule.
#include "shell/replays.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <set>
#include <sstream>

#include "engine/core/input.hpp"
#include "engine/io/json.hpp"
#include "engine/io/temp_files.hpp"
#include "shell/ironmire.hpp"

namespace ironmire {
namespace fs = std::filesystem;
namespace {

// Beyond these a value is a slip or a forgery, not a battle: steps as the input script bounds
// them, views as `sim --view` does, coordinates far outside any view.
constexpr long kMaxSteps = 1'000'000'000;
// Measured on the raw line, before a carriage return or a comment is cut off.
constexpr std::size_t kMaxLineBytes = 4096;
constexpr std::size_t kMaxTextBytes = 120;  // version, clock, time, level name
constexpr std::size_t kMaxHeld = 32;
constexpr double kMaxCoordPx = 100'000;
// Keeps an error message short when the word it quotes fills a whole line.
constexpr std::size_t kShownWordChars = 32;
// The one word "held" accepts that is not an engine key name.
constexpr char kMouse[] = "MOUSE";
// Follows the replay suffix in the name of a file still being written; save_replay uses it both to
// make such names and to find leftovers.
constexpr std::string_view kTempMarker = ".tmp-";

// The whole text must be the number: "12x", " 12" and "+12" all fail. On failure `out` keeps its
// old value.
bool whole(std::string_view text, long low, long high, long& out) {
  long v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc{} || end != text.data() + text.size() || text.empty()) return false;
  if (v < low || v > high) return false;
  out = v;
  return true;
}

bool real(std::string_view text, double& out) {
  // from_chars takes a minus sign but no plus sign, so a leading one is removed first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc{} || end != text.data() + text.size() || text.empty()) return false;
  // Written as a negated range so that "nan", which from_chars accepts, fails too: each comparison
  // with it is false.
  if (!(v >= -kMaxCoordPx && v <= kMaxCoordPx)) return false;
  out = v;
  return true;
}

bool hex64(std::string_view text, std::uint64_t& out) {
  // Exactly 16 digits, as hexText writes them, so the value cannot overflow 64 bits. A text that
  // goes wrong part-way may still have changed `out`; the head being read is then dropped.
  if (text.size() != 16) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out, 16);
  return ec == std::errc{} && end == text.data() + text.size();
}

// Printable text without control characters (UTF-8 bytes above 0x7F pass).
bool plain(std::string_view text) {
  // The limit counts bytes, not characters, and an empty text passes. A tab is refused as a
  // control character.
  return text.size() <= kMaxTextBytes && std::none_of(text.begin(), text.end(), [](char c) {
           const auto u = static_cast<unsigned char>(c);
           return u < 0x20 || u == 0x7F;
         });
}

std::vector<std::string> words(std::string_view text) {
  std::vector<std::string> out;
  std::istringstream in{std::string(text)};
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

std::string hexText(std::uint64_t v) {
  // 16 digits and the terminator. The zero padding is needed because hex64 refuses shorter texts:
  // 255 is written as 00000000000000ff.
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

std::string realText(double v) {
  char buf[32];
  // Without a precision, to_chars writes the shortest text that reads back as the same double, so
  // a pointer position survives saving and loading unchanged.
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// One field of the head: its value checked and stored; false with `what` set when it is wrong.
bool readField(const std::string& name, std::string_view value, ReplayHead& h, std::string& what) {
  // Fields made of single words are checked by their count here, so extra words are an error. The
  // returns below use the comma operator: the message is assigned, then false is returned.
  const std::vector<std::string> w = words(value);
  long a = 0, b = 0, c = 0;
  auto flag = [&](bool& out) {
    if (w.size() != 1 || !whole(w[0], 0, 1, a)) return what = name + " must be 0 or 1", false;
    out = a == 1;
    return true;
  };
  if (name == "version") {
    if (w.size() != 1 || !plain(w[0])) return what = "version needs one word", false;
    h.version = w[0];
  } else if (name == "levels" || name == "profiles") {
    if (w.size() != 1 || !hex64(w[0], name == "levels" ? h.levelsHash : h.profilesHash))
      return what = name + " needs a hash of 16 hexadecimal digits", false;
  } else if (name == "seed") {
    // Parsed on its own because the seed takes the full unsigned 64-bit range, beyond what whole()
    // can hold in a long.
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), h.seed);
    if (ec != std::errc{} || end != value.data() + value.size() || value.empty())
      return what = "seed must be a whole number from 0 to 2^64-1", false;
  } else if (name == "battle") {
    if (w.size() != 3 || !whole(w[0], 0, 1000, a) || !whole(w[1], 0, 1000, b) ||
        !whole(w[2], 0, 3, c))
      return what = "battle needs a campaign, a level and a difficulty (0 to 3)", false;
    h.campaign = static_cast<int>(a);
    h.level = static_cast<int>(b);
    h.difficulty = static_cast<int>(c);
  } else if (name == "view") {
    // Split at the first lower-case x: "1280x720" gives 1280 and 720. A second x lands in the
    // height and makes it fail as a number.
    const auto x = value.find('x');
    if (x == std::string_view::npos || !whole(value.substr(0, x), 320, 7680, a) ||
        !whole(value.substr(x + 1), 240, 4320, b))
      return what = "view must be WxH, from 320x240 to 7680x4320", false;
    h.viewWidth = static_cast<int>(a);
    h.viewHeight = static_cast<int>(b);
  } else if (name == "phone") {
    return flag(h.phone);
  } else if (name == "lighting") {
    // The head keeps lighting as a number, so the flag is read into a local first.
    bool on = false;
    if (!flag(on)) return false;
    h.lighting = on ? 1 : 0;
  } else if (name == "autoplay") {
    return flag(h.autoplay);
  } else if (name == "pointer") {
    double x = 0, y = 0;
    if (w.size() != 2 || !real(w[0], x) || !real(w[1], y))
      return what = "pointer needs X and Y from -100000 to 100000", false;
    h.pointer = std::pair{x, y};
  } else if (name == "held") {
    if (w.size() > kMaxHeld) return what = "held names too many keys", false;
    for (const std::string& key : w) {
      if (key != kMouse && engine::keyFromName(key) == engine::Key::None)
        return what = "unknown key " + engine::quotedForMessage(key, kShownWordChars), false;
      h.held.push_back(key);
    }
  } else if (name == "steps") {
    if (w.size() != 1 || !whole(w[0], 1, kMaxSteps, a))
      return what = "steps must be a whole number from 1 to " + std::to_string(kMaxSteps), false;
    h.steps = a;
  } else if (name == "winner") {
    if (w.size() != 1 || !whole(w[0], 0, 2, a)) return what = "winner must be 0, 1 or 2", false;
    h.winner = static_cast<int>(a);
  } else if (name == "clock" || name == "recorded" || name == "name") {
    // Uses the value as a whole rather than its words, so the spaces inside a level name are kept.
    if (!plain(value)) return what = name + " is not one short line of text", false;
    (name == "clock" ? h.clock : name == "recorded" ? h.recorded : h.levelName) = value;
  } else {
    return what = "unknown field " + engine::quotedForMessage(name, kShownWordChars), false;
  }
  return true;
}

}  // namespace

// `line` counts on from the caller's value and is left at the last line read. On success the
// stream stands just after the "input" line, so the caller can read the recorded input from there
// with the numbering intact.
std::optional<ReplayHead> read_replay_head(std::istream& in, int& line, std::string& error) {
  ReplayHead head;
  std::set<std::string> seen;
  std::string text;
  auto fail = [&](const std::string& what) {
    error = "line " + std::to_string(line) + ": " + what;
    return std::nullopt;
  };
  bool first = true;
  while (std::getline(in, text)) {
    // Stops before the increment would overflow the int.
    if (line == INT_MAX) return fail("too many lines");
    ++line;
    if (text.size() > kMaxLineBytes) return fail("the line is too long");
    if (!text.empty() && text.back() == '\r') text.pop_back();
    // A # starts a comment anywhere in a line, even inside a value. format_replay_head leaves out
    // a level name holding one for this reason.
    if (auto hash = text.find('#'); hash != std::string::npos) text.erase(hash);
    const auto start = text.find_first_not_of(" \t");
    if (start == std::string::npos) continue;
    const auto end = text.find_first_of(" \t", start);
    // With no blank after the name, the count is npos and the name runs to the end of the line.
    const std::string name = text.substr(start, end == std::string::npos ? end : end - start);
    std::string_view value;
    if (end != std::string::npos) {
      // A view into `text`, good until the next line is read. For "name  The Ridge " the name is
      // "name" and the value becomes "The Ridge".
      value = std::string_view(text).substr(end);
      const auto v0 = value.find_first_not_of(" \t");
      value = v0 == std::string_view::npos ? std::string_view{} : value.substr(v0);
      while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
        value.remove_suffix(1);
    }
    // The first line that is not blank must be the magic word and the format number. The format is
    // compared before any field is read, so a file of another format is reported as that and not
    // as having unknown fields.
    if (first) {
      long format = 0;
      if (name != kReplayMagic) return fail("not a replay file");
      if (!whole(value, 1, 1'000'000, format)) return fail("the replay format is not a number");
      if (format != kReplayFormat)
        return fail("a replay of format " + std::to_string(format) + ", this game reads format " +
                    std::to_string(kReplayFormat));
      first = false;
      continue;
    }
    if (name == "input") {
      if (!value.empty()) return fail("input stands alone on its line");
      // These are required; a field not listed here may be absent and leaves the head's initial
      // value in place.
      for (const char* needed : {"version", "levels", "profiles", "seed", "battle", "steps"})
        if (!seen.count(needed)) return fail(std::string(needed) + " is missing");
      return head;
    }
    // Without this a second line would silently replace the first, and a second "held" would add
    // to its keys.
    if (!seen.insert(name).second)
      return fail(engine::quotedForMessage(name, kShownWordChars) + " is given twice");
    std::string what;
    if (!readField(name, value, head, what)) return fail(what);
  }
  // Still set when the stream was empty or held nothing but blanks and comments.
  if (first) return fail("not a replay file");
  return fail("the input is missing");
}

// Writes what read_replay_head takes: the magic line has to come first and "input" last, since the
// reader ends the head there. The recorded input itself is not part of this text.
std::string format_replay_head(const ReplayHead& h) {
  std::ostringstream out;
  out << kReplayMagic << " " << kReplayFormat << "\n";
  out << "version " << h.version << "\n";
  out << "levels " << hexText(h.levelsHash) << "\n";
  out << "profiles " << hexText(h.profilesHash) << "\n";
  out << "seed " << h.seed << "\n";
  out << "battle " << h.campaign << " " << h.level << " " << h.difficulty << "\n";
  out << "view " << h.viewWidth << "x" << h.viewHeight << "\n";
  out << "phone " << (h.phone ? 1 : 0) << "\n";
  out << "lighting " << h.lighting << "\n";
  out << "autoplay " << (h.autoplay ? 1 : 0) << "\n";
  // Written just when there is a position, because the reader has no value that means "none".
  if (h.pointer)
    out << "pointer " << realText(h.pointer->first) << " " << realText(h.pointer->second) << "\n";
  if (!h.held.empty()) {
    out << "held";
    for (const std::string& key : h.held) out << " " << key;
    out << "\n";
  }
  out << "steps " << h.steps << "\n";
  out << "winner " << h.winner << "\n";
  // Texts are kept to one plain line so the file always reads back.
  auto text = [&](const char* name, const std::string& value) {
    // A text the reader would refuse is left out, so a name over 120 bytes costs the replay its
    // name and not its readability.
    if (!value.empty() && plain(value)) out << name << " " << value << "\n";
  };
  text("clock", h.clock);
  text("recorded", h.recorded);
  // "Hill #3" would read back as "Hill", so a name with a # is dropped whole.
  text("name", h.levelName.find('#') == std::string::npos ? h.levelName : std::string());
  out << "input\n";
  return out.str();
}

// 64-bit FNV-1a over the raw bytes: each byte is XORed in first, then the hash is multiplied,
// wrapping at 2^64. An empty file gives the starting value, while a file that cannot be opened or
// read gives no hash.
std::optional<std::uint64_t> content_hash(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::uint64_t h = 14695981039346656037ull;
  char buf[65536];
  // The last block is usually short, which makes read() fail although bytes arrived; the gcount
  // test lets those bytes into the hash.
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    for (std::streamsize i = 0; i < in.gcount(); ++i) {
      // The cast keeps bytes from 0x80 up from being sign-extended, which would flip the upper
      // bits of the hash as well.
      h ^= static_cast<unsigned char>(buf[i]);
      h *= 1099511628211ull;
    }
    if (in.eof()) break;
  }
  if (in.bad()) return std::nullopt;
  return h;
}

std::string replay_time_now() {
  // UTC in fixed-width fields, largest unit first, so comparing two of these texts as strings
  // orders them by time. list_replays sorts that way.
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
  return text;
}

void stamp_game_files(ReplayHead& head, const Folders& folders) {
  head.version = IRONMIRE_VERSION;
  // 0 stands for a level file that was switched off or could not be read. A battle recorded that
  // way matches again just when the level file is likewise absent, off or unreadable.
  head.levelsHash = folders.noMaps ? 0 : content_hash(folders.maps).value_or(0);
  head.profilesHash = content_hash(folders.aiTypes).value_or(0);
}

std::string replay_refusal(const ReplayHead& head, const Folders& folders) {
  // The version goes first: with another version the replay is refused whatever its files are, and
  // that is the more useful reason to show.
  if (head.version != IRONMIRE_VERSION)
    return "recorded by Ironmire " + engine::shownFileName(head.version, 32) + "; this version (" +
           IRONMIRE_VERSION + ") cannot play it";
  // Stamped by the same function as the recording, so both sides follow the same rule for absent
  // files. An empty result means the replay may be played.
  ReplayHead now;
  stamp_game_files(now, folders);
  auto name = [](const fs::path& p) { return engine::shownFileName(p.filename().string()); };
  if (now.levelsHash != head.levelsHash)
    return "the level file " + name(folders.maps) + " differs from the one it was recorded with";
  if (now.profilesHash != head.profilesHash)
    return "the opponent profile file " + name(folders.aiTypes) +
           " differs from the one it was recorded with";
  return {};
}

fs::path replays_folder(const fs::path& saveDir) {
  return saveDir / kReplaysFolder;
}

std::vector<KeptReplay> list_replays(const fs::path& saveDir) {
  std::vector<KeptReplay> out;
  std::error_code ec;
  // The error_code forms do not throw: a missing folder gives an empty list, and an error part-way
  // ends the walk with what was found so far.
  for (fs::directory_iterator it(replays_folder(saveDir), ec), end; !ec && it != end;
       it.increment(ec)) {
    const fs::path& file = it->path();
    // Names starting with a dot are files still being written by save_replay, or left over from
    // it.
    if (file.extension() != kReplaySuffix || file.filename().string().front() == '.') continue;
    std::error_code fileEc;
    if (!fs::is_regular_file(fs::symlink_status(file, fileEc))) continue;  // links are skipped
    // A failed file_size returns the largest value and sets the error; either one skips the file.
    if (fs::file_size(file, fileEc) > kReplayMaxBytes || fileEc) continue;
    std::ifstream in(file);
    int line = 0;
    std::string error;
    // A file whose head does not read is left out of the list, so prune_replays neither counts nor
    // deletes it.
    if (auto head = read_replay_head(in, line, error)) out.push_back({file, std::move(*head)});
  }
  // Newest first, which prune_replays depends on. Equal times fall back to the file name, so the
  // order does not hang on how the folder is read.
  std::sort(out.begin(), out.end(), [](const KeptReplay& a, const KeptReplay& b) {
    if (a.head.recorded != b.head.recorded) return a.head.recorded > b.head.recorded;
    return a.file.filename() > b.file.filename();
  });
  return out;
}

std::optional<fs::path> save_replay(const fs::path& saveDir, const ReplayHead& head,
                                    const std::string& text, std::string& fault) {
  const fs::path dir = replays_folder(saveDir);
  std::error_code ec;
  // Looks at the entry itself: a link counts as existing even when it points nowhere, and the
  // folder test below then refuses it.
  const fs::file_status status = fs::symlink_status(dir, ec);
  if (!fs::exists(status)) {
    fs::create_directories(saveDir, ec);
    // EEXIST is let through because another process may have made the folder since the look above;
    // the next test decides what is really there.
    if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
      fault = "cannot be saved: the folder replays cannot be made";
      return std::nullopt;
    }
  }
  // Never through a link: replays/ itself must be a folder, not a link to one.
  if (!fs::is_directory(fs::symlink_status(dir, ec))) {
    fault = "cannot be saved: replays in the save folder is not a folder";
    return std::nullopt;
  }
  // Clears leftovers of interrupted saves. The function returns the offset just past the marker
  // for names of the form save_replay gives its temporary files, and nothing for other names.
  engine::removeStaleTempFiles(dir, [](std::string_view name) -> std::optional<std::size_t> {
    const auto at = name.find(std::string(kReplaySuffix) + std::string(kTempMarker));
    if (name.empty() || name.front() != '.' || at == std::string_view::npos) return std::nullopt;
    return at + std::string_view(kReplaySuffix).size() + kTempMarker.size();
  });
  // "2027-01-04 08:46:07" gives "20270104-084607".
  std::string stamp;
  // Just digits and dashes get into the file name, so no character of the recorded time can act as
  // a path separator.
  for (char c : head.recorded) {
    if (std::isdigit(static_cast<unsigned char>(c))) stamp += c;
    if (c == ' ' && !stamp.empty()) stamp += '-';
  }
  if (stamp.empty()) stamp = "replay";
  const std::string base =
      stamp + "-c" + std::to_string(head.campaign) + "-l" + std::to_string(head.level);
  fs::path target;
  // The first try has no number, the later ones end in -2 up to -1000, so two battles with the
  // same time, campaign and level do not overwrite each other. A dangling link also counts as a
  // taken name.
  for (int n = 1; n <= 1000 && target.empty(); ++n) {
    const fs::path candidate =
        dir / (base + (n > 1 ? "-" + std::to_string(n) : "") + kReplaySuffix);
    if (!fs::exists(fs::symlink_status(candidate, ec))) target = candidate;
  }
  if (target.empty()) {
    fault = "cannot be saved: no free name for it";
    return std::nullopt;
  }
  // The leading dot keeps the unfinished file out of list_replays, and the suffix with the marker
  // lets a later save recognise it as a leftover.
  const std::string why = engine::replaceFileAtomically(
      target, text, "." + target.filename().string() + std::string(kTempMarker));
  if (!why.empty()) {
    fault = why;
    return std::nullopt;
  }
  // Runs after the new file is in place, so that it is counted too. The count of removed files is
  // not needed here.
  prune_replays(saveDir);
  return target;
}

// Removes the replays past the first kReplaysKept of the newest-first list, except those with
// winner 1. Such replays still use up places among the newest, and the older ones stay as well, so
// the folder can hold more than kReplaysKept files.
int prune_replays(const fs::path& saveDir) {
  const std::vector<KeptReplay> kept = list_replays(saveDir);
  int removed = 0;
  for (std::size_t i = kReplaysKept; i < kept.size(); ++i) {
    if (kept[i].head.winner == 1) continue;
    std::error_code ec;
    // A file that cannot be removed is not counted; it is still listed, so the next save tries it
    // again.
    if (fs::remove(kept[i].file, ec)) ++removed;
  }
  return removed;
}

}  // namespace ironmire
