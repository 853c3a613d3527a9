// IniFile on SimpleIni: loading that degrades to empty, numeric parsing and formatting in the
// C locale, and the write-to-temporary-then-rename save.
#include "engine/io/ini.hpp"

#include <SimpleIni.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

namespace engine {
namespace fs = std::filesystem;

struct IniFile::Impl {
  fs::path path;
  CSimpleIniA ini{/*isUtf8=*/true};
  bool dirty = false;   // written since the last successful save
  bool closed = false;  // close() called since the last write
};

namespace {

bool readWholeFile(const fs::path& path, std::string& out) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  char buffer[4096];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    out.append(buffer, static_cast<std::size_t>(in.gcount()));
  }
  return !in.bad();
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
  fs::path dir = target.parent_path();
  if (dir.empty()) dir = ".";
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return false;

  // Unique within the process and across processes; O_EXCL refuses a leftover of the same name.
  static std::atomic<unsigned> counter{0};
  const fs::path temp =
      dir / ("." + target.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
             std::to_string(counter.fetch_add(1)));
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;

  struct stat old {};
  if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    ::fchmod(fd, old.st_mode & 07777);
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
  impl->ini.SetSpaces(false);
  std::string text;
  if (readWholeFile(path, text) && impl->ini.LoadData(text) < 0) {
    // A parse that fails part-way may have kept some entries; a bad file reads as empty.
    impl->ini.Reset();
  }
  return IniFile(std::move(impl));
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

bool IniFile::close() {
  impl_->closed = true;
  if (!impl_->dirty) return true;
  std::string text;
  if (impl_->ini.Save(text) < 0) return false;
  if (!saveAtomically(impl_->path, text)) return false;
  impl_->dirty = false;
  return true;
}

const fs::path& IniFile::path() const {
  return impl_->path;
}

}  // namespace engine
