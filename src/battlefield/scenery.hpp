// Scenery of the field: trees, cornfields, bridges, farmhouses, bones and the drifting clouds,
// with the level's chance rolls, the trees' placement checks and how blasts treat them.
// Scenery never moves except clouds, and lives until a blast or a placement check removes it.
#pragma once

#include "battlefield/field_pieces.hpp"

namespace engine {
class Random;
}

namespace ironmire {

// A scenery chance c as a roll: a whole number 0..floor(1/c) drawn evenly, success at 0.
// So 1 succeeds one time in two, 0.5 one in three; 0 or less never.
bool chance_roll(engine::Random& random, double chance);

// Scenery that reacts to explosions. A blast calls hitByBlast on every piece it touches.
class Scenery : public FieldPiece {
 public:
  static constexpr engine::ObjectType kType{"Scenery"};
  virtual void hitByBlast() = 0;

 protected:
  using FieldPiece::FieldPiece;
};

// A plank bridge over one river block; any blast blows it away.
class Bridge final : public Scenery {
 public:
  static constexpr engine::ObjectType kType{"Bridge", &Scenery::kType};
  Bridge() : Scenery("spr_bridge", true, depth::kBridge) {}
  void onCreate() override;
  void hitByBlast() override;
};

// A tree grown by a ground block's roll. Shot to pieces by blasts, never removed by them.
class Tree final : public Scenery {
 public:
  static constexpr engine::ObjectType kType{"Tree", &Scenery::kType};
  enum Timer { kHitCooldown = 0, kPlacementCheck = 1 };
  static constexpr int kFrames = 6;  // 0 whole, 1 a stump, then less and less damaged

  Tree() : Scenery("spr_tree", true, depth::kTreeBehind) {}
  void onCreate() override;
  void onTimer(int timer) override;
  void onSceneStart() override;
  void hitByBlast() override;

  // The frame for a share of health left: whole at full health, and (unlike a plain wrap of
  // share x frames) never the whole tree again once it is nearly or wholly shot away.
  static int damageFrame(double healthShare, int frameCount);

  int maxHealth = 100;
  int currentHealth = 100;
  bool canBeHit = true;

 private:
  void removeIfOverBlockedGround();
};

// Tall corn that hides units from straight gunfire. Sinks and burns as it is shot up.
class Cornfield final : public Scenery {
 public:
  static constexpr engine::ObjectType kType{"Cornfield", &Scenery::kType};
  enum Timer { kHitCooldown = 0 };
  Cornfield() : Scenery("spr_cornfield", false, depth::kCornfield, Picture::Animated) {}
  void onCreate() override;
  void onTimer(int timer) override;
  void onDraw(engine::Renderer& r) const override;
  void applyBiome(bool snow) override;
  void hitByBlast() override;
  // Puts the field on the ground line (its image's bottom on it).
  void standOn(double groundY);

  int maxHealth = 100;
  int currentHealth = 100;
  double drawY = 0;  // where the corn is drawn: sinks from y as it is shot up
  bool canBeHit = true;
  bool burning = false;
};

// A ruined farmhouse: pure scenery drawn from two frames, the house and its foreground.
class Farmhouse final : public FieldPiece {
 public:
  static constexpr engine::ObjectType kType{"Farmhouse"};
  Farmhouse() : FieldPiece("spr_farmhouse", false, depth::kBuildings) {}
  void onDraw(engine::Renderer& r) const override;
};

// Bones buried in the earth under a ground piece.
class Bones final : public FieldPiece {
 public:
  static constexpr engine::ObjectType kType{"Bones"};
  Bones() : FieldPiece("spr_bones", false, depth::kBones) {}
  void onCreate() override;
};

// A cloud of the back or front layer, drifting right and wrapping round the field.
class Cloud final : public FieldPiece {
 public:
  static constexpr engine::ObjectType kType{"Cloud"};
  static constexpr int kDarkOffset = 3;   // frame img + 3 is the same cloud under rain
  static constexpr int kNightOffset = 6;  // frame img + 6 is the same cloud by moonlight
  Cloud() : FieldPiece("spr_cloud", false, depth::kCloudsBack) {}
  void onCreate() override;
  void onStep() override;
  void onDraw(engine::Renderer& r) const override;
  // Rain darkens every cloud; without rain it shows its own frame, or by night its moonlit one.
  void showWeather(bool raining);
  // Where the cloud is drawn at the current scroll (parallax by layer).
  double drawX() const;

  int img = 0;
  double widthFactor = 1;  // how far past the edges it wraps, in widths of its image
  bool front = false;
  double moveSpeed = 0.5;  // px per step

 private:
  double scaledWidth() const;
  void pickSpeed();
};

// True when a cornfield stands on the line 5 px above the ground between two x positions:
// a shooter firing straight at a target there does not fire.
bool cornfield_blocks_shot(const engine::Scene& scene, double fromX, double toX, double groundY);

}  // namespace ironmire
