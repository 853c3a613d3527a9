// IniFile on SimpleIni: reading line by line past damage, numeric parsing and formatting in
// the C locale, moving aside what could not be read whole, and the write-to-temporary-then-
// rename save, through symbolic links only to regular files.
#include "engine/io/ini.hpp"

#include <SimpleIni.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "engine/io/temp_files.hpp"
#include "engine/io/utf8.hpp"

namespace engine {
namespace fs = std::filesystem;

struct IniFile::Impl {
  fs::path path;  // empty for text read from memory
  CSimpleIniA ini{/*isUtf8=*/true};
  Reading reading = Reading::Whole;
  std::string fault;      // why the existing file could not be read whole; empty if it could
  std::string saveFault;  // why the last close() did not save
  fs::path keptAs;        // where the file that could not be read whole was moved
  bool dirty = false;     // written since the last successful save
  bool closed = false;    // close() called since the last write
};

namespace {

// Marks a save's temporary: "." + the file's name + this + pid "-" count "-" random hex.
constexpr std::string_view kTempMarker = ".tmp-";
// Longer chains of symbolic links are taken for a loop, as the kernel does.
constexpr int kMaxLinkHops = 40;

std::string errnoText(int error) {
  return std::error_code(error, std::generic_category()).message();
}

const char* kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "something other than a file";
}

// The file `path` names once its symbolic links are followed, with `linked` set when there
// was one. Nothing for a link that cannot be read or a chain too long.
std::optional<fs::path> finalTarget(fs::path path, bool& linked) {
  linked = false;
  for (int hops = 0; hops <= kMaxLinkHops; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::error_code ec;
    const fs::path next = fs::read_symlink(path, ec);
    if (ec) return std::nullopt;
    linked = true;
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  return std::nullopt;
}

// How `path` stands for a save: Whole when it may be written (missing, or a regular file,
// directly or through links), Unreadable when it is something else in the link's own place (it
// may be moved aside), Refused when a link leads to anything but a regular file (the link and
// what it names are left alone). `fault` says why for the last two.
struct Standing {
  IniFile::Reading reading = IniFile::Reading::Whole;
  std::optional<fs::path> target;  // the file a save replaces
  std::string fault;
};

Standing standingOf(const fs::path& path) {
  Standing out;
  bool linked = false;
  out.target = finalTarget(path, linked);
  if (!out.target) {
    out.reading = IniFile::Reading::Refused;
    out.fault = "is a loop or chain of symbolic links too long to follow";
    return out;
  }
  struct stat st {};
  if (::lstat(out.target->c_str(), &st) != 0) {
    if (errno == ENOENT && linked) {
      out.reading = IniFile::Reading::Refused;
      out.fault = "is a symbolic link to nothing, left alone";
    }
    return out;  // missing (or below something that is not a folder): a save makes it
  }
  if (S_ISREG(st.st_mode)) return out;
  out.fault = std::string("is ") + kindOf(st.st_mode) + ", not a file";
  out.reading = IniFile::Reading::Unreadable;
  if (linked) {
    out.fault = std::string("is a symbolic link to ") + kindOf(st.st_mode) + ", left alone";
    out.reading = IniFile::Reading::Refused;
  }
  return out;
}

// Reads the regular file `path` into `out` and returns "" or, when it cannot be read whole,
// the fault (and `out` is left empty).
std::string readWholeFile(const fs::path& path, std::string& out) {
  // O_NONBLOCK: should a FIFO take the file's place since it was looked at, opening it must not
  // wait for a writer (fstat refuses it below).
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return {};
    return "cannot be opened (" + errnoText(errno) + ")";
  }
  std::string fault;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    fault = "cannot be examined (" + errnoText(errno) + ")";
  } else if (!S_ISREG(st.st_mode)) {
    fault = std::string("is ") + kindOf(st.st_mode) + ", not a file";
  } else {
    char buffer[4096];
    while (fault.empty()) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) fault = "cannot be read (" + errnoText(errno) + ")";
      if (n <= 0) break;
      out.append(buffer, static_cast<std::size_t>(n));
      if (out.size() > IniFile::kMaxBytes) fault = "is larger than 1 MiB";
    }
  }
  ::close(fd);
  if (!fault.empty()) out.clear();
  return fault;
}

void appendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// UTF-16 or UTF-32 text as UTF-8. A unit that is no character becomes a NUL, so that its line
// is skipped as damaged like any other.
std::string fromWide(std::string_view bytes, int width, bool bigEndian) {
  const auto unit = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < width; ++i) {
      const auto b = static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
      v |= static_cast<std::uint32_t>(b) << (8 * (bigEndian ? width - 1 - i : i));
    }
    return v;
  };
  std::string out;
  const std::size_t step = static_cast<std::size_t>(width);
  std::size_t at = 0;
  for (; at + step <= bytes.size(); at += step) {
    std::uint32_t cp = unit(at);
    if (width == 2 && cp >= 0xD800 && cp < 0xDC00 && at + 2 * step <= bytes.size()) {
      const std::uint32_t low = unit(at + step);
      if (low >= 0xDC00 && low < 0xE000) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        at += step;
      }
    }
    const bool character = cp != 0 && cp < 0x110000 && (cp < 0xD800 || cp >= 0xE000);
    if (character) {
      appendUtf8(out, cp);
    } else {
      out += '\0';
    }
  }
  if (at < bytes.size()) out += '\0';  // a unit cut short
  return out;
}

// The encoding the bytes were written in, when it is not UTF-8: by its byte-order mark, or for
// UTF-16 without one by the NUL beside every ASCII byte (every key this game writes is ASCII).
struct Wide {
  const char* name = nullptr;  // nullptr: UTF-8 (or bytes taken as such)
  int width = 1;
  bool bigEndian = false;
  std::size_t mark = 0;  // bytes of byte-order mark
};

Wide wideEncoding(std::string_view text) {
  using namespace std::string_view_literals;
  if (text.starts_with("\xFF\xFE\0\0"sv)) return {"UTF-32", 4, false, 4};
  if (text.starts_with("\0\0\xFE\xFF"sv)) return {"UTF-32", 4, true, 4};
  if (text.starts_with("\xFF\xFE"sv)) return {"UTF-16", 2, false, 2};
  if (text.starts_with("\xFE\xFF"sv)) return {"UTF-16", 2, true, 2};
  if (text.size() < 4 || text.size() % 2 != 0) return {};
  std::size_t evenNuls = 0, oddNuls = 0;
  for (std::size_t i = 0; i < text.size(); ++i) (i % 2 ? oddNuls : evenNuls) += text[i] == '\0';
  const std::size_t half = text.size() / 2;
  // Nearly every unit ASCII, and the NULs on one side only.
  if (oddNuls * 10 >= half * 9 && evenNuls * 10 < half) return {"UTF-16", 2, false, 0};
  if (evenNuls * 10 >= half * 9 && oddNuls * 10 < half) return {"UTF-16", 2, true, 0};
  return {};
}

// What of a file's bytes SimpleIni is given, and what was left out.
struct Salvage {
  std::string text;
  std::string damage;  // "" when every byte was taken
};

// Takes the file line by line: a line with a NUL byte, bytes that are not UTF-8, or more than
// kMaxLineBytes is skipped, the rest kept, so one damaged spot costs only its own line (and
// SimpleIni, which stops at a NUL, never sees one). UTF-16 and UTF-32 text is first turned
// into UTF-8. A byte-order mark at the start of a line is dropped.
//
// A "[" line that lacks its "]" is dropped too, as SimpleIni would take the rest of the file
// as that section's name, so every save wrote the broken header once more; that is an old
// hand edit, not damage, and goes unreported. Lines end as SimpleIni ends them, at "\r\n",
// "\n" or "\r"; the kept ones end in "\n".
Salvage salvage(std::string_view bytes) {
  Salvage out;
  std::string decoded;
  const Wide wide = wideEncoding(bytes);
  if (wide.name != nullptr) {
    decoded = fromWide(bytes.substr(wide.mark), wide.width, wide.bigEndian);
    bytes = decoded;
  }
  int skipped = 0, firstLine = 0;
  const char* firstWhy = "";
  int lineNo = 0;
  std::size_t pos = 0;
  out.text.reserve(bytes.size());
  while (pos < bytes.size()) {
    ++lineNo;
    std::size_t end = bytes.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = bytes.size();
    std::size_t next = end;
    if (next < bytes.size()) {
      next += (bytes[next] == '\r' && next + 1 < bytes.size() && bytes[next + 1] == '\n') ? 2 : 1;
    }
    std::string_view line = bytes.substr(pos, end - pos);
    pos = next;
    const char* why = nullptr;
    if (line.size() > IniFile::kMaxLineBytes) {
      why = "is longer than any setting";
    } else if (line.find('\0') != std::string_view::npos) {
      why = "holds a NUL byte";
    } else if (!isWellFormedUtf8(line)) {
      why = "holds bytes that are not UTF-8";
    }
    if (why != nullptr) {
      if (skipped++ == 0) firstLine = lineNo, firstWhy = why;
      continue;
    }
    while (line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
    const auto first = line.find_first_not_of(" \t");
    const bool brokenHeader = first != std::string_view::npos && line[first] == '[' &&
                              line.find(']', first) == std::string_view::npos;
    if (brokenHeader) continue;
    out.text.append(line);
    out.text += '\n';
  }
  if (wide.name != nullptr) out.damage = std::string("is ") + wide.name + " text, not UTF-8";
  if (skipped > 0) {
    if (!out.damage.empty()) out.damage += ", and ";
    out.damage += skipped == 1 ? "has a line that cannot be read"
                               : "has " + std::to_string(skipped) + " lines that cannot be read";
    out.damage += " (line " + std::to_string(firstLine) + " " + firstWhy + ")";
  }
  return out;
}

// Loads `bytes` into `ini`; returns "" or what of them could not be taken.
std::string loadText(CSimpleIniA& ini, std::string_view bytes) {
  ini.SetSpaces(false);
  Salvage kept = salvage(bytes);
  if (ini.LoadData(kept.text) < 0) {
    // A parse that fails part-way may have kept some entries; none of them is trusted.
    ini.Reset();
    return "cannot be parsed";
  }
  return kept.damage;
}

// What a save writes: SimpleIni's text, read back as a file is read and written again until it
// stops changing.
// Around comments SimpleIni moves blank lines on the first save or two after a file was edited
// by hand, and a line mangled by hand can take several rounds to fall apart into what SimpleIni
// keeps; settling here means every later save writes the same bytes, so nothing grows. A
// settings file is a few hundred bytes, so the rounds cost nothing a player could notice.
constexpr int kSettleRounds = 16;

bool settledText(const CSimpleIniA& ini, std::string& out) {
  out.clear();
  if (ini.Save(out) < 0) return false;
  for (int round = 0; round < kSettleRounds; ++round) {
    CSimpleIniA again{/*isUtf8=*/true};
    std::string next;
    if (!loadText(again, out).empty() || again.Save(next) < 0 || next == out) break;
    out = std::move(next);
  }
  return true;
}

fs::path folderOf(const fs::path& file) {
  fs::path dir = file.parent_path();
  return dir.empty() ? fs::path(".") : dir;
}

std::string_view trimmed(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n";
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

std::optional<double> parseFinite(std::string_view text) {
  text = trimmed(text);
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    text = trimmed(text.substr(1, text.size() - 2));
  }
  // from_chars takes a minus sign but no plus sign.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc{} || ptr != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::string formatReal(double value) {
  char buffer[64];
  std::to_chars_result result;
  // Below 2^53 in magnitude every whole double converts to int64 exactly.
  if (value == std::trunc(value) && std::fabs(value) < 0x1.0p53) {
    result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<std::int64_t>(value));
  } else {
    result = std::to_chars(buffer, buffer + sizeof buffer, value);
  }
  return std::string(buffer, result.ptr);
}

// Writes `text` to a temporary beside `target` and renames it over `target`; returns "" or why
// the save failed (and then no temporary is left). `mode` is the new file's, or 0 for 0644.
std::string saveAtomically(const fs::path& target, const std::string& text, mode_t mode) {
  const fs::path dir = folderOf(target);
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return "cannot be saved: its folder cannot be made (" + ec.message() + ")";
  return replaceFileAtomically(target, text,
                               "." + target.filename().string() + std::string(kTempMarker), mode);
}

// Moves `file` to the first free name "<file>.<word>-<n>" beside it, never over anything there.
// Returns the new name, or nothing with `fault` set.
std::optional<fs::path> moveAside(const fs::path& file, const char* word, std::string& fault) {
  for (int n = 1; n <= 1000; ++n) {
    fs::path kept = file;
    kept += "." + std::string(word) + "-" + std::to_string(n);
    if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, kept.c_str(), RENAME_NOREPLACE) == 0) {
      return kept;
    }
    if (errno == EEXIST) continue;
    if (errno == EINVAL || errno == ENOSYS) {
      // A file system without the no-replace rename: a hard link never replaces either, but
      // only files take one. Anything else is moved when the name is free.
      if (::link(file.c_str(), kept.c_str()) == 0) {
        if (::unlink(file.c_str()) == 0) return kept;
        fault = "cannot be moved aside (" + errnoText(errno) + ")";
        ::unlink(kept.c_str());
        return std::nullopt;
      }
      if (errno == EEXIST) continue;
      struct stat st {};
      if (::lstat(kept.c_str(), &st) == 0) continue;
      if (::rename(file.c_str(), kept.c_str()) == 0) return kept;
    }
    fault = "cannot be moved aside (" + errnoText(errno) + ")";
    return std::nullopt;
  }
  fault = "cannot be moved aside: a thousand older copies are in the way";
  return std::nullopt;
}

}  // namespace

IniFile::IniFile(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
IniFile::IniFile(IniFile&&) noexcept = default;

IniFile& IniFile::operator=(IniFile&& other) noexcept {
  if (this != &other) {
    if (impl_ && !impl_->closed) close();
    impl_ = std::move(other.impl_);
  }
  return *this;
}

IniFile::~IniFile() {
  if (impl_ && !impl_->closed) close();
}

IniFile IniFile::open(const fs::path& path) {
  auto impl = std::make_unique<Impl>();
  impl->path = path;
  Standing standing = standingOf(path);
  impl->reading = standing.reading;
  impl->fault = std::move(standing.fault);
  if (impl->reading == Reading::Whole) {
    std::string text;
    impl->fault = readWholeFile(*standing.target, text);
    if (!impl->fault.empty()) {
      impl->reading = Reading::Unreadable;
    } else {
      impl->fault = loadText(impl->ini, text);
      if (!impl->fault.empty()) impl->reading = Reading::Damaged;
    }
  }
  return IniFile(std::move(impl));
}

IniFile IniFile::fromText(std::string_view bytes) {
  auto impl = std::make_unique<Impl>();
  impl->fault = loadText(impl->ini, bytes);
  if (!impl->fault.empty()) impl->reading = Reading::Damaged;
  return IniFile(std::move(impl));
}

int IniFile::removeStaleTemporaries(const fs::path& path) {
  const Standing standing = standingOf(path);
  // Beside a link's target only when that is a file the game may write: never in a folder of
  // devices or wherever a dangling link points.
  if (standing.reading == Reading::Refused || !standing.target) return 0;
  const std::string prefix = "." + standing.target->filename().string() + std::string(kTempMarker);
  return removeStaleTempFiles(folderOf(*standing.target),
                              [&prefix](std::string_view name) -> std::optional<std::size_t> {
                                if (!name.starts_with(prefix)) return std::nullopt;
                                return prefix.size();
                              });
}

const std::string& IniFile::fault() const {
  return impl_->fault;
}

IniFile::Reading IniFile::reading() const {
  return impl_->reading;
}

const std::string& IniFile::saveFault() const {
  return impl_->saveFault;
}

const fs::path& IniFile::keptAs() const {
  return impl_->keptAs;
}

double IniFile::readReal(std::string_view section, std::string_view key, double fallback) const {
  const char* value =
      impl_->ini.GetValue(std::string(section).c_str(), std::string(key).c_str(), nullptr);
  if (value == nullptr) return fallback;
  return parseFinite(value).value_or(fallback);
}

std::optional<std::string> IniFile::readText(std::string_view section, std::string_view key) const {
  const char* value =
      impl_->ini.GetValue(std::string(section).c_str(), std::string(key).c_str(), nullptr);
  if (value == nullptr) return std::nullopt;
  std::string_view text(value);
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
    text = text.substr(1, text.size() - 2);
  return std::string(text);
}

bool IniFile::hasKey(std::string_view section, std::string_view key) const {
  return impl_->ini.KeyExists(std::string(section).c_str(), std::string(key).c_str());
}

namespace {

// Whether the file, read whole, already holds `value` under the key: writing it again would
// only rewrite the file (and sync it) for nothing, on every start that reads the settings.
bool alreadyHolds(const CSimpleIniA& ini, IniFile::Reading reading, const std::string& section,
                  const std::string& key, const std::string& value) {
  if (reading != IniFile::Reading::Whole) return false;  // a save also mends what was damaged
  const char* now = ini.GetValue(section.c_str(), key.c_str(), nullptr);
  return now != nullptr && value == now;
}

}  // namespace

void IniFile::writeReal(std::string_view section, std::string_view key, double value) {
  if (!std::isfinite(value)) return;
  const std::string s(section), k(key), text = formatReal(value);
  if (alreadyHolds(impl_->ini, impl_->reading, s, k, text)) return;
  const SI_Error rc = impl_->ini.SetValue(s.c_str(), k.c_str(), text.c_str());
  if (rc < 0) return;
  impl_->dirty = true;
  impl_->closed = false;
}

bool IniFile::writeText(std::string_view section, std::string_view key, std::string_view value) {
  // A line break would end the entry and start another: the value could write any key.
  if (value.find_first_of("\r\n") != std::string_view::npos || value.find('\0') != value.npos)
    return false;
  const std::string s(section), k(key), text(value);
  if (alreadyHolds(impl_->ini, impl_->reading, s, k, text)) return true;
  const SI_Error rc = impl_->ini.SetValue(s.c_str(), k.c_str(), text.c_str());
  if (rc < 0) return false;
  impl_->dirty = true;
  impl_->closed = false;
  return true;
}

std::string IniFile::text() const {
  std::string text;
  if (!settledText(impl_->ini, text)) text.clear();
  return text;
}

bool IniFile::close() {
  Impl& m = *impl_;
  m.closed = true;
  if (!m.dirty) return true;
  m.saveFault.clear();
  if (m.path.empty()) {
    m.saveFault = "has no file to be saved to";
    return false;
  }
  // Looked at again: what the path names may have changed since it was read.
  Standing now = standingOf(m.path);
  if (m.reading == Reading::Refused || now.reading == Reading::Refused) {
    m.saveFault = now.reading == Reading::Refused ? now.fault : m.fault;
    return false;
  }
  const fs::path& target = *now.target;
  struct stat old {};
  const bool exists = ::lstat(target.c_str(), &old) == 0;
  mode_t mode = exists && S_ISREG(old.st_mode) ? old.st_mode : 0;
  if (m.reading == Reading::Damaged || m.reading == Reading::Unreadable) {
    // What could not be read whole is never replaced: it goes aside under a name of its own,
    // and the file written in its place holds what could be read of it.
    if (exists) {
      const auto kept =
          moveAside(target, m.reading == Reading::Damaged ? "damaged" : "unreadable", m.saveFault);
      if (!kept) return false;
      m.keptAs = *kept;
    }
    if (m.reading == Reading::Unreadable) mode = 0;  // a new file, not the one kept aside
    m.reading = Reading::Whole;
  } else if (now.reading != Reading::Whole) {
    m.saveFault = now.fault + " since it was read";
    return false;
  }
  std::string text;
  if (!settledText(m.ini, text)) {
    m.saveFault = "cannot be saved: its text cannot be made";
    return false;
  }
  m.saveFault = saveAtomically(target, text, mode);
  if (!m.saveFault.empty()) return false;
  m.dirty = false;
  m.fault.clear();
  return true;
}

const fs::path& IniFile::path() const {
  return impl_->path;
}

}  // namespace engine
