// SpawnPoints: where one side places its new units. Part of the side's Side (core/battle.hpp):
// its commander sets the start points, held barracks and factories move barracksX and factoryX
// forward.
#pragma once

namespace ironmire {

struct SpawnPoints {
  double startBarracksX = 0, startFactoryX = 0;
  double barracksX = 0, factoryX = 0;
};

}  // namespace ironmire
