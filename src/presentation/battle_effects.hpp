// The battle's particle effects: the front system (flashes, blood, blasts, stars, wire dirt),
// the back system (vehicle dirt, flame jets, smoke and fog), the nine particle types and the
// shared explosion emitter. The battle controller owns one set from its set-up to scene end;
// every battle object reaches it through the controller.
#pragma once

#include "engine/core/instance.hpp"
#include "engine/gfx/color.hpp"
#include "engine/particles/particle_system.hpp"

namespace engine {
class SpriteBank;
}

namespace ironmire {

// Colours the multiplier badge uses for multipliers 2 and 4.
inline constexpr engine::Color CDarkGreen = engine::Color::hex(0x047500);
inline constexpr engine::Color CFireOrange = engine::Color::hex(0xD66E13);

struct BattleEffects {
  // Types first: the systems' particles point at them, so the systems are cleared first and
  // destroyed before the types (members are destroyed in reverse order).
  engine::ParticleType Part_muzzle, Part_blood, Part_explo, Part_smoke, Part_fog, Part_dirt,
      Part_stars, Part_PFlame, Part_EFlame;
  engine::ParticleSystem P_System;       // in front of the field's objects
  engine::ParticleSystem P_System_Back;  // behind them
  engine::EmitterId Emit_explo;          // vehicles' destruction blasts, in P_System

  // Shapes come from the game's sprites; `seed` fixes every particle of the battle.
  BattleEffects(const engine::SpriteBank& sprites, std::uint64_t seed);
  BattleEffects(const BattleEffects&) = delete;
  BattleEffects& operator=(const BattleEffects&) = delete;
  ~BattleEffects();

  std::size_t liveParticles() const { return P_System.size() + P_System_Back.size(); }
};

// Steps and draws one of the two systems at its depth. Finds the set through the controller
// each time, so it never outlives what it draws.
class ParticleLayer final : public engine::Instance {
 public:
  static constexpr engine::ObjectType kType{"ParticleLayer"};
  explicit ParticleLayer(bool back) : back_(back) {}
  void onCreate() override;
  void onStep() override;
  void onDraw(engine::Renderer& r) const override;

 private:
  engine::ParticleSystem* system() const;
  bool back_;
};

}  // namespace ironmire
