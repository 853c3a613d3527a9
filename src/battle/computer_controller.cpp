// The computer's commander.
#include "battle/computer_controller.hpp"

#include <algorithm>
#include <string>

#include "battle/ai_profile.hpp"
#include "battle/battle_controller.hpp"
#include "battle/commander_rules.hpp"
#include "battle/unit_catalogue.hpp"
#include "battlefield/ai_profiles_check.hpp"
#include "battlefield/field_pieces.hpp"
#include "engine/core/random.hpp"
#include "engine/core/scene.hpp"
#include "shell/ironmire.hpp"
#include "units/infantry.hpp"
#include "units/orders.hpp"

namespace ironmire {
namespace {

constexpr double kSpawnInsetPx = 96;
constexpr int kFirstRallyMinSteps = 700;
constexpr int kFirstRallySpreadSteps = 500;
constexpr int kRallyWindowSteps = 300;
constexpr int kDecaySeconds = 3;
constexpr int kSoldierCode = 1;

// A profile's seconds within the range the data check allows. Outside it a timer would be
// armed for no step at all, which stops it for good, or for more steps than an int holds.
double clampedSeconds(double seconds) {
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
  BattleState& battle = game.battle();
  const double w = scene().width;
  startBarracksX = startFactoryX = barracksX = factoryX = w - kSpawnInsetPx;
  battle.ECntBonus = 0;
  battle.EMultiplier = 1;
  battle.ECntMultiplier = 0;
  battle.CanSpawn = 0;

  std::vector<std::string> notes;
  const AiProfile profile = choose_ai_profile(game.folders().aiTypes, battle.aiType, battle, notes);
  if (!notes.empty()) {
    std::string line;
    for (const auto& n : notes) line += (line.empty() ? "" : "; ") + n;
    game.warnOnce(line);
  }
  unitWeights = profile.unitWeights;
  timeout = clampedSeconds(profile.timeout);
  rallyWait = clampedSeconds(profile.rallyWait);

  const int second = scene().stepsPerSecond();
  engine::Random& random = game.random();
  setTimer(kPurchase, 1);
  setTimer(kRally, kFirstRallyMinSteps + static_cast<int>(random.wholeUpTo(kFirstRallySpreadSteps)));
  setTimer(kDecay, kDecaySeconds * second);
}

void ComputerController::onStep() {
  power_up_check(scene(), kComputer);
  multiplier_step(ironmire(*this).battle(), kComputer);
}

void ComputerController::onTimer(int timer) {
  const int second = scene().stepsPerSecond();
  switch (timer) {
    case kPurchase:
      purchase();
      setTimer(kPurchase, second);
      break;
    case kFallback: nextUnit = kSoldierCode; break;
    case kRally:
      rally();
      setTimer(kRallyWindow, kRallyWindowSteps);
      break;
    case kRallyWindow: {
      const int base = stepsOf(rallyWait, second);
      setTimer(kRally, base + static_cast<int>(game().random().wholeUpTo(base)));
      break;
    }
    case kDecay:
      multiplier_decay(ironmire(*this).battle(), kComputer);
      setTimer(kDecay, kDecaySeconds * second);
      break;
    default: break;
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
  BattleState& battle = game.battle();
  const BattleController* ctl = battle_controller(scene());
  if (!ctl || !ctl->unitCosts || !ctl->unitCosts->count(code)) return;
  const double price = ctl->unitCosts->at(code);
  if (battle.EGold < price) return;
  engine::Scene& s = scene();
  double paid = price;
  int made = code;
  if (code == kEngineerCode) {
    const bool work = s.exists(River::kType) || s.exists(Buildable::kType);
    if (!work) {
      made = kSoldierCode;
      paid = ctl->unitCosts->at(kSoldierCode);
    } else if (game.state().Campaign < 3) {
      made = kSoldierCode;  // at the engineer's price
    }
  }
  const double spawnX = spawns_at_factory(made) ? factoryX : barracksX;
  if (!create_unit(s, made, kComputer, spawnX, kGroundSpawnY)) return;
  battle.EGold -= paid;
  nextUnit = 0;
  setTimer(kFallback, engine::kTimerOff);
}

void ComputerController::rally() {
  for (const engine::ObjectType* t : {&Soldier::kComputerType, &Flamethrower::kComputerType})
    scene().each(*t, [](engine::Instance& i) { static_cast<Token&>(i).rally = 1; });
}

}  // namespace ironmire
