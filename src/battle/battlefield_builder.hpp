// Building a battlefield from one level of the level file, as the battle controller sets the
// battle up: the tutorial or tip banner, ground blocks, edge trenches, trenches, water, bridges,
// cornfields, farmhouses, camps, roosts and broken trenches.
#pragma once

#include "battlefield/level_file.hpp"

namespace engine {
class Scene;
}

namespace ironmire {

struct LevelInfo;

// Builds the level into the battle scene and keeps its texts and chances in `info`. Expects the
// shared lists empty, the scene height final and both sides' money at its starting value.
void generate_battlefield_json(engine::Scene& scene, LevelInfo& info, const LevelData& level);

// Gives every river block the bank, middle or pond image its neighbours call for.
void river_set_sprites(engine::Scene& scene);

}  // namespace ironmire
