// The units' sweep by left edge.
#include "core/unit_sweep.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/resort.hpp"
#include "engine/core/scene.hpp"

namespace ironmire {

void UnitSweep::take(engine::Scene& scene, const engine::ObjectType& units) {
  taken_.swap(lastTaken_);
  taken_.clear();
  lefts_.clear();
  widestPx_ = 0;
  bool anyNaN = false;
  scene.each(units, [&](engine::Instance& unit) {
    const engine::Rect b = unit.bounds();
    taken_.push_back(unit.id());
    lefts_.push_back(b.left);
    anyNaN = anyNaN || std::isnan(b.left);
    widestPx_ = std::max(widestPx_, b.right - b.left);
  });
  // No two live units share a slot, so the order is whole and the same from any start, a left
  // edge that is not a number aside: then the units go in as found, as they always did.
  const auto less = [](const SweptUnit& a, const SweptUnit& b) {
    if (a.left != b.left) return a.left < b.left;
    return a.id.slot < b.id.slot;
  };
  if (!anyNaN && taken_ == lastTaken_ && sweep_.size() == taken_.size()) {
    // The same units as the last sweep: each takes its new edge where it stood in it, and a
    // step's moves leave that order nearly right.
    for (SweptUnit& u : sweep_) u.left = lefts_[u.taken];
    engine::resort(sweep_, less);
    return;
  }
  sweep_.clear();
  for (std::uint32_t k = 0; k < taken_.size(); ++k) sweep_.push_back({lefts_[k], taken_[k], k});
  std::sort(sweep_.begin(), sweep_.end(), less);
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
