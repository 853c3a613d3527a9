// CacheFiles: the file format, its checks, and the atomic write.
//
// A file is a 48-byte header and the payload:
//   magic (8 bytes) | four fields u32 | key u64 | payload bytes u64 | hash of the payload u64
// in the machine's byte order (a file from another order fails its key and is made again).
#include "engine/io/cache_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

#include "engine/io/temp_files.hpp"

namespace engine {
namespace {

// Marks a write's temporary: the entry's file name + this + pid "-" count "-" random hex.
constexpr char kTempMarker[] = ".tmp-";

bool readAll(int fd, void* data, std::size_t size) {
  auto* p = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t n = ::read(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

struct Header {
  char magic[8];
  CacheFiles::Fields fields;
  std::uint64_t key, payloadBytes, payloadHash;
};
static_assert(sizeof(Header) == 48);

constexpr std::uint64_t kMul1 = 0x9E3779B97F4A7C15ull, kMul2 = 0xC2B2AE3D27D4EB4Full;

std::uint64_t rotl(std::uint64_t v, int r) {
  return (v << r) | (v >> (64 - r));
}

std::uint64_t mixWord(std::uint64_t lane, std::uint64_t word) {
  return rotl(lane ^ (word * kMul2), 31) * kMul1;
}

std::uint64_t finalise(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 33;
  return h;
}

bool plainName(std::string_view name) {
  if (name.empty() || name.size() > 100 || name.front() == '.') return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

std::uint64_t hashBytes(std::span<const std::uint8_t> bytes, std::uint64_t seed) {
  // Four lanes over 32-byte blocks keep the multiplies independent, so the hash runs at
  // several bytes a cycle; the tail and the length go in at the end.
  std::uint64_t lanes[4] = {seed + kMul1 + kMul2, seed + kMul2, seed, seed - kMul1};
  const std::uint8_t* p = bytes.data();
  std::size_t n = bytes.size();
  while (n >= 32) {
    for (int i = 0; i < 4; ++i) {
      std::uint64_t w;
      std::memcpy(&w, p + 8 * i, 8);
      lanes[i] = mixWord(lanes[i], w);
    }
    p += 32;
    n -= 32;
  }
  std::uint64_t h = rotl(lanes[0], 1) + rotl(lanes[1], 7) + rotl(lanes[2], 12) + rotl(lanes[3], 18);
  while (n >= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    h = mixWord(h, w);
    p += 8;
    n -= 8;
  }
  std::uint64_t tail = 0;
  if (n > 0) std::memcpy(&tail, p, n);
  h = mixWord(h, tail ^ (static_cast<std::uint64_t>(n) << 56));
  return finalise(h ^ static_cast<std::uint64_t>(bytes.size()));
}

CacheFiles::CacheFiles(std::filesystem::path dir, std::string_view magic,
                       std::string_view extension, std::string_view hashedPrefix)
    : dir_(std::move(dir)), extension_(extension), hashedPrefix_(hashedPrefix) {
  std::copy_n(magic.begin(), std::min(magic.size(), magic_.size()), magic_.begin());
}

std::filesystem::path CacheFiles::fileFor(std::string_view name) const {
  if (plainName(name)) return dir_ / (std::string(name) + extension_);
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx",
                static_cast<unsigned long long>(
                    hashBytes({reinterpret_cast<const std::uint8_t*>(name.data()), name.size()})));
  return dir_ / (hashedPrefix_ + hex + extension_);
}

bool CacheFiles::read(std::string_view name, std::uint64_t key, const Destination& into) const {
  if (!enabled()) return false;
  const std::filesystem::path file = fileFor(name);
  // Only a regular file of the folder itself: a link is no entry of the cache.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<std::uint64_t>(st.st_size) < sizeof(Header))
    return false;
  Header h{};
  if (!readAll(fd, &h, sizeof h)) return false;
  // The length is checked before the payload is read, so a wrong file costs little to refuse.
  if (std::memcmp(h.magic, magic_.data(), magic_.size()) != 0 || h.key != key ||
      h.payloadBytes != static_cast<std::uint64_t>(st.st_size) - sizeof(Header))
    return false;
  const auto parts = into(h.fields, h.payloadBytes);
  if (parts.empty()) return false;
  std::uint64_t total = 0, hash = 0;
  for (const auto& part : parts) total += part.size();
  if (total != h.payloadBytes) return false;
  for (const auto& part : parts) {
    if (!readAll(fd, part.data(), part.size())) return false;
    hash = hashBytes(part, hash);
  }
  return hash == h.payloadHash;
}

bool CacheFiles::write(std::string_view name, std::uint64_t key, const Fields& fields,
                       std::span<const std::span<const std::uint8_t>> parts) const {
  if (!enabled()) return false;
  std::error_code ec;
  std::filesystem::create_directories(dir_, ec);
  if (ec) return false;
  const std::filesystem::path file = fileFor(name);
  // Made new in the folder, never through a link planted at its name; the rename then replaces
  // the entry itself, whatever it was, and never writes where a link there points.
  int error = 0;
  const auto temp = createTempFile(dir_, file.filename().string() + kTempMarker, error);
  if (!temp) return false;
  Header head{};
  std::memcpy(head.magic, magic_.data(), magic_.size());
  head.fields = fields;
  head.key = key;
  for (const auto& part : parts) {
    head.payloadBytes += part.size();
    head.payloadHash = hashBytes(part, head.payloadHash);
  }
  bool ok = writeAll(temp->fd, &head, sizeof head);
  for (const auto& part : parts) ok = ok && writeAll(temp->fd, part.data(), part.size());
  ok = (::close(temp->fd) == 0) && ok;
  ok = ok && ::rename(temp->path.c_str(), file.c_str()) == 0;
  if (!ok) ::unlink(temp->path.c_str());
  return ok;
}

int CacheFiles::removeStaleTemporaries() const {
  if (!enabled()) return 0;
  return removeStaleTempFiles(dir_, [this](std::string_view name) -> std::optional<std::size_t> {
    const auto at = name.find(kTempMarker);
    if (at == std::string_view::npos || !name.substr(0, at).ends_with(extension_))
      return std::nullopt;
    return at + std::string_view(kTempMarker).size();
  });
}

}  // namespace engine
