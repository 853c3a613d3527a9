// ImageDecoder: turns an art file into pixels. The SDL backend rasterises SVG and reads PNG;
// the engine above it only sees Image.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "engine/gfx/image.hpp"

namespace engine {

class ImageDecoder {
 public:
  virtual ~ImageDecoder() = default;
  // Rasterises the file at width x height (0 x 0: its own size). On failure returns nothing
  // and sets `error` to one line naming the fault.
  virtual std::optional<Image> load(const std::filesystem::path& file, int width, int height,
                                    std::string& error) = 0;
};

}  // namespace engine
