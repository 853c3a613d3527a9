// BattleFlow: where the battle stands: the pause and its one-step signal, the decision and the
// battle clock. Part of the Battle (core/battle.hpp), whose verbs alone change it; everything
// else reads it, through BattleParts::flow.
#pragma once

#include <string>

namespace ironmire {

struct BattleFlow {
  int paused = 0;
  int justPaused = 0;  // 1 during the one step after paused changed
  int gameOver = 0;
  int winner = 0;  // kNobody while undecided, then kPlayer or kComputer
  int cntSeconds = 0, cntTens = 0, cntMinutes = 0;

  // "m:ss" from the battle clock.
  std::string clockText() const {
    return std::to_string(cntMinutes) + ":" + std::to_string(cntTens) + std::to_string(cntSeconds);
  }
};

}  // namespace ironmire
