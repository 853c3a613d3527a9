// The units' sweep by left edge.
#include "core/unit_sweep.hpp"

#include <algorithm>

#include "engine/core/scene.hpp"

namespace ironmire {

// Finds the units near an area by binary search over left edges recorded earlier in the step.
// take() must run first, and each call replaces the whole list. unitsIn() uses the old edges only
// to pick candidates, then tests each unit's current bounds.
void UnitSweep::take(engine::Scene& scene, const engine::ObjectType& units) {
  sweep_.clear();
  widestPx_ = 0;
  scene.each(units, [&](engine::Instance& unit) {
    const engine::Rect b = unit.bounds();
    sweep_.push_back({b.left, unit.id()});
    widestPx_ = std::max(widestPx_, b.right - b.left);
  });
  std::sort(sweep_.begin(), sweep_.end(), [](const SweptUnit& a, const SweptUnit& b) {
    if (a.left != b.left) return a.left < b.left;
    return a.id.slot < b.id.slot;
  });
}

void UnitSweep::unitsIn(const engine::Scene& scene, const engine::Rect& area,
                        std::vector<engine::Instance*>& out) const {
  out.clear();
  // With an area starting at 200 and a widest unit of 40, the search starts at 200 - 40 - 16 =
  // 144.
  const double from = area.left - widestPx_ - kSlackPx;
  auto it = std::lower_bound(sweep_.begin(), sweep_.end(), from,
                             [](const SweptUnit& u, double atX) { return u.left < atX; });
  for (; it != sweep_.end() && it->left <= area.right + kSlackPx; ++it) {
    engine::Instance* unit = scene.find(it->id);
    if (unit && unit->bounds().intersects(area)) out.push_back(unit);
  }
}

}  // namespace ironmire
