// Trenches: improvement and wire; barbed wire; the control points, which report to the battle
// when one is taken (the battle decides). What the units in a trench or on a wire do to it and
// it to them (the list's places, capture, the flip, the bite) is the units' (units/capture.*),
// asked through the battle's FieldRules.
#include <algorithm>
#include <cmath>

#include "battlefield/barbwire.hpp"
#include "battlefield/field_pieces.hpp"
#include "battlefield/field_rules.hpp"
#include "core/battle_calls.hpp"
#include "core/battle_flow.hpp"
#include "core/field_ids.hpp"
#include "core/unit_sweep.hpp"
#include "core/unit_types.hpp"
#include "engine/core/game.hpp"
#include "engine/core/scene.hpp"
#include "engine/gfx/renderer.hpp"
#include "engine/gfx/sprite.hpp"
#include "presentation/battle_effects.hpp"
#include "presentation/lighting.hpp"
#include "shell/ironmire.hpp"

namespace ironmire {
namespace {

// Improves trenches over time, keeps their wire and counts down the control points. The kImprove
// timer drives a trench: its expiry calls level_trench, which raises the level, changes the
// picture or lays wire, and starts the timer again, while reset_trench puts all of this back.
// Trench and wire hold each other's ids, and a wire that goes clears the trench's. Emitters made
// in onCreate are given back in onDestroy.
constexpr int kLevelSeconds = 30;
constexpr int kStarBurst = 8;
constexpr int kDirtBurst = 60;

}  // namespace

// --- trench --------------------------------------------------------------------------------
void Trench::onCreate() {
  Ground::onCreate();
  applyBiome(false);
  // Counted in steps: 1800 at 60 steps a second. It is set before the first timer and reused for
  // each restart.
  levelTime = kLevelSeconds * scene().stepsPerSecond();
  setTimer(kImprove, levelTime);
  if (BattleEffects* fx = effects()) {
    sparkle_ = fx->P_System.createEmitter();
    fx->P_System.setRegion(sparkle_, x + kWidthPx / 2, x + kWidthPx / 2, y, y,
                           engine::EmitShape::Rectangle, engine::EmitSpread::Linear);
  }
  // Its place in TrenchList, with the units' places kept, and its click area.
  if (const BattleParts* parts = post_.parts) parts->fieldRules->trenchCreated(*this);
  // A lamp down in the pit.
  light_ = add_light(*this, LightShape::Round, x + kWidthPx / 2, y + kWidthPx / 2,
                     engine::Color::hex(0xFFFF00), 0.4, {0.75, 0.75, 0});
}

void Trench::onDestroy() {
  Ground::onDestroy();
  if (BattleEffects* fx = effects()) fx->P_System.destroyEmitter(sparkle_);
  remove_light(*this, light_);
}

void Trench::onStep() {
  const BattleParts* parts = post_.parts;
  if (!parts) return;
  // The capture, the bite and the flip are the units' rules.
  parts->fieldRules->trenchStep(*this, *parts);
  // Noted after trenchStep, so during that call lastOwner still holds the owner from the step
  // before.
  lastOwner = owner;
  if (parts->flow->paused == 1) holdTimer(kImprove);
}

void Trench::reset_trench() {
  level = 0;
  imageIndex = 0;
  ground_changed(*this);
  setTimer(kImprove, levelTime);
  // The wire is looked up while its id is still held; the clearing below also covers an id whose
  // wire is already gone.
  if (engine::Instance* wire = scene().find(barbwire)) scene().destroy(*wire);
  barbwire = {};
}

void Trench::level_trench() {
  if (level < maxLevel) {
    ++level;
    if (BattleEffects* fx = effects()) fx->P_System.burst(sparkle_, fx->Part_stars, kStarBurst);
  }
  // Levels 1 and 2 have frames of their own; level 3 leaves the frame alone and adds wire. While
  // the level stays at 3, a lost wire is laid again at a later call.
  if (level == 1 || level == 2) {
    imageIndex = level;
    ground_changed(*this);
  } else if (level == 3 && !scene().find(barbwire))
    layWire();
  setTimer(kImprove, levelTime);
}

void Trench::layWire() {
  const engine::Sprite* art = game().sprite("spr_barbwire");
  const double wireW = art ? art->width : kBlockPx;
  // The wire goes on the side facing the opponent: left of a computer trench, right of a player's.
  const double wx = owner == kComputer ? x - wireW : x + kWidthPx;
  barbwire = scene().create<Barbwire>(wx, ground_line_y(scene().height), owner, id()).id();
}

void Trench::onTimer(int timer) {
  // An unowned trench is not levelled and its timer is not set again here, so improvement stands
  // still until reset_trench or level_trench is called.
  if (timer == kImprove && owner != kNobody) level_trench();
}

// --- barbed wire -------------------------------------------------------------------------------
void Barbwire::onCreate() {
  setSprite(game().sprite("spr_barbwire"));
  imageSpeed = 0;
  depth = depth::kBridge - 1;
  if (BattleEffects* fx = battle_effects(scene())) {
    dirt_ = fx->P_System.createEmitter();
    const double w = sprite ? sprite->width : kBlockPx;
    fx->P_System.setRegion(dirt_, x, x + w, y - 4, y, engine::EmitShape::Rectangle,
                           engine::EmitSpread::Linear);
  }
  throwDirt();
}

void Barbwire::onStep() {
  if (const BattleParts* parts = battle_parts(*this)) parts->fieldRules->wireStep(*this, *parts);
}

void Barbwire::throwDirt() {
  if (BattleEffects* fx = battle_effects(scene()))
    fx->P_System.burst(dirt_, fx->Part_dirt, kDirtBurst);
}

void Barbwire::crush() {
  if (--tokenHealth <= 0) scene().destroy(*this);
}

void Barbwire::onDestroy() {
  // The burst comes out of dirt_, so it has to run before that emitter is destroyed.
  throwDirt();
  if (BattleEffects* fx = battle_effects(scene())) fx->P_System.destroyEmitter(dirt_);
  // The ids are compared because the trench may by now hold another wire, whose link must stay.
  if (auto* trench = scene().get<Trench>(parentTrench); trench && trench->barbwire == id())
    trench->barbwire = {};
}

// --- control points ----------------------------------------------------------------------------
void ControlPoint::onStep() {
  engine::Scene& s = scene();
  const BattleParts* parts = battle_parts(s);
  // A decided battle also ends the report below, which is otherwise made on every step that leaves
  // the countdown at or below 0.
  if (!parts || parts->flow->gameOver == 1) return;
  std::vector<engine::Instance*> on;
  parts->sweep->unitsIn(s, bounds(), on);
  const auto players = static_cast<int>(std::count_if(
      on.begin(), on.end(), [](const engine::Instance* u) { return u->isA(kPTokenType); }));
  const int computers = static_cast<int>(on.size()) - players;
  const int enemies = owner == kPlayer ? computers : players;
  const int friends = owner == kPlayer ? players : computers;
  countdown -= enemies;
  // Friends win back time but never beyond the start. On a player's point, 3 computer units and 1
  // player unit take off 2 per step; equal numbers cancel out.
  countdown = std::min(kStartCountdown, countdown + friends);
  if (countdown > 0) return;

  parts->calls->controlPointTaken(owner);
}

void ControlPoint::onDraw(engine::Renderer& r) const {
  if (!sprite) return;
  engine::SpriteDraw how;
  how.frame = static_cast<int>(imageIndex);
  r.drawSprite(*sprite, x, y, how);
  how.tint = engine::Color::hex(0xFF0000);
  // 0 at a full countdown and 0.75 with a quarter left, so the red deepens as the point falls.
  how.alpha = 1 - static_cast<double>(countdown) / kStartCountdown;
  if (how.alpha > 0) r.drawSprite(*sprite, x, y, how);
}

}  // namespace ironmire
