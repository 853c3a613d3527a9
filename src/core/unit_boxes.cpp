// A side's unit boxes for one step's collision phase.
#include "core/unit_boxes.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/scene.hpp"
#include "engine/gfx/sprite.hpp"

namespace ironmire {

// Keeps a sorted list of unit boxes for each of two root types and refills a list only when the
// scene or its step count has changed. of() picks the slot by the address of the type object, and
// widest() reads the width that the last fill stored, so of() has to come first. The reference
// returned is to the slot's own vector, which the next refill overwrites.
UnitBoxes::Side& UnitBoxes::sideOf(const engine::ObjectType& units) {
  for (Side& s : sides_)
    if (s.type == &units) return s;
  for (Side& s : sides_)
    if (!s.type) {
      s.type = &units;
      return s;
    }
  sides_[1] = Side{};  // a third root: the second slot serves it
  sides_[1].type = &units;
  return sides_[1];
}

const UnitBoxes::Side& UnitBoxes::taken(const engine::Scene& scene,
                                        const engine::ObjectType& units) {
  Side& side = sideOf(units);
  if (side.taken && side.scene == &scene && side.step == scene.stepCount()) return side;
  side.taken = true;
  side.scene = &scene;
  side.step = scene.stepCount();
  for (const std::uint8_t k : side.used) {
    side.classes[k].boxes.clear();
    side.classes[k].widest = 0;
  }
  side.used.clear();
  side.walk.clear();
  scene.each(units, [&](engine::Instance& unit) {
    const auto place = static_cast<std::uint32_t>(side.walk.size());
    side.walk.push_back(&unit);
    const engine::Sprite* shape = unit.shapeSprite();
    const engine::Mask* mask = shape && shape->maskKind != engine::MaskKind::None
                                   ? shape->mask(shape->frameAt(unit.imageIndex))
                                   : nullptr;
    const engine::Rect box = unit.bounds();
    // A box with no finite side meets nothing: it never enters the sorted lists.
    if (!std::isfinite(box.left) || !std::isfinite(box.right)) return;
    const double width = box.right - box.left;
    // Class 0 below a pixel (and an empty box), class k + 1 from 2^k up to 2^(k + 1); the
    // widest finite ones share the last.
    std::size_t k = 0;
    if (width >= 1)
      k = std::min<std::size_t>(kClasses - 1, static_cast<std::size_t>(std::ilogb(width)) + 1);
    WidthClass& c = side.classes[k];
    c.boxes.push_back({box, &unit, place, mask && mask->full() && unit.imageAngle == 0});
    c.widest = std::max(c.widest, width);
  });
  for (std::size_t k = 0; k < kClasses; ++k) {
    WidthClass& c = side.classes[k];
    if (c.boxes.empty()) continue;
    side.used.push_back(static_cast<std::uint8_t>(k));
    std::sort(c.boxes.begin(), c.boxes.end(),
              [](const Box& a, const Box& b) { return a.rect.left < b.rect.left; });
  }
  return side;
}

}  // namespace ironmire
