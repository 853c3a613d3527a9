// Battle: the battle being fought as one object with two sides (Side), and the side codes.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/battle_flow.hpp"
#include "core/spawn_points.hpp"
#include "engine/core/instance_id.hpp"
#include "engine/core/priority_queue.hpp"

namespace engine {
class Instance;
class Scene;
}  // namespace engine

namespace ironmire {

// `owner` of units, trenches, buildings and control points.
enum Owner : int { kNobody = 0, kPlayer = 1, kComputer = 2 };

// Battle geometry.
inline constexpr double kBlockPx = 32;
inline constexpr double kGroundFromBottomPx = 120;  // ground line = scene height - this
// The ground line, where every ground object stands, of a scene this high.
constexpr double ground_line_y(double sceneHeightPx) {
  return sceneHeightPx - kGroundFromBottomPx;
}
inline constexpr double kControlBarPx = 84;
inline constexpr double kEdgeTrenchLeftX = -132;  // one block plus 100 px left of the field
inline constexpr double kControlPointWidthPx = 320;
inline constexpr double kStartingGold = 500;

using UnitQueue = engine::PriorityQueue<engine::InstanceId>;

// The power-ups and the multiplier: their price in bonus points, and the multiplier points one
// step of the multiplier takes.
inline constexpr double kPowerUpCost = 250;
inline constexpr int kMultiplierStepPoints = 5;

// One side of the battle: its money, its power-ups, its reward multiplier, where it places new
// units and its live units by x (the front). Every change goes through the verbs below, so each
// fact has one writer; the fields are read freely. The dump and the stored files keep the old
// outside names (`PGold`, `ECntBonus`, ...), mapped explicitly in battle/state_dump.cpp.
struct Side {
  explicit Side(int sideOwner) : owner(sideOwner) {}

  int owner;  // kPlayer or kComputer: the player's front is its largest x, the computer's least
  double gold = kStartingGold;
  int immunity = 0;             // 1 while the immunity power-up runs
  int speedBoost = 0;           // 1 while the speed power-up runs
  double bonusPoints = 0;       // banked toward the next power-up
  double multiplierPoints = 0;  // banked toward the next step of the multiplier
  int multiplier = 1;           // scales the kill rewards this side earns
  SpawnPoints spawn;            // set by the side's commander, moved by the camps it holds
  // Every live unit of the side keyed by x, and its ground units alone.
  UnitQueue units, groundUnits;

  // The unit farthest forward (of all kinds, of the ground units), and the rearmost.
  std::optional<engine::InstanceId> front() const { return foremost(units); }
  std::optional<engine::InstanceId> frontGround() const { return foremost(groundUnits); }
  std::optional<engine::InstanceId> rear() const {
    return owner == kPlayer ? units.findMin() : units.findMax();
  }
  // Visits the units from the front backwards; `visit(id, x)` returns false to stop.
  template <typename Visit>
  void fromTheFront(Visit&& visit) const {
    if (owner == kPlayer)
      units.forEachDescending(visit);
    else
      units.forEachAscending(visit);
  }
  // A unit joins at its creation (a ground unit the ground queue too) and leaves at its end.
  void enlist(engine::InstanceId id, double x, bool ground) {
    units.add(id, x);
    if (ground) groundUnits.add(id, x);
  }
  void discharge(engine::InstanceId id, bool ground) {
    units.remove(id);
    if (ground) groundUnits.remove(id);
  }
  // Every queued unit keyed by where it stands now.
  void refreshFront(const engine::Scene& scene);
  // The commander's start points (also where it places units until a camp moves them), and a
  // camp chain's spawn point.
  void startSpawnAt(double barracksX, double factoryX) {
    spawn = {barracksX, factoryX, barracksX, factoryX};
  }
  void moveSpawn(bool barracks, double x) { (barracks ? spawn.barracksX : spawn.factoryX) = x; }

  // Money in (income, a trench's pay, kill rewards, crates, farms, a level's bonus) and out (a
  // purchase, once its buyer has checked that the side can afford it).
  void earn(double amount) { gold += amount; }
  void spend(double amount) { gold -= amount; }
  // A lost enemy unit's award: points toward the next power-up and the next multiplier step.
  void award(double bonus, double multiplierPts) {
    bonusPoints += bonus;
    multiplierPoints += multiplierPts;
  }
  // Whether kPowerUpCost is banked and no power-up runs.
  bool powerUpDue() const {
    return bonusPoints >= kPowerUpCost && immunity != 1 && speedBoost != 1;
  }
  // Spends kPowerUpCost on immunity or else the speed boost; only when powerUpDue().
  void startPowerUp(bool immune) {
    bonusPoints -= kPowerUpCost;
    immunity = immune ? 1 : 0;
    speedBoost = immune ? 0 : 1;
  }
  void endPowerUp() { immunity = speedBoost = 0; }
  // Five multiplier points raise the multiplier by one (at most once per call).
  void stepMultiplier() {
    if (multiplierPoints < kMultiplierStepPoints) return;
    multiplierPoints -= kMultiplierStepPoints;
    ++multiplier;
  }
  // One decay tick: a point of the counter, or, with the counter empty, a step of the
  // multiplier (the counter then refilled to 4).
  void decayMultiplier() {
    if (multiplierPoints > 0) {
      multiplierPoints -= 1;
    } else if (multiplier > 1) {
      multiplier -= 1;
      multiplierPoints = 4;
    }
  }

 private:
  std::optional<engine::InstanceId> foremost(const UnitQueue& queue) const {
    return owner == kPlayer ? queue.findMax() : queue.findMin();
  }
};

// The battle being fought: both sides, where it stands (the flow: live, paused, decided, the
// clock), the weather, the tallies, and the field's lists. Owned by the game object; the battle
// controller resets it on creation. Whatever happens elsewhere (a control point taken, the pause
// button, rain) is reported to the battle controller, which changes the battle through the
// verbs below: each fact has one writer.
struct Battle {
  Side player{kPlayer}, computer{kComputer};
  BattleFlow flow;
  int CanSpawn = 0;  // 1 from the first player unit to the decision: income, crates, buying
  int raining = 0;   // 1 while it rains (or snows): rivers slow units by it
  int kills = 0, deaths = 0;
  std::string Time = "0";  // the clock at the decision, for the end panel and the records
  // Prices by unit code, which both commanders buy at; exists from scene start to scene end.
  std::optional<std::map<int, double>> unitCosts;

  // The first player unit makes the battle live, unless it is live already or decided; true
  // when this call made it live.
  bool goLive() {
    if (CanSpawn != 0 || flow.gameOver == 1) return false;
    CanSpawn = 1;
    return true;
  }
  // The decision: `winner` is kPlayer or kComputer. The clock stops, income and buying end.
  void decide(int winner) {
    flow.winner = winner;
    flow.gameOver = 1;
    noteTime();
    CanSpawn = 0;
  }
  void pause(bool on) { flow.paused = on ? 1 : 0; }
  // The one-step signal that the pause began or ended (BattleFlow::justPaused).
  void raisePauseSignal() { flow.justPaused = 1; }
  void lowerPauseSignal() { flow.justPaused = 0; }
  // One second of the battle clock, which stands from the decision on.
  void tickClock() {
    if (flow.gameOver != 0 || ++flow.cntSeconds < 10) return;
    flow.cntSeconds = 0;
    if (++flow.cntTens < 6) return;
    flow.cntTens = 0;
    ++flow.cntMinutes;
  }
  void noteTime() { Time = flow.clockText(); }
  void setRaining(bool on) { raining = on ? 1 : 0; }

  // A new battle from the reset values: the lists empty, both sides as at the start.
  void reset() { *this = Battle{}; }
  // The level's terms: the kinds it admits (0 bars a kind) and the computer's profile.
  void admit(int sniper, int tank, int art, int elite) {
    allowSniper = sniper;
    allowTank = tank;
    allowArt = art;
    allowElite = elite;
  }
  void setOpponent(std::string profile) { aiType = std::move(profile); }
  void setBiome(std::string name) { biome = std::move(name); }

  // The field's lists. A trench takes its place in TrenchList by x (equal x: after those
  // already there; `trench` need not be in `scene` yet) and the index it took is returned.
  std::size_t addTrench(const engine::Scene& scene, const engine::Instance& trench);
  enum class CampKind { kBarracks, kFactory, kFarm };
  void addCamp(CampKind kind, engine::InstanceId id) {
    (kind == CampKind::kBarracks  ? BarracksList
     : kind == CampKind::kFactory ? FactoryList
                                  : FarmList)
        .push_back(id);
  }
  // The player's infantry that answer the advance order: the queue opens at scene start, a
  // unit joins at its creation and leaves at its destruction, and the advance order moves the
  // ones it looks at to where they stand.
  void openInfantryQueue() { PSoldierList.emplace(); }
  void enlistInfantry(engine::InstanceId id, double x) {
    if (PSoldierList) PSoldierList->add(id, x);
  }
  void dischargeInfantry(engine::InstanceId id) {
    if (PSoldierList) PSoldierList->remove(id);
  }
  void moveInfantry(engine::InstanceId id, double x) {
    if (PSoldierList) PSoldierList->changePriority(id, x);
  }
  // The prices, at scene start.
  void setPrices(std::map<int, double> prices) { unitCosts = std::move(prices); }
  // At the battle's end: the lists and the queues are emptied and the prices go.
  void clearField() {
    unitCosts.reset();
    player.units.clear();
    player.groundUnits.clear();
    computer.units.clear();
    computer.groundUnits.clear();
    PSoldierList.reset();
    TrenchList.clear();
    BarracksList.clear();
    FactoryList.clear();
    FarmList.clear();
  }

  // A side by its owner code (kPlayer or kComputer) or by whether it is the player's.
  Side& side(bool isPlayer) { return isPlayer ? player : computer; }
  const Side& side(bool isPlayer) const { return isPlayer ? player : computer; }
  Side& sideOf(int owner) { return side(owner == kPlayer); }
  const Side& sideOf(int owner) const { return side(owner == kPlayer); }

  // A unit lost: the player's counts as a death, the computer's as a kill.
  void countLoss(bool playerUnit) { ++(playerUnit ? deaths : kills); }

  // Every trench, sorted by x: the player's edge trench first, the computer's last.
  std::vector<engine::InstanceId> TrenchList;
  std::vector<engine::InstanceId> BarracksList, FactoryList, FarmList;  // creation order
  // The player's infantry that answer the advance order, keyed by x; exists from scene start.
  std::optional<UnitQueue> PSoldierList;

  std::string biome = "swamp";
  std::string aiType = "default";
  int allowSniper = 1, allowTank = 1, allowArt = 1, allowElite = 1;
};

}  // namespace ironmire
