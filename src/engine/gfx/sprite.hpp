// Sprite: a named picture with frames, an origin and a collision mask per frame. Its pixels
// live in the atlas pages of the SpriteBank; a frame is a rectangle on one page.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/geom/mask.hpp"
#include "engine/geom/rect.hpp"

namespace engine {

enum class MaskKind { None, Box, Alpha };

struct SpriteFrame {
  int page = 0;                // atlas page index
  int x = 0, y = 0;            // top-left on the page
  std::shared_ptr<Mask> mask;  // null when the sprite's mask kind is None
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
  int frameAt(double imageIndex) const;
  const Mask* mask(int frame) const;
  // The solid part of a frame in frame pixels (the whole frame for box masks).
  Rect localBox(int frame) const;
};

}  // namespace engine
