// Sprite: frame lookup and the local shape box.
#include "engine/gfx/sprite.hpp"

#include <cmath>

namespace engine {

// Wraps frame indices and looks up collision masks, asking the store to fill missing alpha masks
// on demand; maskedBox goes through mask and so can trigger that work.
int Sprite::wrappedFrame(double imageIndex, int n) const {
  if (!std::isfinite(imageIndex)) return 0;
  long long f = static_cast<long long>(std::floor(imageIndex)) % n;
  // The remainder keeps its sign: of 4 frames, -0.5 floors to -1 and becomes 3.
  if (f < 0) f += n;
  return static_cast<int>(f);
}

const Mask* Sprite::mask(int frame) const {
  if (frames.empty()) return nullptr;
  if (frame < 0 || frame >= frameCount()) frame = 0;
  const SpriteFrame& f = frames[static_cast<std::size_t>(frame)];
  if (!f.mask && maskKind == MaskKind::Alpha && store_) detail::fillAlphaMasks(*store_, index_);
  return f.mask.get();
}

Rect Sprite::maskedBox(int frame) const {
  if (const Mask* m = mask(frame)) return m->localBounds();
  return {0, 0, 0, 0};
}

}  // namespace engine
