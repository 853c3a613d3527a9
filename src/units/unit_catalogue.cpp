// The unit catalogue's rows and the rule of admission.
#include "units/unit_catalogue.hpp"

#include "engine/core/scene.hpp"
#include "units/aircraft.hpp"
#include "units/infantry.hpp"
#include "units/vehicles.hpp"

namespace ironmire {
namespace {

// Holds the fixed table of units and answers lookups by code, hotkey or family with a linear
// search that gives null when no row matches. Each row's factory is an instance of make(), which
// gives unit classes one common signature; the side only picks between the class's two object
// types, and any value but kPlayer makes a computer unit. admitted() then judges a row against a
// battle's flags and the campaign.
template <class T>
Token* make(engine::Scene& scene, int side, double x, double y) {
  return &scene.create<T>(side == kPlayer ? T::kPlayerType : T::kComputerType, x, y);
}

using C = ControlIds;
using S = Battle;
using P = SpawnPoint;

}  // namespace

// clang-format off
const std::array<UnitRow, kUnitCodes> kUnitCatalogue = {{
    {1, UnitKind::Soldier, "soldier", 50, 5, nullptr, 0, P::kBarracks, "spr_pic_soldier", '1',
     "Soldier - Basic unit for capturing trenches", 0, &C::soldSpawn, &C::soldSpawn, "soldier",
     &make<Soldier>},
    {2, UnitKind::Sniper, "sniper", 75, 20, &S::allowSniper, 0, P::kBarracks, "spr_pic_sniper", '2',
     "Sniper - Long-range single target damage", 1, &C::snipSpawn, &C::snipSpawn, "sniper",
     &make<Sniper>},
    {3, UnitKind::Tank, "tank", 200, 50, &S::allowTank, 0, P::kFactory, "spr_pic_tank", '3',
     "Tank - Heavily armored and slow-moving; its shells hit a whole area", 2, &C::tankSpawn, &C::tankSpawn, "tank",
     &make<Tank>},
    {4, UnitKind::Artillery, "artillery", 200, 50, &S::allowArt, 0, P::kFactory, "spr_pic_artillery",
     '4', "Artillery - Long-range shells that hit a wide area hard", 3, &C::artillarySpawn, &C::artillarySpawn,
     "artillary", &make<Artillery>},
    {5, UnitKind::Biplane, "biplane", 300, 50, &S::allowElite, 0, P::kSky, "spr_pic_biplane", '6',
     "Biplane - Fast-flying fast-shooting", 2, &C::biplaneSpawn, &C::biplaneSpawn, "biplane",
     &make<Biplane>},
    {6, UnitKind::Flamethrower, "flamethrower", 300, 50, &S::allowElite, 0, P::kBarracks,
     "spr_pic_flamethrower", '8', "Flamethrower - High-damage unit for capturing trenches", 1,
     &C::flamethrowerSpawn, &C::flameSpawn, "flamethrower", &make<Flamethrower>},
    {8, UnitKind::BomberPlane, "bomber plane", 300, 50, &S::allowElite, 0, P::kSky, "spr_pic_bomber",
     '7', "Bomber Plane - Fast-flying high-damage", 3, &C::bomberplaneSpawn, &C::bomberplaneSpawn,
     "bomberplane", &make<BomberPlane>},
    {7, UnitKind::GunTank, "gun tank", 300, 50, &S::allowElite, 0, P::kFactory, "spr_pic_guntank",
     '5', "Gun-Tank - Heavily armored and fast-firing", 2, &C::guntankSpawn, &C::guntankSpawn,
     "guntank", &make<GunTank>},
    {9, UnitKind::Engineer, "engineer", 300, 5, &S::allowElite, 3, P::kHomeBarracks,
     "spr_pic_engineer", '9', "Engineer - Builds bridges, repairs turrets, and digs trenches", 0,
     &C::engSpawn, &C::engSpawn, "engineer", &make<Engineer>},
}};
// clang-format on

const UnitRow* unitRow(int code) {
  // The code is compared, not used as an index, because the row of code 8 stands before that of
  // code 7.
  for (const auto& r : kUnitCatalogue)
    if (r.code == code) return &r;
  return nullptr;
}

// The digit is not the code: '5' finds the gun tank, code 7, and '6' the biplane, code 5. The
// first match wins, so hotkeys must stay unique.
const UnitRow* unitRowByHotkey(char digit) {
  for (const auto& r : kUnitCatalogue)
    if (r.hotkey == digit) return &r;
  return nullptr;
}

const UnitRow* unitRowOf(UnitKind kind) {
  for (const auto& r : kUnitCatalogue)
    if (r.kind == kind) return &r;
  return nullptr;
}

// A tank gives 50. A family without a row still gets a reward, so the caller needs no null check.
double kill_reward(UnitKind kind) {
  const UnitRow* row = unitRowOf(kind);
  return row ? row->scoreReward : kRoostScoreReward;
}

// The gate is tested before the campaign, so an engineer whose flag is off is kBarred even in
// campaign 1; with the flag at 1 it is kLater until campaign 3.
Admission admitted(const UnitRow& row, const Battle& battle, int campaign) {
  // The soldier's gate is null and must be tested before it is followed. Only a flag of exactly 1
  // admits.
  if (row.gate && battle.*row.gate != 1) return Admission::kBarred;
  if (campaign < row.firstCampaign) return Admission::kLater;
  return Admission::kAdmitted;
}

}  // namespace ironmire
