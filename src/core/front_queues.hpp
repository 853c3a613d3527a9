// FrontQueues: every live unit of each side keyed by x, so a side's front unit is one look, and
// the price table both commanders buy from. Owned by the battle controller.
#pragma once

#include <map>
#include <optional>

#include "engine/core/instance_id.hpp"
#include "engine/core/priority_queue.hpp"

namespace ironmire {

using UnitQueue = engine::PriorityQueue<engine::InstanceId>;

struct FrontQueues {
  // The player's front unit is pQueue's maximum, the computer's eQueue's minimum; the Block
  // queues hold the ground units only.
  UnitQueue pQueue, eQueue, pQueueBlock, eQueueBlock;
  // Prices by unit code; exists from scene start to scene end.
  std::optional<std::map<int, double>> unitCosts;
};

}  // namespace ironmire
