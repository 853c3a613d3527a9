// The pressable widget's frames, hover feedback, press-and-release rule and click sound.
#include "ui/widget.hpp"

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

}  // namespace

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
  if (!sprite) return;
  engine::SpriteDraw how;
  how.frame = frame;
  how.xscale = imageXScale;
  how.yscale = imageYScale;
  r.drawSprite(*sprite, x, y, how);
}

}  // namespace ironmire
