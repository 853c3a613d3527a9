// FieldIds: the fixed furniture of the battlefield the controller laid, and the river at each
// block. Owned by the battle controller.
#pragma once

#include <optional>
#include <vector>

#include "engine/core/instance_id.hpp"

namespace ironmire {

struct FieldIds {
  engine::InstanceId leftBunker, rightBunker;
  engine::InstanceId playerControlPoint, enemyControlPoint;
  engine::InstanceId background;
  engine::InstanceId weather;
  engine::InstanceId lighting;  // zero id when lighting is off
  // The river block at each block of the field (zero id: none), from scene start.
  std::optional<std::vector<engine::InstanceId>> riversByBlock;
};

}  // namespace ironmire
