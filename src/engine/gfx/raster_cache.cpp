// RasterCache: a sprite's frames as one entry of the cache files, the header's fields its
// width, height and frame count; the payload is the pixels of every frame, one after another.
#include "engine/gfx/raster_cache.hpp"

namespace engine {
namespace {

// Reading and writing describe an entry by the same four fields, the last always 0, and hand
// CacheFiles spans over each image's own buffer, so the frames are never joined into one block
// here. Writing takes the size from the first frame and refuses a mixed set; reading states the
// size it expects and gives back every frame or nothing.
constexpr char kMagic[] = "IRMRAST1";

}  // namespace

RasterCache::RasterCache(std::filesystem::path dir)
    : files_(std::move(dir), kMagic, ".px", "sprite-") {}

std::filesystem::path RasterCache::fileFor(std::string_view name) const {
  return files_.fileFor(name);
}

std::optional<std::vector<Image>> RasterCache::read(std::string_view name, std::uint64_t key,
                                                    int width, int height, int frames) const {
  if (!enabled() || width <= 0 || height <= 0 || frames <= 0) return std::nullopt;
  const std::size_t frameBytes = static_cast<std::size_t>(width) * height * 4;
  std::vector<Image> out;
  const CacheFiles::Fields want = {static_cast<std::uint32_t>(width),
                                   static_cast<std::uint32_t>(height),
                                   static_cast<std::uint32_t>(frames), 0};
  const bool hit =
      files_.read(name, key, [&](const CacheFiles::Fields& fields, std::uint64_t bytes) {
        std::vector<std::span<std::uint8_t>> parts;
        // An entry of another shape gets no buffers, and no pixel memory is set aside for it. For
        // 3 frames of 64 x 32, frameBytes is 8192 and the payload must be 24576 bytes.
        if (fields != want || bytes != static_cast<std::uint64_t>(frameBytes) * frames)
          return parts;
        out.resize(static_cast<std::size_t>(frames));
        for (Image& f : out) {
          f.width = width;
          f.height = height;
          // Sized before its span is taken: resizing the buffer afterwards could leave that span
          // dangling.
          f.rgba.resize(frameBytes);
          parts.emplace_back(f.rgba);
        }
        return parts;
      });
  // The frames may already be sized when a read fails, so they are dropped here.
  if (!hit) return std::nullopt;
  return out;
}

bool RasterCache::write(std::string_view name, std::uint64_t key,
                        const std::vector<Image>& frames) const {
  if (!enabled() || frames.empty()) return false;
  const int w = frames.front().width, h = frames.front().height;
  const std::size_t frameBytes = static_cast<std::size_t>(w) * h * 4;
  std::vector<std::span<const std::uint8_t>> parts;
  for (const Image& f : frames) {
    if (f.width != w || f.height != h || f.rgba.size() != frameBytes || w <= 0 || h <= 0)
      return false;
    parts.emplace_back(f.rgba);
  }
  const CacheFiles::Fields fields = {static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h),
                                     static_cast<std::uint32_t>(frames.size()), 0};
  return files_.write(name, key, fields, parts);
}

int RasterCache::removeStaleTemporaries() const {
  return files_.removeStaleTemporaries();
}

}  // namespace engine
