// The built-in player.
#include "battle/auto_player.hpp"

#include <algorithm>
#include <array>

#include "battle/left_controller.hpp"
#include "battlefield/field_pieces.hpp"
#include "core/battle.hpp"
#include "core/battle_flow.hpp"
#include "engine/core/scene.hpp"
#include "shell/ironmire.hpp"
#include "units/infantry.hpp"
#include "units/orders.hpp"
#include "units/unit_catalogue.hpp"
#include "units/unit_stats.hpp"
#include "units/vehicles.hpp"

namespace ironmire {
namespace {

// Riflemen mostly, a sniper and a flamethrower now and then, and where the level offers them a
// tank, an artillery piece, a gun tank, a biplane and a bomber between them. A kind the level
// does not offer is passed over, so on a level without vehicles or aircraft the plan buys as it
// did before they existed.
constexpr std::array<int, 14> kPlan = {1, 1, 3, 1, 2, 1, 4, 1, 5, 1, 6, 7, 1, 8};
// Snipers answer the enemy's: one for every two of theirs, from a few to a dozen. They hold
// ground but never take it.
constexpr std::size_t kFewestSnipers = 3;
constexpr std::size_t kMostSnipers = 12;
constexpr int kSniperCode = 2;
constexpr int kTankCode = 3;
constexpr int kArtilleryCode = 4;
// Money beyond this buys a second and third unit in the same round.
constexpr double kSpareGold = 600;
constexpr int kMostPurchasesPerRound = 3;
// The infantry an advance order reaches; tanks and gun tanks follow every order.
constexpr const engine::ObjectType* kAnswerAdvance[] = {
    &Soldier::kPlayerType, &Flamethrower::kPlayerType, &Engineer::kPlayerType};
constexpr const engine::ObjectType* kArmourAdvances[] = {&Tank::kPlayerType, &GunTank::kPlayerType};
constexpr int kSmallestWave = 3;
constexpr int kInfantryPerOrder = 3;  // what one advance order rallies
// A wave this large goes over the top once the battle is old, whatever waits for it.
constexpr int kLargeWave = 20;
constexpr double kLargeWaveFromMinutes = 10;
// An advance wants its strength to be this many times the enemy's ahead at first, less as the
// battle grows old, so a stalemate does not last the hour.
constexpr double kNeededAtFirst = 1.5;
constexpr double kLessNeededPerMinute = 0.05;
constexpr double kLeastNeeded = 0.5;
// A march under way is held when the enemy ahead outweighs it by this much more than an
// advance would accept, except in the first seconds of a wave.
constexpr double kHoldMargin = 1.5;
constexpr int kWaveCommitSteps = 300;
constexpr double kAdvanceReachPx = 500;
constexpr double kBehindFrontPx = 300;

// What one unit weighs where the two sides meet, by kind in UnitKind's order: a soldier is 1,
// the fragile sniper and artillery piece are less than their price would say, the engineer, who
// does not fight, least. Aircraft weigh nothing here: they fight over the whole field.
struct KindWeight {
  UnitKind kind;
  double weight;
};
constexpr std::array<KindWeight, 10> kFightingWeight = {{
    {UnitKind::Soldier, 1},
    {UnitKind::Engineer, 0.3},
    {UnitKind::Sniper, 0.8},
    {UnitKind::Flamethrower, 4},
    {UnitKind::Tank, 5},
    {UnitKind::GunTank, 5},
    {UnitKind::Artillery, 2},
    {UnitKind::Biplane, 0},
    {UnitKind::BomberPlane, 0},
    {UnitKind::Roost, 4},
}};

constexpr bool inKindOrder() {
  for (std::size_t i = 0; i < kFightingWeight.size(); ++i)
    if (static_cast<std::size_t>(kFightingWeight[i].kind) != i) return false;
  return true;
}
static_assert(inKindOrder() && kFightingWeight.size() == kUnitStats.size(),
              "one weight per UnitKind, in its order");

double fightingWeight(const Token& unit) {
  if (unit.flying == 1 || !unit.kind()) return 0;
  return kFightingWeight[static_cast<std::size_t>(*unit.kind())].weight;
}

constexpr int kEngineerCode = 9;
constexpr std::size_t kMostEngineers = 2;
constexpr std::size_t kEnoughToSaveUp = 4;

// Whether a site is worth an engineer: unfinished, not claimed by the computer, and behind the
// player's front, so an engineer walking up to the front passes over it. A roost must stand
// nearest a trench the player holds, or it would be finished for the computer.
bool worthBuilding(const engine::Scene& s, const Buildable& site, double frontX) {
  if (site.built == 1 || site.owner == kComputer || site.left() >= frontX) return false;
  if (!site.isA(Roost::kType)) return true;
  const auto* nearest = static_cast<const Trench*>(
      s.nearest(site.left() + site.width() / 2, ground_line_y(s.height), Trench::kType));
  return nearest && nearest->owner == kPlayer;
}

}  // namespace

void AutoPlayer::onCreate() {
  visible = false;
  setTimer(0, 1);
}

void AutoPlayer::onTimer(int timer) {
  if (timer != 0) return;
  buy();
  command();
  setTimer(0, kThinkSteps);
}

void AutoPlayer::buy() {
  engine::Scene& s = scene();
  const BattleParts* parts = battle_parts(s);
  if (!parts || parts->flow->gameOver == 1 || !parts->battle->unitCosts) return;
  const std::map<int, double>& costs = *parts->battle->unitCosts;
  const Ironmire& game = ironmire(*this);
  // A site to build comes first: with a few units holding the line it saves up for the
  // engineer rather than buying the plan's next unit.
  if (offered(kEngineerCode) && spawn_button_enabled(s, kEngineerCode) &&
      costs.count(kEngineerCode) && engineerWanted()) {
    if (game.battle().player.gold >= costs.at(kEngineerCode)) {
      spawn_unit(s, kEngineerCode);
      return;
    }
    if (s.count(kPTokenType) >= kEnoughToSaveUp) return;
  }
  // Then the answer to the enemy's armour, when the money is there.
  if (const int answer = answerWanted(); answer != 0 && costs.count(answer)) {
    if (game.battle().player.gold >= costs.at(answer) && !spawn_unit(s, answer)) return;
  }
  // The plan, skipping the kinds this level does not offer (soldiers always are), and snipers
  // beyond those that answer the enemy's. With money to spare it buys up to three in a round.
  const std::size_t snipersWanted =
      std::clamp(s.count(Sniper::kComputerType) / 2, kFewestSnipers, kMostSnipers);
  const bool enoughSnipers = s.count(Sniper::kPlayerType) >= snipersWanted;
  for (int round = 0; round < kMostPurchasesPerRound; ++round) {
    for (std::size_t tries = 0; tries < kPlan.size(); ++tries) {
      const int code = kPlan[planIndex_ % kPlan.size()];
      if (offered(code) && spawn_button_enabled(s, code) && !(code == kSniperCode && enoughSnipers))
        break;
      ++planIndex_;
    }
    const int code = kPlan[planIndex_ % kPlan.size()];
    if (!spawn_button_enabled(s, code) || !costs.count(code)) return;
    const double reserve = round == 0 ? 0 : kSpareGold;
    if (game.battle().player.gold < costs.at(code) + reserve) return;
    if (!spawn_unit(s, code)) return;
    ++planIndex_;
  }
}

bool AutoPlayer::offered(int code) const {
  const Ironmire& game = ironmire(*this);
  const UnitRow* row = unitRow(code);
  return row && on_offer(*row, game.battle(), game.state().Campaign);
}

int AutoPlayer::answerWanted() const {
  const engine::Scene& s = scene();
  auto button = [&](int code) { return offered(code) && spawn_button_enabled(s, code); };
  // Armour is answered by armour and guns: a tank, and an artillery piece for every two tanks.
  const std::size_t theirArmour = s.count(Tank::kComputerType) + s.count(GunTank::kComputerType);
  const std::size_t tanks = s.count(Tank::kPlayerType);
  const std::size_t guns = s.count(Artillery::kPlayerType);
  if (theirArmour > tanks + guns + s.count(GunTank::kPlayerType)) {
    if (button(kArtilleryCode) && 2 * guns < tanks) return kArtilleryCode;
    if (button(kTankCode)) return kTankCode;
    if (button(kArtilleryCode)) return kArtilleryCode;
  }
  // Aircraft wait for the plan's biplane: answering them sooner lost the built-in player more
  // battles of the later campaigns than it won (tools/autoplay-survey).
  return 0;
}

bool AutoPlayer::engineerWanted() const {
  const engine::Scene& s = scene();
  const auto& trenches = ironmire(*this).battle().TrenchList;
  // The front: the left edge of the first trench the player does not hold.
  double frontX = s.width;
  for (const auto& id : trenches)
    if (const auto* t = s.get<Trench>(id); t && t->owner != kPlayer) {
      frontX = t->x;
      break;
    }
  std::size_t sites = 0;
  s.eachOf<Buildable>(Buildable::kType, [&](Buildable& site) {
    if (worthBuilding(s, site, frontX)) ++sites;
  });
  return s.count(Engineer::kPlayerType) < std::min(sites, kMostEngineers);
}

void AutoPlayer::command() {
  engine::Scene& s = scene();
  const BattleParts* parts = battle_parts(s);
  if (!parts || parts->flow->gameOver == 1) return;
  // The front: the foremost trench the infantry that answer the advance have reached.
  int front = -1;
  double frontX = 0;
  for (const engine::ObjectType* t : kAnswerAdvance) {
    s.each(*t, [&](engine::Instance& i) {
      front = std::max(front, static_cast<Token&>(i).lastTrench);
      frontX = std::max(frontX, i.x);
    });
  }
  // Both sides' ground strength about the front: the enemy within reach of an advance, and
  // the player's units from a little behind the front to as far.
  double theirs = 0, mine = 0;
  s.each(kETokenType, [&](engine::Instance& i) {
    if (i.x > frontX - 100 && i.x < frontX + kAdvanceReachPx)
      theirs += fightingWeight(static_cast<Token&>(i));
  });
  s.each(kPTokenType, [&](engine::Instance& i) {
    if (i.x > frontX - kBehindFrontPx && i.x < frontX + kAdvanceReachPx)
      mine += fightingWeight(static_cast<Token&>(i));
  });
  int waiting = 0, rallied = 0;
  for (const engine::ObjectType* t : kAnswerAdvance) {
    s.each(*t, [&](engine::Instance& i) {
      const auto& u = static_cast<Token&>(i);
      if (u.rally == 1)
        ++rallied;
      else if (u.inTrench == 1 && u.lastTrench == front)
        ++waiting;
    });
  }
  for (const engine::ObjectType* t : kArmourAdvances)
    s.each(*t, [&](engine::Instance& i) { rallied += static_cast<Token&>(i).rally; });

  const long step = static_cast<long>(s.stepCount());
  // The battle's age as its clock shows it.
  const BattleFlow& flow = *parts->flow;
  const double minutes = flow.cntMinutes + (10 * flow.cntTens + flow.cntSeconds) / 60.0;
  const double needed = std::max(kLeastNeeded, kNeededAtFirst - kLessNeededPerMinute * minutes);
  const bool strong = mine >= needed * theirs;
  const bool largeWave = waiting >= kLargeWave && minutes >= kLargeWaveFromMinutes;
  const bool committed = step - waveStep_ < kWaveCommitSteps;
  if (waiting >= kSmallestWave && (strong || largeWave)) {
    // The whole group at the front goes together, three to an order, rather than a few at a
    // time into the enemy's fire.
    for (int sent = 0; sent < waiting; sent += kInfantryPerOrder) advance_troops(s);
    waveStep_ = step;
  } else if (rallied > 0 && !committed && mine * kHoldMargin < needed * theirs) {
    hold_troops(s);
  }
}

}  // namespace ironmire
