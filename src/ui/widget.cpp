// The pressable widget's frames, hover feedback, press-and-release rule and click sound.
#include "ui/widget.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/game.hpp"
#include "engine/core/input.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/window.hpp"
#include "engine/gfx/renderer.hpp"
#include "engine/gfx/sprite.hpp"
#include "shell/ironmire.hpp"
#include "shell/sound.hpp"

namespace ironmire {
namespace {

bool desktop(const engine::Instance& i) {
  return !i.game().window().isPhone();
}

// Controls whose tops lie this close are one row of the reading order.
constexpr double kRowPx = 24;

}  // namespace

// Gathers the centres of the visible pressable widgets, sorts them into reading order, finds the
// one under the pointer and moves the pointer by the step count, wrapping at both ends.
void pad_step_controls(engine::Scene& scene) {
  int steps = scene.input().padSteps();
  if (steps == 0) return;
  struct Spot {
    double x, y;  // the control's centre, in the pointer's pixels
    engine::Rect box;
  };
  std::vector<Spot> spots;
  const engine::Rect seen{0, 0, scene.view.width, scene.view.height};
  for (const engine::Instance* i : scene.all(PressableWidget::kType)) {
    if (!i->visible || !i->sprite) continue;
    engine::Rect box = i->bounds();
    // World widgets are shifted by the view's corner, so every box is in the pointer's pixels
    // before it is compared.
    if (i->pointerSpace == engine::PointerSpace::World)
      box = {box.left - scene.view.x, box.top - scene.view.y, box.right - scene.view.x,
             box.bottom - scene.view.y};
    if (!box.intersects(seen)) continue;
    spots.push_back({(box.left + box.right) / 2, (box.top + box.bottom) / 2, box});
  }
  if (spots.empty()) return;
  // Rows are fixed bands, not distances between pairs, which keeps the order consistent for the
  // sort: tops 48 to 71 all give row 2, and 72 starts row 3.
  std::sort(spots.begin(), spots.end(), [](const Spot& a, const Spot& b) {
    const double ra = std::floor(a.box.top / kRowPx), rb = std::floor(b.box.top / kRowPx);
    return ra != rb ? ra < rb : a.x < b.x;
  });
  const engine::Input& in = scene.input();
  const int n = static_cast<int>(spots.size());
  int at = -1;
  // Where boxes overlap, the last in reading order wins; an unknown pointer leaves -1.
  for (int k = 0; k < n && in.pointerKnown(); ++k)
    if (spots[static_cast<std::size_t>(k)].box.contains(in.pointerX(), in.pointerY())) at = k;
  // With no control under the pointer, counting starts just outside the list: of 5 controls, a
  // step of 1 lands on 0 and a step of -1 on 4.
  if (at < 0) at = steps > 0 ? -1 : n;
  // The remainder of a negative number is negative in C++, hence the added n: from 0, a step of -1
  // among 5 gives -1, then 4.
  at = ((at + steps) % n + n) % n;
  const Spot& to = spots[static_cast<std::size_t>(at)];
  scene.game().input().padPointerMove(to.x, to.y);
}

void PressableWidget::onCreate() {
  setSprite(game().sprite(image_));
  imageSpeed = 0;
  wantsPointer = true;
}

void PressableWidget::onPointerEnter() {
  if (!desktop(*this)) return;
  frame = 1;
  play_sfx(ironmire(*this), "hover", sound_priority::kInterface);
}

void PressableWidget::onPointerLeave() {
  if (desktop(*this)) frame = 0;
}

void PressableWidget::onPointerPress() {
  frame = 2;
  takePress();
}

void PressableWidget::takePress() {
  press_ = scene().input().pressSerial(engine::MouseButton::Left);
}

void PressableWidget::onPointerRelease() {
  const std::uint32_t press = press_;
  press_ = 0;  // a release ends the press, accepted or not
  // A differing serial means a newer press has begun since the noted one.
  if (press == 0 || press != scene().input().pressSerial(engine::MouseButton::Left)) return;
  pressByKey();
}

bool PressableWidget::pressByKey() {
  if (!isEnabled()) return false;
  frame = 0;
  if (click_ == Click::BeforeAction) click();
  act();
  if (click_ == Click::AfterAction) click();
  return true;
}

void PressableWidget::click() const {
  play_sfx(ironmire(*this), "click", sound_priority::kInterface);
}

void PressableWidget::drawPlate(engine::Renderer& r) const {
  // A widget without an image draws nothing.
  if (!sprite) return;
  engine::SpriteDraw how;
  how.frame = frame;
  how.xscale = imageXScale;
  how.yscale = imageYScale;
  r.drawSprite(*sprite, x, y, how);
}

}  // namespace ironmire
