// BattleCalls: what the folders beneath the battle ask of the battle itself: the end of the
// level, the pause signal and the start of the computer's buying. The battle controller answers;
// the controls and the units reach it through BattleParts::calls and never include it.
#pragma once

namespace ironmire {

class BattleCalls {
 public:
  // Ends a won or lost battle: saves the progress of a win, then the menu (toMenu, or after
  // the campaign's last level) or the next level.
  virtual void finish_level(bool toMenu) = 0;
  // The same level again; nothing is saved.
  virtual void restart_level() = 0;
  // Raises the one-step pause signal: BattleFlow::justPaused is 1 now and falls back to 0 at
  // the next step's timers.
  virtual void signalPause() = 0;
  // The first player unit has started the battle: the computer buys at the next step, then
  // once a second.
  virtual void startComputerBuying() = 0;

 protected:
  ~BattleCalls() = default;  // the controller owns itself; nobody deletes it through this
};

}  // namespace ironmire
