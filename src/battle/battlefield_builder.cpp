// The field builder: each step creates its instances at once, in the level's order, because
// later pieces look at earlier ones (camps find their trenches, trenches replace ground).
#include "battle/battlefield_builder.hpp"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "battlefield/field_pieces.hpp"
#include "battlefield/scenery.hpp"
#include "core/level_info.hpp"
#include "engine/core/scene.hpp"
#include "engine/gfx/sprite.hpp"
#include "shell/ironmire.hpp"
#include "ui/tutorial.hpp"

namespace ironmire {
namespace {

void removeGroundNearest(engine::Scene& scene, double x, double y) {
  if (engine::Instance* block = scene.nearest(x, y, Barrier::kType)) scene.destroy(*block);
}

void removeGroundAt(engine::Scene& scene, double x, double y) {
  std::vector<engine::Instance*> hits;
  scene.each(Barrier::kType, [&](engine::Instance& b) {
    if (b.x == x && b.y == y) hits.push_back(&b);
  });
  for (auto* b : hits) scene.destroy(*b);
}

template <class T>
void placeEach(engine::Scene& scene, const std::vector<int>& blocks, double groundY) {
  for (int p : blocks) scene.create<T>(p * kBlockPx, groundY);
}
// Camps and roosts are given the battle they stand in.
template <class T>
void placeBuildings(engine::Scene& scene, const std::vector<int>& blocks, double groundY) {
  for (int p : blocks) scene.create<T>(p * kBlockPx, groundY, unit_post(scene));
}

}  // namespace

void generate_battlefield_json(engine::Scene& scene, LevelInfo& info, const LevelData& level) {
  Ironmire& game = ironmire_of(scene);
  Battle& battle = game.battle();

  info.levelName = level.name;
  info.levelDesc = level.desc.value_or("");
  info.levelWidthBlocks = level.widthBlocks;
  scene.width = level.widthBlocks * kBlockPx;

  battle.admit(level.allowSniper, level.allowTank, level.allowArt, level.allowElite);

  info.treeChance = level.treeChance;
  info.rockChance = level.rockChance;
  info.flowersChance = level.flowersChance;
  info.rainChance = level.rainChance;

  battle.setOpponent(level.aiType);
  info.tipText = level.tip.value_or("");
  info.closingText = level.closing.value_or("");
  if (level.pResourceBonus) battle.player.earn(*level.pResourceBonus);
  if (level.eResourceBonus) battle.computer.earn(*level.eResourceBonus);

  if (level.tutorial)
    scene.create<Tutorial>(0, 0, Tutorial::kGuided, std::string());
  else if (level.tip)
    scene.create<Tutorial>(0, 0, Tutorial::kTipBanner, *level.tip);

  const double groundY = ground_line_y(scene.height);
  // The trenches are given the battle they belong to (camps and roosts too, placeBuildings).
  const UnitPost post = unit_post(scene);
  for (int i = 0; i < level.widthBlocks; ++i) scene.create<Barrier>(i * kBlockPx, groundY);

  scene.create<Trench>(kEdgeTrenchLeftX, groundY, post).owner = kPlayer;
  for (int p : level.trenches) {
    removeGroundNearest(scene, p * kBlockPx, groundY);
    removeGroundNearest(scene, (p + 1) * kBlockPx, groundY);
    scene.create<Trench>(p * kBlockPx, groundY, post);
  }
  scene.create<Trench>(scene.width, groundY, post).owner = kComputer;

  for (int p : level.water) {
    removeGroundNearest(scene, p * kBlockPx, groundY);
    scene.create<River>(p * kBlockPx, groundY);
  }
  placeEach<Bridge>(scene, level.bridge, groundY);
  river_set_sprites(scene);

  for (int p : level.tallGrass) {
    scene.create<Cornfield>(p * kBlockPx, groundY).standOn(groundY);
  }
  placeEach<Farmhouse>(scene, level.farmhouse, groundY);
  placeBuildings<Barracks>(scene, level.barracks, groundY);
  placeBuildings<Factory>(scene, level.factory, groundY);
  placeBuildings<Farm>(scene, level.farm, groundY);
  placeBuildings<MortarRoost>(scene, level.mortarRoost, groundY);
  placeBuildings<GunRoost>(scene, level.gunRoost, groundY);
  for (int p : level.brokentrenches) {
    scene.create<BrokenTrench>(p * kBlockPx, groundY, post);
    removeGroundAt(scene, p * kBlockPx, groundY);
    removeGroundAt(scene, (p + 1) * kBlockPx, groundY);
  }
}

void river_set_sprites(engine::Scene& scene) {
  // Neighbours are found by position, not by the shape's art, so this holds on any backend.
  // Blocks sorted by row and left edge: the block covering a point, if any, is the last one
  // whose left edge is at or before it (a block further left that reached the point would mean
  // that one reaches it too). Sorting keeps the pass at n log n for any number of blocks.
  std::vector<River*> rivers;
  scene.eachOf<River>(River::kType, [&](River& river) { rivers.push_back(&river); });
  std::vector<std::pair<double, double>> edges;  // (y, left edge)
  edges.reserve(rivers.size());
  for (const River* river : rivers) edges.emplace_back(river->y, river->x);
  std::sort(edges.begin(), edges.end());
  auto riverAt = [&](double px, double y) {
    auto after = std::upper_bound(edges.begin(), edges.end(), std::make_pair(y, px));
    if (after == edges.begin()) return false;
    const auto& [rowY, left] = *std::prev(after);
    return rowY == y && px < left + kBlockPx;
  };
  for (River* river : rivers) {
    const bool right = riverAt(river->x + 48, river->y);
    const bool left = riverAt(river->x - 16, river->y);
    river->shape = right && left ? River::kMiddle
                   : right       ? River::kLeftBank
                   : left        ? River::kRightBank
                                 : River::kPond;
    river->imageIndex = river->shape;
    ground_changed(*river);
  }
}

}  // namespace ironmire
