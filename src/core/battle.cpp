// The battle's verbs that look at the scene.
#include "core/battle.hpp"

#include <algorithm>
#include <vector>

#include "engine/core/scene.hpp"

namespace ironmire {
namespace {

// Keeps the battle's x-ordered lists in line with the scene: a side's unit queues are keyed again
// by current x, and a new trench goes into TrenchList at its place by x. Units the scene does not
// find keep their old key.
void refreshQueue(const engine::Scene& scene, UnitQueue& queue) {
  std::vector<engine::InstanceId> ids;
  ids.reserve(queue.size());
  // The ids are copied first, so that changePriority does not reorder the queue while it is being
  // walked.
  queue.forEachAscending([&](const engine::InstanceId& id, double) { ids.push_back(id); });
  for (const auto& id : ids)
    if (const engine::Instance* unit = scene.findEvenInactive(id))
      queue.changePriority(id, unit->x);
}

}  // namespace

void Side::refreshFront(const engine::Scene& scene) {
  refreshQueue(scene, units);
  refreshQueue(scene, groundUnits);
}

std::size_t Battle::addTrench(const engine::Scene& scene, const engine::Instance& trench) {
  auto at = std::upper_bound(TrenchList.begin(), TrenchList.end(), trench.x,
                             [&](double x, engine::InstanceId other) {
                               const auto* t = scene.findEvenInactive(other);
                               return t && x < t->x;
                             });
  // Taken before the insert, which invalidates the iterator.
  const auto index = static_cast<std::size_t>(at - TrenchList.begin());
  TrenchList.insert(at, trench.id());
  return index;
}

}  // namespace ironmire
