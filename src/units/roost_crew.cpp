// Roost crews and the roosts' shots.
#include "units/roost_crew.hpp"

#include <cmath>

#include "battlefield/field_pieces.hpp"
#include "battlefield/scenery.hpp"
#include "engine/core/game.hpp"
#include "engine/core/random.hpp"
#include "engine/core/scene.hpp"
#include "engine/gfx/sprite.hpp"
#include "presentation/battle_effects.hpp"
#include "presentation/lighting.hpp"
#include "presentation/messages.hpp"
#include "shell/ironmire.hpp"
#include "shell/sound.hpp"
#include "units/shells.hpp"

namespace ironmire {
namespace {

constexpr int kMuzzleParticles = 10;
constexpr double kGunMuzzleRisePx = 50;
// The mortar's mouth, from the roost's left edge and base: at its right end facing right, at its
// left end facing left.
constexpr double kMortarMouthRightPx = 62, kMortarMouthLeftPx = 2;
constexpr double kMortarMouthRisePx = 62, kMortarMouthRiseLeftPx = 61;
constexpr double kPopAbovePx = 8;

engine::Color crewColour(bool player) {
  return player ? message_colors::kYellow : message_colors::kRed;
}

// The enemy unit a roost of `side` fires at: the front unit of all kinds (ground only: the
// front ground unit), or null when the enemy has none.
Token* enemyFront(const engine::Scene& scene, const Battle& battle, int side, bool groundOnly) {
  const Side& enemy = battle.side(side != kPlayer);
  const auto front = groundOnly ? enemy.frontGround() : enemy.front();
  return front ? token_at(scene, *front) : nullptr;
}

// How far a unit stands ahead of the roost toward the enemy of `side` (negative behind it).
double aheadOfRoost(const Roost& roost, int side, const Token& unit) {
  return side == kPlayer ? unit.x - roost.left() : roost.left() - unit.x;
}

void reload(Roost& roost, int steps) {
  roost.canFire = 0;
  roost.setTimer(Roost::kReload, steps);
}

void gunFire(Roost& roost, const BattleParts& parts) {
  engine::Scene& s = roost.scene();
  const int side = roost.owner;
  Token* target = enemyFront(s, *parts.battle, side, false);
  if (!target || aheadOfRoost(roost, side, *target) >= roost.range) return;
  // A dead or hidden target costs no shot: the gun tries again next step.
  const double muzzleX = roost.left() + roost.width() * (side == kPlayer ? 0.75 : 0.25);
  if (target->tokenHealth <= 0 ||
      cornfield_blocks_shot(s, muzzleX, target->x, ground_line_y(s.height)))
    return;
  engine::Random& random = roost.game().random();
  if (random.wholeUpTo(6) != 1) {
    target->tokenHealth -= 2 + std::round(random.realUpTo(2));
    if (BattleEffects* fx = parts.effects)
      fx->P_System.emit(muzzleX, roost.y - kGunMuzzleRisePx, fx->Part_muzzle, kMuzzleParticles);
    muzzle_flash_light(roost, muzzleX, roost.y - kGunMuzzleRisePx, kSmallArmsFlash);
  }
  roost.post().sounds->playIfNotPlaying("snd_machine_gun", sound_priority::kShot);
  reload(roost, roost.fireRate);
}

void mortarFire(Roost& roost, const BattleParts& parts) {
  engine::Scene& s = roost.scene();
  const int side = roost.owner;
  const Token* front = enemyFront(s, *parts.battle, side, true);
  if (!front || aheadOfRoost(roost, side, *front) >= roost.range) return;
  const bool player = side == kPlayer;
  const double mx = roost.left() + (player ? kMortarMouthRightPx : kMortarMouthLeftPx);
  const double my = roost.y - (player ? kMortarMouthRisePx : kMortarMouthRiseLeftPx);
  // The shell picks its own target and flight.
  ArtillaryShell::fire(roost.post(), s, side, mx, my);
  if (BattleEffects* fx = parts.effects)
    fx->P_System.emit(mx, my, fx->Part_muzzle, kMuzzleParticles);
  muzzle_flash_light(roost, mx, my);
  roost.post().sounds->play("snd_artillery_fire", sound_priority::kShot);
  reload(roost, roost.fireRate);
}

}  // namespace

// --- crew ------------------------------------------------------------------------------------
void RoostCrew::onCreate() {
  applyStats(UnitKind::Roost);
  const Roost* site = scene().get<Roost>(master);
  if (site) {
    setSprite(site->sprite);
    imageIndex = site->imageIndex;
  }
  imageSpeed = 0;
  const double h = sprite ? sprite->height : 64;
  const double w = site ? site->width() : 64;
  const double left = site ? site->left() : x;
  scene().create<TextPop>(left + w / 2, y - h - kPopAbovePx, "Roost built!", crewColour(player()));
  sounds().play("snd_roost_built", sound_priority::kSting);
  Token::onCreate();
  // Over the roost's blocks, whichever way the roost faces.
  if (site) imageXScale = site->imageXScale;
}

void RoostCrew::onStep() {
  if (tokenHealth > 0) return;
  if (auto* site = scene().get<Roost>(master)) {
    site->built = 0;
    site->constructed = 0;
    const double h = site->sprite ? site->sprite->height : 64;
    scene().create<TextPop>(site->left() + site->width() / 2, site->y - h - kPopAbovePx,
                            "Roost destroyed!", crewColour(player()));
  }
  sounds().play("snd_roost_destroyed", sound_priority::kBlast);
  scene().destroy(*this);
}

void RoostCrew::onEndStep() {
  if (ownSide().immunity == 1) tokenHealth = startHealth;
  // The computer's crew reaches for a point one image width right of the nearest player unit.
  contactDamage(player() ? 0 : (sprite ? sprite->width : 0));
  noteHealth();
}

void RoostCrew::onDraw(engine::Renderer& r) const {
  if (showHealthbar != 1 || !sprite) return;
  drawHealthBar(r, bounds().left + sprite->width / 6);
}

// --- the roosts' side of the units ---------------------------------------------------------
void roost_built(Roost& roost, int side) {
  const engine::ObjectType& type =
      side == kPlayer ? RoostCrew::kPlayerType : RoostCrew::kComputerType;
  roost.scene().create<RoostCrew>(type, roost.x, roost.y, roost.post(), roost.id());
}

void roost_fire(Roost& roost, const BattleParts& parts) {
  if (roost.owner == kNobody || roost.canFire != 1) return;
  if (roost.isA(GunRoost::kType))
    gunFire(roost, parts);
  else
    mortarFire(roost, parts);
}

}  // namespace ironmire
