// Trenches: the ordered list, capture, the flip and its pay, improvement and wire, the fortified
// trench's bite; barbed wire; the control points that decide the battle.
#include <algorithm>
#include <cmath>

#include "battlefield/barbwire.hpp"
#include "battlefield/field_pieces.hpp"
#include "core/battle_flow.hpp"
#include "core/unit_sweep.hpp"
#include "engine/core/game.hpp"
#include "engine/core/random.hpp"
#include "engine/core/scene.hpp"
#include "engine/geom/placement.hpp"
#include "engine/gfx/renderer.hpp"
#include "engine/gfx/sprite.hpp"
#include "presentation/battle_effects.hpp"
#include "presentation/messages.hpp"
#include "shell/ironmire.hpp"
#include "shell/sound.hpp"
#include "ui/battle_controls.hpp"
#include "units/infantry.hpp"
#include "units/orders.hpp"
#include "units/token.hpp"

namespace ironmire {
namespace {

constexpr double kTrenchPay = 200;
constexpr double kLookAheadPx = 446;
constexpr int kLevelSeconds = 30;
constexpr int kStarBurst = 8;
constexpr int kDirtBurst = 60;

// Whether the two instances' exact shapes overlap.
bool shapesTouch(const engine::Instance& a, const engine::Instance& b) {
  const engine::Sprite* sa = a.shapeSprite();
  const engine::Sprite* sb = b.shapeSprite();
  if (!sa || !sb || sa->maskKind == engine::MaskKind::None ||
      sb->maskKind == engine::MaskKind::None)
    return false;
  const engine::Mask* ma = sa->mask(sa->frameAt(a.imageIndex));
  const engine::Mask* mb = sb->mask(sb->frameAt(b.imageIndex));
  return ma && mb && engine::masksOverlap(*ma, a.placement(), *mb, b.placement());
}

// Clears rally, silently, of every unit of the given types.
void clearRally(engine::Scene& s, std::initializer_list<const engine::ObjectType*> types) {
  for (const engine::ObjectType* t : types)
    s.each(*t, [](engine::Instance& i) { static_cast<Token&>(i).rally = 0; });
}

}  // namespace

void add_to_trench_list(BattleState& state, engine::Scene& scene, const Trench& trench) {
  auto& list = state.TrenchList;
  auto at = std::upper_bound(list.begin(), list.end(), trench.x,
                             [&](double x, engine::InstanceId other) {
                               const auto* t = scene.findEvenInactive(other);
                               return t && x < t->x;
                             });
  const int index = static_cast<int>(at - list.begin());
  const bool appended = at == list.end();
  list.insert(at, trench.id());
  if (appended) return;
  scene.each(kTokenType, [&](engine::Instance& i) {
    auto& unit = static_cast<Token&>(i);
    if (unit.lastTrench >= index) ++unit.lastTrench;
  });
}

// --- trench --------------------------------------------------------------------------------
void Trench::onCreate() {
  Ground::onCreate();
  applyBiome(false);
  levelTime = kLevelSeconds * scene().stepsPerSecond();
  setTimer(kImprove, levelTime);
  if (BattleEffects* fx = battle_effects(scene())) {
    sparkle_ = fx->P_System.createEmitter();
    fx->P_System.setRegion(sparkle_, x + kWidthPx / 2, x + kWidthPx / 2, y, y,
                           engine::EmitShape::Rectangle, engine::EmitSpread::Linear);
  }
  add_to_trench_list(ironmire(*this).battle(), scene(), *this);
  scene().create<TrenchButton>(x, y);
}

void Trench::onDestroy() {
  Ground::onDestroy();
  if (BattleEffects* fx = battle_effects(scene())) fx->P_System.destroyEmitter(sparkle_);
}

void Trench::capture() {
  engine::Scene& s = scene();
  // One look at the units in the area serves the capture and the fortified trench's bite.
  const BattleParts* parts = battle_parts(s);
  if (!parts) return;
  std::vector<engine::Instance*>& inside = unitsHere_;
  parts->sweep->unitsIn(s, captureArea(), inside);
  bool players = false, computers = false;
  for (const engine::Instance* u : inside) (u->isA(kPTokenType) ? players : computers) = true;
  const double gy = ground_line_y(s.height);
  if (players && !computers && owner != kPlayer) {
    owner = kPlayer;
    const auto* ahead = static_cast<const Trench*>(s.nearest(x + kLookAheadPx, gy, Trench::kType));
    if (ahead && ahead->owner == kComputer)
      clearRally(s, {&Soldier::kPlayerType, &Flamethrower::kPlayerType});
  }
  if (computers && !players && owner != kComputer) {
    owner = kComputer;
    const auto* ahead = static_cast<const Trench*>(s.nearest(x - kLookAheadPx, gy, Trench::kType));
    if (ahead && ahead->owner == kPlayer) clearRally(s, {&Soldier::kComputerType});
  }
  // The capture area reaches past the pit's lips; the bite only those touching the trench.
  if (level >= 2)
    for (engine::Instance* unit : inside)
      if (shapesTouch(*unit, *this)) barbwire_damage(*this, owner, *unit);
}

void Trench::onStep() {
  capture();
  if (owner != lastOwner) flip_trench();
  lastOwner = owner;
  if (const BattleParts* parts = battle_parts(*this); parts && parts->flow->paused == 1)
    holdTimer(kImprove);
}

void Trench::flip_trench() {
  Ironmire& game = ironmire(*this);
  BattleState& battle = game.battle();
  engine::Scene& s = scene();
  const double popX = x + kWidthPx / 2, popY = y - 24;
  if (owner == kPlayer) {
    s.create<TextPop>(popX, popY, "Trench won!", message_colors::kYellow);
    battle.PGold += kTrenchPay;
    s.create<TextPop>(popX + 56, popY + 20, "+200", message_colors::kYellow, true);
    play_sfx(game, "snd_trench_won", sound_priority::kSting);
    hold_troops(s);
  } else if (owner == kComputer) {
    s.create<TextPop>(popX, popY, "Trench lost!", message_colors::kDarkRed);
    battle.EGold += kTrenchPay;
    s.create<TextPop>(popX + 56, popY + 20, "+200", message_colors::kDarkRed, true);
    play_sfx(game, "snd_trench_lost", sound_priority::kSting);
  }
  reset_trench();
}

void Trench::reset_trench() {
  level = 0;
  imageIndex = 0;
  scene().invalidateIndex(Trench::kType);  // its frame, so its shape, may have changed
  ground_changed(*this);
  setTimer(kImprove, levelTime);
  if (engine::Instance* wire = scene().find(barbwire)) scene().destroy(*wire);
  barbwire = {};
}

void Trench::level_trench() {
  if (level < maxLevel) {
    ++level;
    if (BattleEffects* fx = battle_effects(scene())) fx->P_System.burst(sparkle_, fx->Part_stars, kStarBurst);
  }
  if (level == 1 || level == 2) {
    imageIndex = level;
    scene().invalidateIndex(Trench::kType);
    ground_changed(*this);
  }
  else if (level == 3 && !scene().find(barbwire)) layWire();
  setTimer(kImprove, levelTime);
}

void Trench::layWire() {
  const engine::Sprite* art = game().sprite("spr_barbwire");
  const double wireW = art ? art->width : kBlockPx;
  const double wx = owner == kComputer ? x - wireW : x + kWidthPx;
  barbwire = scene().create<Barbwire>(wx, ground_line_y(scene().height), owner, id()).id();
}

void Trench::onTimer(int timer) {
  if (timer == kImprove && owner != kNobody) level_trench();
}

// --- barbed wire -------------------------------------------------------------------------------
void barbwire_damage(engine::Instance& hurter, int owner, engine::Instance& unit) {
  auto& token = static_cast<Token&>(unit);
  if (token.owner == owner) return;
  engine::Random& random = hurter.game().random();
  const int odds = hurter.scene().stepsPerSecond() / 2 + 1;
  if (random.wholeUpTo(odds - 1) == 0) token.tokenHealth -= static_cast<double>(random.wholeRange(1, 6));
}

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
  const BattleParts* parts = battle_parts(*this);
  if (!parts) return;
  parts->sweep->unitsIn(scene(), bounds(), unitsHere_);
  for (engine::Instance* unit : unitsHere_) barbwire_damage(*this, owner, *unit);
}

void Barbwire::throwDirt() {
  if (BattleEffects* fx = battle_effects(scene())) fx->P_System.burst(dirt_, fx->Part_dirt, kDirtBurst);
}

void Barbwire::crush() {
  if (--tokenHealth <= 0) scene().destroy(*this);
}

void Barbwire::onDestroy() {
  throwDirt();
  if (BattleEffects* fx = battle_effects(scene())) fx->P_System.destroyEmitter(dirt_);
  if (auto* trench = scene().get<Trench>(parentTrench); trench && trench->barbwire == id())
    trench->barbwire = {};
}

// --- control points ----------------------------------------------------------------------------
void ControlPoint::onStep() {
  engine::Scene& s = scene();
  const BattleParts* parts = battle_parts(s);
  if (!parts || parts->flow->gameOver == 1) return;
  BattleFlow& flow = *parts->flow;
  std::vector<engine::Instance*> on;
  parts->sweep->unitsIn(s, bounds(), on);
  const auto players =
      static_cast<int>(std::count_if(on.begin(), on.end(), [](const engine::Instance* u) { return u->isA(kPTokenType); }));
  const int computers = static_cast<int>(on.size()) - players;
  const int enemies = owner == kPlayer ? computers : players;
  const int friends = owner == kPlayer ? players : computers;
  countdown -= enemies;
  countdown = std::min(kStartCountdown, countdown + friends);
  if (countdown > 0) return;

  Ironmire& game = ironmire(*this);
  BattleState& battle = game.battle();
  if (owner == kComputer) {
    flow.winner = kPlayer;
  } else {
    flow.winner = kComputer;
    play_sfx(game, "snd_defeat", sound_priority::kSting);
  }
  flow.gameOver = 1;
  battle.Time = flow.clockText();
  battle.CanSpawn = 0;
}

void ControlPoint::onDraw(engine::Renderer& r) const {
  if (!sprite) return;
  engine::SpriteDraw how;
  how.frame = static_cast<int>(imageIndex);
  r.drawSprite(*sprite, x, y, how);
  how.tint = engine::Color::hex(0xFF0000);
  how.alpha = 1 - static_cast<double>(countdown) / kStartCountdown;
  if (how.alpha > 0) r.drawSprite(*sprite, x, y, how);
}

}  // namespace ironmire
