// The nine particle types with their looks, and the layers that step and draw the systems.
#include "presentation/battle_effects.hpp"

#include "core/depths.hpp"
#include "engine/gfx/sprite_bank.hpp"
#include "shell/ironmire.hpp"

namespace ironmire {
namespace {

using engine::Color;
using engine::ParticleRange;
using engine::ParticleType;

// Angles as the particle types take them. Both serve here only as directions of gravity, so kUp
// turns gravity into lift for smoke and fog.
constexpr double kUp = 90, kDown = 270;

// A jet born between dirFrom and dirTo degrees that then sways 5 degrees either way. The removing
// update does not move a particle, so a life of 5 steps gives 4 moves, at least 12 px, and a life
// of 40 gives 39, at most 156 px.
ParticleType flame(const engine::Sprite* shape, double dirFrom, double dirTo) {
  ParticleType t;
  t.shape = shape;
  t.size = {0.05, 0.15};
  t.colors = {Color::hex(0xFFFFFF), Color::hex(0xFF8000), Color::hex(0xFF0000)};
  t.alphas = {1, 1, 0};
  t.speed = {3, 4};
  t.directionDeg = {dirFrom, dirTo, 0, 5};
  t.additive = t.aligned = true;
  t.lifeMin = 5;
  t.lifeMax = 40;
  return t;
}

}  // namespace

// The back system's seed is the same one with bits flipped, so the two systems draw different
// sequences while one seed still fixes both.
BattleEffects::BattleEffects(const engine::SpriteBank& sprites, std::uint64_t seed)
    : P_System(seed), P_System_Back(seed ^ 0x9E3779B97F4A7C15ull) {
  auto shape = [&](const char* name) { return sprites.find(name); };

  Part_muzzle.shape = shape("spr_pt_flare");
  // With a life of 2, the first update grows the flash from 0.1 to 0.2 and moves it 8 px, and the
  // second removes it.
  Part_muzzle.size = {0.1, 0.1, 0.1};
  Part_muzzle.xscale = 3;
  Part_muzzle.colors = {Color::hex(0xFFFFFF), Color::hex(0xFFA040)};
  Part_muzzle.speed = {8, 8};
  Part_muzzle.directionDeg = {0, 359};
  Part_muzzle.additive = Part_muzzle.aligned = true;
  Part_muzzle.lifeMin = Part_muzzle.lifeMax = 2;

  Part_blood.shape = shape("spr_pt_disk");
  // A drop born at 0.02 with a life of 30 grows 29 times, to 0.165.
  Part_blood.size = {0.005, 0.02, 0.005};
  Part_blood.colors = {Color::hex(0x800000), Color::hex(0x000000)};
  Part_blood.colorMix = true;
  Part_blood.alphas = {1, 1, 0};
  Part_blood.speed = {1, 3};
  // 405 is 45 plus a full turn: it keeps min below max while the range passes through 0, leaving
  // out 45 to 125.
  Part_blood.directionDeg = {125, 405};  // every way but the upward sector
  Part_blood.gravity = 0.05;
  Part_blood.gravityDirDeg = kDown;
  Part_blood.aligned = true;
  Part_blood.lifeMin = 5;
  Part_blood.lifeMax = 30;

  Part_explo.shape = shape("spr_pt_explosion");
  Part_explo.size = {0.3, 0.6};
  Part_explo.colors = {Color::hex(0xFFF09B), Color::hex(0xBC1212), Color::hex(0x510909)};
  Part_explo.alphas = {1, 1, 0};
  Part_explo.speed = {1, 1.5};
  Part_explo.directionDeg = {0, 359};
  Part_explo.additive = Part_explo.aligned = true;
  Part_explo.lifeMin = 20;
  Part_explo.lifeMax = 40;

  Part_smoke.shape = shape("spr_pt_smoke");
  Part_smoke.size = {0.1, 0.3, 0.02, 0.1};
  Part_smoke.colors = {Color::hex(0x474141), Color::hex(0x877C7C), Color::hex(0xB2B2B2)};
  Part_smoke.alphas = {0.3, 0.2, 0};
  // The loss of 0.01 a step is outweighed by the lift of 0.1 below, so smoke gathers speed as it
  // rises.
  Part_smoke.speed = {0.3, 0.7, -0.01};
  Part_smoke.directionDeg = {20, 160, 0, 20};
  Part_smoke.gravity = 0.1;
  Part_smoke.gravityDirDeg = kUp;
  Part_smoke.aligned = true;
  Part_smoke.lifeMin = 45;
  Part_smoke.lifeMax = 60;

  Part_fog.shape = shape("spr_pt_smoke");
  Part_fog.size = {1, 2, 0, 0.1};
  // Copied, so the smoke colours must be set before this line.
  Part_fog.colors = Part_smoke.colors;
  // Thinnest at mid-life and back to 0.1 at the end: a puff vanishes at that alpha instead of
  // fading out.
  Part_fog.alphas = {0.1, 0.05, 0.1};
  Part_fog.speed = {2, 3};
  Part_fog.directionDeg = {0, 180, 0, 5};
  Part_fog.gravity = 0.01;
  Part_fog.gravityDirDeg = kUp;
  Part_fog.additive = Part_fog.aligned = true;
  Part_fog.lifeMin = 10;
  Part_fog.lifeMax = 20;

  Part_dirt.shape = shape("spr_pt_sphere");
  Part_dirt.size = {0.1, 0.1};
  Part_dirt.xscale = 0.2;
  Part_dirt.yscale = 0.5;
  Part_dirt.colors = {Color::hex(0x26160D)};
  Part_dirt.speed = {2, 3};
  Part_dirt.directionDeg = {0, 180};
  // Dirt thrown straight up at 2 px per step stops rising after about 17 of its 20 steps.
  Part_dirt.gravity = 0.12;
  Part_dirt.gravityDirDeg = kDown;
  Part_dirt.aligned = true;
  Part_dirt.lifeMin = Part_dirt.lifeMax = 20;

  Part_stars.shape = shape("spr_pt_star");
  Part_stars.size = {0.5, 0.5};
  Part_stars.colors = {Color::hex(0xF3F0AB)};
  Part_stars.alphas = {1, 1, 0};
  Part_stars.speed = {2, 2};
  Part_stars.directionDeg = {20, 160};
  Part_stars.additive = Part_stars.aligned = true;
  Part_stars.lifeMin = Part_stars.lifeMax = 30;

  Part_PFlame = flame(shape("spr_pt_explosion"), -7, 7);     // the player's jet points right
  Part_EFlame = flame(shape("spr_pt_explosion"), 173, 187);  // the computer's left

  // The id is valid only in P_System, and its region is a point at the origin until a caller sets
  // one.
  Emit_explo = P_System.createEmitter();
}

BattleEffects::~BattleEffects() {
  P_System.clear();
  P_System_Back.clear();
}

void ParticleLayer::onCreate() {
  depth = back_ ? depth::kParticlesBack : depth::kParticlesFront;
}

// Null when the scene has no effects set; stepping and drawing then do nothing.
engine::ParticleSystem* ParticleLayer::system() const {
  BattleEffects* fx = battle_effects(scene());
  if (!fx) return nullptr;
  return back_ ? &fx->P_System_Back : &fx->P_System;
}

// Each layer advances its whole system, so a second layer with the same back_ in a scene would run
// those particles at double speed.
void ParticleLayer::onStep() {
  if (engine::ParticleSystem* s = system()) s->update();
}

void ParticleLayer::onDraw(engine::Renderer& r) const {
  if (engine::ParticleSystem* s = system()) s->draw(r);
}

}  // namespace ironmire
