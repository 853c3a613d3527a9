// The shared unit behaviour of both sides.
#include "units/token.hpp"

#include <algorithm>
#include <cmath>

#include "battlefield/field_pieces.hpp"
#include "battlefield/scenery.hpp"
#include "core/battle_calls.hpp"
#include "core/battle_flow.hpp"
#include "core/control_ids.hpp"
#include "core/presentation_flags.hpp"
#include "engine/core/game.hpp"
#include "engine/core/random.hpp"
#include "engine/core/scene.hpp"
#include "engine/gfx/renderer.hpp"
#include "engine/gfx/sprite.hpp"
#include "presentation/battle_effects.hpp"
#include "presentation/messages.hpp"
#include "shell/ironmire.hpp"
#include "units/bonus.hpp"
#include "units/unit_catalogue.hpp"

namespace ironmire {
namespace {

// Carries a unit through its life in a battle. onCreate() puts it on the ground line and enlists
// it in its side's queues, onStep() and onEndStep() run it, and onDestroy() pays the other side
// and takes it out of the queues. The end step has a fixed order: immunity, contact damage,
// ground, trench and range, speed, then the health note. The front-unit queries read the opposing
// side's queues, so enlisting and discharging must stay paired. Projectiles are not tokens and get
// their pause from MovementPause.
constexpr double kContactPx = 20;
constexpr double kContactOdds = 0.3;
constexpr double kContactDamage = 4;
constexpr double kTrenchRangeBonus = 1.3;
constexpr int kHealthBarSeconds = 3;
constexpr double kTrenchProbePx = 44;

}  // namespace

// The cast is unchecked, so the id must be a unit's; an id that finds nothing gives null.
Token* token_at(const engine::Scene& scene, engine::InstanceId id) {
  return static_cast<Token*>(scene.find(id));
}

// Call it on each step, because both edges of a pause show only through justPaused. A second call
// with both flags at 1 would save the zeros just written, and the projectile would stay still
// after the pause.
void MovementPause::step(engine::Instance& p) {
  const BattleParts* parts = battle_parts(p);
  if (!parts) return;
  const BattleFlow& flow = *parts->flow;
  if (flow.paused == 1 && flow.justPaused == 1) {
    hspeed_ = p.hspeed;
    vspeed_ = p.vspeed;
    p.hspeed = p.vspeed = 0;
  }
  // For a tank shell timer 0 is its life, so a pause does not use up its 30 steps.
  if (flow.paused == 1) p.holdTimer(0);
  if (flow.paused == 0 && flow.justPaused == 1) {
    p.hspeed = hspeed_;
    p.vspeed = vspeed_;
  }
}

// goLive() is asked only inside a battle, and its answer decides whether the computer starts
// buying.
void start_battle_on_first_unit(const Token& unit) {
  Battle& battle = ironmire(unit).battle();
  const BattleParts* parts = battle_parts(unit);
  // A decided battle stays decided: a unit bought from the end panel's field starts nothing.
  if (parts && battle.goLive()) parts->calls->startComputerBuying();
}

BattleParts* Token::parts() const {
  return battle_parts(*this);
}
bool Token::paused() const {
  const BattleParts* b = parts();
  return b && b->flow->paused == 1;
}
bool Token::gameOver() const {
  const BattleParts* b = parts();
  return b && b->flow->gameOver == 1;
}
double Token::groundY() const {
  return ground_line_y(scene().height);
}

// Must run before onCreate(), which copies startHealth into lastHealth and enlists by flying. In
// the other order the health bar would show at once and an aircraft would join the ground units.
void Token::applyStats(UnitKind kind) {
  const UnitStats& s = statsOf(kind);
  kind_ = kind;
  const int side = player() ? 0 : 1;
  const int second = scene().stepsPerSecond();
  startHealth = tokenHealth = s.startHealth[side];
  startSpeed = game().random().range(s.speed[side].minPxPerStep, s.speed[side].maxPxPerStep);
  moveSpeed = startSpeed;
  startRange = range = s.rangePx;
  // A positive fireRatePerSecond is multiplied by the steps in a second and truncated, so a larger
  // value means a longer reload: 1.5 at 30 steps per second gives 45 steps. Otherwise the table's
  // step count is taken as it is.
  fireRate = s.fireRatePerSecond > 0 ? static_cast<int>(second * s.fireRatePerSecond)
                                     : static_cast<int>(s.fireRateSteps);
  checkShoot = second / 5;
  scoreReward = kill_reward(kind);
  flying = s.flying ? 1 : 0;
}

void Token::onCreate() {
  // Keeps the height the unit was created at, before y is overwritten with the ground line.
  startY = y;
  lastHealth = startHealth;
  showHealthbar = 0;
  y = groundY();
  Ironmire& game = ironmire(*this);
  owner = player() ? kPlayer : kComputer;
  // The computer starts one past the list's end: with 5 trenches it holds 5 and its next is 4. The
  // player starts at 0 and its next is 1.
  lastTrench = player() ? 0 : static_cast<int>(game.battle().TrenchList.size());
  if (player()) {
    rally = 0;
    glowMod = -49;
  } else {
    imageXScale = -std::abs(imageXScale);
  }
  if (parts()) game.battle().side(player()).enlist(id(), x, !flying);
}

// The health bar's timer is not held here. Computer units leave before the fall check, which they
// get at the end of onEndStep().
void Token::onStep() {
  if (paused()) {
    holdTimer(kReload);
    holdTimer(kShotCheck);
  }
  if (!player()) return;
  // The phase climbs from -49 to 49 and wraps. onDraw() takes its absolute value over 100 as
  // opacity, so the glow fades from 0.49 to 0 and back.
  if (rally == 1 && ++glowMod > 49) glowMod = -49;
  destroyIfFallen();
}

void Token::destroyIfFallen() {
  if (alive() && y > scene().height) scene().destroy(*this);
}

void Token::contactDamage(double enemyShiftX) {
  // Only the nearest enemy counts, and only when its position (shifted by enemyShiftX) lies
  // within kContactPx of this unit's box. No point of the box is farther from the unit's
  // position than its farthest corner, so an enemy farther than that corner plus kContactPx and
  // the shift cannot be in contact: the search stops there (a pixel more keeps rounding on the
  // safe side).
  const engine::Rect box = bounds();
  const double reachX = std::max(std::abs(box.left - x), std::abs(box.right - x));
  const double reachY = std::max(std::abs(box.top - y), std::abs(box.bottom - y));
  // A box reaching 15 px sideways and 20 px up has its corner 25 px away, so with no shift the
  // search radius is 20 + 25 + 1 = 46.
  const double within = kContactPx + std::hypot(reachX, reachY) + std::abs(enemyShiftX) + 1;
  auto* enemy = static_cast<Token*>(scene().nearestWithin(x, y, enemyType(), within));
  if (!enemy) return;
  if (engine::distanceRectToPoint(box, {enemy->x + enemyShiftX, enemy->y}) >= kContactPx) return;
  // The odds are drawn on each step of contact, so it costs the enemy 1.2 health a step on
  // average.
  if (game().random().realUpTo(1) < kContactOdds) enemy->tokenHealth -= kContactDamage;
}

bool Token::groundAt(GroundProbe::Kind kind, double px, double py) const {
  return parts()->groundProbe->solid(scene(), kind, px, py);  // units live only in a battle
}

// Falls 3 px a step and climbs at most 2. With ground solid from y 100 down, a unit at 98 drops to
// 101, then climbs to 99 and rests there. A computer unit does both in one step; a player unit
// that fell climbs on the next.
void Token::followGround(bool playerRule) {
  using Kind = GroundProbe::Kind;
  bool fell = false;
  if (!groundAt(Kind::Ground, x, y + 1)) {
    y += 3;
    fell = true;
  }
  if (playerRule && fell) return;
  if (groundAt(Kind::Ground, x, y)) y -= groundAt(Kind::Ground, x, y - 1) ? 2 : 1;
}

void Token::onEndStep() {
  Battle& battle = ironmire(*this).battle();
  // Comes before noteHealth(), so damage taken since the last end step is undone without showing
  // the bar.
  if (battle.side(player()).immunity == 1) tokenHealth = startHealth;
  contactDamage();
  followGround(player());
  // A resting unit stands one pixel above the surface, so the probe 2 px down lands just inside
  // it.
  inTrench = groundAt(GroundProbe::Kind::Trench, x, y + 2) ? 1 : 0;
  // Worked out from startRange each time, so the bonus cannot pile up: 100 becomes 130 and returns
  // to 100 outside the trench.
  range = inTrench ? startRange * kTrenchRangeBonus : startRange;
  if (gameOver()) imageSpeed = 0;
  moveSpeed = modify_unit_speed(startSpeed, player());
  noteHealth();
  if (!player()) destroyIfFallen();
}

// Healing counts as a change too, and each change restarts the three seconds.
void Token::noteHealth() {
  if (tokenHealth != lastHealth) {
    showHealthbar = 1;
    setTimer(kHealthBar, kHealthBarSeconds * scene().stepsPerSecond());
  }
  lastHealth = tokenHealth;
}

// A family with its own timers must pass this one on, or the bar stays up.
void Token::onTimer(int timer) {
  if (timer == kHealthBar) showHealthbar = 0;
}

// A river without a bridge slows the unit, and the boost doubles what is left: speed 2 in rain
// outside snow gives 2 * 0.33 * 2 = 1.32.
double Token::modify_unit_speed(double speed, bool playerSide) const {
  const engine::Scene& s = scene();
  const Battle& battle = ironmire(*this).battle();
  double factor = 1;
  if (const River* river = river_under(s, x); river && !river->hasBridge()) {
    const bool snow = battle.biome == "snow";
    if (battle.raining == 1)
      factor = snow ? 1 : 0.33;
    else
      factor = snow ? 0.33 : 0.75;
  }
  if (battle.side(playerSide).speedBoost == 1) factor *= 2;
  return speed * factor;
}

void Token::check_same_trench(int dir) {
  const double px = dir == 0 ? x - kTrenchProbePx : x + kTrenchProbePx;
  const engine::Instance* nearest = scene().nearest(px, y + 1, Trench::kType);
  if (!nearest) return;
  const auto& list = ironmire(*this).battle().TrenchList;
  // Skips the search while the trench is unchanged. The bounds test is needed because a computer
  // unit starts one past the end.
  if (lastTrench >= 0 && lastTrench < static_cast<int>(list.size()) &&
      list[static_cast<std::size_t>(lastTrench)] == nearest->id())
    return;
  const auto at = std::find(list.begin(), list.end(), nearest->id());
  if (at != list.end()) lastTrench = static_cast<int>(at - list.begin());
}

const Trench* Token::nextTrench() const {
  const auto& list = ironmire(*this).battle().TrenchList;
  const int next = lastTrench + (player() ? 1 : -1);
  if (next < 0 || next >= static_cast<int>(list.size())) return nullptr;
  return scene().get<Trench>(list[static_cast<std::size_t>(next)]);
}

// A trench nobody owns holds back a player unit but not a computer one. Past the last trench
// nothing holds.
bool Token::holdsAtNextTrench() const {
  const Trench* next = nextTrench();
  if (!next || rally == 1) return false;
  if (player()) return next->owner != kPlayer;
  return next->owner == kPlayer;
}

// Call it on each step and leave the unit alone once it returns true. The dying flag latches, so
// healing cannot stop a death that has begun; without a dying image the unit goes at once.
bool Token::check_death(const engine::Sprite* dyingSprite, double frameSpeed, double lastFrame) {
  if (tokenHealth <= 0 && dying == 0) {
    show(dyingSprite);
    imageIndex = 0;
    dying = 1;
  }
  if (dying == 0) return false;
  imageSpeed = frameSpeed;
  if (imageIndex >= lastFrame || !dyingSprite) {
    scene().destroy(*this);
    return true;
  }
  return false;
}

Token* Token::enemyFrontUnit() const {
  if (!parts()) return nullptr;
  const auto front = ironmire(*this).battle().side(!player()).front();
  return front ? token_at(scene(), *front) : nullptr;
}

Token* Token::enemyFrontGroundUnit() const {
  if (!parts()) return nullptr;
  const auto front = ironmire(*this).battle().side(!player()).frontGround();
  return front ? token_at(scene(), *front) : nullptr;
}

bool Token::enemyBlockingQueueEmpty() const {
  return !parts() || ironmire(*this).battle().side(!player()).groundUnits.size() == 0;
}

Token* Token::nearestEnemy() const {
  return static_cast<Token*>(scene().nearest(x, y, enemyType()));
}

bool Token::nearestEnemyShortOf(double aheadPx) const {
  // An enemy nearer than aheadPx settles it: the nearest one is no farther, and its distance in
  // x no more than its distance (rounding keeps both orders), so it lies less than aheadPx
  // ahead or behind.
  if (aheadPx > 0 && scene().anyWithin(x, y, enemyType(), aheadPx)) return true;
  // Only x counts here: an enemy 200 px straight overhead is 0 px ahead and passes for an aheadPx
  // of 50.
  const Token* nearest = nearestEnemy();
  return nearest && aheadOf(nearest->x) < aheadPx;
}

bool Token::overlapsEnemy() const {
  return scene().collisionRectangleAny(bounds(), enemyType(), false);
}

void Token::bleed() const {
  BattleEffects* fx = battle_effects(scene());
  if (!fx) return;
  const double h = sprite ? sprite->height : 48;
  fx->P_System.emit(x, y - h / 2, fx->Part_blood, 10);
}

// Asking for the image already shown changes nothing, so callers may repeat it without restarting
// the animation. A kept frame is cut to the new image's last: frame 7 becomes 3 in an image of
// four.
void Token::show(const engine::Sprite* image, bool keepFrame) {
  if (!image || image == sprite) return;
  const double frame = imageIndex;
  const double speed = imageSpeed;
  setSprite(image);
  imageSpeed = speed;
  if (keepFrame) imageIndex = std::min(frame, static_cast<double>(image->frameCount() - 1));
}

void Token::onDestroy() {
  Ironmire& game = ironmire(*this);
  Battle& battle = game.battle();
  Side& killers = battle.side(!player());
  // A multiplier of 2 pays the base reward; at 3 a tank's 50 becomes 75. The result is stored back
  // so that the pop shows the sum paid.
  scoreReward = scoreReward * killers.multiplier / 2;
  killers.earn(scoreReward);
  const double h = sprite ? sprite->height : 0;
  pop_money(scene(), x, y - h, scoreReward,
            player() ? message_colors::kRed : message_colors::kYellow);
  if (kind_) award_bonus(battle, *kind_, player() ? kPlayer : kComputer);
  if (player()) {
    battle.countLoss(true);
    // Fewer than three player units, this one included: it has already left the queries.
    if (BattleParts* b = parts(); b && scene().count(kPTokenType) + 1 < 3)
      if (scene().find(b->controls->soldSpawn)) b->controls->soldierGlow = 1;
  } else {
    battle.countLoss(false);
  }
  // flying must still be what it was at enlist(), so that the unit leaves the same queues it
  // joined.
  if (parts()) battle.side(player()).discharge(id(), !flying);
}

void Token::onDraw(engine::Renderer& r) const {
  if (!sprite) return;
  engine::SpriteDraw how;
  how.frame = static_cast<int>(imageIndex);
  how.xscale = imageXScale;
  how.yscale = imageYScale;
  how.angleDeg = imageAngle;
  how.alpha = imageAlpha;
  r.drawSprite(*sprite, x, y, how);
  if (player() && rally == 1) {
    engine::SpriteDraw glow = how;
    glow.alpha = std::abs(glowMod) / 100.0;
    glow.tint = engine::colors::kBlack;
    r.drawSprite(*sprite, x, y, glow);
    glow.tint = engine::Color::hex(0xFF0000);
    r.drawSprite(*sprite, x, y, glow);
  }
  // The bar is two thirds of the width, so starting a third left of x centres it.
  if (showHealthbar == 1) drawHealthBar(r, x - sprite->width / 3);
}

void Token::drawHealthBar(engine::Renderer& r, double left) const {
  if (!sprite) return;
  const double w = sprite->width, top = y - sprite->originY - 6;
  const double right = left + 2 * w / 3, len = right - left;
  // Clamped because health can drop below zero, which would draw the bar backwards.
  const double share = std::clamp(tokenHealth / startHealth, 0.0, 1.0);
  r.drawRect({left - 2, top, right + 2, top + 4}, engine::Color::hex(0x1E1A14), 0.9, false);
  r.drawRect({left, top + 1, left + share * len, top + 3}, engine::Color::hex(0xD01818), 1, false);
  // Green lies over red with the health share as its opacity, so the bar turns from green to red
  // as it shortens.
  r.drawRect({left, top + 1, left + share * len, top + 3}, engine::Color::hex(0x2FC02F), share,
             false);
  r.drawRect({left, top + 1, right, top + 2}, engine::colors::kWhite, 0.3, false);
}

}  // namespace ironmire
