// Battle: the battle being fought as one object with two sides (Side), and the side codes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/battle_flow.hpp"
#include "engine/core/instance_id.hpp"
#include "engine/core/priority_queue.hpp"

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

// One side of the battle: its money, its power-ups and its reward multiplier. Every change goes
// through the verbs below, so each fact has one writer; the fields are read freely. The dump and
// the stored files keep the old outside names (`PGold`, `ECntBonus`, ...), mapped explicitly in
// battle/state_dump.cpp.
struct Side {
  double gold = kStartingGold;
  int immunity = 0;             // 1 while the immunity power-up runs
  int speedBoost = 0;           // 1 while the speed power-up runs
  double bonusPoints = 0;       // banked toward the next power-up
  double multiplierPoints = 0;  // banked toward the next step of the multiplier
  int multiplier = 1;           // scales the kill rewards this side earns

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
};

// The battle being fought: both sides, where it stands (the flow: live, paused, decided, the
// clock), the weather, the tallies, and the field's lists. Owned by the game object; the battle
// controller resets it on creation. Whatever happens elsewhere (a control point taken, the pause
// button, rain) is reported to the battle controller, which changes the battle through the
// verbs below: each fact has one writer.
struct Battle {
  Side player, computer;
  BattleFlow flow;
  int CanSpawn = 0;  // 1 from the first player unit to the decision: income, crates, buying
  int raining = 0;   // 1 while it rains (or snows): rivers slow units by it
  int kills = 0, deaths = 0;
  std::string Time = "0";  // the clock at the decision, for the end panel and the records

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
