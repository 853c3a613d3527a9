// Field pieces: biome art, the ground line, rivers and the fixed furniture. Camps, roosts and
// broken trenches are in buildings.cpp, trenches and wire in trenches.cpp.
#include "battlefield/field_pieces.hpp"

#include <algorithm>
#include <cmath>

#include "battlefield/ground_probe.hpp"
#include "battlefield/scenery.hpp"
#include "core/field_ids.hpp"
#include "core/level_info.hpp"
#include "engine/core/random.hpp"
#include "engine/core/scene.hpp"
#include "engine/gfx/renderer.hpp"
#include "engine/gfx/sprite.hpp"
#include "presentation/lighting.hpp"
#include "presentation/weather_controller.hpp"
#include "shell/ironmire.hpp"

namespace ironmire {

FieldPiece::FieldPiece(std::string stem, bool biomeArt, double drawDepth, Picture picture)
    : stem_(std::move(stem)), biomeArt_(biomeArt) {
  depth = drawDepth;
  imageSpeed = 0;
  // The field's pieces never move by speed nor collide, and only the corn animates: the step's
  // phases pass the hundreds of them by.
  if (picture == Picture::Still) keepStill();
}

// Carries imageIndex over the change of art: the frame is read before setSprite and put back after
// it, so a kind that wants another frame sets imageIndex before or after this call.
void FieldPiece::applyBiome(bool snow) {
  const std::string name = biomeArt_ ? stem_ + (snow ? "_snow" : "_swamp") : stem_;
  const double frame = imageIndex;
  setSprite(game().sprite(name));
  imageIndex = frame;
  imageSpeed = 0;
}

// A piece outside a battle has no parts, so only the scene's index is told.
void ground_changed(const Ground& piece) {
  piece.scene().invalidateIndex(piece);
  if (BattleParts* parts = battle_parts(piece)) parts->groundProbe->changed(piece);
}

// The announcement comes before the roll because six pieces in seven return early and must still
// be announced.
void Ground::onCreate() {
  ground_changed(*this);
  engine::Random& random = game().random();
  if (random.wholeUpTo(6) != 0) return;
  // Bones lie at least 16 px below the piece's y: with y 400 in a scene 600 high, the range is 416
  // to 616.
  const auto top = static_cast<std::int64_t>(y) + 16;
  const auto bottom = static_cast<std::int64_t>(scene().height) + 16;
  scene().create<Bones>(x, static_cast<double>(random.wholeRange(top, bottom)));
}

void Ground::onDestroy() {
  ground_changed(*this);
}

// Announces after the art and frame are set. A kind that calls FieldPiece::applyBiome directly, as
// InvisibleWall does, has to announce itself.
void Ground::applyBiome(bool snow) {
  FieldPiece::applyBiome(snow);
  ground_changed(*this);
}

// The rolls share one generator and run in a fixed order: bones, grass, rock, flowers, tree.
// Adding or moving one changes the results of those after it.
void Barrier::onCreate() {
  Ground::onCreate();
  engine::Random& random = game().random();
  applyBiome(false);
  // Neighbouring blocks vary in their grass so the ground line does not repeat.
  if (sprite && sprite->frameCount() > 1) {
    // The upper bound is included, so four frames give 0 to 3. The frame is set after applyBiome
    // has announced the piece, hence the second announcement.
    imageIndex = static_cast<double>(random.wholeUpTo(sprite->frameCount() - 1));
    ground_changed(*this);
  }

  // The chances come from the battle's level, so a block without parts stays bare.
  const BattleParts* parts = battle_parts(*this);
  if (!parts) return;
  const LevelInfo& level = *parts->level;
  if (chance_roll(random, level.rockChance)) {
    hasRock = true;
    rockNum = static_cast<int>(random.wholeUpTo(4));
  }
  if (chance_roll(random, level.flowersChance)) {
    hasFlowers = true;
    flowerNum = static_cast<int>(random.wholeUpTo(4));
  }
  if (chance_roll(random, level.treeChance))
    scene().create<Tree>(x + static_cast<double>(random.wholeRange(-16, 16)), y);
}

void Barrier::applyBiome(bool snow) {
  Ground::applyBiome(snow);
  rockArt_ = game().sprite(snow ? "spr_rock_snow" : "spr_rock_swamp");
  flowerArt_ = game().sprite(snow ? "spr_flowers_snow" : "spr_flowers_swamp");
}

void Barrier::onDraw(engine::Renderer& r) const {
  Instance::onDraw(r);
  auto decoration = [&](const engine::Sprite* art, int frame) {
    if (!art) return;
    engine::SpriteDraw how;
    how.frame = frame;
    r.drawSprite(*art, x, y - 16, how);
  };
  if (hasRock) decoration(rockArt_, rockNum);
  if (hasFlowers) decoration(flowerArt_, flowerNum);
}

void River::onCreate() {
  Ground::onCreate();
  applyBiome(false);
}

// Reads shape on each call, so a shape set after creation reaches imageIndex at the next
// applyBiome.
void River::applyBiome(bool snow) {
  snow_ = snow;
  imageIndex = shape;  // kept through the new art, which is announced with this frame
  Ground::applyBiome(snow);
}

River* river_under(const engine::Scene& scene, double x) {
  // Rivers are laid with the field and never move, so the controller keeps them by block.
  if (const BattleParts* parts = battle_parts(scene); parts && parts->field->riversByBlock) {
    // floor keeps an x just left of the field out of block 0: -1 gives block -1 and so null, where
    // a plain cast would give 0.
    const double block = std::floor(x / kBlockPx);
    const auto& byBlock = *parts->field->riversByBlock;
    if (block < 0 || block >= static_cast<double>(byBlock.size())) return nullptr;
    return scene.get<River>(byBlock[static_cast<std::size_t>(block)]);
  }
  const double probeY = ground_line_y(scene.height) + kBlockPx - 5;
  return static_cast<River*>(scene.collisionPoint(x, probeY, River::kType, false));
}

// Calling it again while frozen keeps the wall already there, at its first depth.
void River::freeze(double wallDepth) {
  waterIndex = kIceFrame;
  if (!scene().find(wall)) wall = scene().create<InvisibleWall>(x, y + wallDepth).id();
}

void River::thaw() {
  waterIndex = kWaterFrame;
  if (engine::Instance* ice = scene().find(wall)) scene().destroy(*ice);
  wall = {};
}

// The ice is an instance of its own, so it has to go with the river or units would still walk on
// it.
void River::onDestroy() {
  if (engine::Instance* ice = scene().find(wall)) scene().destroy(*ice);
  Ground::onDestroy();
}

void InvisibleWall::onCreate() {
  FieldPiece::applyBiome(false);
  visible = false;
  ground_changed(*this);
}

River* river_at(const engine::Scene& scene, double x, double y) {
  River* river = river_under(scene, x);
  // The lower edge belongs to the next block down: with 32 px blocks, a river at y 400 holds 400
  // up to but not including 432.
  return river && y >= river->y && y < river->y + kBlockPx ? river : nullptr;
}

Trench* trench_at(const engine::Scene& scene, double x, double y) {
  const double top = ground_line_y(scene.height);
  if (y < top || y >= top + kBlockPx) return nullptr;
  // The bottom row of a trench is solid from one edge to the other.
  return static_cast<Trench*>(scene.collisionPoint(x, top + kBlockPx - 1, Trench::kType, false));
}

bool River::hasBridge() const {
  return scene().collisionPoint(x + kBlockPx / 2, y + 4, Bridge::kType, false) != nullptr;
}

void River::work() {
  if (hasBridge()) return;
  // The 150th step creates the bridge and resets the count, which also stops onDraw from fading in
  // the half-built one. While the bridge stands, hasBridge ends the work early.
  if (++bridgeCount >= kConstMax) {
    scene().create<Bridge>(x, y).applyBiome(snow_);
    bridgeCount = 0;
  }
}

void River::onDraw(engine::Renderer& r) const {
  if (!sprite) return;
  const BattleParts* parts = battle_parts(*this);
  const auto* weather = parts ? scene().get<WeatherController>(parts->field->weather) : nullptr;
  // Without a weather controller both water levels rest 5 px below the block's top.
  const double level = weather ? weather->waterLevel + weather->waterMod : 5;
  const double still = weather ? weather->startWaterLevel : 5;
  if (bridgeCount > 0) {
    if (const engine::Sprite* bridge =
            game().sprite(snow_ ? "spr_bridge_snow" : "spr_bridge_swamp")) {
      engine::SpriteDraw how;
      // 75 of 150 steps draw the bridge at half strength.
      how.alpha = static_cast<double>(bridgeCount) / kConstMax;
      r.drawSprite(*bridge, x, y, how);
    }
  }
  // Drawn back to front: moving water, still water, the translucent water or ice at the moving
  // level, then the bank over their edges.
  engine::SpriteDraw water;
  water.frame = kWaterFrame;
  r.drawSprite(*sprite, x, y + level, water);
  water.frame = kStillWaterFrame;
  r.drawSprite(*sprite, x, y + still, water);
  water.frame = waterIndex;
  water.alpha = 0.5;
  r.drawSprite(*sprite, x, y + level, water);
  engine::SpriteDraw bank;
  bank.frame = shape;
  r.drawSprite(*sprite, x, y, bank);
}

void ObjectiveBuilding::applyBiome(bool snow) {
  // The snow suffix is added here because the piece is created without biome art, so FieldPiece
  // uses the stem unchanged; the plain stem serves the other biome.
  stem_ = std::string(enemy_ ? "spr_bunker_enemy" : "spr_bunker") + (snow ? "_snow" : "");
  FieldPiece::applyBiome(snow);
}

void ObjectiveBuilding::onSceneStart() {
  const double w = sprite ? sprite->width : 192, h = sprite ? sprite->height : 128;
  // Centred, two thirds of the height above y: a 192 by 128 sprite puts it at x + 96 and about 85
  // px up.
  add_light(*this, LightShape::Bunker, x + w / 2, y - 2 * h / 3, engine::colors::kWhite, 0.5);
}

void ControlPoint::setOwner(int side) {
  owner = side;
  applyBiome(false);
  // Any side but the computer, kNobody included, shows frame 0. It is set after applyBiome, which
  // would restore the old frame.
  imageIndex = side == kComputer ? 1 : 0;
}

}  // namespace ironmire
