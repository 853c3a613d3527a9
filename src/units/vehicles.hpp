// Vehicles of both sides: the tank (shells that burst), the gun tank (a fast machine gun) and
// the artillery piece (ballistic shells over 1000 px; it stops to fire). Each family is one
// class whose two object types share it (PTank / ETank, ...); the computer's unit is the
// player's mirror image, every other difference a branch on player(). Vehicles have no dying
// state: at 0 health they go at once in a stream of explosion particles, and leave no blast.
#pragma once

#include "engine/particles/particle_system.hpp"
#include "units/token.hpp"

namespace ironmire {

class Vehicle : public Token {
 public:
  using Token::Token;
  void onEndStep() override;  // the base's, then the end at 0 health
  void onDestroy() override;  // the wreck's sound and explosion, the dirt's end, the base's

 protected:
  // Statistics, the image, the dirt emitter, the spawn sound and the first unit's start of
  // the battle, then the base creation.
  void createVehicle(UnitKind kind, const char* family, const char* spawnSound,
                     int explosionPerStep);
  // The base step, the pause's stop of the animation; true when free to move and fight.
  bool beginOwnStep();
  // Streams dirt from the strip [x0, x1] at the vehicle's feet, or stops it.
  void throwDirt(bool moving, double x0, double x1);
  // The muzzle of the family's statistics row, where the vehicle stands and the way it faces.
  engine::Vec2 muzzle() const;
  void muzzleFlash(double glow = 1) const;  // at the muzzle
  // Moves by moveSpeed toward the enemy unless touching an enemy unit.
  void advanceUnlessBlocked();
  double imageWidth() const;

  engine::EmitterId dirt_;
  double bunkerWidthPx_ = 192;  // the limit of the drive at the enemy's bunker

 private:
  int explosionPerStep_ = 10;
};

// What tanks and gun tanks share: the drive with the trench-hold rule inside the bunker limit,
// the damaged look below half health, the dirt at their rear, and the ride level over trenches
// (they dip only into rivers).
class Armour : public Vehicle {
 public:
  using Vehicle::Vehicle;
  void onEndStep() override;
  void onTimer(int timer) override;  // the end of a reload

 protected:
  void drive();
  bool atTrench() const;
  bool insideBunkerLimit() const;
};

class Tank final : public Armour {
 public:
  using Armour::Armour;
  static constexpr engine::ObjectType kPlayerType{"PTank", &kPTokenType};
  static constexpr engine::ObjectType kComputerType{"ETank", &kETokenType};
  void onCreate() override;
  void onStep() override;

 private:
  void fire();
};

class GunTank final : public Armour {
 public:
  using Armour::Armour;
  static constexpr engine::ObjectType kPlayerType{"PGunTank", &kPTokenType};
  static constexpr engine::ObjectType kComputerType{"EGunTank", &kETokenType};
  void onCreate() override;
  void onStep() override;

 private:
  void machineGun();
};

class Artillery final : public Vehicle {
 public:
  using Vehicle::Vehicle;
  static constexpr engine::ObjectType kPlayerType{"PArtillary", &kPTokenType};
  static constexpr engine::ObjectType kComputerType{"EArtillary", &kETokenType};
  void onCreate() override;
  void onStep() override;
  void onTimer(int timer) override;

 private:
  // A target within range ahead: the nearest enemy for the player's piece, the player's
  // front unit for the computer's.
  bool targetInRange() const;
  void fire();
  // Whether the piece stands at the trench it has reached.
  bool holdsAtTrench();
};

// The explosion of a destroyed vehicle: for a moment, a stream of explosion particles over
// where it stood, from the battle's shared explosion emitter (each step it moves the emitter
// to its own area and bursts there, so wrecks at once in different places each burn).
class VehicleExplosion final : public engine::Instance {
 public:
  static constexpr engine::ObjectType kType{"VehicleExplosion"};
  static constexpr int kLifeSteps = 20;
  VehicleExplosion(engine::Rect area, int perStep) : area_(area), perStep_(perStep) {}
  void onCreate() override;
  void onStep() override;
  void onTimer(int timer) override;

 private:
  engine::Rect area_;
  int perStep_;
};

}  // namespace ironmire
