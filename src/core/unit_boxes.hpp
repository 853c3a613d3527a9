// UnitBoxes: a side's units' boxes as they stand in the collision phase of a step, for the areas
// that hurt every unit they touch (flames and blasts: in a crowd each one touches hundreds).
// Taken the first time a step asks; nothing moves a unit, changes its picture or makes or
// removes one in that phase, so the boxes hold for the whole of it.
//
// The boxes are kept in classes by width (each class's widths within a factor of two), each
// class sorted by left edge: a search by left edge must start a class's widest box before the
// area, and one list of every width would walk the infantry of a whole tank's width beside
// the area for nothing, a walk that grows with the crowd's density.
#pragma once

#include <algorithm>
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
    // The unit's place in the scene's walk of the side (Scene::each): the order in which the
    // scene's own collision events would meet the units.
    std::uint32_t order;
    bool fullBox;  // a full, unturned box: its shape is its rect
  };
  // Calls f(box) for every box of the active instances of `units` (a side's root type) this
  // step that may meet `area`: each whose left edge lies before area.right and no more than
  // its class's widest (and a pixel for rounding) before area.left. Class by class, in no set
  // order. The area's left and right must be finite.
  // The active instances of `units` this step in the scene's walk of the side: a box's order
  // is its unit's place here.
  const std::vector<engine::Instance*>& walk(const engine::Scene& scene,
                                             const engine::ObjectType& units) {
    return taken(scene, units).walk;
  }
  template <class F>
  void near(const engine::Scene& scene, const engine::ObjectType& units, const engine::Rect& area,
            F&& f) {
    const Side& side = taken(scene, units);
    for (const std::uint8_t k : side.used) {
      const WidthClass& c = side.classes[k];
      const double from = area.left - c.widest - 1;
      auto it = std::lower_bound(c.boxes.begin(), c.boxes.end(), from,
                                 [](const Box& b, double at) { return b.rect.left < at; });
      // The units lie scattered in memory, in no order of x: those a few boxes ahead are
      // asked for ahead of their turn, their flags and the first line of their own fields
      // (a unit's health and trench state), so the loads overlap.
      constexpr std::ptrdiff_t kAhead = 8;
      for (; it != c.boxes.end() && it->rect.left < area.right; ++it) {
        if (c.boxes.end() - it > kAhead) {
          const char* ahead = reinterpret_cast<const char*>(it[kAhead].unit);
          __builtin_prefetch(ahead);
          __builtin_prefetch(ahead + sizeof(engine::Instance));
        }
        f(*it);
      }
    }
  }

 private:
  static constexpr std::size_t kClasses = 34;  // below 1 px, then one per power of two
  struct WidthClass {
    std::vector<Box> boxes;
    double widest = 0;
  };
  struct Side {
    const engine::ObjectType* type = nullptr;
    const engine::Scene* scene = nullptr;
    std::uint64_t step = 0;
    bool taken = false;
    std::array<WidthClass, kClasses> classes;
    std::vector<std::uint8_t> used;  // the classes with boxes, narrowest first
    std::vector<engine::Instance*> walk;
  };
  Side& sideOf(const engine::ObjectType& units);
  const Side& taken(const engine::Scene& scene, const engine::ObjectType& units);
  std::array<Side, 2> sides_;
};

}  // namespace ironmire
