// The built-in player.
#include "battle/auto_player.hpp"

#include <algorithm>
#include <array>

#include "battle/left_controller.hpp"
#include "battlefield/field_pieces.hpp"
#include "core/battle_flow.hpp"
#include "core/front_queues.hpp"
#include "engine/core/scene.hpp"
#include "shell/ironmire.hpp"
#include "units/infantry.hpp"
#include "units/orders.hpp"
#include "units/unit_catalogue.hpp"

namespace ironmire {
namespace {

// Riflemen mostly, a sniper and a flamethrower now and then, and where the level offers them a
// tank, an artillery piece, a gun tank, a biplane and a bomber between them. A kind the level
// does not offer is passed over, so on a level without vehicles or aircraft the plan buys as it
// did before they existed.
constexpr std::array<int, 14> kPlan = {1, 1, 3, 1, 2, 1, 4, 1, 5, 1, 6, 7, 1, 8};
constexpr int kWaitingToAdvance = 3;
constexpr std::size_t kMostSnipers = 3;
// The infantry an advance order reaches.
constexpr const engine::ObjectType* kAnswerAdvance[] = {
    &Soldier::kPlayerType, &Flamethrower::kPlayerType, &Engineer::kPlayerType};
constexpr double kOutnumberedBy = 1.5;
constexpr double kAdvanceReachPx = 500;
constexpr double kBoldnessPerMinute = 0.05;
constexpr double kBoldestRatio = 0.5;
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
  if (!parts || parts->flow->gameOver == 1 || !parts->queues->unitCosts) return;
  const std::map<int, double>& costs = *parts->queues->unitCosts;
  const Ironmire& game = ironmire(*this);
  auto offered = [&](int code) {
    const UnitRow* row = unitRow(code);
    return row && on_offer(*row, game.battle(), game.state().Campaign);
  };
  // Skips the kinds this level does not offer (soldiers always are), and snipers beyond a few:
  // they hold ground but never take it.
  // A site to build comes first: with a few units holding the line it saves up for the
  // engineer rather than buying the plan's next unit.
  if (offered(kEngineerCode) && spawn_button_enabled(s, kEngineerCode) &&
      costs.count(kEngineerCode) && engineerWanted()) {
    if (game.battle().PGold >= costs.at(kEngineerCode)) {
      spawn_unit(s, kEngineerCode);
      return;
    }
    if (s.count(kPTokenType) >= kEnoughToSaveUp) return;
  }
  const bool enoughSnipers = s.count(Sniper::kPlayerType) >= kMostSnipers;
  for (std::size_t tries = 0; tries < kPlan.size(); ++tries) {
    const int code = kPlan[planIndex_ % kPlan.size()];
    if (offered(code) && spawn_button_enabled(s, code) && !(code == 2 && enoughSnipers)) break;
    ++planIndex_;
  }
  const int code = kPlan[planIndex_ % kPlan.size()];
  if (!spawn_button_enabled(s, code) || !costs.count(code)) return;
  if (game.battle().PGold < costs.at(code)) return;
  if (spawn_unit(s, code)) ++planIndex_;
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
  // The enemy within reach of an advance from the front.
  int ahead = 0;
  s.each(kETokenType, [&](engine::Instance& i) {
    if (i.x > frontX - 100 && i.x < frontX + kAdvanceReachPx) ++ahead;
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
  const double mine = static_cast<double>(s.count(kPTokenType));
  const double theirs = static_cast<double>(s.count(kETokenType));
  // A long battle makes it bolder, so a stalemate does not last the hour.
  const double minutes = static_cast<double>(s.stepCount()) / (60.0 * s.stepsPerSecond());
  const double needed = std::max(kBoldestRatio, kOutnumberedBy - kBoldnessPerMinute * minutes);
  if (rallied > 0 && theirs > kOutnumberedBy * mine)
    hold_troops(s);
  else if (waiting >= kWaitingToAdvance && waiting >= needed * ahead)
    advance_troops(s);
}

}  // namespace ironmire
