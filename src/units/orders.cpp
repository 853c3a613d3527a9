// Spawn, advance and hold.
#include "units/orders.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "core/battle.hpp"
#include "core/control_ids.hpp"
#include "core/spawn_points.hpp"
#include "engine/core/priority_queue.hpp"
#include "engine/core/scene.hpp"
#include "engine/gfx/sprite.hpp"
#include "presentation/messages.hpp"
#include "shell/ironmire.hpp"
#include "shell/sound.hpp"
#include "units/infantry.hpp"
#include "units/unit_catalogue.hpp"
#include "units/vehicles.hpp"

namespace ironmire {
namespace {

// A cap for one order, not on how many may be advancing: units already rallied don't count, so a
// second order sends the next three.
constexpr int kAdvanceInfantry = 3;
// The point the tanks are counted from: the computer's end, just above the ground line.
constexpr double kAdvanceFromBottomPx = 96;

// Infantry first (every family that joins PSoldierList), then from kPlayerArmourFrom the armour.
constexpr std::array<const engine::ObjectType*, 5> kPlayerRallied = {
    &Soldier::kPlayerType, &Engineer::kPlayerType, &Flamethrower::kPlayerType, &Tank::kPlayerType,
    &GunTank::kPlayerType};
// Index of the first armour entry in kPlayerRallied. advanceArmour takes everything from here on,
// so an infantry type added to the table must go before it and raise this number.
constexpr std::size_t kPlayerArmourFrom = 3;
// The computer's rally passes over its engineers, snipers, artillery and aircraft.
constexpr std::array<const engine::ObjectType*, 4> kComputerRallied = {
    &Soldier::kComputerType, &Tank::kComputerType, &GunTank::kComputerType,
    &Flamethrower::kComputerType};

// The player's aircraft start at x = -96, the computer's at the scene's width + 96.
constexpr double kSkyInsetPx = 96;         // how far beyond its edge an aircraft starts
constexpr double kFlyingAltitudePx = 200;  // above the ground line

// Without an image the height is 0, so a pop placed by it appears at the unit's own y.
double imageHeight(const engine::Instance& i) {
  return i.sprite ? i.sprite->height : 0;
}

}  // namespace

// The points must already be those of the given side. The side itself only matters for the home
// barracks, where just the player has a separate starting x, and for the sky, where it picks the
// edge.
engine::Vec2 spawn_place(const engine::Scene& scene, const UnitRow& row, int side,
                         const SpawnPoints& points) {
  const bool player = side == kPlayer;
  switch (row.spawnAt) {
    case SpawnPoint::kFactory:
      return {points.factoryX, kGroundSpawnY};
    case SpawnPoint::kHomeBarracks:
      return {player ? points.startBarracksX : points.barracksX, kGroundSpawnY};
    case SpawnPoint::kSky:
      return {player ? -kSkyInsetPx : scene.width + kSkyInsetPx,
              ground_line_y(scene.height) - kFlyingAltitudePx};
    case SpawnPoint::kBarracks:
      break;
  }
  return {points.barracksX, kGroundSpawnY};
}

// Makes no check of price or offer and spends nothing; a caller that must charge for the unit does
// so itself.
Token* create_unit(engine::Scene& scene, int code, int side, double x, double y) {
  const UnitRow* row = unitRow(code);
  return row && row->factory ? row->factory(scene, side, x, y) : nullptr;
}

// Every condition is tested before anything changes, so a refusal leaves the gold and the field as
// they were.
bool spawn_unit(engine::Scene& scene, int code) {
  Ironmire& game = ironmire_of(scene);
  Battle& battle = game.battle();
  const BattleParts* parts = battle_parts(scene);
  const UnitRow* row = unitRow(code);
  const auto& costs = battle.unitCosts;
  // A code missing from the level's costs is refused, not given away: the price of 0 below is
  // never charged.
  const bool priced = parts && costs && costs->count(code);
  const double price = priced ? costs->at(code) : 0;
  // The order matters: the row and the parts are tested for null before later terms use them. Gold
  // equal to the price is enough, so 100 gold buys a unit costing 100.
  if (!row || !priced || !parts->left || !on_offer(*row, battle, game.state().Campaign) ||
      battle.player.gold < price) {
    play_sfx(game, "refusal", sound_priority::kInterface);
    return false;
  }
  const engine::Vec2 at = spawn_place(scene, *row, kPlayer, battle.player.spawn);
  row->factory(scene, kPlayer, at.x, at.y);
  battle.player.spend(price);
  return true;
}

namespace {

// The three front-most infantry of the player's queue not yet rallied.
void advanceInfantry(engine::Scene& scene) {
  Battle& battle = ironmire_of(scene).battle();
  // The order is counted even when there turns out to be nobody to send.
  if (BattleParts* parts = battle_parts(scene)) ++parts->controls->advanceOrders;
  if (!battle.PSoldierList) return;
  const UnitQueue& list = *battle.PSoldierList;
  // The ids are gathered first, so the battle's queue isn't being walked while moveInfantry works
  // on it.
  std::vector<engine::InstanceId> ids;
  list.forEachAscending([&](const engine::InstanceId& id, double) { ids.push_back(id); });
  for (const auto& id : ids) {
    const engine::Instance* unit = scene.find(id);
    // Soldiers and flamethrowers get their present x as their key before the front is picked;
    // engineers in the queue keep the key they had.
    if (unit && (unit->isA(Soldier::kPlayerType) || unit->isA(Flamethrower::kPlayerType)))
      battle.moveInfantry(id, unit->x);
  }
  const engine::Sprite* soldierArt = scene.game().sprite("spr_p_soldier_walk");
  const double popRise = soldierArt ? soldierArt->height : 56;
  // Taken after the keys are refreshed, and drained in place of the battle's queue, which must
  // keep its members. The largest key, the unit furthest right, comes out first.
  UnitQueue copy = list;
  int rallied = 0;
  while (rallied < kAdvanceInfantry && copy.size() > 0) {
    Token* unit = token_at(scene, *copy.deleteMax());
    // A stale id or a unit already advancing uses up none of the three: with the front two
    // rallied, the third, fourth and fifth are sent.
    if (!unit || unit->rally == 1) continue;
    unit->rally = 1;
    scene.create<TextPop>(unit->x, unit->y - popRise, "Advancing!");
    ++rallied;
  }
}

// Every tank and gun tank, nearest the computer's end first.
void advanceArmour(engine::Scene& scene) {
  const engine::Sprite* tankArt = scene.game().sprite("spr_p_tank");
  const double tankRise = tankArt ? tankArt->height : 64;
  for (const engine::ObjectType* type : std::span(kPlayerRallied).subspan(kPlayerArmourFrom)) {
    // Unlike the infantry there is no cap. Each type is finished before the next, so the
    // nearest-first order holds within a type, not across tanks and gun tanks.
    const int count = static_cast<int>(scene.count(*type));
    for (int n = 1; n <= count; ++n) {
      auto* tank = static_cast<Token*>(
          instance_nth_nearest(scene, scene.width, scene.height - kAdvanceFromBottomPx, *type, n));
      if (!tank || tank->rally == 1) continue;
      tank->rally = 1;
      scene.create<TextPop>(tank->x, tank->y - tankRise, "Advancing!");
    }
  }
}

}  // namespace

// The span looks into constant tables that last for the whole program, so callers may keep it.
// Only the player's table is ordered infantry first; kPlayerArmourFrom doesn't apply to the
// computer's.
std::span<const engine::ObjectType* const> rallied_types(int side) {
  if (side == kPlayer) return kPlayerRallied;
  return kComputerRallied;
}

// The two halves are independent: with no infantry queue the first returns early and the armour
// still advances.
void advance_troops(engine::Scene& scene) {
  advanceInfantry(scene);
  advanceArmour(scene);
}

void hold_troops(engine::Scene& scene) {
  // Goes through the base type of the player's units, not the rallied list, so any unit whose
  // rally is 1 is halted whatever its kind.
  scene.each(kPTokenType, [&](engine::Instance& i) {
    auto& unit = static_cast<Token&>(i);
    if (unit.rally != 1) return;
    unit.rally = 0;
    scene.create<TextPop>(unit.x, unit.y - imageHeight(unit), "Holding!");
  });
}

engine::Instance* instance_nth_nearest(const engine::Scene& scene, double x, double y,
                                       const engine::ObjectType& type, int n) {
  const std::size_t count = scene.count(type);
  // Must come before the clamp, whose upper bound of 0 would lie below its lower bound of 1.
  if (count == 0) return nullptr;
  // With four instances, n = 0 becomes 1 and n = 9 becomes 4, so the loop below never takes from
  // an empty queue.
  n = std::clamp(n, 1, static_cast<int>(count));
  engine::PriorityQueue<engine::Instance*> byDistance;
  scene.each(type, [&](engine::Instance& i) {
    byDistance.add(&i, engine::Scene::distanceToPoint(i, x, y));
  });
  engine::Instance* result = nullptr;
  // The n-th removal is the answer. The queue is built afresh on each call, so a caller stepping
  // through n pays for a full scan every time.
  for (int k = 0; k < n; ++k) result = *byDistance.deleteMin();
  return result;
}

}  // namespace ironmire
