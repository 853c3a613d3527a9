// RasterCache: the file format, its checks, and the atomic write.
//
// A file is a 48-byte header and the pixels of every frame, one after another:
//   magic "IRMRAST1" | width u32 | height u32 | frames u32 | 0 u32 | key u64 |
//   pixel bytes u64 | hash of the pixel bytes u64
// in the machine's byte order (a file from another order fails its key and is made again).
#include "engine/gfx/raster_cache.hpp"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <system_error>

namespace engine {
namespace {

constexpr char kMagic[8] = {'I', 'R', 'M', 'R', 'A', 'S', 'T', '1'};

struct Header {
  char magic[8];
  std::uint32_t width, height, frames, zero;
  std::uint64_t key, pixelBytes, pixelHash;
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

// The pixels of every frame, hashed as one run of bytes.
std::uint64_t hashFrames(const std::vector<Image>& frames) {
  std::uint64_t h = 0;
  for (const Image& f : frames) h = hashBytes(f.rgba, h);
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

RasterCache::RasterCache(std::filesystem::path dir) : dir_(std::move(dir)) {}

std::filesystem::path RasterCache::fileFor(std::string_view name) const {
  if (plainName(name)) return dir_ / (std::string(name) + ".px");
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx",
                static_cast<unsigned long long>(
                    hashBytes({reinterpret_cast<const std::uint8_t*>(name.data()), name.size()})));
  return dir_ / (std::string("sprite-") + hex + ".px");
}

std::optional<std::vector<Image>> RasterCache::read(std::string_view name, std::uint64_t key,
                                                    int width, int height, int frames) const {
  if (!enabled() || width <= 0 || height <= 0 || frames <= 0) return std::nullopt;
  const std::filesystem::path file = fileFor(name);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
  const std::size_t frameBytes = static_cast<std::size_t>(width) * height * 4;
  const std::uint64_t pixelBytes = static_cast<std::uint64_t>(frameBytes) * frames;
  // The length is checked before anything is read, so a wrong file costs nothing to refuse.
  if (std::filesystem::file_size(file, ec) != sizeof(Header) + pixelBytes || ec)
    return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  Header h{};
  if (!in.read(reinterpret_cast<char*>(&h), sizeof h)) return std::nullopt;
  if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0 || h.key != key ||
      h.width != static_cast<std::uint32_t>(width) ||
      h.height != static_cast<std::uint32_t>(height) ||
      h.frames != static_cast<std::uint32_t>(frames) || h.zero != 0 || h.pixelBytes != pixelBytes)
    return std::nullopt;
  std::vector<Image> out(static_cast<std::size_t>(frames));
  for (Image& f : out) {
    f.width = width;
    f.height = height;
    f.rgba.resize(frameBytes);
    if (!in.read(reinterpret_cast<char*>(f.rgba.data()), static_cast<std::streamsize>(frameBytes)))
      return std::nullopt;
  }
  if (hashFrames(out) != h.pixelHash) return std::nullopt;
  return out;
}

bool RasterCache::write(std::string_view name, std::uint64_t key,
                        const std::vector<Image>& frames) const {
  if (!enabled() || frames.empty()) return false;
  const int w = frames.front().width, h = frames.front().height;
  const std::size_t frameBytes = static_cast<std::size_t>(w) * h * 4;
  for (const Image& f : frames)
    if (f.width != w || f.height != h || f.rgba.size() != frameBytes || w <= 0 || h <= 0)
      return false;
  std::error_code ec;
  std::filesystem::create_directories(dir_, ec);
  if (ec) return false;
  const std::filesystem::path file = fileFor(name);
  // Unique among the processes and threads that may write the same sprite at once.
  static std::atomic<unsigned> written{0};
  std::filesystem::path temp = file;
  temp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(written++);
  Header head{};
  std::memcpy(head.magic, kMagic, sizeof kMagic);
  head.width = static_cast<std::uint32_t>(w);
  head.height = static_cast<std::uint32_t>(h);
  head.frames = static_cast<std::uint32_t>(frames.size());
  head.key = key;
  head.pixelBytes = static_cast<std::uint64_t>(frameBytes) * frames.size();
  head.pixelHash = hashFrames(frames);
  bool ok;
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    ok = static_cast<bool>(out);
    if (ok) out.write(reinterpret_cast<const char*>(&head), sizeof head);
    for (const Image& f : frames) {
      if (!ok) break;
      ok = static_cast<bool>(out.write(reinterpret_cast<const char*>(f.rgba.data()),
                                       static_cast<std::streamsize>(frameBytes)));
    }
    if (ok) {
      out.flush();
      ok = static_cast<bool>(out);
    }
  }
  if (ok) {
    std::filesystem::rename(temp, file, ec);
    ok = !ec;
  }
  if (!ok) std::filesystem::remove(temp, ec);
  return ok;
}

}  // namespace engine
