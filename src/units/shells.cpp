// Tank and artillery shells.
#include "units/shells.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "battlefield/field_pieces.hpp"
#include "core/battle.hpp"
#include "core/battle_flow.hpp"
#include "engine/core/game.hpp"
#include "engine/core/random.hpp"
#include "engine/core/scene.hpp"
#include "engine/gfx/renderer.hpp"
#include "engine/gfx/sprite.hpp"
#include "shell/ironmire.hpp"
#include "units/blast.hpp"

namespace ironmire {
namespace {

// A shell bursts where it struck a unit, or on the ground line under it where it struck the
// ground (every ground piece stands on that line, over a trench or a river bed too).
void burst(engine::Instance& shell, const engine::ObjectType& struck, int blastType) {
  engine::Scene& s = shell.scene();
  // Types are compared by address, so this holds only for the very type object the shell
  // registered with collideWith.
  const bool ground = &struck == &Ground::kType;
  s.create<BlastRadius>(shell.x, ground ? ground_line_y(s.height) : shell.y, blastType);
  s.destroy(shell);
}

// The side a shell hunts and hits: the opposite of the one that fired it.
const engine::ObjectType& targetSide(bool player) {
  return player ? kETokenType : kPTokenType;
}

// A shell of the side's type at (x, y); null when it found nothing to fly at and went at once.
template <class Shell>
Shell* fire_shell(engine::Scene& scene, int side, double x, double y) {
  // The shell's onCreate has already run when create returns and may have destroyed it for want of
  // a target, hence the alive test before the pointer is handed out.
  auto& shell =
      scene.create<Shell>(side == kPlayer ? Shell::kPlayerType : Shell::kComputerType, x, y);
  return shell.alive() ? &shell : nullptr;
}

}  // namespace

// --- tank shell ---------------------------------------------------------------------------
TankShell* TankShell::fire(engine::Scene& scene, int side, double x, double y) {
  return fire_shell<TankShell>(scene, side, x, y);
}

// Picks the nearest enemy unit once, to set the launch; after that the shell isn't steered, and
// gravity and collisions decide where it ends.
void TankShell::onCreate() {
  setSprite(game().sprite("spr_tank_shell"));
  imageSpeed = 0;
  setTimer(kLife, kLifeSteps);
  engine::Scene& s = scene();
  const engine::Instance* target = s.nearest(x, y, targetSide(player()));
  if (!target) {
    s.destroy(*this);
    return;
  }
  engine::Random& random = game().random();
  const double reach = engine::Scene::distanceToPoint(*this, target->x, target->y);
  if (player()) {
    // A target closer than the shell's own length gets the point-blank speed. With no image the
    // length is 0, which no distance is below, so the normal speed applies.
    const double length = sprite ? sprite->width : 0;
    const double speed = reach < length ? kPointBlankSpeed : kSpeed;
    setMotion(static_cast<double>(random.wholeRange(-2, 2)), speed);
  } else {
    // Angles grow anticlockwise with 270 pointing down, so 180 to 183 is leftward and level or
    // slightly downward. The speed is half the distance up to kSpeed: a target 10 px away gives at
    // most 5.
    setMotion(180 + std::round(random.realUpTo(3)), std::min(kSpeed, reach / 2));
  }
  gravity = kGravity;
  gravityDirection = 270;
  imageAngle = direction();
  collideWith(targetSide(player()));
  // The ground is registered too, so a shell that misses still bursts.
  collideWith(Ground::kType);
}

void TankShell::onStep() {
  pause_.step(*this);
}

void TankShell::onDraw(engine::Renderer& r) const {
  if (!sprite) return;
  engine::SpriteDraw how;
  how.frame = sprite->frameAt(imageIndex);
  how.xscale = imageXScale;
  how.yscale = imageYScale;
  // The image follows the flight as gravity bends it. A shell with no motion has no heading to
  // follow, so it's drawn at the angle set on creation.
  how.angleDeg = hspeed != 0 || vspeed != 0 ? direction() : imageAngle;
  how.tint = imageBlend;
  how.alpha = imageAlpha;
  r.drawSprite(*sprite, x, y, how);
}

void TankShell::onTimer(int timer) {
  // A shell that outlives its timer goes without a blast.
  if (timer == kLife) scene().destroy(*this);
}

void TankShell::onCollision(const engine::ObjectType& with, engine::Instance&) {
  burst(*this, with, blastType());
}

// --- artillery shell ----------------------------------------------------------------------
double ArtillaryShell::aimSpeed(double reachPx) {
  // The range formula for a throw landing at its launch height, reach = speed² · sin(2a) /
  // gravity, solved for speed. For example, a reach of 400 with gravity 0.25 at 45 degrees gives
  // √100 = 10. The absolute value keeps the root real when the reach is negative.
  const double sin2a = std::sin(2 * kElevationDeg * std::numbers::pi / 180);
  return std::sqrt(std::abs(reachPx) * kGravity / sin2a);
}

ArtillaryShell* ArtillaryShell::fire(engine::Scene& scene, int side, double x, double y) {
  return fire_shell<ArtillaryShell>(scene, side, x, y);
}

void ArtillaryShell::onCreate() {
  setSprite(game().sprite("spr_artillery_shell"));
  imageSpeed = 0;
  engine::Scene& s = scene();
  gravity = player() ? kGravity : 9.8 / s.stepsPerSecond();
  gravityDirection = 270;
  const BattleParts* parts = battle_parts(s);
  std::optional<engine::InstanceId> front;
  // Aims at the front unit of the enemy's queue, not the nearest one as the tank shell does. The
  // queue is only asked while the enemy has a unit on the field, and its id must still be found in
  // the scene.
  if (parts && s.exists(targetSide(player()))) front = parts->battle->side(!player()).front();
  const engine::Instance* target = front ? s.find(*front) : nullptr;
  if (!target) {
    s.destroy(*this);
    return;
  }
  // Distance measured along each side's own firing direction, so it's positive for a target ahead.
  const double reach = player() ? target->x - x - kAimShortPx : x - target->x + kAimShortPx;
  // The error is on the speed, and distance goes with its square: 1.1 times the speed carries
  // about 1.21 times as far.
  const double spread = 1 + game().random().range(-kSpeedSpread, kSpeedSpread);
  setMotion(player() ? kElevationDeg : 180 - kElevationDeg, aimSpeed(reach) * spread);
  imageAngle = direction();
  collideWith(targetSide(player()));
  collideWith(Ground::kType);
}

void ArtillaryShell::onStep() {
  // Turned only while moving, so a shell brought to a stop keeps its last angle.
  if (hspeed != 0 || vspeed != 0) imageAngle = direction();
  pause_.step(*this);
  const BattleParts* parts = battle_parts(*this);
  // Gravity is touched only in the step where the pause has just changed. It must be 0 during a
  // pause, or it would go on adding speed to a shell held in the air.
  if (!parts || parts->flow->justPaused != 1) return;
  gravity = parts->flow->paused == 1 ? 0 : kGravity;
}

void ArtillaryShell::onCollision(const engine::ObjectType& with, engine::Instance&) {
  burst(*this, with, blastType());
}

}  // namespace ironmire
