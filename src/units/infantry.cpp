// Soldiers, engineers, snipers and flamethrowers, written once for both sides.
#include "units/infantry.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "battlefield/buildings.hpp"
#include "battlefield/field_pieces.hpp"
#include "battlefield/scenery.hpp"
#include "core/battle.hpp"
#include "core/unit_boxes.hpp"
#include "engine/core/game.hpp"
#include "engine/core/random.hpp"
#include "engine/core/scene.hpp"
#include "engine/gfx/renderer.hpp"
#include "engine/gfx/sprite.hpp"
#include "presentation/battle_effects.hpp"
#include "presentation/lighting.hpp"
#include "shell/ironmire.hpp"
#include "shell/sound.hpp"
#include "units/blast.hpp"

namespace ironmire {
namespace {

// Runs the foot units from creation to death. Each step does the base step first, then the unit's
// own work or walking; riflemen and flamethrowers attack from the shot-check timer, while the
// sniper looks for a target in its step. The image shown is part of the state: the walking rule
// asks for the walk image on open ground, so a reload or hammer image also holds a unit in place.
// canFire closes with a shot and opens again at the reload timer. Art must be loaded before the
// shared creation, which shows the walk image.
constexpr double kDyingFrameSpeed = 0.5;
constexpr double kInfantryLastDyingFrame = 6;
constexpr double kWalkFrameSpeed = 0.5;
constexpr double kSniperWalkFrameSpeed = 1.1;
constexpr int kSoldierReloadBackFrame = 18;
constexpr int kSniperReloadBackFrame = 16;
constexpr int kParticlesPerShot = 10;
constexpr int kFlameParticlesPerStep = 10;
// The player's sniper waits on a ground block whose trench begins at most this far ahead.
constexpr double kSniperTrenchReachPx = 16;

}  // namespace

void soldier_shoot_sfx(const Token& shooter) {
  // The roll runs 0 to 3, so the third sound takes both 2 and 3 and comes up half the time. It is
  // drawn even if the sound is already playing, so each call advances the game's random numbers.
  const auto roll = shooter.game().random().wholeUpTo(3);
  const char* shot = roll == 0   ? "snd_rifle_shot1"
                     : roll == 1 ? "snd_rifle_shot2"
                                 : "snd_rifle_shot3";
  shooter.sounds().playIfNotPlaying(shot, sound_priority::kShot);
}

void sniper_shoot_sfx(const Token& shooter) {
  shooter.sounds().play(
      shooter.game().random().wholeUpTo(2) == 0 ? "snd_sniper_shot1" : "snd_sniper_shot2",
      sound_priority::kShot);
}

// --- shared infantry ----------------------------------------------------------------------
void Infantry::loadArt(const char* family) {
  // A player's soldier gets the stem spr_p_soldier and a computer's spr_e_soldier; the suffixes
  // below complete the sprite names.
  const std::string stem = std::string(player() ? "spr_p_" : "spr_e_") + family;
  art_.walk = game().sprite(stem + "_walk");
  art_.reload = game().sprite(stem + "_reload");
  art_.die = game().sprite(stem + "_die");
  art_.hammer = game().sprite(stem + "_hammer");
  const engine::Sprite* bunker = game().sprite("spr_bunker");
  art_.bunkerWidthPx = bunker ? bunker->width : 192;
}

void Infantry::createInfantry(UnitKind kind, bool joinsInfantryQueue, bool shotTimer) {
  applyStats(kind);
  show(art_.walk);
  imageSpeed = 0;
  if (shotTimer) setTimer(kShotCheck, checkShoot);
  if (player()) {
    sounds().play(kind == UnitKind::Flamethrower ? "snd_spawn_flamethrower" : "snd_spawn_infantry",
                  sound_priority::kUnit);
    start_battle_on_first_unit(*this);
  }
  Token::onCreate();
  // The flag is set only on a real enlistment, so onDestroy discharges exactly the units that
  // joined. Computer units and snipers stay out of this queue.
  if (player() && joinsInfantryQueue && battle().PSoldierList) {
    battle().enlistInfantry(id(), x);
    inInfantryQueue_ = true;
  }
}

// Returns whether the unit may act in this step. False covers both a unit that is gone and one
// that is merely paused, dying or past the end of the game, so a caller with more to do after a
// false must test alive() itself.
bool Infantry::beginOwnStep() {
  Token::onStep();
  if (!alive()) return false;
  if (paused() && dying == 0) imageSpeed = 0;  // a dying unit goes on falling
  return !gameOver() && !paused() && dying == 0;
}

void Infantry::onEndStep() {
  Token::onEndStep();
  if (alive()) check_death(art_.die, kDyingFrameSpeed, kInfantryLastDyingFrame);
}

void Infantry::riflemanTimer(int timer) {
  Token::onTimer(timer);
  if (timer == kShotCheck) {
    // Set again before the shot is tried, so the checks go on however early rifleShot returns.
    setTimer(kShotCheck, checkShoot);
    rifleShot();
  } else if (timer == kReload) {
    canFire = 1;
    // A dying unit keeps its dying image and an engineer at work its hammer; otherwise the end of
    // the reload brings the walk back.
    if (dying == 0 && sprite != art_.hammer) show(art_.walk);
  }
}

void Infantry::onDestroy() {
  bleed();
  if (inInfantryQueue_) {
    battle().dischargeInfantry(id());
  }
  Token::onDestroy();
}

bool Infantry::insideBunkerLimit() const {
  const double bunkerW = art_.bunkerWidthPx;
  // With a bunker 192 px wide on a field of 4000 px, the player's units stop at 3808 and the
  // computer's at 192.
  return player() ? x < scene().width - bunkerW : x > bunkerW;
}

bool Infantry::atTrenchBehind() const {
  // A player unit at x 500 probes x 456, a computer unit there probes 544, both 1 px below its own
  // y.
  return groundAt(GroundProbe::Kind::Trench, x - 44 * ahead(), y + 1);
}

void Infantry::walkingRule(bool standAtTrench) {
  // Taken before any move, because the last line compares it with x to tell whether the unit
  // walked.
  lastX = x;
  if (insideBunkerLimit()) {
    if (atTrenchBehind()) {
      check_same_trench(player() ? 0 : 1);
      // Just past a trench the image does not matter: only an order to stand or an enemy in
      // contact stops the unit.
      if (!standAtTrench && !overlapsEnemy()) x += moveSpeed * ahead();
    } else {
      // On open ground a unit still showing its reload image waits; over a trench it may go on
      // regardless.
      const bool free = showingWalk() || groundAt(GroundProbe::Kind::Trench, x, y + 2);
      const Token* front = enemyFrontGroundUnit();
      // The unit advances only while the enemy's front ground unit is still ahead of it. Without a
      // blocking enemy there is nothing to wait for.
      const bool behindFront = enemyBlockingQueueEmpty() || !front || aheadOf(front->x) > 0;
      if (free && behindFront) x += moveSpeed * ahead();
    }
  }
  // Only a standing walk image is frozen; a reload image plays on while the unit stands, which is
  // how it reaches its last frames.
  imageSpeed = (x == lastX && showingWalk()) ? 0 : kWalkFrameSpeed;
}

void Infantry::muzzleFlash() const {
  const engine::Vec2 m = muzzle();
  if (BattleEffects* fx = effects())
    fx->P_System.emit(m.x, m.y, fx->Part_muzzle, kParticlesPerShot);
  muzzle_flash_light(*this, m.x, m.y, kSmallArmsFlash);
}

void Infantry::rifleShot() {
  if (dying == 1 || canFire != 1) return;
  // The nearest enemy decides whether anything is in range, but the shot goes to the enemy's front
  // unit, which may be another one.
  if (!nearestEnemyShortOf(range)) return;
  Token* target = enemyFrontUnit();
  if (!target || target->tokenHealth <= 0) return;
  if (cornfield_blocks_shot(scene(), x, target->x, groundY())) return;
  // The computer's rifleman is heard at every check that finds a live, visible target.
  if (!player() && isA(Soldier::kComputerType)) soldier_shoot_sfx(*this);
  // A shooter in the open edges forward against a target in a trench, even when the line test
  // below then refuses the shot.
  if (inTrench == 0 && target->inTrench == 1) x += moveSpeed * ahead();
  // Ground in the way ends the attempt before canFire is cleared, so the next check can try again
  // without a reload.
  if (scene().collisionLine(muzzle(), {target->x, target->y}, Ground::kType, true)) return;
  engine::Random& random = game().random();
  // Of the rolls 0 to 6 only 1 misses, so six shots in seven hit, for 7 to 13 health: a draw of
  // 3.4 takes 10. A miss still flashes, sounds and costs the reload.
  if (random.wholeUpTo(6) != 1) {
    target->tokenHealth -= 7 + std::round(random.realUpTo(6));
    target->bleed();
  }
  soldier_shoot_sfx(*this);
  muzzleFlash();
  canFire = 0;
  setTimer(kReload, fireRate);
  show(art_.reload, true);
}

// --- soldier -------------------------------------------------------------------------------
void Soldier::onCreate() {
  loadArt("soldier");
  createInfantry(UnitKind::Soldier, true, true);
}

void Soldier::onStep() {
  if (check_death(art_.die, kDyingFrameSpeed, kInfantryLastDyingFrame)) return;
  if (!beginOwnStep()) return;
  walkingRule(holdsAtNextTrench());
  // The image returns to walking by its frame, while canFire waits for the reload timer, so a
  // soldier can be walking again before it can shoot.
  if (showingReload() && imageIndex > kSoldierReloadBackFrame) {
    show(art_.walk);
    imageSpeed = 0;
  }
}

void Soldier::onDraw(engine::Renderer& r) const {
  Token::onDraw(r);
  if (player() || rally != 1 || !sprite) return;
  // The computer's soldiers show an advance order as a small orange dot over their shoulder.
  const double dx = x + sprite->width / 3.0 + 5, dy = y - sprite->height - 5;
  // The black square is 1 px larger on each side and leaves a dark rim around the orange one.
  r.drawRect({dx - 3, dy - 3, dx + 3, dy + 3}, engine::colors::kBlack, 1, false);
  r.drawRect({dx - 2, dy - 2, dx + 2, dy + 2}, engine::Color::hex(0xFFA040), 1, false);
}

// --- engineer ------------------------------------------------------------------------------
void Engineer::onCreate() {
  loadArt("engineer");
  createInfantry(UnitKind::Engineer, true, true);
}

// Returns true whenever the engineer has to stay where it is, whether hammering or waiting, and
// the step then skips walking. An unbridged river comes before a building site, and a finished
// site lets it pass.
bool Engineer::work() {
  if (River* river = river_under(scene(), x); river && !river->hasBridge()) {
    river->work();
    hammer();
    return true;
  }
  Buildable* site = site_under(scene(), x);
  if (!site || site->built == 1) return false;
  if (site->work(owner)) {
    hammer();
    return true;
  }
  // A site the enemy has claimed holds the engineer idle until it is finished or it dies.
  if (sprite == art_.hammer) show(art_.walk);
  imageSpeed = 0;
  return true;
}

void Engineer::hammer() {
  show(art_.hammer);
  imageSpeed = kWalkFrameSpeed;
}

void Engineer::onStep() {
  if (!beginOwnStep()) return;
  if (player()) imageSpeed = 0;
  if (work()) return;
  // The hammer image has to go before the walking rule, which would otherwise hold the engineer
  // still on open ground.
  if (sprite == art_.hammer) show(art_.walk);
  walkingRule(holdsAtNextTrench());
  // The reload image is shown to its last frame: with 20 frames, the walk returns from index 19.
  if (showingReload() && sprite && imageIndex >= sprite->frameCount() - 1) {
    show(art_.walk);
    imageSpeed = kWalkFrameSpeed;
  }
}

// --- sniper --------------------------------------------------------------------------------
void Sniper::onCreate() {
  loadArt("sniper");
  createInfantry(UnitKind::Sniper, false, false);
}

// May return a unit out of range, the last one visited when none is closer, so the step tests the
// range again before shooting. Ids that no longer lead to a unit are skipped.
Token* Sniper::target() const {
  if (!parts()) return nullptr;
  Token* candidate = nullptr;
  // From the enemy's front backwards: the first unit within range, else the rearmost.
  auto visit = [&](const engine::InstanceId& id, double) {
    Token* t = token_at(scene(), id);
    if (!t) return true;
    candidate = t;
    // True continues the walk through the queue. A unit already behind the sniper has a negative
    // distance, so it ends the search as a target in range.
    return aheadOf(t->x) >= range;
  };
  enemySide().fromTheFront(visit);
  return candidate;
}

void Sniper::shoot(Token& target) {
  sniper_shoot_sfx(*this);
  engine::Random& random = game().random();
  const bool clear = !scene().collisionLine(muzzle(), {target.x, target.y}, Ground::kType, true);
  // The rounded draw is 1 for values around 0.5 to 1.5 out of 20, so about one clear shot in
  // twenty misses; a hit takes 15 to 30 health. Unlike a rifleman's, a shot blocked by ground is
  // still spent.
  if (clear && std::round(random.realUpTo(20)) != 1) {
    target.tokenHealth -= 15 + std::round(random.realUpTo(15));
    target.bleed();
  }
  muzzleFlash();
  canFire = 0;
  setTimer(kReload, fireRate);
  show(art_.reload);
  imageIndex = 0;
}

bool Sniper::justBehindTrench() const {
  if (!groundAt(GroundProbe::Kind::Barrier, x, y + 1)) return false;
  // TrenchList is sorted by x: the first trench whose left edge lies ahead of the sniper.
  const engine::Scene& s = scene();
  const auto& list = battle().TrenchList;
  const auto next =
      std::upper_bound(list.begin(), list.end(), x, [&](double atX, engine::InstanceId id) {
        // Inactive trenches have to be found too, or the search would misjudge the order of the
        // list.
        const engine::Instance* t = s.findEvenInactive(id);
        return t && atX < t->x;
      });
  if (next == list.end()) return false;
  const engine::Instance* trench = s.findEvenInactive(*next);
  // With trenches at 600 and 1000, a sniper at 990 is 10 px short of the second and qualifies; at
  // 980 the gap is 20 and it does not.
  return trench && trench->x - x <= kSniperTrenchReachPx;
}

void Sniper::move() {
  using Kind = GroundProbe::Kind;
  bool crouch = false;
  if (player()) {
    if (justBehindTrench()) {
      check_same_trench(0);
      const Trench* next = nextTrench();
      // The player's sniper waits behind a trench until it belongs to the player.
      crouch = next && next->owner != kPlayer;
    }
  } else if (groundAt(Kind::Trench, x, y + 1) && groundAt(Kind::Barrier, x - 20, y)) {
    check_same_trench(0);
    const Trench* next = nextTrench();
    const Token* nearest = nearestEnemy();
    // The computer's sniper waits only while the next trench is the player's and the nearest enemy
    // is more than 64 px beyond its range; with no enemy found it does not crouch.
    crouch = next && next->owner == kPlayer && nearest &&
             std::hypot(nearest->x - x, nearest->y - y) > range + 64;
  }
  if (crouch) {
    show(art_.reload);
    // Each crouching move puts the reload image back to its first frame, so it does not run on to
    // the frame where the step restores the walk.
    imageIndex = 0;
    return;
  }
  if (!overlapsEnemy()) x += moveSpeed * ahead();
  show(art_.walk, true);
}

void Sniper::onStep() {
  if (!beginOwnStep()) return;
  lastX = x;
  // Movement sits inside this test as well: after a shot the sniper stands until the reload timer,
  // and it also stands when no enemy exists.
  if (canFire == 1 && scene().exists(enemyType())) {
    Token* t = target();
    if (t && aheadOf(t->x) < range) shoot(*t);
    move();
  }
  if (showingReload() && imageIndex > kSniperReloadBackFrame) show(art_.walk);
  if (showingWalk()) {
    if (x == lastX) {
      imageSpeed = 0;
      // A standing sniper rests on the first walk frame instead of freezing in mid-stride.
      imageIndex = 0;
    } else {
      imageSpeed = kSniperWalkFrameSpeed;
    }
  } else if (showingReload()) {
    imageSpeed = kWalkFrameSpeed;
  }
}

void Sniper::onTimer(int timer) {
  Token::onTimer(timer);
  if (timer == kReload) canFire = 1;
}

// --- flamethrower --------------------------------------------------------------------------
void Flamethrower::onCreate() {
  loadArt("flamethrower");
  createInfantry(UnitKind::Flamethrower, true, true);
  if (BattleEffects* fx = effects()) jet_ = fx->P_System_Back.createEmitter();
}

void Flamethrower::onStep() {
  const bool free = beginOwnStep();
  // beginOwnStep returns false for a paused or dying unit too, and those still need their jet
  // placed below; only one that is gone leaves here.
  if (!alive()) return;
  if (free) {
    bool stand = holdsAtNextTrench();
    // The computer's flamethrowers wait until the trench ahead is their own.
    if (!player()) {
      const Trench* next = nextTrench();
      // This replaces the shared hold: an advance order or owning the next trench lets the unit go
      // on, and so does having no trench ahead.
      stand = next && rally == 0 && next->owner != kComputer;
    }
    walkingRule(stand);
  }
  if (BattleEffects* fx = effects()) {
    const double a = ahead();
    // At x 100 the jet spans 130 to 135 for the player and 70 to 65 for the computer; min and max
    // put the ends in rising order.
    const double x0 = x + 30 * a, x1 = x + 35 * a;
    fx->P_System_Back.setRegion(jet_, std::min(x0, x1), std::max(x0, x1), y - 28, y - 28,
                                engine::EmitShape::Line, engine::EmitSpread::Linear);
  }
}

void Flamethrower::onEndStep() {
  Infantry::onEndStep();
  // The shot check may be some steps away, so the jet is cut here as soon as the unit is dying.
  if (alive() && dying == 1) stopFlame();
}

void Flamethrower::stopFlame() {
  if (BattleEffects* fx = effects()) fx->P_System_Back.stream(jet_, nullptr, 0);
}

void Flamethrower::flameCheck() {
  const Token* front = enemyFrontGroundUnit();
  // The same test that refuses an attack also shuts the jet, which otherwise streams on between
  // checks.
  if (dying == 1 || enemyBlockingQueueEmpty() || !front || aheadOf(front->x) >= range) {
    stopFlame();
    return;
  }
  const engine::Sprite* flame = game().sprite("spr_flame_aoe");
  const double halfW = (flame ? flame->width : 64) / 2.0;
  // Each successful check makes a new area placed half an image width ahead, 32 px for a 64 px
  // image. The last argument names the side burnt: 1 for computer units, 2 for player units.
  scene().create<FlameAoe>(x + halfW * ahead(), y, player() ? 1 : 2);
  if (BattleEffects* fx = effects())
    fx->P_System_Back.stream(jet_, player() ? &fx->Part_PFlame : &fx->Part_EFlame,
                             kFlameParticlesPerStep);
  sounds().playIfNotPlaying("snd_flame", sound_priority::kUnit);
}

void Flamethrower::onTimer(int timer) {
  Token::onTimer(timer);
  if (timer == kShotCheck) {
    setTimer(kShotCheck, checkShoot);
    flameCheck();
  }
}

void Flamethrower::onDestroy() {
  if (BattleEffects* fx = effects()) fx->P_System_Back.destroyEmitter(jet_);
  // The blast hurts the other side, by the same numbers as the flame: a player's flamethrower
  // leaves type 1.
  scene().create<BlastRadius>(x, y, post(), player() ? 1 : 2);
  Infantry::onDestroy();
}

// --- flame area ----------------------------------------------------------------------------
void FlameAoe::onCreate() {
  setSprite(game().sprite("spr_flame_aoe"));
  visible = false;
  // The area lasts a single step, so the burning rate follows how often the flamethrower checks
  // its shot.
  setTimer(0, 1);
  // It finds the units it burns by itself, in its collision pass: a box over a crowd touches
  // hundreds, and the units' boxes sorted once a step make each of them a few comparisons.
  wantsCollisionPass = true;
}

void FlameAoe::onCollisionPass() {
  const engine::ObjectType& hurt = type == 1 ? kETokenType : kPTokenType;
  const BattleParts* parts = battle_parts(*this);
  const engine::Sprite* shape = shapeSprite();
  // Without the battle's unit boxes the area burns nobody; there is no fallback to collision
  // events here.
  if (!parts || !parts->unitBoxes || !shape || shape->maskKind == engine::MaskKind::None) return;
  UnitBoxes& boxes = *parts->unitBoxes;
  const engine::Mask* frameMask = shape->mask(shape->frameAt(imageIndex));
  if (!frameMask) return;
  // Two full unturned boxes meet where their boxes do, as the scene's own test finds;
  // anything else is asked of the scene.
  const bool fullBox = frameMask->full() && imageAngle == 0 && std::isfinite(x) && std::isfinite(y);
  const engine::Rect me = bounds();
  if (!std::isfinite(me.left) || !std::isfinite(me.right)) return;
  boxes.near(scene(), hurt, me, [&](const UnitBoxes::Box& box) {
    // The boxes first: in a crowd most of the sweep's units lie beside the flame, and a unit
    // read from memory for nothing costs more than the test.
    const bool byBoxes = fullBox && box.fullBox;
    if (byBoxes && !engine::fullBoxesMeet(me, box.rect)) return;
    engine::Instance& unit = *box.unit;
    // Inactive units are passed over and lose no health.
    if (!unit.active()) return;
    if (byBoxes || engine::Scene::shapesMeet(*this, unit))
      static_cast<Token&>(unit).tokenHealth -= 1;
  });
}

void FlameAoe::onTimer(int timer) {
  if (timer == 0) scene().destroy(*this);
}

}  // namespace ironmire
