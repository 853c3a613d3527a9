// The pieces a level places on the field: the ground line (blocks, trenches, river blocks,
// broken-trench masks), camps, roosts and broken trenches, plus the fixed furniture of every
// battle (bunkers, control points). Scenery (trees, corn, bridges, clouds) is in scenery.hpp.
// Each piece knows its position, image and the fields the level sets; the rules that act on
// them (capture, building, burning) live with the systems that own those rules.
#pragma once

#include <string>
#include <vector>

#include "core/battle_state.hpp"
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
  // Sprite name stem: "<stem>_swamp" / "<stem>_snow", or the stem itself when biome-free.
  explicit FieldPiece(std::string stem, bool biomeArt, double drawDepth);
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
  Trench() : Ground("spr_trench", true, depth::kGround) {}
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

 private:
  void layWire();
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
// Image frames: 0 day, 1 night, 2 snow by day, 3 snow by night.
class Camp : public FieldPiece {
 public:
  static constexpr engine::ObjectType kType{"Camp"};
  void applyBiome(bool snow) override;
  int owner = kNobody;

 protected:
  using FieldPiece::FieldPiece;
};

class Barracks final : public Camp {
 public:
  static constexpr engine::ObjectType kType{"Barracks", &Camp::kType};
  Barracks() : Camp("spr_barracks", false, depth::kBuildings) {}
  void onCreate() override;
};

class Factory final : public Camp {
 public:
  static constexpr engine::ObjectType kType{"Factory", &Camp::kType};
  Factory() : Camp("spr_factory", false, depth::kBuildings) {}
  void onCreate() override;
};

class Farm final : public Camp {
 public:
  static constexpr engine::ObjectType kType{"Farm", &Camp::kType};
  Farm() : Camp("spr_farm", false, depth::kBuildings) {}
  void onCreate() override;
};

// --- buildables: built by engineers ---------------------------------------------------------
class Buildable : public FieldPiece {
 public:
  static constexpr engine::ObjectType kType{"Buildable"};
  void onCreate() override;
  int owner = kNobody;
  int constructed = 0;  // progress
  int built = 0;

 protected:
  using FieldPiece::FieldPiece;
};

// A gun emplacement engineers build; its base image has a swamp and a snow frame.
class Roost : public Buildable {
 public:
  static constexpr engine::ObjectType kType{"Roost", &Buildable::kType};
  void applyBiome(bool snow) override;

 protected:
  Roost() : Buildable("spr_roost_base", false, depth::kBuildings) {}
};

class MortarRoost final : public Roost {
 public:
  static constexpr engine::ObjectType kType{"MortarRoost", &Roost::kType};
};

class GunRoost final : public Roost {
 public:
  static constexpr engine::ObjectType kType{"GunRoost", &Roost::kType};
};

// A shelled trench engineers can dig out again; its mask is the ground units cross it on.
class BrokenTrench final : public Buildable {
 public:
  static constexpr engine::ObjectType kType{"BrokenTrench", &Buildable::kType};
  BrokenTrench() : Buildable("spr_broken_trench", true, depth::kGround) {}
  void onCreate() override;
  void onDestroy() override;
  engine::InstanceId mask_;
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
