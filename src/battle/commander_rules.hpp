// The rules both commanders share, written once with the side as a parameter: power-ups bought
// with banked bonus points, and the reward multiplier's step up and slow decay.
#pragma once

#include "core/battle.hpp"
#include "engine/core/scene.hpp"

namespace ironmire {

// When 250 bonus points are banked and no power-up runs: spends them on immunity or speed
// (even odds) and sets the controller's timer that ends it. The player's lasts 5 s and is
// announced with a fanfare; the computer's immunity 5 s, its speed 10 s, silently.
void power_up_check(engine::Scene& scene, int side);
}  // namespace ironmire
