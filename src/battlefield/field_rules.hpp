// FieldRules: what the field's trenches, wire and roosts ask of the folders above the field. A
// piece knows its ground, its level, its wire and its art; the units in it (the capture, the
// orders a flip gives, the bite, their places in TrenchList, a roost's crew and its shots) are
// the units' rules (units/capture.*, units/roost_crew.*) and a trench's click area is a control
// (ui/). The battle joins them into one set and enters it in its parts (BattleParts::fieldRules);
// outside a battle a piece asks nothing.
#pragma once

namespace ironmire {

class Barbwire;
class Roost;
class Trench;
struct BattleParts;

struct FieldRules {
  // A new trench, last in its creation: its place in TrenchList and its click area.
  void (*trenchCreated)(Trench& trench);
  // A trench's step: who holds it after the units in its capture area, the fortified bite,
  // and flip_trench when its owner changed. Runs before the trench notes lastOwner.
  void (*trenchStep)(Trench& trench, const BattleParts& parts);
  // A wire's step: its bite on every unit touching it.
  void (*wireStep)(Barbwire& wire, const BattleParts& parts);
  // A roost just finished for a side (kPlayer or kComputer): the crew that mans it.
  void (*roostBuilt)(Roost& roost, int side);
  // A built roost's step while the battle is not paused: its shot, when loaded and an enemy is
  // in reach.
  void (*roostFire)(Roost& roost, const BattleParts& parts);
};

}  // namespace ironmire
