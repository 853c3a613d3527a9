// Script events into the game's input.
#include "app/script_player.hpp"

#include "battlefield/field_pieces.hpp"
#include "engine/core/scene.hpp"
#include "shell/ironmire.hpp"

namespace ironmire {

void ScriptPlayer::apply(long step, Ironmire& game) {
  applyTo(step, game.input(), &game);
}

// Expects steps in rising order: next_ only moves forward, so an event once passed is not played
// again, and the list must be sorted by step.
void ScriptPlayer::applyTo(long step, engine::Input& in, Ironmire* game) {
  // Holds end before new events are read, so a key due up on the step that presses it again ends
  // up down, not released.
  for (auto it = releases_.begin(); it != releases_.end();) {
    if (it->first <= step) {
      in.keyUp(it->second);
      it = releases_.erase(it);
    } else {
      ++it;
    }
  }
  while (next_ < events_.size() && events_[next_].step <= step) {
    const ScriptEvent& e = events_[next_++];
    // Events for a step already gone by are dropped, not played late.
    if (e.step < step) continue;
    using K = ScriptEvent::Kind;
    switch (e.kind) {
      case K::Key:
        in.keyDown(e.key);
        in.keyUp(e.key);
        break;
      case K::Hold:
        in.keyDown(e.key);
        // A hold of 3 at step 10 is let go at the start of step 13, so steps 10, 11 and 12 see the
        // key down.
        releases_.emplace_back(step + e.holdSteps, e.key);
        break;
      case K::Down:
        in.keyDown(e.key);
        break;
      case K::Up:
        in.keyUp(e.key);
        break;
      case K::Click:
        // Without a position of its own, the click lands wherever the pointer already is.
        if (e.placed) in.pointerMove(e.x, e.y);
        in.buttonDown(engine::MouseButton::Left);
        in.buttonUp(engine::MouseButton::Left);
        break;
      case K::Press:
        if (e.placed) in.pointerMove(e.x, e.y);
        in.buttonDown(engine::MouseButton::Left);
        break;
      case K::Release:
        if (e.placed) in.pointerMove(e.x, e.y);
        in.buttonUp(engine::MouseButton::Left);
        break;
      case K::Move:
        in.pointerMove(e.x, e.y);
        break;
      case K::WheelUp:
        in.wheel(1);
        break;
      case K::WheelDown:
        in.wheel(-1);
        break;
      case K::Trench:
        if (game) clickTrench(e.trench, *game);
        break;
      case K::PadStep:
        // For pad events holdSteps carries the pad's count, not a duration.
        in.padStep(static_cast<int>(e.holdSteps));
        break;
      case K::PadBack:
        for (long i = 0; i < e.holdSteps; ++i) in.padBack();
        break;
    }
  }
}

void ScriptPlayer::clickTrench(int index, Ironmire& game) {
  const auto& list = game.battle().TrenchList;
  // An index outside the battle's trench list is ignored, as is a trench the scene no longer
  // finds.
  if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return;
  const engine::Scene& s = game.scene();
  if (const auto* t = s.findEvenInactive(list[static_cast<std::size_t>(index)])) {
    engine::Input& in = game.input();
    // Subtracting the view's corner turns scene into screen coordinates: y 400 with the view at
    // 300 gives 108.
    in.pointerMove(t->x + kBlockPx - s.view.x, t->y + 8 - s.view.y);
    in.buttonDown(engine::MouseButton::Left);
    in.buttonUp(engine::MouseButton::Left);
  }
}

}  // namespace ironmire
