// Unit statistics: one row per unit family, read by the families at creation. Where the two
// sides differ a row holds both values (player / computer). What a unit code means (price, kill
// reward, admission) is the unit catalogue's.
#pragma once

#include <array>

namespace ironmire {

enum class UnitKind {
  Soldier,
  Engineer,
  Sniper,
  Flamethrower,
  Tank,
  GunTank,
  Artillery,
  Biplane,
  BomberPlane,
  Roost
};

struct SpeedRange {
  double minPxPerStep, maxPxPerStep;  // drawn uniformly from [min, max) once at creation
};

// The end of a vehicle's gun barrel in its picture: px ahead of the origin (the way the unit
// faces) and above it. What the gun fires and its flash both leave from here.
struct MuzzleOffset {
  double aheadPx, upPx;
};

struct UnitStats {
  UnitKind kind;
  double startHealth[2];  // player, computer
  SpeedRange speed[2];    // player, computer
  double rangePx;
  // Reload: a whole number of steps, or a share of the scene speed when fireRatePerSecond > 0.
  double fireRateSteps;
  double fireRatePerSecond;
  bool flying;
  MuzzleOffset muzzle;  // {0, 0}: no gun fired from the family's picture
};

inline constexpr std::array<UnitStats, 10> kUnitStats = {{
    {UnitKind::Soldier, {10, 10}, {{1.7, 2.7}, {1.7, 2.7}}, 200, 180, 0, false, {0, 0}},
    {UnitKind::Engineer, {10, 10}, {{1.7, 2.7}, {1.7, 2.7}}, 200, 180, 0, false, {0, 0}},
    {UnitKind::Sniper, {5, 5}, {{1.3, 2.3}, {1.3, 2.3}}, 900, 250, 0, false, {0, 0}},
    {UnitKind::Flamethrower, {150, 150}, {{1.3, 2.3}, {1.3, 2.3}}, 96, 0, 0, false, {0, 0}},
    {UnitKind::Tank, {350, 350}, {{0.5, 1.3}, {0.5, 1.3}}, 300, 200, 0, false, {47, 43}},
    {UnitKind::GunTank, {250, 250}, {{0.5, 1.3}, {0.5, 1.3}}, 250, 0, 1.0 / 3, false, {48, 44}},
    {UnitKind::Artillery, {100, 100}, {{0.4, 0.8}, {0.4, 0.8}}, 1000, 500, 0, false, {32, 37}},
    {UnitKind::Biplane, {75, 75}, {{5, 6}, {5, 6}}, 450, 0, 2, true, {0, 0}},
    {UnitKind::BomberPlane, {150, 150}, {{3, 4}, {5, 6}}, 0, 210, 0, true, {0, 0}},
    {UnitKind::Roost, {300, 100}, {{0, 0}, {0, 0}}, 200, 0, 0, false, {0, 0}},
}};

constexpr const UnitStats& statsOf(UnitKind kind) {
  return kUnitStats[static_cast<std::size_t>(kind)];
}

}  // namespace ironmire
