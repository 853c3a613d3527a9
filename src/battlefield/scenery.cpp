// Trees, cornfields, bridges, farmhouses, bones and clouds.
#include "battlefield/scenery.hpp"

#include <algorithm>
#include <cmath>

#include "core/battle.hpp"
#include "engine/core/game.hpp"
#include "engine/core/random.hpp"
#include "engine/core/scene.hpp"
#include "engine/gfx/renderer.hpp"
#include "engine/gfx/sprite.hpp"
#include "presentation/background_battle.hpp"
#include "presentation/lighting.hpp"
#include "shell/ironmire.hpp"

namespace ironmire {
namespace {

// Rolls the look and health of scenery, wears it down by blasts and draws it. Trees and cornfields
// share one scheme: an accepted blast takes blastDamage off their health, changes the picture and
// clears canBeHit until a timer sets it again. Trees also test the ground around them twice and go
// where something else stands. Clouds keep a plain x that wraps round the field, and the scroll
// shift is added only for drawing.
constexpr int kHitCooldownSeconds = 3;
constexpr double kBunkerFallbackWidthPx = 192;
constexpr double kCoverLineAboveGroundPx = 5;

// 30 to 45 points, both ends possible, so a tree of 75 to 125 health is used up by two to five
// hits.
int blastDamage(engine::Random& random) {
  return 30 + static_cast<int>(random.wholeUpTo(15));
}

}  // namespace

bool chance_roll(engine::Random& random, double chance) {
  // Written as a negation so that a NaN chance fails too, and zero never reaches the division. A
  // chance of 0.3 gives floor(3.33) = 3, one success in four; one above 1 rolls 0..0 and always
  // succeeds.
  if (!(chance > 0)) return false;
  return random.wholeUpTo(static_cast<std::int64_t>(std::floor(1 / chance))) == 0;
}

// --- bridge -----------------------------------------------------------------------------------
void Bridge::onCreate() {
  applyBiome(false);
}
void Bridge::hitByBlast() {
  scene().destroy(*this);
}

// --- tree -------------------------------------------------------------------------------------
void Tree::onCreate() {
  engine::Random& random = game().random();
  applyBiome(false);
  maxHealth = currentHealth = 75 + static_cast<int>(random.wholeUpTo(50));
  canBeHit = true;
  depth = random.wholeUpTo(1) == 0 ? depth::kTreeInFront : depth::kTreeBehind;

  const engine::Sprite* bunker = game().sprite("spr_bunker");
  const double bunkerW = bunker ? bunker->width : kBunkerFallbackWidthPx;
  // No tree stays within a bunker's width of either edge. Returning here skips the placement timer
  // too.
  if (x < bunkerW || x > scene().width - bunkerW) {
    scene().destroy(*this);
    return;
  }

  switch (random.wholeUpTo(6)) {
    case 0:
      imageAngle = static_cast<double>(random.wholeUpTo(5));
      break;
    case 1:
      imageAngle = -static_cast<double>(random.wholeUpTo(5));
      break;
    default:
      break;
  }
  if (imageAngle != 0) y += static_cast<double>(random.wholeUpTo(3));

  // Eleven equal rolls: two give 1.1, one gives 1.2 and eight leave the size alone.
  const auto size = random.wholeUpTo(10);
  const double scale = size <= 1 ? 1.1 : size == 2 ? 1.2 : 1.0;
  imageXScale = imageYScale = scale;
  if (random.wholeUpTo(1) == 0) imageXScale = -imageXScale;

  // Checked a step later, so that ground created after this tree in the same step is found as
  // well.
  setTimer(kPlacementCheck, 1);
}

void Tree::removeIfOverBlockedGround() {
  const engine::Vec2 foot{x, y}, bottom{x, scene().height};
  for (const engine::ObjectType* t :
       {&Trench::kType, &River::kType, &Camp::kType, &Buildable::kType}) {
    if (scene().collisionLine(foot, bottom, *t, false)) {
      scene().destroy(*this);
      return;
    }
  }
}

void Tree::onTimer(int timer) {
  if (timer == kHitCooldown)
    canBeHit = true;
  else if (timer == kPlacementCheck)
    removeIfOverBlockedGround();
}

void Tree::onSceneStart() {
  // Looks 5 px above the ground line, where the downward line of removeIfOverBlockedGround does
  // not reach from a foot on the ground.
  const double probeY = (battle_parts(*this) ? ground_line_y(scene().height) : y) - 5;
  if (scene().collisionPoint(x, probeY, Camp::kType, false) ||
      scene().collisionPoint(x, probeY, Buildable::kType, false))
    scene().destroy(*this);
}

int Tree::damageFrame(double healthShare, int frameCount) {
  // With a single frame the clamp below would have its low bound above its high one, which
  // std::clamp does not allow.
  if (frameCount <= 1) return 0;
  if (healthShare >= 1) return 0;
  const int frame = static_cast<int>(std::floor(healthShare * frameCount));
  // Half health with 6 frames gives 3; a share of 0.1 gives 0 and negative health gives less, both
  // raised to 1.
  return std::clamp(frame, 1, frameCount - 1);
}

void Tree::hitByBlast() {
  if (!canBeHit) return;
  if (currentHealth > 0) currentHealth -= blastDamage(game().random());
  const int frames = sprite ? sprite->frameCount() : kFrames;
  imageIndex = damageFrame(static_cast<double>(currentHealth) / maxHealth, frames);
  canBeHit = false;
  setTimer(kHitCooldown, kHitCooldownSeconds * scene().stepsPerSecond());
}

// --- cornfield --------------------------------------------------------------------------------
void Cornfield::onCreate() {
  applyBiome(false);
  maxHealth = currentHealth = 75 + static_cast<int>(game().random().wholeUpTo(50));
  drawY = y;
}

void Cornfield::applyBiome(bool /*snow*/) {
  const double frame = imageIndex;
  setSprite(game().sprite(burning ? "spr_cornfield_burning" : "spr_cornfield"));
  imageIndex = frame;
  imageSpeed = 0.5;
}

void Cornfield::standOn(double groundY) {
  y = groundY - (sprite ? sprite->height : 2 * kBlockPx);
  drawY = y;
}

void Cornfield::onTimer(int timer) {
  if (timer == kHitCooldown) canBeHit = true;
}

void Cornfield::hitByBlast() {
  if (!canBeHit) return;
  // Health used up leaves the field standing; the next accepted blast removes it.
  if (currentHealth <= 0) {
    scene().destroy(*this);
    return;
  }
  currentHealth -= blastDamage(game().random());
  // Held at 0 so the corn sinks by half its height at most. With 40 of 100 health left and a 64 px
  // image, it is drawn round(0.6 * 32) = 19 px below y and starts to burn.
  const double share = std::max(0.0, static_cast<double>(currentHealth) / maxHealth);
  const double halfH = (sprite ? sprite->height : 2 * kBlockPx) / 2.0;
  drawY = y + std::round((1 - share) * halfH);
  if (share < 0.5 && !burning) {
    // Set first, because applyBiome picks the sprite by it.
    burning = true;
    applyBiome(false);
  }
  canBeHit = false;
  setTimer(kHitCooldown, kHitCooldownSeconds * scene().stepsPerSecond());
}

void Cornfield::onDraw(engine::Renderer& r) const {
  // The base stays at y while the corn drawn over it sinks with drawY.
  if (const engine::Sprite* base = game().sprite("spr_cornfield_base"))
    r.drawSprite(*base, x, y, {});
  if (sprite) {
    engine::SpriteDraw how;
    how.frame = static_cast<int>(imageIndex);
    r.drawSprite(*sprite, x, drawY, how);
  }
}

bool cornfield_blocks_shot(const engine::Scene& scene, double fromX, double toX, double groundY) {
  const double lineY = groundY - kCoverLineAboveGroundPx;
  return scene.collisionLine({fromX, lineY}, {toX, lineY}, Cornfield::kType, false) != nullptr;
}

// --- farmhouse and bones ------------------------------------------------------------------------
void Farmhouse::onDraw(engine::Renderer& r) const {
  if (!sprite) return;
  engine::SpriteDraw how;
  how.frame = 1;
  r.drawSprite(*sprite, x, y, how);
  how.frame = 0;
  r.drawSprite(*sprite, x, y, how);
}

void Bones::onCreate() {
  applyBiome(false);
  if (sprite) imageIndex = static_cast<double>(game().random().wholeUpTo(sprite->frameCount() - 1));
}

// --- clouds -----------------------------------------------------------------------------------
void Cloud::onCreate() {
  engine::Random& random = game().random();
  applyBiome(false);
  img = static_cast<int>(random.wholeUpTo(2));
  imageIndex = img;
  widthFactor = random.range(0.5, 2.5);
  const double w = scene().width;
  x = random.range(-w / 4, w * 3 / 4);
  front = random.wholeUpTo(1) == 0;
  depth = front ? depth::kCloudsFront : depth::kCloudsBack;
  // Comes after front is rolled, since pickSpeed halves the speed of front clouds; showWeather
  // likewise needs img.
  pickSpeed();
  showWeather(false);  // clouds are made after the time of day is drawn
}

// Sets only the wrap distance, 128 to 640 px for a 256 px image; onDraw does not scale the picture
// by it.
double Cloud::scaledWidth() const {
  return (sprite ? sprite->width : 256) * widthFactor;
}

void Cloud::pickSpeed() {
  moveSpeed = game().random().range(0.25, 0.75);
  if (front) moveSpeed /= 2;
}

void Cloud::onStep() {
  x += moveSpeed;
  // Tests x and not drawX, so scrolling the view cannot make a cloud wrap.
  if (x > scene().width + scaledWidth()) {
    x = -scaledWidth();
    pickSpeed();
  }
}

void Cloud::showWeather(bool raining) {
  // Rain wins over night: a cloud with img 1 shows frame 4 in rain, 7 on a dry night and 1 by day.
  imageIndex = img + (raining ? kDarkOffset : is_night(*this) ? kNightOffset : 0);
}

double Cloud::drawX() const {
  const engine::Scene& s = scene();
  const double p = scroll_ratio(s);
  // In a field 6000 px wide at a scroll ratio of 0.5, a front cloud shifts by 500 px and a back
  // one by 1750.
  return x + (front ? s.width / 6 : s.width - 2500) * p;
}

void Cloud::onDraw(engine::Renderer& r) const {
  if (!sprite) return;
  engine::SpriteDraw how;
  how.frame = static_cast<int>(imageIndex);
  how.alpha = imageAlpha;
  r.drawSprite(*sprite, drawX(), y, how);
}

}  // namespace ironmire
