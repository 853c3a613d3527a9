// The built-in player.
#include "battle/auto_player.hpp"

#include <algorithm>
#include <array>

#include "battle/battle_controller.hpp"
#include "battle/left_controller.hpp"
#include "engine/core/scene.hpp"
#include "shell/ironmire.hpp"
#include "units/infantry.hpp"
#include "units/orders.hpp"

namespace ironmire {
namespace {

// Riflemen mostly, a sniper and a flamethrower now and then, an engineer for rivers.
constexpr std::array<int, 10> kPlan = {1, 1, 2, 1, 1, 6, 1, 1, 9, 1};
constexpr int kWaitingToAdvance = 3;
constexpr double kOutnumberedBy = 1.5;
constexpr double kAdvanceReachPx = 500;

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
  const BattleController* ctl = battle_controller(s);
  if (!ctl || ctl->gameOver == 1 || !ctl->unitCosts) return;
  // Skips the kinds this level does not offer; soldiers are always offered.
  for (std::size_t tries = 0; tries < kPlan.size(); ++tries) {
    const int code = kPlan[planIndex_ % kPlan.size()];
    if (unit_code_available(code) && spawn_button_enabled(s, code)) break;
    ++planIndex_;
  }
  const int code = kPlan[planIndex_ % kPlan.size()];
  if (!spawn_button_enabled(s, code) || !ctl->unitCosts->count(code)) return;
  if (ironmire(*this).battle().PGold < ctl->unitCosts->at(code)) return;
  if (spawn_unit(s, code)) ++planIndex_;
}

void AutoPlayer::command() {
  engine::Scene& s = scene();
  const BattleController* ctl = battle_controller(s);
  if (!ctl || ctl->gameOver == 1) return;
  int front = -1;
  double frontX = 0;
  s.each(kPTokenType, [&](engine::Instance& i) {
    front = std::max(front, static_cast<Token&>(i).lastTrench);
    frontX = std::max(frontX, i.x);
  });
  // The enemy within reach of an advance from the front.
  int ahead = 0;
  s.each(kETokenType, [&](engine::Instance& i) {
    if (i.x > frontX - 100 && i.x < frontX + kAdvanceReachPx) ++ahead;
  });
  int waiting = 0, rallied = 0;
  for (const engine::ObjectType* t : {&Soldier::kPlayerType, &Flamethrower::kPlayerType}) {
    s.each(*t, [&](engine::Instance& i) {
      const auto& u = static_cast<Token&>(i);
      if (u.rally == 1) ++rallied;
      else if (u.inTrench == 1 && u.lastTrench == front) ++waiting;
    });
  }
  const double mine = static_cast<double>(s.count(kPTokenType));
  const double theirs = static_cast<double>(s.count(kETokenType));
  if (rallied > 0 && theirs > kOutnumberedBy * mine) hold_troops(s);
  else if (waiting >= kWaitingToAdvance && waiting >= kOutnumberedBy * ahead) advance_troops(s);
}

}  // namespace ironmire
