// The player's three orders: buy a unit at its spawn point, send the front infantry and every
// tank forward, and halt every advancing unit; plus the n-th nearest lookup they use.
#pragma once

#include <span>

#include "engine/core/instance.hpp"
#include "engine/geom/rect.hpp"

namespace ironmire {

class Token;

// Buys one player unit by its catalogue code (1 to 9), or refuses with the refusal sound when
// the level bars the unit or PGold is short. Returns whether a unit was bought.
bool spawn_unit(engine::Scene& scene, int code);
// Rallies the three front-most infantry not yet rallied, then every tank and gun tank.
void advance_troops(engine::Scene& scene);
// Clears every player unit's rally, with a "Holding!" pop for each.
void hold_troops(engine::Scene& scene);
// The unit types that carry an advance order (rally) on a side (kPlayer or kComputer): the
// player's advance reaches them (the infantry through PSoldierList, the armour all at once),
// the computer's rally raises every one, and a capture that halts a side clears the same list.
std::span<const engine::ObjectType* const> rallied_types(int side);
// The instance of `type` n-th nearest (from 1; n clamped) to the point by its box, or null.
engine::Instance* instance_nth_nearest(const engine::Scene& scene, double x, double y,
                                       const engine::ObjectType& type, int n);

// Ground units are made at this height; the unit base moves them to the ground line.
inline constexpr double kGroundSpawnY = 448;

struct UnitRow;
struct SpawnPoints;

// Where a side (kPlayer or kComputer) places a new unit of a row, from that side's spawn points.
engine::Vec2 spawn_place(const engine::Scene& scene, const UnitRow& row, int side,
                         const SpawnPoints& points);

// Creates a unit of a catalogue code for a side (kPlayer or kComputer) at (x, y); null for a
// code without a row or a kind that has not joined the game.
Token* create_unit(engine::Scene& scene, int code, int side, double x, double y);

}  // namespace ironmire
