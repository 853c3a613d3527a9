// The rules both commanders share, written once with the side as a parameter: power-ups bought
// with banked bonus points, and the reward multiplier's step up and slow decay.
#pragma once

#include "core/battle_state.hpp"
#include "engine/core/scene.hpp"

namespace ironmire {

inline constexpr double kPowerUpCost = 250;
inline constexpr int kMultiplierStepPoints = 5;

// When 250 bonus points are banked and no power-up runs: spends them on immunity or speed
// (even odds) and sets the controller's timer that ends it. The player's lasts 5 s and is
// announced with a fanfare; the computer's immunity 5 s, its speed 10 s, silently.
void power_up_check(engine::Scene& scene, int side);
// Five multiplier points raise the multiplier by one (at most once per call).
void multiplier_step(BattleState& battle, int side);
// One decay tick: a point of the counter, or, with the counter empty, a step of the multiplier
// (the counter then refilled to 4).
void multiplier_decay(BattleState& battle, int side);

}  // namespace ironmire
