// The pieces a level places on the field: the ground line (blocks, trenches, river blocks,
// broken-trench masks), camps, roosts and broken trenches, plus the fixed furniture of every
// battle (bunkers, control points). Scenery (trees, corn, bridges, clouds) is in scenery.hpp.
// Each piece knows its position, image and the fields the level sets; the rules that act on
// them (capture, building, burning) live with the systems that own those rules.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/battle.hpp"
#include "core/battle_parts.hpp"
#include "core/depths.hpp"
#include "engine/core/instance.hpp"
#include "engine/gfx/light_map.hpp"
#include "engine/particles/particle_system.hpp"

namespace ironmire {

// A piece that takes its art from the biome ("swamp" or "snow").
class FieldPiece : public engine::Instance {
 public:
  // Picks the biome's image; called at scene start by the controller.
  virtual void applyBiome(bool snow);

 protected:
  // A piece keeps still (engine::Instance::keepStill) unless its picture animates.
  enum class Picture { Still, Animated };
  // Sprite name stem: "<stem>_swamp" / "<stem>_snow", or the stem itself when biome-free.
  explicit FieldPiece(std::string stem, bool biomeArt, double drawDepth,
                      Picture picture = Picture::Still);
  std::string stem_;
  bool biomeArt_;
};

// --- the ground line ---------------------------------------------------------------------
// Units stand and walk on ground pieces and shells burst on them. Every kind runs this
// creation first: one piece in seven has bones buried somewhere in the earth below it.
class Ground : public FieldPiece {
 public:
  static constexpr engine::ObjectType kType{"Ground"};
  void onCreate() override;
  void onDestroy() override;
  // Every kind of ground sets its art here at creation: the ground has changed shape.
  void applyBiome(bool snow) override;

 protected:
  using FieldPiece::FieldPiece;
};

// Every change to a ground piece's art, mask, frame, place or existence is announced here,
// once, after the change: the scene's column index takes the piece's new box and the units'
// ground probe forgets what it covered. Checked builds catch a change that skipped it.
void ground_changed(const Ground& piece);

// A plain block, perhaps with a rock, flowers and a tree by the level's chances.
class Barrier final : public Ground {
 public:
  static constexpr engine::ObjectType kType{"Barrier", &Ground::kType};
  Barrier() : Ground("spr_ground", true, depth::kGround) {}
  void onCreate() override;
  void onDraw(engine::Renderer& r) const override;
  void applyBiome(bool snow) override;

  bool hasRock = false, hasFlowers = false;
  int rockNum = 0, flowerNum = 0;  // frames of the rock and flower images

 private:
  const engine::Sprite* rockArt_ = nullptr;  // the biome's rock and flower images
  const engine::Sprite* flowerArt_ = nullptr;
};

// A two-block pit the armies fight over. Changes hands when one side alone stands in it, pays
// the taker 200 (the units' rules: units/capture.*), and improves while held: frames at 30 and
// 60 s, wire at 90 s. Image frames: 0 plain, 1 improved, 2 fortified.
class Trench final : public Ground {
 public:
  static constexpr engine::ObjectType kType{"Trench", &Ground::kType};
  static constexpr double kWidthPx = 64;
  static constexpr int kMaxLevel = 4;
  enum Timer { kImprove = 0 };
  // The battlefield builder (or the broken trench dug out) gives a trench its battle's post.
  explicit Trench(const UnitPost& post) : Ground("spr_trench", true, depth::kGround), post_(post) {}
  void onCreate() override;
  void onStep() override;
  void onTimer(int timer) override;
  void onDestroy() override;

  void level_trench();
  void reset_trench();
  // The capture area: both blocks, from 16 px above the ground line to 32 px below it.
  engine::Rect captureArea() const { return {x, y - 16, x + kWidthPx, y + 32}; }

  int owner = kNobody;
  int lastOwner = kNobody;
  int level = 0;
  int maxLevel = kMaxLevel;
  int levelTime = 0;                         // improvement period in steps
  engine::InstanceId barbwire;               // zero id is none
  std::vector<engine::Instance*> unitsHere;  // the capture's scratch, reused each step
  // The battle the trench belongs to, its parts and the sound board.
  const UnitPost& post() const { return post_; }

 private:
  void layWire();
  BattleEffects* effects() const { return post_.parts ? post_.parts->effects : nullptr; }
  UnitPost post_;
  engine::EmitterId sparkle_;  // the improvement stars, from the middle of the top edge
  engine::LightId light_;      // the lamp in the pit, with lighting on
};

class River final : public Ground {
 public:
  static constexpr engine::ObjectType kType{"River", &Ground::kType};
  // Image frames: 0 left bank, 1 middle, 2 right bank, 3 one-block pond (4-6 water layers).
  enum Shape { kLeftBank = 0, kMiddle = 1, kRightBank = 2, kPond = 3 };
  static constexpr int kConstMax = 150;  // steps of engineer work for one bridge
  static constexpr int kWaterFrame = 4, kStillWaterFrame = 5, kIceFrame = 6;
  River() : Ground("spr_river", true, depth::kRiver) {}
  void onCreate() override;
  void applyBiome(bool snow) override;
  // Water layers and the half-built bridge behind the bank shape.
  void onDraw(engine::Renderer& r) const override;
  // One step of an engineer's work; a finished bridge stands on the block and work restarts.
  void work();
  bool hasBridge() const;
  // A snowfall freezes the river: the ice shows, and a wall `wallDepth` px below the block's
  // top carries the units over. The thaw takes both away.
  void freeze(double wallDepth);
  void thaw();
  bool frozen() const { return waterIndex == kIceFrame; }
  void onDestroy() override;

  int shape = kPond;
  int bridgeCount = 0;           // the engineers' progress toward a bridge, 0..kConstMax
  int waterIndex = kWaterFrame;  // the translucent top layer: water, or ice in a snowfall
  engine::InstanceId wall;       // the ice the units walk on while frozen; zero id: none

 private:
  bool snow_ = false;
};

// The ice over a frozen river: never drawn, walked on and struck like any ground.
class InvisibleWall final : public Ground {
 public:
  static constexpr engine::ObjectType kType{"InvisibleWall", &Ground::kType};
  InvisibleWall() : Ground("spr_ice_wall", false, depth::kRiver) {}
  // No bones under the ice: the river's own creation rolled for its block.
  void onCreate() override;
};

// The ground surface of a broken trench: never drawn, walked on and struck like any ground.
class BrokenTrenchMask final : public Ground {
 public:
  static constexpr engine::ObjectType kType{"BrokenTrenchMask", &Ground::kType};
  BrokenTrenchMask() : Ground("spr_broken_trench_mask", false, depth::kGround) {}
  void onCreate() override;
};

// --- camps: each adds itself to its list ------------------------------------------------
// Held by the side that holds both trenches around it (camp_update, battlefield/buildings.hpp).
// Image frames: 0 day, 1 night, 2 snow by day, 3 snow by night.
class Camp : public FieldPiece {
 public:
  static constexpr engine::ObjectType kType{"Camp"};
  static constexpr double kSpawnOffsetPx = 45;  // the middle of the camp
  // Finds its trenches and its spawn point; the kinds add themselves to their list after it.
  void onCreate() override;
  void applyBiome(bool snow) override;
  // The bracketing pair: the nearest trench left of the camp and the next one in TrenchList.
  void find_trenches();
  // Its lamp, and by night its windows' glow (with lighting on).
  void lightUp();

  int owner = kNobody;
  engine::InstanceId leftTrench, rightTrench;
  double spawnX = 0;  // where its side's new units appear while it is their spawn point

 protected:
  // The battlefield builder gives a camp the battle it stands in (the post's battle).
  Camp(const UnitPost& post, std::string stem)
      : FieldPiece(std::move(stem), false, depth::kBuildings), battle_(*post.battle) {}
  Battle& battle() const { return battle_; }

 private:
  Battle& battle_;
};

class Barracks final : public Camp {
 public:
  static constexpr engine::ObjectType kType{"Barracks", &Camp::kType};
  explicit Barracks(const UnitPost& post) : Camp(post, "spr_barracks") {}
  void onCreate() override;
};

class Factory final : public Camp {
 public:
  static constexpr engine::ObjectType kType{"Factory", &Camp::kType};
  explicit Factory(const UnitPost& post) : Camp(post, "spr_factory") {}
  void onCreate() override;
};

// Pays its owner goldGive every `rate` steps, also through a pause; a neutral farm pays nothing.
class Farm final : public Camp {
 public:
  static constexpr engine::ObjectType kType{"Farm", &Camp::kType};
  static constexpr double kGoldGive = 25;
  static constexpr int kPaySeconds = 5;
  enum Timer { kPay = 0 };
  explicit Farm(const UnitPost& post) : Camp(post, "spr_farm") {}
  void onCreate() override;
  void onTimer(int timer) override;

  double goldGive = kGoldGive;
  int rate = 0;  // steps between payments
};

// --- buildables: built by engineers ---------------------------------------------------------
// A site engineers finish with constMax steps of work. An engineer at work claims it for its
// side; a site claimed by the enemy is not worked on. Roosts re-derive their owner from the
// nearest trench (buildable_update); a broken trench keeps its claim.
class Buildable : public FieldPiece {
 public:
  static constexpr engine::ObjectType kType{"Buildable"};
  static constexpr int kConstMax = 300;
  void onCreate() override;
  // Finishing: built, the count back to 0, the owners re-derived, and a roost's crew.
  void onStep() override;
  // One step of an engineer of `side`; false (no work done) when the enemy has claimed it.
  bool work(int side);
  // The blocks the site covers, whichever way it faces.
  double left() const { return xOrigin; }
  double width() const;

  int owner = kNobody;
  int constructed = 0;  // engineer steps of work so far
  int constMax = kConstMax;
  int built = 0;
  double xOrigin = 0;  // where the level placed it

 protected:
  using FieldPiece::FieldPiece;
  // A finished site: a roost asks for its crew, a broken trench turns into a trench.
  virtual void finished() {}
};

// A gun emplacement engineers build, firing for its owner once built (the firing rules are the
// units', asked through FieldRules). Faces its owner's enemy: right at xOrigin, or mirrored over
// the same blocks. Its base image has a swamp and a snow frame; the gun image 0 the finished gun,
// 1 the ruin. Timer 0 reloads.
class Roost : public Buildable {
 public:
  static constexpr engine::ObjectType kType{"Roost", &Buildable::kType};
  enum Timer { kReload = 0 };
  void onCreate() override;
  void onStep() override;
  void onTimer(int timer) override;
  void onDraw(engine::Renderer& r) const override;
  void applyBiome(bool snow) override;
  // Faces right (kPlayer) or left (kComputer), covering the same blocks.
  void face(int side);
  bool facingRight() const { return imageXScale > 0; }

  double range;
  int fireRate = 0;  // reload steps
  int canFire = 1;
  // The battle the roost stands in, given by the battlefield builder: its crew and its shots
  // belong to it, and its guns sound through the post's board.
  const UnitPost& post() const { return post_; }

 protected:
  Roost(const UnitPost& post, const char* gunStem, double rangePx)
      : Buildable("spr_roost_base", false, depth::kBuildings),
        range(rangePx),
        post_(post),
        gunStem_(gunStem) {}
  void finished() override;
  // Reload steps at this scene speed.
  virtual int reloadSteps(int stepsPerSecond) const = 0;

 private:
  UnitPost post_;
  const char* gunStem_;
};

// Lobs artillery shells at the enemy's front ground unit within 1000 px, every 500 steps.
class MortarRoost final : public Roost {
 public:
  static constexpr engine::ObjectType kType{"MortarRoost", &Roost::kType};
  static constexpr double kRangePx = 1000;
  static constexpr int kReloadSteps = 500;
  explicit MortarRoost(const UnitPost& post) : Roost(post, "spr_roost_mortar", kRangePx) {}

 protected:
  int reloadSteps(int) const override { return kReloadSteps; }
};

// Machine-guns the enemy's front unit within 800 px, three shots a second.
class GunRoost final : public Roost {
 public:
  static constexpr engine::ObjectType kType{"GunRoost", &Roost::kType};
  static constexpr double kRangePx = 800;
  explicit GunRoost(const UnitPost& post) : Roost(post, "spr_roost_gun", kRangePx) {}

 protected:
  int reloadSteps(int stepsPerSecond) const override { return stepsPerSecond / 3; }
};

// A shelled trench engineers can dig out again; its mask is the ground units cross it on. Once
// repaired it becomes a neutral Trench on its next step, and the camps find their trenches again.
class BrokenTrench final : public Buildable {
 public:
  static constexpr engine::ObjectType kType{"BrokenTrench", &Buildable::kType};
  // Given its battle's post, which the trench it is dug out into takes.
  explicit BrokenTrench(const UnitPost& post)
      : Buildable("spr_broken_trench", true, depth::kGround), post_(post) {}
  void onCreate() override;
  void onStep() override;
  void onDestroy() override;
  // The trench fading in over the ruin as it is dug.
  void onDraw(engine::Renderer& r) const override;
  void applyBiome(bool snow) override;
  engine::InstanceId mask_;

 private:
  void becomeTrench();
  UnitPost post_;
  bool snow_ = false;
};

// --- fixed furniture ------------------------------------------------------------------------
// The bunker behind each control point: scenery.
class ObjectiveBuilding final : public FieldPiece {
 public:
  static constexpr engine::ObjectType kType{"ObjectiveBuilding"};
  explicit ObjectiveBuilding(bool enemy)
      : FieldPiece(enemy ? "spr_bunker_enemy" : "spr_bunker", false, depth::kBunker),
        enemy_(enemy) {}
  void applyBiome(bool snow) override;
  // Its light, at scene start: the controller places the far bunker after creating it.
  void onSceneStart() override;

 private:
  bool enemy_;
};

// The strongpoint at each end of the field; its countdown decides the battle.
class ControlPoint final : public FieldPiece {
 public:
  static constexpr engine::ObjectType kType{"ControlPoint"};
  static constexpr int kStartCountdown = 450;
  ControlPoint() : FieldPiece("spr_control_point", false, depth::kControlPoint) {}
  // Frame 0 the player's point, 1 the computer's.
  void setOwner(int side);
  // Enemies on the point wear it down, its own side's units build it back; at 0 the battle ends.
  void onStep() override;
  // Turns red as it falls.
  void onDraw(engine::Renderer& r) const override;

  int owner = kNobody;
  int countdown = kStartCountdown;
};

// The river block under x, found near the bottom of the block where every bank shape and the
// bed are solid (the top of a river block is open water or air), or null.
River* river_under(const engine::Scene& scene, double x);
// The river block whose whole square, open water and air above the bed included, holds the
// point, or null. A river piece's shape box begins only where its banks or bed do, so a point
// at the ground line over the water lies outside it; this is the test for "over a river".
River* river_at(const engine::Scene& scene, double x, double y);
// The trench whose whole square on the ground line, pit and the air over its lips included,
// holds the point, or null. Its shape's box begins only at its lips, a little below the line.
Trench* trench_at(const engine::Scene& scene, double x, double y);

}  // namespace ironmire
