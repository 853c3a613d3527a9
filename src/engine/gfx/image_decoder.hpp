// ImageDecoder: turns an art file into pixels. The SDL backend rasterises SVG and reads PNG;
// the engine above it only sees Image.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/gfx/image.hpp"

namespace engine {

class ImageDecoder {
 public:
  virtual ~ImageDecoder() = default;
  // Rasterises the bytes of an art file at width x height (0 x 0: its own size); `file` names
  // it, tells the format by its extension and begins the error line. On failure returns
  // nothing and sets `error` to one line naming the fault. Safe to call from several threads
  // at once: the sprite bank rasterises in parallel.
  virtual std::optional<Image> decode(std::span<const std::uint8_t> bytes,
                                      const std::filesystem::path& file, int width, int height,
                                      std::string& error) const = 0;
  // Names the rasteriser and its version. Pixels kept from an earlier run are reused only
  // under the same name, so a new rasteriser never shows old pictures.
  virtual std::string version() const = 0;
  // Called on a thread of the caller's own, after its last decode and before it ends: a
  // decoder on a library that keeps state for each thread it is called from lets it go here.
  virtual void threadEnds() const {}

  // Reads the file and decodes it.
  std::optional<Image> load(const std::filesystem::path& file, int width, int height,
                            std::string& error) const;
};

// The whole file, or nothing when it cannot be read.
std::optional<std::vector<std::uint8_t>> readFileBytes(const std::filesystem::path& file);

}  // namespace engine
