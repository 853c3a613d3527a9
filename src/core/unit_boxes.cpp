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

const std::vector<UnitBoxes::Box>& UnitBoxes::of(const engine::Scene& scene,
                                                 const engine::ObjectType& units) {
  Side& side = sideOf(units);
  if (side.taken && side.scene == &scene && side.step == scene.stepCount()) return side.boxes;
  side.taken = true;
  side.scene = &scene;
  side.step = scene.stepCount();
  side.boxes.clear();
  // Tells a search how far left of its area to begin: with a widest of 40, a box that reaches x
  // 100 has its left edge at 60 or beyond.
  side.widest = 0;
  scene.each(units, [&](engine::Instance& unit) {
    const engine::Sprite* shape = unit.shapeSprite();
    const engine::Mask* mask = shape && shape->maskKind != engine::MaskKind::None
                                   ? shape->mask(shape->frameAt(unit.imageIndex))
                                   : nullptr;
    const engine::Rect box = unit.bounds();
    // A box with no finite side meets nothing: it never enters the sorted list.
    if (!std::isfinite(box.left) || !std::isfinite(box.right)) return;
    side.boxes.push_back({box, &unit, mask && mask->full() && unit.imageAngle == 0});
    side.widest = std::max(side.widest, box.right - box.left);
  });
  std::sort(side.boxes.begin(), side.boxes.end(),
            [](const Box& a, const Box& b) { return a.rect.left < b.rect.left; });
  return side.boxes;
}

double UnitBoxes::widest(const engine::ObjectType& units) const {
  for (const Side& s : sides_)
    if (s.type == &units) return s.widest;
  return 0;
}

}  // namespace ironmire
