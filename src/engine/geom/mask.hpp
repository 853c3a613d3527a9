// Mask: which pixels of one sprite frame are solid, as a bit grid cropped to their tight
// bounding box (a 2560 x 1440 frame with a thin strip of ground costs only the strip).
// Placing a mask in the world and testing it against shapes lives in placement.hpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/geom/rect.hpp"

namespace engine {

class Mask {
 public:
  Mask() = default;  // 0 x 0, holds nothing

  // Solid where a pixel's alpha >= alphaThreshold, so a threshold <= 0 makes every pixel
  // solid and one above 255 none. `rgba` holds w * h * 4 bytes, row-major; null gives a
  // w x h mask with nothing solid. A negative size counts as 0.
  static Mask fromAlpha(int w, int h, const std::uint8_t* rgba, int alphaThreshold = 128);
  // Every pixel of the w x h frame solid.
  static Mask box(int w, int h);
  // The closed polygon through `points` (frame pixels; the last point joins the first),
  // filled by the even-odd rule, so a self-crossing outline such as a five-pointed star
  // leaves its core empty. A pixel is solid when its centre lies inside; a centre exactly on
  // an axis-aligned edge follows the Rect convention (left and top edges in, right and bottom
  // out). Fewer than three points, or any coordinate non-finite or beyond +-1e9, gives an
  // empty mask.
  static Mask fromPolygon(int w, int h, std::span<const Vec2> points);

  int width() const { return widthPx_; }
  int height() const { return heightPx_; }
  bool empty() const { return solidCount_ == 0; }
  // Every pixel of a non-empty frame solid.
  bool full() const {
    return solidCount_ != 0 &&
           solidCount_ == static_cast<std::size_t>(widthPx_) * static_cast<std::size_t>(heightPx_);
  }
  std::size_t solidCount() const { return solidCount_; }
  // The tight box of the solid pixels in frame pixels (right and bottom exclusive);
  // {0, 0, 0, 0} for an empty mask.
  Rect localBounds() const;

  // Pixels outside the frame are never solid.
  bool solidAt(int px, int py) const;
  // Any solid pixel in row py with px in [x0, x1).
  bool anySolidInRow(int py, int x0, int x1) const;

 private:
  Mask(int w, int h);  // the whole frame, nothing solid yet: the builders' scratch state
  void setSpan(int py, int x0, int x1);
  void crop();  // shrinks the storage to the solid bounds and counts the solid pixels

  int widthPx_ = 0, heightPx_ = 0;
  // Box of the stored bits: the solid bounds once built (all zero when empty).
  int left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
  int strideWords_ = 0;  // 64-bit words per stored row; bit i of a row is pixel left_ + i
  std::vector<std::uint64_t> bits_;
  std::size_t solidCount_ = 0;
};

}  // namespace engine
