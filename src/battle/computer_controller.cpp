// The computer's commander.
#include "battle/computer_controller.hpp"

#include <algorithm>
#include <string>

#include "battle/ai_profile.hpp"
#include "battle/commander_rules.hpp"
#include "battlefield/ai_profiles_check.hpp"
#include "battlefield/field_pieces.hpp"
#include "core/battle.hpp"
#include "engine/core/random.hpp"
#include "engine/core/scene.hpp"
#include "shell/ironmire.hpp"
#include "units/orders.hpp"
#include "units/token.hpp"
#include "units/unit_catalogue.hpp"

namespace ironmire {
namespace {

// Plays the computer's side from a set of timers and a check on each step. onCreate reads the
// profile and arms the purchase, rally and decay timers, and onTimer rearms them, with the rally
// and its window arming each other in turn. A purchase tick draws a unit into nextUnit and keeps
// it there until the gold suffices, while the fallback timer swaps a choice that waits too long
// for a soldier. A completed purchase clears both, so the next tick draws again.
constexpr double kSpawnInsetPx = 96;
// The first rally of a profile without "firstRally": 700 steps, then up to 500 more.
constexpr int kFirstRallyMinSteps = 700;
constexpr int kFirstRallySpreadSteps = 500;
constexpr int kRallyWindowSteps = 300;
constexpr int kDecaySeconds = 3;
constexpr int kSoldierCode = 1;
constexpr int kEngineerCode = 9;  // on a field with nothing to build it buys a soldier instead

// A profile's seconds within the range the data check allows. Outside it a timer would be
// armed for no step at all, which stops it for good, or for more steps than an int holds.
double clampedSeconds(double seconds) {
  // Every comparison with NaN is false, so only the negated form catches it; a plain less-than
  // would pass NaN on to the cast in stepsOf.
  if (!(seconds >= kMinProfileSeconds)) return kMinProfileSeconds;  // NaN included
  return std::min(seconds, kMaxProfileSeconds);
}

int stepsOf(double seconds, int stepsPerSecond) {
  return static_cast<int>(clampedSeconds(seconds) * stepsPerSecond);
}

}  // namespace

void ComputerController::onCreate() {
  visible = false;
  Ironmire& game = ironmire(*this);
  Battle& battle = game.battle();
  const double w = scene().width;
  battle.computer.startSpawnAt(w - kSpawnInsetPx, w - kSpawnInsetPx);
  if (BattleParts* parts = battle_parts(*this)) parts->computer = this;

  // choose_ai_profile fills the notes, which go out joined as one warning: "a" and "b" become "a;
  // b".
  std::vector<std::string> notes;
  const AiProfile profile = choose_ai_profile(game.folders().aiTypes, battle.aiType, battle,
                                              game.state().Campaign, notes);
  if (!notes.empty()) {
    std::string line;
    for (const auto& n : notes) line += (line.empty() ? "" : "; ") + n;
    game.warnOnce(line);
  }
  unitWeights = profile.unitWeights;
  timeout = clampedSeconds(profile.timeout);
  rallyWait = clampedSeconds(profile.rallyWait);
  const int firstRally = profile.firstRally ? stepsOf(*profile.firstRally, scene().stepsPerSecond())
                                            : kFirstRallyMinSteps;

  const int second = scene().stepsPerSecond();
  engine::Random& random = game.random();
  // One step, so the first purchase is tried almost at once and not a full second in.
  setTimer(kPurchase, 1);
  // The random 0 to 500 steps are added to a profile's own firstRally as well, so that value is
  // the earliest moment, not the exact one.
  setTimer(kRally, firstRally + static_cast<int>(random.wholeUpTo(kFirstRallySpreadSteps)));
  setTimer(kDecay, kDecaySeconds * second);
}

// The pointer is cleared only while it still names this instance, so a commander that has since
// registered itself stays in place.
void ComputerController::onDestroy() {
  // The parts outlive a commander taken out of a running battle; no pointer to it may stay.
  if (BattleParts* parts = battle_parts(*this); parts && parts->computer == this)
    parts->computer = nullptr;
}

void ComputerController::onStep() {
  power_up_check(scene(), kComputer);
  ironmire(*this).battle().computer.stepMultiplier();
}

void ComputerController::onTimer(int timer) {
  const int second = scene().stepsPerSecond();
  switch (timer) {
    case kPurchase:
      purchase();
      setTimer(kPurchase, second);
      break;
    // Not rearmed here: nextUnit is now the soldier, and the next purchase tick tries to buy it
    // without a new draw.
    case kFallback:
      nextUnit = kSoldierCode;
      break;
    case kRally:
      rally();
      setTimer(kRallyWindow, kRallyWindowSteps);
      break;
    // The next rally comes one to two waits after the window closes: 30 s at 60 steps a second
    // gives 1800 to 3600 steps.
    case kRallyWindow: {
      const int base = stepsOf(rallyWait, second);
      setTimer(kRally, base + static_cast<int>(game().random().wholeUpTo(base)));
      break;
    }
    case kDecay:
      ironmire(*this).battle().computer.decayMultiplier();
      setTimer(kDecay, kDecaySeconds * second);
      break;
    default:
      break;
  }
}

void ComputerController::purchase() {
  if (ironmire(*this).battle().CanSpawn == 0 || unitWeights.empty()) return;
  if (nextUnit == 0) {
    nextUnit = game().random().choose(unitWeights);
    setTimer(kFallback, stepsOf(timeout, scene().stepsPerSecond()));
  }
  buy(nextUnit);
}

void ComputerController::buy(int code) {
  Ironmire& game = ironmire(*this);
  Battle& battle = game.battle();
  const BattleParts* parts = battle_parts(*this);
  const UnitRow* row = unitRow(code);
  // Leaves nextUnit set, so a code without a row or a price blocks further draws until the
  // fallback timer replaces it.
  if (!parts || !row || !parts->battle->unitCosts || !parts->battle->unitCosts->count(code)) return;
  const std::map<int, double>& costs = *parts->battle->unitCosts;
  const double price = costs.at(code);
  // The choice is kept, and the next purchase tick tries it again.
  if (battle.computer.gold < price) return;
  engine::Scene& s = scene();
  double paid = price;
  const UnitRow* made = row;
  const bool nothingToBuild =
      code == kEngineerCode && !s.exists(River::kType) && !s.exists(Buildable::kType);
  if (nothingToBuild) {
    made = unitRow(kSoldierCode);
    paid = costs.at(kSoldierCode);
  } else if (admitted(*row, battle, game.state().Campaign) == Admission::kLater) {
    made = unitRow(kSoldierCode);  // at the chosen unit's price
  }
  if (!made->factory) return;
  const engine::Vec2 at = spawn_place(s, *made, kComputer, battle.computer.spawn);
  made->factory(s, kComputer, at.x, at.y);
  battle.computer.spend(paid);
  // An armed fallback could otherwise fire before the next draw and put a soldier in nextUnit
  // unasked.
  nextUnit = 0;
  setTimer(kFallback, engine::kTimerOff);
}

void ComputerController::rally() {
  for (const engine::ObjectType* t : rallied_types(kComputer))
    scene().each(*t, [](engine::Instance& i) { static_cast<Token&>(i).rally = 1; });
}

}  // namespace ironmire
