// LightMap: light slots, the ambient of the day's key colours, and the two drawing passes.
#include "engine/gfx/light_map.hpp"

#include <algorithm>
#include <cmath>

#include "engine/gfx/renderer.hpp"
#include "engine/gfx/sprite.hpp"

namespace engine {

// Keeps lights in reusable slots and adds them over an ambient colour in the renderer's light map.
// An id pairs a slot with its generation, so removing a light makes its old ids stop resolving
// even once the slot is reused. The ambient is recomputed when the keys or the time change, and
// render reads that stored value; composite then draws the map that render filled.
LightMap::LightMap(double resolution, std::size_t expectedLights)
    : resolution_(std::clamp(resolution, 0.05, 1.0)) {
  keys_.fill(colors::kWhite);
  slots_.reserve(expectedLights);
  free_.reserve(expectedLights);
}

Color LightMap::ambientAt(const KeyColours& keys, double fraction) {
  // Wraps any time into one day: 1.25 and -0.75 both become 0.25.
  double t = fraction - std::floor(fraction);
  // Keys stand at fifths of a day; the small slack keeps 0.8 on its own key, not just short.
  const double at = t * kKeyCount;
  // The min holds the last key when the slack would lift a time just short of 1 to kKeyCount.
  const int key = std::min(kKeyCount - 1, static_cast<int>(std::floor(at + 1e-9)));
  const double between = std::clamp(at - key, 0.0, 1.0);
  const Color from = keys[static_cast<std::size_t>(key)];
  // The modulo leads the last key back to the first: 0.9 gives at = 4.5, halfway from key 4 to key
  // 0.
  const Color to = keys[static_cast<std::size_t>((key + 1) % kKeyCount)];
  return between <= 0 ? from : Color::mix(from, to, between);
}

void LightMap::setKeyColours(const KeyColours& keys) {
  keys_ = keys;
  ambient_ = ambientAt(keys_, time_);
}

void LightMap::setTimeOfDay(double fraction) {
  time_ = fraction;
  ambient_ = ambientAt(keys_, time_);
}

LightId LightMap::add(const Light& light) {
  // reaches and render dereference the shape unchecked, so a light without one is refused here
  // with the none id.
  if (!light.shape || light.shape->frames.empty()) return {};
  std::uint32_t slot;
  if (!free_.empty()) {
    slot = free_.back();
    free_.pop_back();
  } else {
    slot = static_cast<std::uint32_t>(slots_.size());
    // Growth may move the slots, so a pointer from find must not be kept across add.
    slots_.emplace_back();
  }
  Slot& s = slots_[slot];
  s.light = light;
  s.used = true;
  ++live_;
  return {slot, s.generation};
}

void LightMap::remove(LightId id) {
  if (!find(id)) return;
  Slot& s = slots_[id.slot];
  s.used = false;
  if (++s.generation == 0) s.generation = 1;  // zero is kept for the none id
  free_.push_back(id.slot);
  --live_;
}

Light* LightMap::find(LightId id) {
  if (!id || id.slot >= slots_.size()) return nullptr;
  Slot& s = slots_[id.slot];
  return s.used && s.generation == id.generation ? &s.light : nullptr;
}

const Light* LightMap::find(LightId id) const {
  return const_cast<LightMap*>(this)->find(id);
}

void LightMap::clear() {
  // Going through remove advances each generation, so ids handed out before stay dead.
  for (std::uint32_t i = 0; i < slots_.size(); ++i)
    if (slots_[i].used) remove({i, slots_[i].generation});
}

bool LightMap::reaches(const Light& light, const Rect& view) {
  const Sprite& s = *light.shape;
  // The farthest corner from the origin bounds the shape however it is turned.
  const double dx = std::max(s.originX, s.width - s.originX);
  const double dy = std::max(s.originY, s.height - s.originY);
  // Taking the larger scale overestimates a stretched shape, which errs towards drawing. Offsets
  // 48 and 64 at scales 2 and 1 reach 80 * 2 = 160.
  const double reach =
      std::hypot(dx, dy) * std::max(std::abs(light.xscale), std::abs(light.yscale));
  return light.x + reach >= view.left && light.x - reach <= view.right &&
         light.y + reach >= view.top && light.y - reach <= view.bottom;
}

bool LightMap::render(Renderer& r, const Rect& view) {
  drawn_ = 0;
  if (view.width() <= 0 || view.height() <= 0) return false;
  const int w = std::max(1, static_cast<int>(std::ceil(view.width() * resolution_)));
  const int h = std::max(1, static_cast<int>(std::ceil(view.height() * resolution_)));
  if (refresh_) {
    r.releaseLightMap();
    refresh_ = false;
  }
  if (!r.beginLightMap(w, h, ambient_)) return false;
  // The scale comes from the rounded size, not resolution_: a view 101 wide at 0.25 gives 26
  // pixels, so 26/101 fills the map exactly.
  r.setLayer({view.left, view.top, w / view.width(), h / view.height()});
  r.setBlend(BlendMode::Add);
  for (const Slot& s : slots_) {
    if (!s.used || !reaches(s.light, view)) continue;
    const Light& l = s.light;
    SpriteDraw how;
    how.frame = l.frame;
    how.xscale = l.xscale;
    how.yscale = l.yscale;
    how.angleDeg = l.angleDeg;
    how.tint = l.colour;
    how.alpha = std::clamp(l.intensity, 0.0, 1.0);
    r.drawSprite(*l.shape, l.x, l.y, how);
    ++drawn_;
  }
  r.endLightMap();
  return true;
}

void LightMap::composite(Renderer& r, const Rect& view) const {
  r.compositeLightMap(view);
}

}  // namespace engine
