// The recorder's events: from the state a step will see back to the events that make it.
#include "app/replay_input.hpp"

#include <algorithm>
#include <climits>

namespace ironmire {
namespace {

constexpr char kMouse[] = "MOUSE";
constexpr auto kLeft = engine::MouseButton::Left;

}  // namespace

void BattleRecorder::begin(ReplayHead head, const engine::Input& input) {
  replay_ = Replay{};
  replay_.head = std::move(head);
  replay_.head.pointer.reset();
  replay_.head.held.clear();
  if (input.pointerKnown()) replay_.head.pointer = std::pair{input.pointerX(), input.pointerY()};
  for (std::size_t k = 1; k < kKeys; ++k) {
    const auto key = static_cast<engine::Key>(k);
    held_[k] = input.held(key);
    if (held_[k]) replay_.head.held.emplace_back(engine::keyName(key));
  }
  buttonHeld_ = input.held(kLeft);
  if (buttonHeld_) replay_.head.held.emplace_back(kMouse);
  presses_ = input.pressSerial(kLeft);
  pointerSerial_ = input.pointerSerial();
  step_ = 0;
  on_ = true;
}

void BattleRecorder::add(ScriptEvent::Kind kind, engine::Key key, double x, double y) {
  ScriptEvent e;
  e.step = step_;
  e.kind = kind;
  e.key = key;
  e.x = x;
  e.y = y;
  e.line = static_cast<int>(std::min<std::size_t>(replay_.events.size(), INT32_MAX));
  replay_.events.push_back(e);
}

// Per key, from whether it was held and the step's pressed, released and held: an up first when
// a held key was let go, then a tap (down and up) when it went down and up again from free, then
// a down when it ends the step held.
void BattleRecorder::keyEvents(const engine::Input& input) {
  using K = ScriptEvent::Kind;
  for (std::size_t k = 1; k < kKeys; ++k) {
    const auto key = static_cast<engine::Key>(k);
    const bool was = held_[k], pressed = input.pressed(key), released = input.released(key);
    const bool now = input.held(key);
    held_[k] = now;
    if (!pressed && !released) continue;
    const bool letGo = was && released;
    if (letGo) add(K::Up, key);
    if (!pressed) continue;
    if (!now) {
      add(K::Key, key);
    } else {
      if (!was && released) add(K::Key, key);  // down, up and down again
      add(K::Down, key);
    }
  }
}

// The left button's presses come from its press count, so a step with two clicks keeps both;
// every button event is made at the pointer's last place, which is all the step sees of it.
void BattleRecorder::pointerEvents(const engine::Input& input) {
  using K = ScriptEvent::Kind;
  const double x = input.pointerX(), y = input.pointerY();
  const bool was = buttonHeld_, now = input.held(kLeft);
  const std::uint32_t presses = input.pressSerial(kLeft) - presses_;
  const bool moved = input.pointerSerial() != pointerSerial_;
  buttonHeld_ = now;
  presses_ = input.pressSerial(kLeft);
  pointerSerial_ = input.pointerSerial();
  // A button's events are placed where the pointer ended when it moved in the step, and left
  // where it is when it did not (a release as the window lost its focus).
  bool buttons = false;
  auto button = [&](ScriptEvent::Kind kind) {
    add(kind, engine::Key::None, x, y);
    replay_.events.back().placed = moved;
    buttons = true;
  };
  if (was && input.released(kLeft)) button(K::Release);
  for (std::uint32_t i = 0; i < presses; ++i) button(i + 1 == presses && now ? K::Press : K::Click);
  if (moved && !buttons && input.pointerKnown()) add(K::Move, engine::Key::None, x, y);
  if (input.wheelUp()) add(K::WheelUp);
  if (input.wheelDown()) add(K::WheelDown);
  if (input.padSteps() != 0) {
    add(K::PadStep);
    replay_.events.back().holdSteps =
        std::clamp<long>(input.padSteps(), -kScriptMaxPadSteps, kScriptMaxPadSteps);
  }
  if (input.padBacks() > 0) {
    add(K::PadBack);
    replay_.events.back().holdSteps = std::min<long>(input.padBacks(), kScriptMaxPadSteps);
  }
}

void BattleRecorder::beforeStep(const engine::Input& input) {
  if (!on_) return;
  ++step_;
  keyEvents(input);
  pointerEvents(input);
}

Replay BattleRecorder::finish(long lastStep, int winner, std::string clock) {
  on_ = false;
  lastStep = std::clamp(lastStep, 0L, step_);
  Replay out = std::move(replay_);
  std::erase_if(out.events, [&](const ScriptEvent& e) { return e.step > lastStep; });
  out.head.steps = lastStep;
  out.head.winner = winner;
  out.head.clock = std::move(clock);
  return out;
}

void prepareReplayInput(engine::Input& input, const ReplayHead& head) {
  if (head.pointer) input.pointerMove(head.pointer->first, head.pointer->second);
  for (const std::string& name : head.held) {
    if (name == kMouse)
      input.buttonDown(kLeft);
    else
      input.keyDown(engine::keyFromName(name));
  }
  input.endStep();
}

}  // namespace ironmire
