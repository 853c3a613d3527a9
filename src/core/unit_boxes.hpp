// UnitBoxes: a side's units' boxes as they stand in the collision phase of a step, sorted by
// their left edge, for the areas that hurt every unit they touch (the flames: in a crowd each
// one touches hundreds). Taken the first time a step asks; nothing moves a unit, changes its
// picture or makes or removes one in that phase, so the boxes hold for the whole of it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/instance.hpp"
#include "engine/core/object_type.hpp"
#include "engine/geom/rect.hpp"

namespace engine {
class Scene;
}  // namespace engine

namespace ironmire {

class UnitBoxes {
 public:
  struct Box {
    engine::Rect rect;  // the unit's box (its placed shape's bounds)
    engine::Instance* unit;
    bool fullBox;  // a full, unturned box: its shape is its rect
  };
  // The boxes of every active instance of `units` (a side's root type), this step.
  const std::vector<Box>& of(const engine::Scene& scene, const engine::ObjectType& units);
  // The widest of them, for a search by left edge.
  double widest(const engine::ObjectType& units) const;

 private:
  struct Side {
    const engine::ObjectType* type = nullptr;
    const engine::Scene* scene = nullptr;
    std::uint64_t step = 0;
    bool taken = false;
    std::vector<Box> boxes;
    double widest = 0;
  };
  Side& sideOf(const engine::ObjectType& units);
  std::array<Side, 2> sides_;
};

}  // namespace ironmire
