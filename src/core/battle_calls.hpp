// BattleCalls: what the folders beneath the battle ask of the battle itself or report to it: the
// end of the level, the pause menu, a control point taken, the weather, and the start of the
// computer's buying. The battle decides what follows. The battle controller answers;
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
  // The pause menu was opened (true) or closed: the battle pauses or goes on, and raises the
  // one-step pause signal (BattleFlow::justPaused is 1 now and falls back to 0 at the next
  // step's timers).
  virtual void pauseAsked(bool open) = 0;
  // The enemy has held the control point of side `pointOwner` long enough: the battle decides.
  virtual void controlPointTaken(int pointOwner) = 0;
  // Rain (or snow) has started or stopped: the battle notes it and applies it to the field (in
  // a snowfall the rivers freeze over walls `wallDepth` px below their tops).
  virtual void weatherChanged(bool raining, bool snow, double wallDepth) = 0;
  // The first player unit has started the battle: the computer buys at the next step, then
  // once a second.
  virtual void startComputerBuying() = 0;

 protected:
  ~BattleCalls() = default;  // the controller owns itself; nobody deletes it through this
};

}  // namespace ironmire
