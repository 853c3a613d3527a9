// Who holds the field's buildings: camps follow the two trenches around them, roosts the trench
// nearest them, and a side's barracks and factories move its spawn points forward along an
// unbroken chain from its own end of the field. flip_trench (units/capture.*) calls camp_update
// and then buildable_update; a finished roost calls buildable_update itself.
#pragma once

#include "core/battle_parts.hpp"

namespace engine {
class Scene;
}

namespace ironmire {

class Buildable;

// Re-derives every camp's owner from its two trenches ("Camp captured!", "Camp contested"),
// then recomputes both sides' spawn points; `post` is the battle's the field belongs to (a
// trench's), with the sound board the capture sting plays through.
void camp_update(engine::Scene& scene, const UnitPost& post);

enum class SpawnChain { kBarracks = 0, kFactories = 1 };
// Both commanders' barracksX (kBarracks) or factoryX (kFactories): the front-most camp of the
// side's unbroken chain counted from its own end of the list, else the side's start value.
// Nothing outside a battle (a post without parts).
void find_spawn_x(engine::Scene& scene, const UnitPost& post, SpawnChain kind);

// Re-derives every roost's owner and facing from the trench nearest its middle ("Roost
// captured!", "Roost contested"). Broken trenches keep the claim of the engineers digging them.
void buildable_update(engine::Scene& scene);

// Every camp finds its bracketing trenches again (a trench joined TrenchList).
void camps_find_trenches(engine::Scene& scene);

// The unfinished or finished site whose blocks lie under x, or null.
Buildable* site_under(const engine::Scene& scene, double x);

}  // namespace ironmire
