// Crate: a supply crate dropped by parachute onto the field. It falls, stops on the ground and
// settles on its surface; three seconds after it was dropped, wherever it is, the owner of the
// trench nearest to it takes it, or, while that trench is neutral, it waits for a side to take
// it. The drop itself is the battle controller's.
#pragma once

#include "core/battle_parts.hpp"
#include "engine/core/instance.hpp"

namespace ironmire {

// What a crate is worth to a side: the player's is the same on every difficulty, the
// computer's follows it (Easy, Normal, Hard, Extreme). 0 for nobody.
double crate_reward(int side, int difficulty);

class Crate final : public engine::Instance {
 public:
  static constexpr engine::ObjectType kType{"Crate"};
  enum Timer { kGrant = 0 };
  enum Frame { kFalling = 0, kLanded = 1 };  // under its parachute; the canopy slumped beside it
  static constexpr int kGrantSeconds = 3;
  static constexpr int kRetrySteps = 15;  // how often a crate at a neutral trench looks again

  // Dropped into the battle of the post (its parts and sound board given with it), worth what
  // crates are on the battle's difficulty.
  Crate(const UnitPost& post, int difficulty) : post_(post), difficulty_(difficulty) {}

  void onCreate() override;
  void onStep() override;
  void onCollision(const engine::ObjectType& type, engine::Instance& other) override;
  void onTimer(int timer) override;

  double goldGive = 0;  // what it granted, once granted
  int landed = 0;       // 1 once it has stopped on the ground

 private:
  // While the battle is paused the crate hangs where it is and its grant waits.
  bool holdForPause();
  void settle();
  UnitPost post_;
  int difficulty_;
  double fallAccel_ = 0;  // px per step per step while falling
  double heldVspeed_ = 0;
  bool held_ = false;
};

}  // namespace ironmire
