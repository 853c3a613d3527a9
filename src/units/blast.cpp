// Blasts and smoke.
#include "units/blast.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "battlefield/field_pieces.hpp"
#include "battlefield/scenery.hpp"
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
#include "units/token.hpp"

namespace ironmire {
namespace {

// Creating a BlastRadius starts its sound, particles and light and leaves a SmokeSource; its
// timers then open and close the short window in which a collision costs a unit health. Damage is
// taken straight off the unit's tokenHealth, while scenery is hit whether that window is open or
// not. Both classes look up the BattleEffects each time they need it and skip the particles when
// there is none. What they acquire on creation, emitters and light, they hand back in onDestroy.
constexpr int kLifeSteps = 14;
constexpr int kExplosionParticlesPerStep = 5;
constexpr int kSmokeSeconds = 30;

}  // namespace

double BlastRadius::damage(engine::Random& random, double startHealth, bool inTrench) {
  double d = 0;
  // wholeUpTo includes its limit, so 0 comes up once in five rolls. With 500 start health the low
  // roll reaches 250 and is cut to 200; with 60 it gives 0 to 30. The usual roll of 100 to 200
  // becomes about 33 to 67 in a trench.
  if (random.wholeUpTo(4) == 0)
    d = std::min(200.0,
                 static_cast<double>(random.wholeUpTo(static_cast<std::int64_t>(startHealth / 2))));
  else
    d = 100 + static_cast<double>(random.wholeUpTo(100));
  return inTrench ? d / 3 : d;
}

void BlastRadius::onCreate() {
  setSprite(game().sprite("spr_blast"));
  imageSpeed = 0;
  depth = -80;
  setTimer(kArm, 1);
  setTimer(kDisarm, 2);
  setTimer(kEnd, kLifeSteps);
  post_.sounds->play("snd_explosion", sound_priority::kBlast);
  if (BattleEffects* fx = effects()) {
    emitter_ = fx->P_System.createEmitter();
    followWithEmitter();
    fx->P_System.stream(emitter_, &fx->Part_explo, kExplosionParticlesPerStep);
  }
  light_ = add_light(*this, LightShape::Round, x, y, engine::Color::hex(0xFFA040), 0.5);
  const double groundY = ground_line_y(scene().height);
  scene().create<SmokeSource>(x, groundY, post_.parts);
  collideWith(Scenery::kType);
}

const engine::ObjectType* BlastRadius::hurtType() const {
  if (type == 1) return &kETokenType;
  if (type == 2) return &kPTokenType;
  return nullptr;
}

void BlastRadius::followWithEmitter() {
  BattleEffects* fx = effects();
  if (!fx) return;
  const double w = sprite ? sprite->width : 128, h = sprite ? sprite->height : 96;
  fx->P_System.setRegion(emitter_, x - w / 4, x + w / 4, y - h / 4, y + h / 16,
                         engine::EmitShape::Ellipse, engine::EmitSpread::Gaussian);
}

void BlastRadius::onStep() {
  ++ageSteps_;
  followWithEmitter();
}

void BlastRadius::onTimer(int timer) {
  // Units are met only in the one hurting step: a blast lies over a crowd for 14 steps, and
  // testing it against every unit there in each of them would cost the most of a step.
  // In a battle the units it hurts are found in its collision pass, through the side's boxes
  // (a blast over a crowd meets hundreds); elsewhere through collision events.
  const engine::ObjectType* hurts = hurtType();
  const bool byBoxes = post_.parts && post_.parts->unitBoxes;
  if (timer == kArm) {
    doesDamage = 1;
    if (hurts && byBoxes) wantsCollisionPass = true;
    if (hurts && !byBoxes) collideWith(*hurts);
  } else if (timer == kDisarm) {
    doesDamage = 0;
    wantsCollisionPass = false;
    if (hurts && !byBoxes) stopColliding(*hurts);
  } else if (timer == kEnd)
    scene().destroy(*this);
}

void BlastRadius::onCollision(const engine::ObjectType& with, engine::Instance& other) {
  // Must come first: scenery ignores doesDamage, and the cast to Token below holds only for units.
  if (&with == &Scenery::kType) {
    static_cast<Scenery&>(other).hitByBlast();
    return;
  }
  if (doesDamage != 1) return;
  auto& unit = static_cast<Token&>(other);
  unit.tokenHealth -= damage(game().random(), unit.startHealth, unit.inTrench == 1);
}

void BlastRadius::onCollisionPass() {
  const engine::ObjectType* hurts = hurtType();
  UnitBoxes* boxes = post_.parts ? post_.parts->unitBoxes : nullptr;
  const engine::Sprite* shape = shapeSprite();
  if (doesDamage != 1 || !hurts || !boxes || !shape || shape->maskKind == engine::MaskKind::None)
    return;
  const engine::Mask* frameMask = shape->mask(shape->frameAt(imageIndex));
  if (!frameMask) return;
  // Two full unturned boxes meet where their boxes do, as the scene's own test finds;
  // anything else is asked of the scene.
  const bool fullBox = frameMask->full() && imageAngle == 0 && std::isfinite(x) && std::isfinite(y);
  const engine::Rect me = bounds();
  if (!std::isfinite(me.left) || !std::isfinite(me.right)) return;
  // Each unit's roll is drawn in the order the scene's collision events would meet them, so
  // the battle's random numbers go to the same units: the units met are marked by their place
  // in the side's walk, a bit each, and read back in that order.
  const std::vector<engine::Instance*>& walk = boxes->walk(scene(), *hurts);
  marks_.assign((walk.size() + 63) / 64, 0);
  boxes->near(scene(), *hurts, me, [&](const UnitBoxes::Box& box) {
    const bool byBoxes = fullBox && box.fullBox;
    if (byBoxes && !engine::fullBoxesMeet(me, box.rect)) return;
    engine::Instance& unit = *box.unit;
    if (!unit.active()) return;
    if (byBoxes || engine::Scene::shapesMeet(*this, unit))
      marks_[box.order / 64] |= std::uint64_t{1} << (box.order % 64);
  });
  engine::Random& random = game().random();
  for (std::size_t w = 0; w < marks_.size(); ++w)
    for (std::uint64_t bits = marks_[w]; bits != 0; bits &= bits - 1) {
      auto& unit =
          static_cast<Token&>(*walk[w * 64 + static_cast<std::size_t>(std::countr_zero(bits))]);
      unit.tokenHealth -= damage(random, unit.startHealth, unit.inTrench == 1);
    }
}

void BlastRadius::onDestroy() {
  if (BattleEffects* fx = effects()) fx->P_System.destroyEmitter(emitter_);
  remove_light(*this, light_);
}

void BlastRadius::onDraw(engine::Renderer& r) const {
  if (!sprite) return;
  // The flash of the blast: bright at once, gone by the end of its life.
  engine::SpriteDraw how;
  // Fades in a straight line, so alpha is 0.5 at age 7; the max keeps it from going negative after
  // step 14.
  how.alpha = std::max(0.0, 1.0 - static_cast<double>(ageSteps_) / kLifeSteps);
  // Swells from 0.7 to full size over the first four steps, for example 0.85 at age 2.
  const double grow = 0.7 + 0.3 * std::min(1.0, ageSteps_ / 4.0);
  how.xscale = how.yscale = grow;
  r.setBlend(engine::BlendMode::Add);
  r.drawSprite(*sprite, x, y, how);
  // The blend mode stays set on the renderer, so it is put back for whatever is drawn next.
  r.setBlend(engine::BlendMode::Normal);
}

void SmokeSource::onCreate() {
  setSprite(game().sprite("spr_smoke_source"));
  visible = false;
  engine::Scene& s = scene();
  const double groundY = ground_line_y(s.height);
  if (river_at(s, x, groundY)) {
    s.destroy(*this);
    return;
  }
  if (BattleEffects* fx = effects()) {
    smoke_ = fx->P_System_Back.createEmitter();
    fog_ = fx->P_System_Back.createEmitter();
    for (engine::EmitterId e : {smoke_, fog_})
      fx->P_System_Back.setRegion(e, x - width, x + width, y + 20, y + 30,
                                  engine::EmitShape::Rectangle, engine::EmitSpread::Gaussian);
    fx->P_System_Back.stream(smoke_, &fx->Part_smoke, 1);
    fx->P_System_Back.stream(fog_, &fx->Part_fog, 1);
  }
  setTimer(0, kSmokeSeconds * s.stepsPerSecond());
  collideWith(River::kType);
  light_ = add_light(*this, LightShape::Smoke, x, y + 30, engine::Color::hex(0xFFFF00), 0.2,
                     {1, 1, -180});
}

void SmokeSource::onTimer(int timer) {
  if (timer == 0) scene().destroy(*this);
}

void SmokeSource::onCollision(const engine::ObjectType&, engine::Instance&) {
  scene().destroy(*this);
}

void SmokeSource::onDestroy() {
  if (BattleEffects* fx = effects()) {
    fx->P_System_Back.destroyEmitter(smoke_);
    fx->P_System_Back.destroyEmitter(fog_);
  }
  remove_light(*this, light_);
}

}  // namespace ironmire
