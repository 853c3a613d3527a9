// Shells: the tank's shell (also the bomber's bomb) and the artillery's ballistic shell. Each is
// one class whose two object types carry the side: a player's shell flies at computer units and
// bursts into a blast that hurts them, a computer's the other way round. Both burst on the
// first enemy unit or ground piece they touch; a tank shell also dies unburst after 30 steps.
// Made through fire(), which aims them from where they start, given the battle they belong to
// (the firing unit's post).
#pragma once

#include "engine/core/instance.hpp"
#include "units/token.hpp"

namespace ironmire {

class TankShell final : public engine::Instance {
 public:
  explicit TankShell(const UnitPost& post) : post_(post) {}
  static constexpr engine::ObjectType kPlayerType{"PTankShell"};
  static constexpr engine::ObjectType kComputerType{"ETankShell"};
  enum Timer { kLife = 0 };
  static constexpr int kLifeSteps = 30;
  static constexpr double kSpeed = 20;           // px per step
  static constexpr double kPointBlankSpeed = 2;  // at an enemy within one shell length
  static constexpr double kGravity = 1;          // px per step per step

  // Aims at the enemy unit nearest the shell. The player's flies at 20 px per step (2 at
  // point blank) at 0 degrees turned by -2 to 2; the computer's at half the distance (at most
  // 20) at 180 degrees turned up by 0 to 3. With no enemy unit on the field it goes at once.
  void onCreate() override;
  void onStep() override;  // the pause rule: it stops, but gravity still pulls it
  void onTimer(int timer) override;
  void onCollision(const engine::ObjectType& with, engine::Instance& other) override;
  // Nose first along the way it moves, so a bomb falls nose down; its shape keeps the angle it
  // was aimed at, which its hits are tested with.
  void onDraw(engine::Renderer& r) const override;

  bool player() const { return isA(kPlayerType); }
  // The blast's type: 1 hurts computer units, 2 player units.
  int blastType() const { return player() ? 1 : 2; }

  // A shell of a side (kPlayer or kComputer) at a point, aimed; null when no unit it could fly
  // at exists, in which case it went at once. A bomber drops one and then sets its speed to 0.
  static TankShell* fire(const UnitPost& post, engine::Scene& scene, int side, double x, double y);

 private:
  UnitPost post_;  // the battle the shell was fired in, and its sound board
  MovementPause pause_;
};

class ArtillaryShell final : public engine::Instance {
 public:
  explicit ArtillaryShell(const UnitPost& post) : post_(post) {}
  static constexpr engine::ObjectType kPlayerType{"PArtillaryShell"};
  static constexpr engine::ObjectType kComputerType{"EArtillaryShell"};
  static constexpr double kGravity = 9.8 / 30;  // px per step per step
  static constexpr double kElevationDeg = 27;
  // It is aimed to come down at launch height this far short of the target's x.
  static constexpr double kAimShortPx = 32;
  static constexpr double kSpeedSpread = 0.1;  // the speed is scattered by up to 10 %

  // Aims at the enemy's front unit (aircraft included): thrown at 27 degrees (the computer's
  // at 153), at the speed that brings it down at launch height 32 px short of the target's
  // x, scattered by +-10 %. With no enemy unit on the field it goes at once.
  void onCreate() override;
  // Turns the image to the flight; freezes through a pause, gravity included.
  void onStep() override;
  void onCollision(const engine::ObjectType& with, engine::Instance& other) override;

  bool player() const { return isA(kPlayerType); }
  int blastType() const { return player() ? 1 : 2; }

  // The launch speed for a shell that should come down at launch height `reachPx` ahead.
  static double aimSpeed(double reachPx);

  // A shell of a side at a point, aimed; null when no unit it could fly at exists.
  static ArtillaryShell* fire(const UnitPost& post, engine::Scene& scene, int side, double x,
                              double y);

 private:
  UnitPost post_;  // the battle the shell was fired in, and its sound board
  MovementPause pause_;
};

}  // namespace ironmire
