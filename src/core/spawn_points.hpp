// SpawnPoints: where one side places its new units. Each commander owns its side's; held
// barracks and factories move barracksX and factoryX forward.
#pragma once

namespace ironmire {

struct SpawnPoints {
  double startBarracksX = 0, startFactoryX = 0;
  double barracksX = 0, factoryX = 0;
};

}  // namespace ironmire
