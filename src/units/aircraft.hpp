// Aircraft of both sides: the biplane, which patrols the strip and guns the nearest enemy, and
// the bomber plane, which drops a bomb on an enemy passing right below it; each one class whose
// two object types share it. A plane shot down becomes a CrashingPlane, which falls, spins and
// bursts into three blasts where it lands. Planes fly in their side's queue but never in its
// blocking queue, so they hold no ground unit back.
#pragma once

#include "units/token.hpp"

namespace ironmire {

class Aircraft : public Token {
 public:
  using Token::Token;
  void onStep() override;     // the base step, then the flight
  void onEndStep() override;  // the base end step, then the death check and the altitude
  void onTimer(int timer) override;

  // Whether the plane flies toward larger x on the screen (whatever its side).
  bool headingRight() const { return startSpeed * ahead() > 0; }

 protected:
  // Statistics, its images spr_<p|e>_<stem> and _die, the shot-check timer, the engine sound
  // and the start of the battle (player), the base creation, and back up to its altitude.
  void createAircraft(UnitKind kind, const char* stem);
  // The weapon, from the shot-check timer.
  virtual void shotCheck() = 0;

 private:
  // Turns half an image width beyond the enemy's edge and half a width inside its own.
  void turnAtTheEnds();
  // The art faces right: drawn mirrored while flying toward smaller x.
  void faceHeading() { imageXScale = headingRight() ? 1 : -1; }

  const engine::Sprite* dieArt_ = nullptr;
  double propellerSpeed_ = 1;  // the flying animation's speed, stopped while paused
};

class Biplane final : public Aircraft {
 public:
  using Aircraft::Aircraft;
  static constexpr engine::ObjectType kPlayerType{"PBiplane", &kPTokenType};
  static constexpr engine::ObjectType kComputerType{"EBiplane", &kETokenType};
  void onCreate() override { createAircraft(UnitKind::Biplane, "biplane"); }

 private:
  void shotCheck() override;
};

class BomberPlane final : public Aircraft {
 public:
  using Aircraft::Aircraft;
  static constexpr engine::ObjectType kPlayerType{"PBomberPlane", &kPTokenType};
  static constexpr engine::ObjectType kComputerType{"EBomberPlane", &kETokenType};
  void onCreate() override { createAircraft(UnitKind::BomberPlane, "bomber"); }

 private:
  void shotCheck() override;
  // The bombing probe: the line 2 px above the ground line from the bomber's x over `range` px
  // the way it flies (a single point with range 0) inside an enemy unit's box.
  bool enemyBelow() const;
  // The side's extra condition on the enemy's queue before a bomb goes.
  bool enemyQueueAllows() const;
  // Lets a bomb go at the bomber's position, from rest: the bomber moves by changing x, so it
  // gives its bomb no speed and the bomb falls straight down under the shell's gravity.
  void dropBomb();
};

// The wreck of a plane: not a unit, nothing targets it. It falls, spins and travels on by the
// plane's speed (also while the battle is paused) and bursts into three blasts of its side on
// reaching the ground: a player plane's wreck hurts computer units, and the other way round.
class CrashingPlane final : public engine::Instance {
 public:
  static constexpr engine::ObjectType kType{"CrashingPlane"};
  // owner: the side of the plane it was (kPlayer or kComputer); speed: px per step toward
  // larger x.
  CrashingPlane(int side, double speed) : owner(side), startSpeed(speed) {}
  void onCreate() override;
  void onStep() override;
  void onDestroy() override;

  int owner;
  double startSpeed;
  double rotateDirection = 1;  // degrees turned per step, +1 or -1
  double gravitySpeed = 3;     // px fallen per step
};

// Makes the wreck of a plane going down for a side (kPlayer or kComputer): the plane's image,
// frame, animation speed and mirroring, and its speed on the screen.
CrashingPlane& create_crashing_plane(const Aircraft& plane, int side);

}  // namespace ironmire
