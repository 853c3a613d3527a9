// UnitSweep: the units' boxes sorted by their left edge, taken once at the start of a step, so
// the trenches, wire and control points find the units in an area without a scene query.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/instance.hpp"
#include "engine/core/instance_id.hpp"
#include "engine/core/object_type.hpp"
#include "engine/geom/rect.hpp"

namespace engine {
class Scene;
}  // namespace engine

namespace ironmire {

class UnitSweep {
 public:
  // Positions may have moved since the sweep by at most this; the boxes are tested as they are.
  static constexpr double kSlackPx = 16;

  // Takes every active instance of `units` (and its subtypes).
  void take(engine::Scene& scene, const engine::ObjectType& units);
  // Every unit whose box meets `area`, in a fixed order (by the swept left edge, then slot).
  void unitsIn(const engine::Scene& scene, const engine::Rect& area,
               std::vector<engine::Instance*>& out) const;

 private:
  struct SweptUnit {
    double left;
    engine::InstanceId id;
    std::uint32_t taken;  // its place in taken_
  };
  std::vector<SweptUnit> sweep_;  // by the box's left edge
  // The units in the order the scene gave them, at this sweep and the one before, with this
  // sweep's left edges: a sweep of the same units starts from the last one's order.
  std::vector<engine::InstanceId> taken_, lastTaken_;
  std::vector<double> lefts_;
  double widestPx_ = 0;
};

}  // namespace ironmire
