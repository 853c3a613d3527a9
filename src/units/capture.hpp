// Capture: the rules that join the field's trenches and wire to the units on them. A trench
// changes hands when one side alone stands in it (clearing the advance of the side that took
// it when the enemy holds the trench beyond); the flip pays the taker and makes the player's
// army hold; fortified trenches and wire wound the enemies touching them; a new trench keeps
// every unit's place in TrenchList. The pieces are the field's (battlefield/field_pieces.hpp,
// barbwire.hpp); they reach these rules through the battle's FieldRules.
#pragma once

#include "core/battle.hpp"

namespace engine {
class Instance;
class Scene;
}  // namespace engine

namespace ironmire {

class Barbwire;
class Trench;
struct BattleParts;

// Inserts a trench into TrenchList by x (equal x: after those already there), and moves every
// unit's lastTrench that pointed at or past the insertion point along with its trench.
void add_to_trench_list(Battle& state, engine::Scene& scene, const Trench& trench);

// A trench's step: the capture by the units in its area, the bite of a fortified trench on the
// enemies touching it, then flip_trench if its owner changed.
void trench_step(Trench& trench, const BattleParts& parts);

// As the trench whose owner changed: the pop-ups, the pay, the sting, the player's hold, the
// trench back to level 0, then the camps' and roosts' owners re-derived (spawn points move).
void flip_trench(Trench& trench);

// A wire's step: barbwire_damage for every unit touching it.
void barbwire_step(Barbwire& wire, const BattleParts& parts);

// The wound a wire or fortified trench deals: an enemy of `owner` touching it loses 1 to 6
// health with odds 1 in (scene speed / 2 + 1) per step.
void barbwire_damage(engine::Instance& hurter, int owner, engine::Instance& unit);

}  // namespace ironmire
