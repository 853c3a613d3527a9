// Blasts and their smoke: a BlastRadius hurts one side's units once, on the step after it is
// made, shatters scenery it touches and leaves a SmokeSource that smoulders for 30 seconds
// (and goes out over water). Left by shells, dying flamethrowers and crashing planes.
#pragma once

#include <cstdint>
#include <vector>

#include "core/battle_parts.hpp"
#include "core/sound_board.hpp"
#include "engine/core/instance.hpp"
#include "engine/gfx/light_map.hpp"
#include "engine/particles/particle_system.hpp"

namespace ironmire {

class BlastRadius final : public engine::Instance {
 public:
  static constexpr engine::ObjectType kType{"BlastRadius"};
  enum Timer { kArm = 0, kDisarm = 1, kEnd = 2 };
  // type 1 hurts computer units, 2 player units, 0 nobody. The post gives the battle's effects
  // and the sound board (as a unit's does: the blast belongs to the battle it was made in).
  explicit BlastRadius(const UnitPost& post, int hurts = 0) : type(hurts), post_(post) {}
  void onCreate() override;
  void onStep() override;
  void onTimer(int timer) override;
  void onCollision(const engine::ObjectType& with, engine::Instance& other) override;
  // The armed step's hurting in a battle: every unit of the side it hurts that it meets.
  void onCollisionPass() override;
  void onDestroy() override;
  void onDraw(engine::Renderer& r) const override;

  // The damage roll against a unit of this full health: one time in five up to half its health
  // (at most 200), else 100 to 200; a third of it in a trench.
  static double damage(engine::Random& random, double startHealth, bool inTrench);

  int type;
  int doesDamage = 0;

 private:
  void followWithEmitter();
  // The side the blast hurts, or null.
  const engine::ObjectType* hurtType() const;
  BattleEffects* effects() const { return post_.parts ? post_.parts->effects : nullptr; }
  UnitPost post_;
  std::vector<std::uint64_t> marks_;  // the units met in the pass, a bit by their place
  engine::EmitterId emitter_;
  engine::LightId light_;
  int ageSteps_ = 0;
};

class SmokeSource final : public engine::Instance {
 public:
  static constexpr engine::ObjectType kType{"SmokeSource"};
  static constexpr double kHalfWidthPx = 50;
  explicit SmokeSource(BattleParts* parts) : parts_(parts) {}
  void onCreate() override;
  void onTimer(int timer) override;
  void onCollision(const engine::ObjectType& with, engine::Instance& other) override;
  void onDestroy() override;

  double width = kHalfWidthPx;

 private:
  BattleEffects* effects() const { return parts_ ? parts_->effects : nullptr; }
  BattleParts* parts_;  // of the battle the smoke rises in; null outside one
  engine::EmitterId smoke_, fog_;
  engine::LightId light_;
};

}  // namespace ironmire
