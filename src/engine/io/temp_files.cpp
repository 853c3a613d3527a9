// Temporaries: exclusive creation without following links, and the sweep of killed writes'.
#include "engine/io/temp_files.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <system_error>
#include <vector>

namespace engine {
namespace fs = std::filesystem;

namespace {

// No write takes this long; a temporary this old is a leftover even if its pid runs again.
constexpr std::time_t kStaleTempSeconds = 60 * 60;

std::uint64_t randomTag() {
  std::uint64_t value = 0;
  if (::getrandom(&value, sizeof value, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof value)) {
    return value;
  }
  return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

}  // namespace

std::optional<TempFile> createTempFile(const fs::path& dir, const std::string& prefix, int& error) {
  static std::atomic<unsigned> counter{0};
  error = EEXIST;
  for (int attempt = 0; attempt < 4; ++attempt) {
    char tag[17];
    std::snprintf(tag, sizeof tag, "%016llx", static_cast<unsigned long long>(randomTag()));
    TempFile temp;
    temp.path = dir / (prefix + std::to_string(::getpid()) + "-" +
                       std::to_string(counter.fetch_add(1)) + "-" + tag);
    temp.fd = ::open(temp.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (temp.fd >= 0) return temp;
    error = errno;
    if (error != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

int removeStaleTempFiles(const fs::path& dir,
                         const std::function<std::optional<std::size_t>(std::string_view)>& pidAt) {
  std::vector<fs::path> stale;
  const std::time_t now = std::time(nullptr);
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const auto at = pidAt(name);
    if (!at || *at >= name.size()) continue;
    // The writer's pid, then a "-": only names the writes make.
    pid_t pid = 0;
    const char* last = name.data() + name.size();
    const auto [rest, bad] = std::from_chars(name.data() + *at, last, pid);
    if (bad != std::errc{} || rest == last || *rest != '-' || pid <= 0) continue;
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    // EPERM: the process runs under another user, and may be writing right now.
    const bool running = ::kill(pid, 0) == 0 || errno == EPERM;
    if (running && now - st.st_mtime < kStaleTempSeconds) continue;
    stale.push_back(it->path());
  }
  int removed = 0;
  for (const auto& file : stale) removed += ::unlink(file.c_str()) == 0 ? 1 : 0;
  return removed;
}

bool writeAll(int fd, const void* data, std::size_t size) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

std::string replaceFileAtomically(const fs::path& target, std::string_view text,
                                  const std::string& tempPrefix, unsigned mode) {
  const auto errnoText = [](int error) {
    return std::error_code(error, std::generic_category()).message();
  };
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  int error = 0;
  const auto made = createTempFile(dir, tempPrefix, error);
  if (!made) {
    if (error == EEXIST) return "cannot be saved: no free name for its temporary";
    return "cannot be saved in its folder (" + errnoText(error) + ")";
  }
  const int fd = made->fd;
  const fs::path& temp = made->path;
  // The owner may read what is written, even over a file that could not be read.
  if (mode != 0) ::fchmod(fd, (mode & 07777) | S_IRUSR);
  std::string fault;
  if (!writeAll(fd, text.data(), text.size()) || ::fsync(fd) != 0) {
    fault = "cannot be saved (" + errnoText(errno) + ")";
  }
  if (::close(fd) != 0 && fault.empty()) fault = "cannot be saved (" + errnoText(errno) + ")";
  if (fault.empty() && ::rename(temp.c_str(), target.c_str()) != 0) {
    fault = "cannot be replaced (" + errnoText(errno) + ")";
  }
  if (!fault.empty()) {
    ::unlink(temp.c_str());
    return fault;
  }
  // Makes the rename itself durable; a failure here does not undo the save.
  if (const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return {};
}

}  // namespace engine
