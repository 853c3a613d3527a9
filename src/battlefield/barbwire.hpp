// Barbwire: laid by a trench at its third level on the enemy's side of it. Hurts enemies of its
// owner who touch it, does not stop them, and is crushed by the enemy's tanks.
#pragma once

#include <vector>

#include "engine/core/instance.hpp"
#include "engine/particles/particle_system.hpp"

namespace ironmire {

class Barbwire final : public engine::Instance {
 public:
  static constexpr engine::ObjectType kType{"Barbwire"};
  static constexpr double kStartHealth = 50;
  Barbwire(int side, engine::InstanceId trench) : owner(side), parentTrench(trench) {}
  void onCreate() override;
  void onStep() override;  // hurts the enemies touching it
  void onDestroy() override;
  // One step of an enemy tank's weight; the wire goes at 0.
  void crush();

  int owner;
  engine::InstanceId parentTrench;
  double startHealth = kStartHealth;
  double tokenHealth = kStartHealth;

 private:
  void throwDirt();
  std::vector<engine::Instance*> unitsHere_;  // reused each step
  engine::EmitterId dirt_;
};

// The wound a wire or fortified trench deals: an enemy of `owner` touching it loses 1 to 6
// health with odds 1 in (scene speed / 2 + 1) per step.
void barbwire_damage(engine::Instance& hurter, int owner, engine::Instance& unit);

}  // namespace ironmire
