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
  void onStep() override;  // hurts the enemies touching it (units/capture.*)
  void onDestroy() override;
  // One step of an enemy tank's weight; the wire goes at 0.
  void crush();

  int owner;
  engine::InstanceId parentTrench;
  double startHealth = kStartHealth;
  double tokenHealth = kStartHealth;
  std::vector<engine::Instance*> unitsHere;  // the bite's scratch, reused each step

 private:
  void throwDirt();
  engine::EmitterId dirt_;
};

}  // namespace ironmire
