// Spawn, advance and hold.
#include "units/orders.hpp"

#include <algorithm>
#include <vector>

#include "battle/battle_controller.hpp"
#include "battle/left_controller.hpp"
#include "battle/unit_catalogue.hpp"
#include "engine/core/priority_queue.hpp"
#include "engine/core/scene.hpp"
#include "engine/gfx/sprite.hpp"
#include "shell/ironmire.hpp"
#include "shell/sound.hpp"
#include "ui/messages.hpp"
#include "units/infantry.hpp"

namespace ironmire {
namespace {

constexpr int kAdvanceInfantry = 3;

bool admitted(const BattleState& battle, Gate gate) {
  switch (gate) {
    case Gate::Always: return true;
    case Gate::Sniper: return battle.allowSniper == 1;
    case Gate::Tank: return battle.allowTank == 1;
    case Gate::Art: return battle.allowArt == 1;
    case Gate::Elite: return battle.allowElite == 1;
  }
  return false;
}

template <class T>
Token* make(engine::Scene& scene, int side, double x, double y) {
  return &scene.create<T>(side == kPlayer ? T::kPlayerType : T::kComputerType, x, y);
}

double imageHeight(const engine::Instance& i) { return i.sprite ? i.sprite->height : 0; }

}  // namespace

bool unit_code_available(int code) { return code == 1 || code == 2 || code == 6 || code == 9; }

Token* create_unit(engine::Scene& scene, int code, int side, double x, double y) {
  switch (code) {
    case 1: return make<Soldier>(scene, side, x, y);
    case 2: return make<Sniper>(scene, side, x, y);
    case 6: return make<Flamethrower>(scene, side, x, y);
    case 9: return make<Engineer>(scene, side, x, y);
    default: return nullptr;
  }
}

bool spawn_unit(engine::Scene& scene, int code) {
  Ironmire& game = ironmire_of(scene);
  BattleState& battle = game.battle();
  BattleController* ctl = battle_controller(scene);
  const UnitRow* row = unitRow(code);
  const bool priced = ctl && ctl->unitCosts && ctl->unitCosts->count(code);
  const double price = priced ? ctl->unitCosts->at(code) : 0;
  if (!row || !priced || !admitted(battle, row->gate) || battle.PGold < price) {
    play_sfx(game, "refusal", sound_priority::kInterface);
    return false;
  }
  const auto* left = static_cast<const LeftController*>(scene.first(LeftController::kType));
  const double barracksX = left ? left->barracksX : LeftController::kStartX;
  const double factoryX = left ? left->factoryX : LeftController::kStartX;
  const double startBarracksX = left ? left->startBarracksX : LeftController::kStartX;
  const double groundY = ctl->groundY();
  double x = barracksX, y = kGroundSpawnY;
  if (spawns_at_factory(code)) {
    x = factoryX;
  } else if (is_aircraft_code(code)) {
    x = -96;
    y = groundY - 200;
  } else if (code == kEngineerCode) {
    x = startBarracksX;  // never a captured barracks
  }
  if (!create_unit(scene, code, kPlayer, x, y)) {
    play_sfx(game, "refusal", sound_priority::kInterface);
    return false;
  }
  battle.PGold -= price;
  return true;
}

void advance_troops(engine::Scene& scene) {
  BattleState& battle = ironmire_of(scene).battle();
  if (!battle.PSoldierList) return;
  UnitQueue& list = *battle.PSoldierList;
  std::vector<engine::InstanceId> ids;
  list.forEachAscending([&](const engine::InstanceId& id, double) { ids.push_back(id); });
  for (const auto& id : ids) {
    const engine::Instance* unit = scene.find(id);
    if (unit && (unit->isA(Soldier::kPlayerType) || unit->isA(Flamethrower::kPlayerType)))
      list.changePriority(id, unit->x);
  }
  const engine::Sprite* soldierArt = scene.game().sprite("spr_p_soldier_walk");
  const double popRise = soldierArt ? soldierArt->height : 56;
  UnitQueue copy = list;
  int rallied = 0;
  while (rallied < kAdvanceInfantry && copy.size() > 0) {
    Token* unit = token_at(scene, *copy.deleteMax());
    if (!unit || unit->rally == 1) continue;
    unit->rally = 1;
    scene.create<TextPop>(unit->x, unit->y - popRise, "Advancing!");
    ++rallied;
  }
}

void hold_troops(engine::Scene& scene) {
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
  if (count == 0) return nullptr;
  n = std::clamp(n, 1, static_cast<int>(count));
  engine::PriorityQueue<engine::Instance*> byDistance;
  scene.each(type, [&](engine::Instance& i) {
    byDistance.add(&i, engine::Scene::distanceToPoint(i, x, y));
  });
  engine::Instance* result = nullptr;
  for (int k = 0; k < n; ++k) result = *byDistance.deleteMin();
  return result;
}

}  // namespace ironmire
