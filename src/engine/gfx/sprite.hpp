// Sprite: a named picture with frames, an origin and a collision mask per frame. Its pixels
// belong to the SpriteBank, which makes them when first needed; a frame is a rectangle on one
// atlas page, where backends upload it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/geom/mask.hpp"
#include "engine/geom/rect.hpp"

namespace engine {

namespace detail {
class SpriteStore;
// Builds the alpha masks of the store's sprite `index`, rasterising it if need be.
void fillAlphaMasks(const SpriteStore& store, std::size_t index);
}  // namespace detail

enum class MaskKind { None, Box, Alpha };

struct SpriteFrame {
  int page = 0;      // atlas page index
  int x = 0, y = 0;  // top-left on the page
  // Null when the sprite's mask kind is None. A bank's alpha mask is built at the first
  // query (Sprite::mask), from the same pixels every time.
  std::shared_ptr<Mask> mask;
  // The first row from which every row to the frame's bottom is wholly opaque (the height
  // when the bottom row is not): what the frame hides of whatever lies behind it. -1 until
  // the bank first made the frame's pixels.
  int opaqueTop = -1;
  // The box of the frame's pixels that are not wholly clear: columns [inkLeft, inkRight), rows
  // [inkTop, inkBottom); empty for a wholly clear frame, and inkRight -1 until the bank first
  // made the frame's pixels.
  int inkLeft = 0, inkTop = 0, inkRight = -1, inkBottom = -1;
};

class Sprite {
 public:
  std::string name;
  int width = 0, height = 0;  // frame size in pixels
  double originX = 0, originY = 0;
  double speed = 1;  // default frames per step
  MaskKind maskKind = MaskKind::Box;
  std::vector<SpriteFrame> frames;

  int frameCount() const { return static_cast<int>(frames.size()); }
  // Frame index for any image index: wraps around and floors like an animation counter.
  // Every box query asks it: an index within the frames, the common case, is its own floor.
  int frameAt(double imageIndex) const {
    const int n = frameCount();
    if (n <= 1) return 0;
    if (imageIndex >= 0 && imageIndex < n) return static_cast<int>(imageIndex);
    return wrappedFrame(imageIndex, n);
  }
  const Mask* mask(int frame) const;
  // The solid part of a frame in frame pixels (the whole frame for box masks).
  Rect localBox(int frame) const {
    if (maskKind == MaskKind::Box) return {0, 0, double(width), double(height)};
    return maskedBox(frame);
  }

 private:
  friend class SpriteBank;
  friend class detail::SpriteStore;
  int wrappedFrame(double imageIndex, int n) const;  // frameAt past either end
  Rect maskedBox(int frame) const;                   // localBox of a mask that is not a box
  const detail::SpriteStore* store_ = nullptr;  // the bank that made it; none for one made by hand
  std::size_t index_ = 0;                       // its entry in that bank
};

}  // namespace engine
