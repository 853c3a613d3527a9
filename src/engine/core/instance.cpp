// Instance: motion helpers, placement of the shape, and the default drawing.
#include "engine/core/instance.hpp"

#include <cmath>

#include "engine/core/scene.hpp"
#include "engine/gfx/renderer.hpp"
#include "engine/gfx/sprite.hpp"

namespace engine {

// Turns an instance's fields into speed and heading, a placed shape with its box, and the default
// drawing. Motion is stored as hspeed and vspeed alone, so setSpeed() and setDirection() read the
// other half back and go through setMotion(). Boxes start from shapeSprite(), while drawing uses
// sprite itself.
Game& Instance::game() const {
  return scene_->game();
}

void Instance::joinTimers() {
  if (scene_) scene_->joinTimers(*this);  // before adoption the scene looks at the timers itself
}

double Instance::speed() const {
  return std::hypot(hspeed, vspeed);
}

double Instance::direction() const {
  if (hspeed == 0 && vspeed == 0) return 0;
  // The y axis points down, so vspeed is negated: (0, -3) gives 90, and (0, 3) gives -90, returned
  // as 270.
  double deg = std::atan2(-vspeed, hspeed) * 180.0 / M_PI;
  return deg < 0 ? deg + 360 : deg;
}

void Instance::setMotion(double degrees, double pxPerStep) {
  const double rad = degrees * M_PI / 180.0;
  hspeed = std::cos(rad) * pxPerStep;
  vspeed = -std::sin(rad) * pxPerStep;
  // The cosine of 90 degrees comes out near 6e-17; dropping such residue keeps straight motion
  // exactly on its axis.
  if (std::abs(hspeed) < 1e-12) hspeed = 0;
  if (std::abs(vspeed) < 1e-12) vspeed = 0;
}

// At rest direction() is 0, so a stopped instance sets off to the right, whatever its earlier
// heading.
void Instance::setSpeed(double pxPerStep) {
  setMotion(direction(), pxPerStep);
}
void Instance::setDirection(double degrees) {
  setMotion(degrees, speed());
}

void Instance::setSprite(const Sprite* s) {
  // Setting the same sprite again must not restart its animation or undo a changed imageSpeed.
  if (s == sprite) return;
  sprite = s;
  imageIndex = 0;
  if (s) imageSpeed = s->speed;
}

Placement Instance::placementAt(double atX, double atY) const {
  const Sprite* s = shapeSprite();
  Placement p;
  p.x = atX;
  p.y = atY;
  p.originX = s ? s->originX : 0;
  p.originY = s ? s->originY : 0;
  p.xscale = imageXScale;
  p.yscale = imageYScale;
  p.angleDeg = imageAngle;
  return p;
}

Placement Instance::placement() const {
  return placementAt(x, y);
}

Rect Instance::boundsAt(double atX, double atY) const {
  const Sprite* s = shapeSprite();
  // A shapeless instance still has a position, so its box is that single point.
  if (!s || s->maskKind == MaskKind::None) return {atX, atY, atX, atY};
  return placedBounds(s->localBox(s->frameAt(imageIndex)), placementAt(atX, atY));
}

Rect Instance::bounds() const {
  return boundsAt(x, y);
}

void Instance::onDraw(Renderer& r) const {
  if (!sprite) return;
  SpriteDraw how;
  how.frame = sprite->frameAt(imageIndex);
  how.xscale = imageXScale;
  how.yscale = imageYScale;
  how.angleDeg = imageAngle;
  how.tint = imageBlend;
  how.alpha = imageAlpha;
  r.drawSprite(*sprite, x, y, how);
}

}  // namespace engine
