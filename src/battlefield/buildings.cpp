// Camps, roosts and broken trenches: who holds them, the spawn points held camps move, a farm's
// pay, construction by engineers, a roost's facing and drawing, and a broken trench dug out into
// a trench. A roost's crew and its shots are the units' (units/roost_crew.*), asked through the
// battle's FieldRules.
#include "battlefield/buildings.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "battlefield/field_pieces.hpp"
#include "battlefield/field_rules.hpp"
#include "core/battle_flow.hpp"
#include "core/presentation_flags.hpp"
#include "core/spawn_points.hpp"
#include "engine/core/game.hpp"
#include "engine/core/random.hpp"
#include "engine/core/scene.hpp"
#include "engine/gfx/renderer.hpp"
#include "engine/gfx/sprite.hpp"
#include "presentation/lighting.hpp"
#include "presentation/messages.hpp"
#include "shell/ironmire.hpp"
#include "shell/sound.hpp"

namespace ironmire {
namespace {

// The gap between a building's top and its message. Heights are subtracted from y, as y grows
// downwards and a building's y is its foot.
constexpr double kPopAbovePx = 8;

// Zero without a sprite, which puts a message just above the building's foot.
double imageHeight(const engine::Instance& i) {
  return i.sprite ? i.sprite->height : 0;
}

// A message over the middle of a building's top.
void popOver(engine::Scene& scene, double left, double width, const engine::Instance& building,
             const char* text, engine::Color colour) {
  scene.create<TextPop>(left + width / 2, building.y - imageHeight(building) - kPopAbovePx, text,
                        colour);
}

// Every side but the player gets red, kNobody included, so callers ask only once a side holds the
// building.
engine::Color sideColour(int side) {
  return side == kPlayer ? message_colors::kYellow : message_colors::kRed;
}

}  // namespace

// --- camps ---------------------------------------------------------------------------------------
void Camp::onCreate() {
  applyBiome(false);
  // Trenches not yet in TrenchList are not found here. camp_update passes over a camp until it can
  // get both its trenches, so camps_find_trenches has to run again once the list changes.
  find_trenches();
  spawnX = x + kSpawnOffsetPx;
  lightUp();
}

void Camp::lightUp() {
  // The camp's lamp; by night its windows glow too. Nothing when lighting is off.
  const double h = sprite ? sprite->height : 112;
  // Barracks have their lamp and windows at other places than the other camps. With the fallback
  // height of 112, the lamp hangs at y - 48 on barracks and at y - 80 elsewhere.
  const bool barracks = isA(Barracks::kType);
  add_light(*this, LightShape::Camp, x + kSpawnOffsetPx, y - h + (barracks ? 64 : 32),
            engine::colors::kWhite, 0.5);
  if (!is_night(*this)) return;
  const LightLook window{barracks ? 0.25 : 0.6, barracks ? 0.25 : 0.6, 0};
  const double wy = barracks ? y - 32 : y - h / 2;
  for (const double wx : barracks ? std::array{x, x + 90} : std::array{x + 8, x + 82})
    add_light(*this, LightShape::Round, wx, wy, engine::colors::kWhite, 0.5, window);
}

// Relies on TrenchList running from left to right: the last trench left of the camp wins, with its
// successor as the right one. With trenches at 100, 500 and 900, a camp at 600 gets 500 and 900. A
// camp beyond 900 gets the same pair, as the last trench is never a left one; a camp before 100
// gets none.
void Camp::find_trenches() {
  const engine::Scene& s = scene();
  const auto& list = ironmire(*this).battle().TrenchList;
  leftTrench = rightTrench = {};
  // Written as i + 1 < size because size() - 1 would wrap round on an empty list.
  for (std::size_t i = 0; i + 1 < list.size(); ++i) {
    const engine::Instance* t = s.findEvenInactive(list[i]);
    if (!t || t->x >= x) continue;
    leftTrench = list[i];
    rightTrench = list[i + 1];
  }
}

void Camp::applyBiome(bool snow) {
  FieldPiece::applyBiome(snow);
  const BattleParts* parts = battle_parts(*this);
  const bool night =
      parts && parts->presentation->night == 1 && ironmire(*this).state().LightingOn == 1;
  // Frames are 0 for day, 1 for night, 2 for snow by day and 3 for snow by night. Night counts
  // only while lighting is on.
  imageIndex = (snow ? 2 : 0) + (night ? 1 : 0);
}

void Barracks::onCreate() {
  Camp::onCreate();
  ironmire(*this).battle().addCamp(Battle::CampKind::kBarracks, id());
}

void Factory::onCreate() {
  Camp::onCreate();
  ironmire(*this).battle().addCamp(Battle::CampKind::kFactory, id());
}

void Farm::onCreate() {
  Camp::onCreate();
  ironmire(*this).battle().addCamp(Battle::CampKind::kFarm, id());
  // Timers count steps, so the seconds are turned into steps at the scene's rate.
  rate = kPaySeconds * scene().stepsPerSecond();
  setTimer(kPay, rate);
}

void Farm::onTimer(int timer) {
  if (timer != kPay) return;
  // Rearmed before the owner is looked at, so a farm nobody holds keeps its beat and pays a new
  // owner at the next one.
  setTimer(kPay, rate);
  if (owner == kNobody) return;
  Battle& battle = ironmire(*this).battle();
  battle.sideOf(owner).earn(goldGive);
  const double w = sprite ? sprite->width : 90;
  pop_money(scene(), x + w / 2, y - imageHeight(*this), goldGive,
            owner == kPlayer ? message_colors::kYellow : message_colors::kDarkRed);
}

// Needed whenever TrenchList changes, since each camp keeps the ids of its two neighbours.
void camps_find_trenches(engine::Scene& scene) {
  scene.eachOf<Camp>(Camp::kType, [](Camp& camp) { camp.find_trenches(); });
}

// A camp follows the trenches on both sides of it: one holder for both takes it, anything else
// leaves it contested. Each change is announced once, because the new owner is stored and the next
// call finds nothing to change.
void camp_update(engine::Scene& scene) {
  Ironmire& game = ironmire_of(scene);
  scene.eachOf<Camp>(Camp::kType, [&](Camp& camp) {
    const auto* left = scene.get<Trench>(camp.leftTrench);
    const auto* right = scene.get<Trench>(camp.rightTrench);
    if (!left || !right || (left->owner == camp.owner && right->owner == camp.owner)) return;
    const double w = camp.sprite ? camp.sprite->width : 90;
    // Two neutral trenches (a repaired one beside another) hand the camp to nobody: contested.
    if (left->owner == right->owner && left->owner != kNobody) {
      camp.owner = left->owner;
      popOver(scene, camp.x, w, camp, "Camp captured!", sideColour(camp.owner));
      audio_play_if_not_playing(game, "snd_camp_captured", sound_priority::kSting);
    } else if (camp.owner != kNobody) {
      camp.owner = kNobody;
      popOver(scene, camp.x, w, camp, "Camp contested", message_colors::kWhite);
    }
  });
  // Comes after the loop because the spawn chains read the owners just settled.
  find_spawn_x(scene, SpawnChain::kBarracks);
  find_spawn_x(scene, SpawnChain::kFactories);
}

void find_spawn_x(engine::Scene& scene, SpawnChain kind) {
  const BattleParts* parts = battle_parts(scene);
  if (!parts) return;
  Battle& battle = ironmire_of(scene).battle();
  const bool barracks = kind == SpawnChain::kBarracks;
  const auto& list = barracks ? battle.BarracksList : battle.FactoryList;
  // Walks the list from one end while the camps there are the side's.
  auto chain = [&](Side& side, auto first, auto last) {
    // Starts again from the side's own start point on each call, so losing a camp moves the spawn
    // back as well as gaining one moves it forward.
    double at = barracks ? side.spawn.startBarracksX : side.spawn.startFactoryX;
    for (auto it = first; it != last; ++it) {
      const auto* camp = scene.get<Camp>(*it);
      // The first camp not held breaks the chain. If the player holds the first, second and fourth
      // camps, the spawn is at the second.
      if (!camp || camp->owner != side.owner) break;
      at = camp->spawnX;
    }
    side.moveSpawn(barracks, at);
  };
  chain(battle.player, list.begin(), list.end());
  // The computer's chain runs from the far end of the same list, so the lists must be in order
  // across the field.
  chain(battle.computer, list.rbegin(), list.rend());
}

// --- buildables ---------------------------------------------------------------------------------
void Buildable::onCreate() {
  applyBiome(false);
  // Kept apart from x, which Roost::face moves when it mirrors the sprite.
  xOrigin = x;
}

double Buildable::width() const {
  return sprite ? sprite->width : 2 * kBlockPx;
}

// One unit of work by a side's engineer. The first to work on a neutral site claims it; work on
// the other side's site is refused with false and adds nothing.
bool Buildable::work(int side) {
  if (owner != kNobody && owner != side) return false;
  owner = side;
  ++constructed;
  return true;
}

void Buildable::onStep() {
  if (constructed < constMax) return;
  built = 1;
  // Cleared so that finished() does not run again on the next step.
  constructed = 0;
  // Before finished(), because a roost's owner is taken from its nearest trench and
  // Roost::finished passes that owner on.
  buildable_update(scene());
  finished();
}

Buildable* site_under(const engine::Scene& scene, double x) {
  Buildable* found = nullptr;
  scene.eachOf<Buildable>(Buildable::kType, [&](Buildable& site) {
    // The right edge is excluded, so of two sites that touch, the point between them belongs to
    // the right one. The first match is kept.
    if (!found && x >= site.left() && x < site.left() + site.width()) found = &site;
  });
  return found;
}

void buildable_update(engine::Scene& scene) {
  const double gy = ground_line_y(scene.height);
  scene.eachOf<Roost>(Roost::kType, [&](Roost& roost) {
    // Measured from left(), as a roost's x jumps by its width when it turns.
    const double middle = roost.left() + roost.width() / 2;
    const auto* nearest = static_cast<const Trench*>(scene.nearest(middle, gy, Trench::kType));
    const int owner = nearest ? nearest->owner : kNobody;
    if (owner == roost.owner) return;
    roost.owner = owner;
    // A contested roost keeps the way it was facing.
    if (owner == kNobody) {
      popOver(scene, roost.left(), roost.width(), roost, "Roost contested", message_colors::kWhite);
      return;
    }
    roost.face(owner);
    popOver(scene, roost.left(), roost.width(), roost, "Roost captured!", sideColour(owner));
  });
}

// --- roosts -------------------------------------------------------------------------------------
void Roost::onCreate() {
  Buildable::onCreate();
  fireRate = reloadSteps(scene().stepsPerSecond());
  // Only the facing is drawn by lot; the owner is left alone. Buildable::onCreate must have set
  // xOrigin by now, since face() places the roost from it.
  face(game().random().wholeUpTo(1) == 0 ? kPlayer : kComputer);
}

void Roost::applyBiome(bool snow) {
  // Carries the facing across the base call, so a change of biome does not turn the roost.
  const double xscale = imageXScale;
  FieldPiece::applyBiome(snow);
  imageXScale = xscale;
  imageIndex = snow ? 1 : 0;
}

void Roost::face(int side) {
  const bool right = side != kComputer;
  imageXScale = right ? 1 : -1;
  // A mirrored sprite extends to the left of x, so x moves to the other edge to cover the same
  // ground. With xOrigin 400 and width 120, facing left puts x at 520.
  x = right ? xOrigin : xOrigin + width();
  // x has changed, so what the scene has indexed for this roost is out of date.
  scene().invalidateIndex(*this);
}

void Roost::finished() {
  const BattleParts* parts = battle_parts(*this);
  // The owner may be nobody even after an engineer's work, if the nearest trench is neutral; no
  // crew is asked for then.
  if (parts && owner != kNobody) parts->fieldRules->roostBuilt(*this, owner);
}

void Roost::onStep() {
  Buildable::onStep();
  const BattleParts* parts = battle_parts(*this);
  if (!parts) return;
  if (parts->flow->paused == 1) {
    // A pause must not let the gun reload, so the timer is held and no shot is asked for.
    holdTimer(kReload);
    return;
  }
  if (built == 1) parts->fieldRules->roostFire(*this, *parts);
}

void Roost::onTimer(int timer) {
  if (timer == kReload) canFire = 1;
}

void Roost::onDraw(engine::Renderer& r) const {
  engine::SpriteDraw how;
  how.xscale = imageXScale;
  if (const engine::Sprite* gun = game().sprite(gunStem_)) {
    if (built == 1) {
      r.drawSprite(*gun, x, y, how);
    } else {
      // An unfinished gun is frame 1 with the finished frame 0 fading in over it: 5 of 20 units of
      // work give an alpha of 0.25.
      how.frame = 1;
      r.drawSprite(*gun, x, y, how);
      how.frame = 0;
      how.alpha = static_cast<double>(constructed) / constMax;
      if (how.alpha > 0) r.drawSprite(*gun, x, y, how);
    }
  }
  if (!sprite) return;
  engine::SpriteDraw base;
  base.xscale = imageXScale;
  base.frame = static_cast<int>(imageIndex);
  // Drawn last, so the base covers the lower layer of the gun.
  r.drawSprite(*sprite, x, y, base);
}

// --- broken trenches ----------------------------------------------------------------------------
void BrokenTrench::onCreate() {
  Buildable::onCreate();
  // The mask is an instance of its own; its id is kept so that onDestroy can remove it.
  mask_ = scene().create<BrokenTrenchMask>(x, y).id();
}

void BrokenTrench::applyBiome(bool snow) {
  // Remembered for the fading trench in onDraw and for the new trench in becomeTrench.
  snow_ = snow;
  Buildable::applyBiome(snow);
}

void BrokenTrench::onStep() {
  // Buildable::onStep sets built in one step and the trench is made in the next. The return
  // matters, as this instance has just been destroyed.
  if (built == 1) {
    becomeTrench();
    return;
  }
  Buildable::onStep();
}

void BrokenTrench::becomeTrench() {
  engine::Scene& s = scene();
  // The new trench takes its place in TrenchList and gets its click area as it is made; the
  // camps' owners follow at the next flip.
  s.create<Trench>(xOrigin, y).applyBiome(snow_);
  // Only after the new trench is in TrenchList, or the camps beside it would keep their old
  // neighbours.
  camps_find_trenches(s);
  s.destroy(*this);
}

void BrokenTrench::onDestroy() {
  if (engine::Instance* m = scene().find(mask_)) scene().destroy(*m);
}

void BrokenTrench::onDraw(engine::Renderer& r) const {
  Instance::onDraw(r);
  if (constructed <= 0) return;
  if (const engine::Sprite* trench =
          game().sprite(snow_ ? "spr_trench_snow" : "spr_trench_swamp")) {
    engine::SpriteDraw how;
    // The whole trench fades in over the broken one as the work goes on.
    how.alpha = static_cast<double>(constructed) / constMax;
    r.drawSprite(*trench, x, y, how);
  }
}

void BrokenTrenchMask::onCreate() {
  Ground::onCreate();
  applyBiome(false);
  visible = false;
}

}  // namespace ironmire
