// Image: straight (non-premultiplied) RGBA pixels in memory, row by row, 0xAABBGGRR per pixel
// in little-endian byte order R, G, B, A.
#pragma once

#include <cstdint>
#include <vector>

namespace engine {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes

  bool empty() const { return width <= 0 || height <= 0; }
  std::uint8_t alphaAt(int x, int y) const {
    return rgba[(static_cast<std::size_t>(y) * width + x) * 4 + 3];
  }
};

}  // namespace engine
