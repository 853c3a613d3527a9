// IniFile on SimpleIni: loading that degrades to empty and keeps what it could not read,
// numeric parsing and formatting in the C locale, and the write-to-temporary-then-rename save
// through symbolic links.
#include "engine/io/ini.hpp"

#include <SimpleIni.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace engine {
namespace fs = std::filesystem;

struct IniFile::Impl {
  fs::path path;  // empty for text read from memory
  CSimpleIniA ini{/*isUtf8=*/true};
  std::string fault;        // why the existing file could not be read whole; empty if it could
  bool mayReplace = false;  // the caller allowed a save over an unreadable file
  bool dirty = false;       // written since the last successful save
  bool closed = false;      // close() called since the last write
};

namespace {

// Marks a save's temporary: "." + the file's name + this + pid "-" count "-" random hex.
constexpr std::string_view kTempMarker = ".tmp-";
// No save takes this long; a temporary this old is a leftover even if its pid runs again.
constexpr std::time_t kStaleTempSeconds = 60 * 60;
// Longer chains of symbolic links are taken for a loop, as the kernel does.
constexpr int kMaxLinkHops = 40;

std::string errnoText(int error) {
  return std::error_code(error, std::generic_category()).message();
}

// Reads the whole file into `out` and returns "" or, when the file exists but cannot be read
// whole, the fault (and `out` is left empty). A missing file, or a path through something that
// is not a folder, is no fault: there is nothing there to keep.
std::string readWholeFile(const fs::path& path, std::string& out) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer (it is refused below).
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return {};
    return "cannot be opened (" + errnoText(errno) + ")";
  }
  std::string fault;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    fault = "cannot be examined (" + errnoText(errno) + ")";
  } else if (S_ISDIR(st.st_mode)) {
    fault = "is a folder, not a file";
  } else if (!S_ISREG(st.st_mode)) {
    fault = "is not a regular file";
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

// Text SimpleIni would take only in part: it stops at the first NUL, so a save would drop
// everything after it. UTF-16 and UTF-32 text is full of NULs.
// A byte-order mark alone does not make a file UTF-16: every key this game writes is ASCII,
// which UTF-16 and UTF-32 spell with NUL bytes. Without one, the bytes are read as they are (a
// saved key may itself begin with those two bytes, and its file must read back).
std::string textFault(std::string_view text) {
  using namespace std::string_view_literals;
  const auto nul = text.find('\0');
  if (nul == std::string_view::npos) return {};
  if (text.starts_with("\xFF\xFE\0\0"sv) || text.starts_with("\0\0\xFE\xFF"sv)) {
    return "is UTF-32 text, not UTF-8";
  }
  if (text.starts_with("\xFF\xFE"sv) || text.starts_with("\xFE\xFF"sv)) {
    return "is UTF-16 text, not UTF-8";
  }
  return "holds a NUL byte at offset " + std::to_string(nul);
}

// SimpleIni skips a "[" line that lacks its "]" but takes the rest of the file as that
// section's name, so every save wrote the broken header once more. Such lines are dropped
// here; lines end as SimpleIni ends them, at "\r\n", "\n" or "\r".
std::string withoutUnterminatedHeaders(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    std::size_t next = end;
    if (next < text.size()) {
      next += (text[next] == '\r' && next + 1 < text.size() && text[next + 1] == '\n') ? 2 : 1;
    }
    const std::string_view line = text.substr(pos, end - pos);
    // SimpleIni skips a byte-order mark at the very start of the text, so a line that comes
    // first once the broken ones before it are dropped is read past its mark.
    const std::size_t mark = out.empty() && line.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    const auto first = line.find_first_not_of(" \t", mark);
    const bool broken = first != std::string_view::npos && line[first] == '[' &&
                        line.find(']', first) == std::string_view::npos;
    if (!broken) out.append(text.substr(pos, next - pos));
    pos = next;
  }
  return out;
}

// Loads `bytes` into `ini` and returns "" or the reason they cannot be taken whole (and then
// `ini` is left empty).
std::string loadText(CSimpleIniA& ini, std::string_view bytes) {
  ini.SetSpaces(false);
  std::string fault = textFault(bytes);
  if (fault.empty() && ini.LoadData(withoutUnterminatedHeaders(bytes)) < 0) {
    // A parse that fails part-way may have kept some entries; such a file reads as empty.
    ini.Reset();
    fault = "cannot be parsed";
  }
  return fault;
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

// The file a save replaces: `path` with its symbolic links followed, so that a link stays a
// link and its target takes the new text. A dangling link gives the file it names. Nothing for
// a link that cannot be read or a chain too long.
std::optional<fs::path> saveTarget(fs::path path) {
  for (int hops = 0; hops <= kMaxLinkHops; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::error_code ec;
    const fs::path next = fs::read_symlink(path, ec);
    if (ec) return std::nullopt;
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  return std::nullopt;
}

fs::path folderOf(const fs::path& file) {
  fs::path dir = file.parent_path();
  return dir.empty() ? fs::path(".") : dir;
}

// Tells two writers apart even when they share a pid (two containers, one save folder).
std::uint64_t randomTag() {
  std::uint64_t value = 0;
  if (::getrandom(&value, sizeof value, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof value)) {
    return value;
  }
  return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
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

bool writeAll(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Makes the rename itself durable; a failure here does not undo the save.
void syncDirectory(const fs::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

bool saveAtomically(const fs::path& target, const std::string& text) {
  const fs::path dir = folderOf(target);
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return false;

  // The pid keeps the names of running writers apart, the count those of one process, the
  // random part those of writers that share a pid; O_EXCL refuses a leftover of the same name.
  static std::atomic<unsigned> counter{0};
  fs::path temp;
  int fd = -1;
  for (int attempt = 0; attempt < 4 && fd < 0; ++attempt) {
    char tag[17];
    std::snprintf(tag, sizeof tag, "%016llx", static_cast<unsigned long long>(randomTag()));
    temp =
        dir / ("." + target.filename().string() + std::string(kTempMarker) +
               std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)) + "-" + tag);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;

  struct stat old {};
  if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    // The owner may read what is written, even over a file that could not be read.
    ::fchmod(fd, (old.st_mode & 07777) | S_IRUSR);
  }
  bool ok = writeAll(fd, text) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  syncDirectory(dir);
  return true;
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
  std::string text;
  impl->fault = readWholeFile(path, text);
  if (impl->fault.empty()) impl->fault = loadText(impl->ini, text);
  return IniFile(std::move(impl));
}

IniFile IniFile::fromText(std::string_view bytes) {
  auto impl = std::make_unique<Impl>();
  impl->fault = loadText(impl->ini, bytes);
  return IniFile(std::move(impl));
}

int IniFile::removeStaleTemporaries(const fs::path& path) {
  const auto target = saveTarget(path);
  if (!target) return 0;
  const std::string prefix = "." + target->filename().string() + std::string(kTempMarker);
  std::vector<fs::path> stale;
  const std::time_t now = std::time(nullptr);
  std::error_code ec;
  for (fs::directory_iterator it(folderOf(*target), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with(prefix)) continue;
    // Only names this file's saves make: the prefix, then the writer's pid and a "-".
    pid_t pid = 0;
    const char* digits = name.data() + prefix.size();
    const auto [rest, bad] = std::from_chars(digits, name.data() + name.size(), pid);
    if (bad != std::errc{} || rest == name.data() + name.size() || *rest != '-' || pid <= 0) {
      continue;
    }
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    // EPERM: the process runs under another user, and may be saving right now.
    const bool running = ::kill(pid, 0) == 0 || errno == EPERM;
    if (running && now - st.st_mtime < kStaleTempSeconds) continue;
    stale.push_back(it->path());
  }
  int removed = 0;
  for (const auto& file : stale) removed += ::unlink(file.c_str()) == 0 ? 1 : 0;
  return removed;
}

const std::string& IniFile::fault() const {
  return impl_->fault;
}

void IniFile::replaceUnreadable() {
  impl_->mayReplace = true;
}

double IniFile::readReal(std::string_view section, std::string_view key, double fallback) const {
  const char* value =
      impl_->ini.GetValue(std::string(section).c_str(), std::string(key).c_str(), nullptr);
  if (value == nullptr) return fallback;
  return parseFinite(value).value_or(fallback);
}

bool IniFile::hasKey(std::string_view section, std::string_view key) const {
  return impl_->ini.KeyExists(std::string(section).c_str(), std::string(key).c_str());
}

void IniFile::writeReal(std::string_view section, std::string_view key, double value) {
  if (!std::isfinite(value)) return;
  const SI_Error rc = impl_->ini.SetValue(std::string(section).c_str(), std::string(key).c_str(),
                                          formatReal(value).c_str());
  if (rc < 0) return;
  impl_->dirty = true;
  impl_->closed = false;
}

std::string IniFile::text() const {
  std::string text;
  if (!settledText(impl_->ini, text)) text.clear();
  return text;
}

bool IniFile::close() {
  impl_->closed = true;
  if (!impl_->dirty) return true;
  if (impl_->path.empty()) return false;
  // What could not be read is kept until the player decides otherwise.
  if (!impl_->fault.empty() && !impl_->mayReplace) return false;
  const auto target = saveTarget(impl_->path);
  if (!target) return false;
  std::string text;
  if (!settledText(impl_->ini, text)) return false;
  if (!saveAtomically(*target, text)) return false;
  impl_->dirty = false;
  impl_->fault.clear();
  return true;
}

const fs::path& IniFile::path() const {
  return impl_->path;
}

}  // namespace engine
