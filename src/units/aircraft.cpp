// Biplanes, bomber planes and their wrecks, written once for both sides.
#include "units/aircraft.hpp"

#include <cmath>
#include <string>

#include "battlefield/field_pieces.hpp"
#include "core/battle.hpp"
#include "engine/core/game.hpp"
#include "engine/core/random.hpp"
#include "engine/core/scene.hpp"
#include "engine/gfx/sprite.hpp"
#include "presentation/battle_effects.hpp"
#include "presentation/lighting.hpp"
#include "shell/ironmire.hpp"
#include "shell/sound.hpp"
#include "units/blast.hpp"
#include "units/shells.hpp"

namespace ironmire {
namespace {

constexpr double kDyingFrameSpeed = 0.5;
constexpr double kLastDyingFrame = 5;
constexpr int kParticlesPerShot = 10;
constexpr double kMuzzleOffsetPx = 9;  // below the plane and from its centre, the way it flies
constexpr double kCoverRisePx = 5;     // the player's gun aims this far above the target's feet
constexpr double kProbeAboveGroundPx = 2;
constexpr double kWreckLandsAbovePx = 5;  // a wreck bursts this far above the ground line

double imageWidth(const engine::Instance& i, double fallback) {
  return i.sprite ? i.sprite->width : fallback;
}

}  // namespace

// --- aircraft ------------------------------------------------------------------------------
void Aircraft::createAircraft(UnitKind kind, const char* stem) {
  applyStats(kind);
  const std::string art = std::string(player() ? "spr_p_" : "spr_e_") + stem;
  setSprite(game().sprite(art));
  dieArt_ = game().sprite(art + "_die");
  propellerSpeed_ = imageSpeed;
  setTimer(kShotCheck, checkShoot);
  Ironmire& game = ironmire(*this);
  if (player()) {
    audio_play_if_not_playing(game, "snd_aircraft_engine", sound_priority::kUnit);
    start_battle_on_first_unit(*this);
  }
  Token::onCreate();
  // The base puts every unit on the ground line; a plane keeps the height it was made at.
  y = startY;
  faceHeading();
}

void Aircraft::onStep() {
  Token::onStep();
  if (!alive()) return;
  if (paused()) {
    imageSpeed = 0;
    return;
  }
  if (gameOver()) return;
  if (dying == 0) imageSpeed = propellerSpeed_;
  turnAtTheEnds();
  lastX = x;
  x += startSpeed * ahead();
}

void Aircraft::turnAtTheEnds() {
  // w carries the sign of the side's mirroring: positive while flying toward the enemy.
  const double facing = headingRight() ? 1 : -1;
  const double w = imageWidth(*this, 96) * facing * ahead();
  if (x < -w / 2)
    startSpeed = std::abs(startSpeed) * ahead();  // toward larger x
  else if (x > scene().width + w / 2)
    startSpeed = -std::abs(startSpeed) * ahead();  // toward smaller x
  faceHeading();
}

void Aircraft::onEndStep() {
  Token::onEndStep();
  if (!alive()) return;
  // Without its dying art the check would remove the plane before it leaves a wreck.
  if (dieArt_) check_death(dieArt_, kDyingFrameSpeed, kLastDyingFrame);
  if (tokenHealth > 0) {
    y = startY;  // undoes the base's ground following
    return;
  }
  audio_play_if_not_playing(ironmire(*this), "snd_crash", sound_priority::kBlast);
  create_crashing_plane(*this, player() ? kPlayer : kComputer);
  scene().destroy(*this);
}

void Aircraft::onTimer(int timer) {
  Token::onTimer(timer);
  if (timer == kReload) {
    canFire = 1;
  } else if (timer == kShotCheck) {
    setTimer(kShotCheck, checkShoot);
    shotCheck();
  }
}

// --- biplane -------------------------------------------------------------------------------
void Biplane::shotCheck() {
  if (dying == 1 || canFire != 1) return;
  Token* target = nearestEnemy();
  // Ahead is the side's direction of attack whichever way the plane flies: every enemy
  // behind it is in range.
  if (!target || aheadOf(target->x) >= range || target->tokenHealth <= 0) return;
  // The player's gun aims a little above the target's feet, the computer's at them.
  const double aimY = player() ? target->y - kCoverRisePx : target->y;
  if (scene().collisionLine({x, y}, {target->x, aimY}, Ground::kType, true)) return;
  Ironmire& game = ironmire(*this);
  engine::Random& random = game.random();
  if (random.wholeUpTo(6) != 1) {
    target->tokenHealth -= 4 + std::round(random.realUpTo(6));
    target->bleed();
  }
  audio_play_if_not_playing(game, "snd_aircraft_gun", sound_priority::kShot);
  const double along = headingRight() ? kMuzzleOffsetPx : -kMuzzleOffsetPx;
  if (BattleEffects* fx = battle_effects(scene()))
    fx->P_System.emit(x + along, y + kMuzzleOffsetPx, fx->Part_muzzle, kParticlesPerShot);
  muzzle_flash_light(*this, x + along, y + kMuzzleOffsetPx, kSmallArmsFlash);
  canFire = 0;
  setTimer(kReload, fireRate);
}

// --- bomber plane --------------------------------------------------------------------------
bool BomberPlane::enemyBelow() const {
  const double probeY = groundY() - kProbeAboveGroundPx;
  if (range <= 0) return scene().collisionPoint(x, probeY, enemyType(), false) != nullptr;
  const double end = x + (headingRight() ? range : -range);
  return scene().collisionLine({x, probeY}, {end, probeY}, enemyType(), false) != nullptr;
}

bool BomberPlane::enemyQueueAllows() const {
  const BattleParts* b = parts();
  if (!b) return false;
  if (player()) {
    const auto front = b->battle->computer.front();
    const Token* unit = front ? token_at(scene(), *front) : nullptr;
    return unit && unit->tokenHealth > 0 && unit->x < x;
  }
  // The computer's bomber asks only that the player's rearmost unit by the queue lives.
  const auto rear = b->battle->player.rear();
  const Token* unit = rear ? token_at(scene(), *rear) : nullptr;
  return unit && unit->tokenHealth > 0;
}

void BomberPlane::shotCheck() {
  if (dying == 1 || canFire != 1 || !scene().exists(enemyType())) return;
  if (!enemyBelow() || !enemyQueueAllows()) return;
  dropBomb();
  canFire = 0;
  setTimer(kReload, fireRate);
}

void BomberPlane::dropBomb() {
  // The shell aims itself at creation; the bomb takes the bomber's motion speed instead.
  if (TankShell* bomb = TankShell::fire(scene(), player() ? kPlayer : kComputer, x, y))
    bomb->setSpeed(0);
}

// --- crashing plane ------------------------------------------------------------------------
CrashingPlane& create_crashing_plane(const Aircraft& plane, int side) {
  const double speed = side == kComputer ? -plane.startSpeed : plane.startSpeed;
  auto& wreck = plane.scene().create<CrashingPlane>(plane.x, plane.y, side, speed);
  wreck.setSprite(plane.sprite);
  wreck.imageIndex = plane.imageIndex;
  wreck.imageSpeed = plane.imageSpeed;
  wreck.imageXScale = plane.imageXScale;
  return wreck;
}

void CrashingPlane::onCreate() {
  engine::Random& random = game().random();
  rotateDirection = random.wholeUpTo(1) == 0 ? -1 : 1;
  gravitySpeed = random.range(2.5, 4.5);
}

void CrashingPlane::onStep() {
  // The dying art runs once and rests on its last frame: started over, the broken wing would
  // grow back in mid-fall.
  if (sprite && imageIndex + imageSpeed >= sprite->frameCount() - 1) {
    imageIndex = sprite->frameCount() - 1;
    imageSpeed = 0;
  }
  imageAngle += rotateDirection;
  y += gravitySpeed;
  x += startSpeed;
  if (y >= ground_line_y(scene().height) - kWreckLandsAbovePx) scene().destroy(*this);
}

void CrashingPlane::onDestroy() {
  // w carries the wreck's mirroring, as the plane's did.
  const double w = imageWidth(*this, 96) * (imageXScale < 0 ? -1 : 1);
  for (const double dx : {0.0, -w / 4, w / 4}) scene().create<BlastRadius>(x + dx, y, owner);
}

}  // namespace ironmire
