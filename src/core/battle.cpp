// The battle's verbs that look at the scene.
#include "core/battle.hpp"

#include <algorithm>

#include "engine/core/scene.hpp"

namespace ironmire {

std::size_t Battle::addTrench(const engine::Scene& scene, const engine::Instance& trench) {
  auto at = std::upper_bound(TrenchList.begin(), TrenchList.end(), trench.x,
                             [&](double x, engine::InstanceId other) {
                               const auto* t = scene.findEvenInactive(other);
                               return t && x < t->x;
                             });
  const auto index = static_cast<std::size_t>(at - TrenchList.begin());
  TrenchList.insert(at, trench.id());
  return index;
}

}  // namespace ironmire
