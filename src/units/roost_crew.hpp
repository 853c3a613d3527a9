// Roost crews (PRoost, ERoost): the hit points of a finished roost. A crew stands on its roost's
// blocks as a ground unit of the roost's side that neither moves nor shoots; enemies target it,
// are held up by it and wear it down like any unit, and when its health is gone the roost is
// unbuilt and must be built again from nothing. Also here: what a built roost does with its gun,
// the units' side of the roosts, which the field's roosts ask through the battle's FieldRules.
#pragma once

#include "units/token.hpp"

namespace ironmire {

class Roost;

class RoostCrew final : public Token {
 public:
  static constexpr engine::ObjectType kPlayerType{"PRoost", &kPTokenType};
  static constexpr engine::ObjectType kComputerType{"ERoost", &kETokenType};
  RoostCrew(const UnitPost& post, engine::InstanceId site) : Token(post), master(site) {}
  // The crew's statistics, its roost's image for its box, "Roost built!", the base creation.
  void onCreate() override;
  // Replaces the base step: at no health the roost is unbuilt and the crew goes.
  void onStep() override;
  // Replaces the base end step: immunity, contact damage and the health bar only.
  void onEndStep() override;
  // Only the health bar; the roost draws the building.
  void onDraw(engine::Renderer& r) const override;

  engine::InstanceId master;  // the roost it mans
};

// A roost finished for a side: its crew, over the roost's blocks.
void roost_built(Roost& roost, int side);

// A built roost's step: when loaded, its shot at the enemy's front within its range. A gun roost
// machine-guns the front unit of all kinds unless corn hides it; a mortar roost lobs an
// artillery shell toward the front ground unit.
void roost_fire(Roost& roost, const BattleParts& parts);

}  // namespace ironmire
