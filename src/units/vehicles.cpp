// Tanks, gun tanks and artillery, written once for both sides.
#include "units/vehicles.hpp"

#include <cmath>
#include <string>

#include "battlefield/field_pieces.hpp"
#include "battlefield/scenery.hpp"
#include "engine/core/game.hpp"
#include "engine/core/random.hpp"
#include "engine/core/scene.hpp"
#include "engine/gfx/sprite.hpp"
#include "presentation/battle_effects.hpp"
#include "presentation/lighting.hpp"
#include "shell/ironmire.hpp"
#include "shell/sound.hpp"
#include "units/shells.hpp"

namespace ironmire {
namespace {

constexpr int kParticlesPerShot = 10;
constexpr int kDirtPerStep = 5;
constexpr double kArtilleryFrameSpeed = 0.5;
// Artillery of the computer waits at its trench while the nearest player unit is farther
// than its range and this much more.
constexpr double kArtilleryWaitBeyondRangePx = 64;

}  // namespace

// --- every vehicle ------------------------------------------------------------------------
void Vehicle::createVehicle(UnitKind kind, const char* family, const char* spawnSound,
                            int explosionPerStep) {
  // Kept for onDestroy(), which hands it to the explosion long after creation: 10 particles a step
  // for tanks and gun tanks, 5 for artillery.
  explosionPerStep_ = explosionPerStep;
  applyStats(kind);
  // The picture's name is built from the side and the family, so a new family needs both pictures:
  // "tank" gives spr_p_tank for the player and spr_e_tank for the computer.
  setSprite(game().sprite(std::string(player() ? "spr_p_" : "spr_e_") + family));
  imageSpeed = 0;
  const engine::Sprite* bunker = game().sprite("spr_bunker");
  // Without a bunker picture the limit keeps its default of 192 px.
  bunkerWidthPx_ = bunker ? bunker->width : bunkerWidthPx_;
  if (BattleEffects* fx = effects()) dirt_ = fx->P_System_Back.createEmitter();
  if (player()) {
    play_sfx(ironmire(*this), spawnSound, sound_priority::kUnit);
    start_battle_on_first_unit(*this);
  }
  Token::onCreate();
  lastX = x;
}

bool Vehicle::beginOwnStep() {
  Token::onStep();
  // Asked after the base step, so a unit that is no longer alive by then returns false and its
  // caller neither fires nor moves.
  if (!alive()) return false;
  if (paused()) imageSpeed = 0;
  const bool free = !gameOver() && !paused();
  if (!free) throwDirt(false, x, x);  // a vehicle that stands throws no dirt
  return free;
}

double Vehicle::imageWidth() const {
  return sprite ? sprite->width : 0;
}

void Vehicle::throwDirt(bool moving, double x0, double x1) {
  BattleEffects* fx = effects();
  if (!fx) return;
  if (!moving) {
    // No particle type and a count of 0 stop the stream. The emitter itself stays, ready for the
    // next move, until onDestroy() gives it back.
    fx->P_System_Back.stream(dirt_, nullptr, 0);
    return;
  }
  fx->P_System_Back.setRegion(dirt_, x0, x1, y - 5, y + 2, engine::EmitShape::Rectangle,
                              engine::EmitSpread::Linear);
  fx->P_System_Back.stream(dirt_, &fx->Part_dirt, kDirtPerStep);
}

engine::Vec2 Vehicle::muzzle() const {
  const MuzzleOffset m = kind() ? statsOf(*kind()).muzzle : MuzzleOffset{0, 0};
  // Up is minus y on the screen. A player's tank at x 500, y 600, with 47 ahead and 43 up in its
  // row, has its muzzle at 547, 557; the computer's has it at 453, 557.
  return {x + m.aheadPx * ahead(), y - m.upPx};
}

void Vehicle::muzzleFlash(double glow) const {
  const engine::Vec2 m = muzzle();
  if (BattleEffects* fx = effects())
    fx->P_System.emit(m.x, m.y, fx->Part_muzzle, kParticlesPerShot);
  muzzle_flash_light(*this, m.x, m.y, glow);
}

void Vehicle::advanceUnlessBlocked() {
  if (!overlapsEnemy()) x += moveSpeed * ahead();
}

void Vehicle::onEndStep() {
  Token::onEndStep();
  // Health can be lowered directly, as machineGun() does to its target, so the end is decided here
  // and not at the hit. The alive() test keeps a unit that has already gone from being destroyed
  // again.
  if (alive() && tokenHealth <= 0) scene().destroy(*this);
}

void Vehicle::onDestroy() {
  if (player()) play_sfx(ironmire(*this), "snd_wreck", sound_priority::kBlast);
  scene().create<VehicleExplosion>(x, y, bounds(), explosionPerStep_);
  // The dirt emitter is this vehicle's own and must go with it. The explosion is a separate
  // instance because it has to burn on after the vehicle is gone.
  if (BattleEffects* fx = effects()) fx->P_System_Back.destroyEmitter(dirt_);
  Token::onDestroy();
}

// --- tanks and gun tanks ------------------------------------------------------------------
bool Armour::insideBunkerLimit() const {
  // In a scene 4000 px wide with a bunker of 192 px, the player's tank drives while x is below
  // 3808 and the computer's while x is above 192.
  return player() ? x < scene().width - bunkerWidthPx_ : x > bunkerWidthPx_;
}

bool Armour::atTrench() const {
  // By boxes: the tank is over a trench while its probe ahead still finds a plain block. The
  // trench is found by its square: the box of its shape begins below the tank's tracks.
  const engine::Scene& s = scene();
  const double w = imageWidth();
  // The probe is not mirrored: with a picture 100 px wide the player's tank looks 25 px ahead of
  // its origin, the computer's 50 px.
  const double probeX = player() ? x + w / 4 : x - w / 2;
  return trench_at(s, x, y + 1) && s.collisionPoint(probeX, y + 1, Barrier::kType, false);
}

void Armour::drive() {
  // Must be taken before the move: the comparison with x at the end of drive() decides whether
  // dirt is thrown.
  lastX = x;
  if (insideBunkerLimit()) {
    bool stand = false;
    if (atTrench()) {
      check_same_trench(player() ? 0 : 1);
      stand = holdsAtNextTrench();
    }
    if (!stand) advanceUnlessBlocked();
  }
  // The damaged picture shows strictly below half: a tank of 350 health still looks whole at 175.
  imageIndex = tokenHealth < startHealth / 2 ? 1 : 0;
  const double w = imageWidth();
  // The strip is 5 px wide and lies inside the rear edge. With a picture 100 px wide at x 500, the
  // player's rear is 450 and its strip 465 to 470; the computer's rear is 550 and its strip 530 to
  // 535.
  const double rear = x - w / 2 * ahead();
  throwDirt(x != lastX, player() ? rear + 15 : rear - 20, player() ? rear + 20 : rear - 15);
}

void Armour::onEndStep() {
  Vehicle::onEndStep();
  if (!alive()) return;
  // Level over trenches; only a river lets a tank dip.
  if (!river_at(scene(), x, y)) y = groundY();
}

void Armour::onTimer(int timer) {
  Token::onTimer(timer);
  if (timer == kReload) canFire = 1;
}

void Tank::onCreate() {
  createVehicle(UnitKind::Tank, "tank", "snd_spawn_vehicle", 10);
}

void Tank::fire() {
  if (canFire != 1 || enemyBlockingQueueEmpty()) return;
  const Token* front = enemyFrontGroundUnit();
  // The range is exclusive: a front unit at exactly 300 px draws no shell.
  if (!front || aheadOf(front->x) >= range) return;
  const engine::Vec2 m = muzzle();
  TankShell::fire(scene(), player() ? kPlayer : kComputer, m.x, m.y);
  muzzleFlash();
  play_sfx(ironmire(*this), "snd_tank_fire", sound_priority::kShot);
  canFire = 0;
  setTimer(kReload, fireRate);
}

void Tank::onStep() {
  if (!beginOwnStep()) return;
  // Firing comes before driving, so the shell leaves from where the tank stood before this step's
  // move.
  fire();
  drive();
}

void GunTank::onCreate() {
  createVehicle(UnitKind::GunTank, "guntank", "snd_spawn_vehicle", 10);
}

void GunTank::machineGun() {
  if (canFire != 1) return;
  if (!nearestEnemyShortOf(range)) return;
  Token* target = enemyFrontUnit();
  if (!target || target->tokenHealth <= 0) return;
  if (cornfield_blocks_shot(scene(), x, target->x, groundY())) return;
  Ironmire& game = ironmire(*this);
  // The computer's gun is heard at every check that finds a live, visible target.
  if (!player()) audio_play_if_not_playing(game, "snd_machine_gun", sound_priority::kShot);
  if (inTrench == 0 && target->inTrench == 1) x += moveSpeed * ahead();
  const engine::Vec2 gun{x + 32 * ahead(), y - 34};
  const engine::Vec2 aim{target->x, player() ? target->y - 5 : target->y};
  // Ground between gun and target stops the shot before canFire is cleared, so the gun tries again
  // in the next step without a reload.
  if (scene().collisionLine(gun, aim, Ground::kType, true)) return;
  engine::Random& random = game.random();
  // One drawn value is a miss, which still sounds, flashes and costs a reload. The damage is drawn
  // on a hit alone; a draw of 1.4 rounds to 1 and takes 3 health from the player's gun, 8 from the
  // computer's.
  if (random.wholeUpTo(6) != 1) {
    target->tokenHealth -=
        player() ? 2 + std::round(random.realUpTo(2)) : 7 + std::round(random.realUpTo(6));
    target->bleed();
  }
  audio_play_if_not_playing(game, "snd_machine_gun", sound_priority::kShot);
  muzzleFlash(kSmallArmsFlash);
  canFire = 0;
  setTimer(kReload, fireRate);
}

void GunTank::onStep() {
  if (!beginOwnStep()) return;
  machineGun();
  drive();
}

// --- artillery ----------------------------------------------------------------------------
void Artillery::onCreate() {
  createVehicle(UnitKind::Artillery, "artillery", "snd_spawn_siege", 5);
}

bool Artillery::targetInRange() const {
  if (player()) {
    return nearestEnemyShortOf(range);
  }
  const Token* front = enemyFrontUnit();
  return front && aheadOf(front->x) < range;
}

void Artillery::fire() {
  const engine::Vec2 m = muzzle();
  ArtillaryShell::fire(scene(), player() ? kPlayer : kComputer, m.x, m.y);
  muzzleFlash();
  play_sfx(ironmire(*this), "snd_artillery_fire", sound_priority::kShot);
  canFire = 0;
  setTimer(kReload, fireRate);
}

bool Artillery::holdsAtTrench() {
  check_same_trench(player() ? 0 : 1);
  const Trench* next = nextTrench();
  if (!next) return false;
  // The player's piece waits at a next trench that is not the player's own, the computer's at one
  // the player holds while the nearest player unit is more than 1000 + 64 = 1064 px away in a
  // straight line.
  if (player()) return next->owner != kPlayer;  // an advance order plays no part
  const Token* nearest = nearestEnemy();
  return next->owner == kPlayer && nearest &&
         std::hypot(nearest->x - x, nearest->y - y) > range + kArtilleryWaitBeyondRangePx;
}

void Artillery::onStep() {
  if (!beginOwnStep()) return;
  lastX = x;
  // A target in range keeps the piece standing through the whole reload, not just in the step it
  // fires.
  if (targetInRange()) {
    if (canFire == 1) fire();
  } else {
    const bool atTrench = groundAt(GroundProbe::Kind::Trench, x + 8 * ahead(), y + 8) &&
                          groundAt(GroundProbe::Kind::Barrier, x, y + 4);
    if (!atTrench || !holdsAtTrench()) advanceUnlessBlocked();
  }
  const bool moved = x != lastX;
  imageSpeed = moved ? kArtilleryFrameSpeed : 0;
  throwDirt(moved, player() ? x - 5 : x, player() ? x : x + 5);
}

void Artillery::onTimer(int timer) {
  Token::onTimer(timer);
  if (timer == kReload) canFire = 1;
}

// --- a vehicle's end ----------------------------------------------------------------------
void VehicleExplosion::onCreate() {
  // The instance draws nothing itself; what is seen are the particles it bursts.
  visible = false;
  setTimer(0, kLifeSteps);
  onStep();  // the first flames in the step the vehicle went
}

void VehicleExplosion::onStep() {
  BattleEffects* fx = battle_effects(scene());
  if (!fx) return;
  fx->P_System.setRegion(fx->Emit_explo, area_.left, area_.right, area_.top, area_.bottom,
                         engine::EmitShape::Ellipse, engine::EmitSpread::Gaussian);
  fx->P_System.burst(fx->Emit_explo, fx->Part_explo, perStep_);
}

void VehicleExplosion::onTimer(int timer) {
  if (timer == 0) scene().destroy(*this);
}

}  // namespace ironmire
