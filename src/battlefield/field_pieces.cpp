// Field pieces: biome art, list registration of trenches and camps.
#include "battlefield/field_pieces.hpp"

#include <algorithm>

#include "engine/core/random.hpp"
#include "engine/core/scene.hpp"
#include "engine/gfx/sprite.hpp"
#include "shell/ironmire.hpp"

namespace ironmire {

FieldPiece::FieldPiece(std::string stem, bool biomeArt, double drawDepth)
    : stem_(std::move(stem)), biomeArt_(biomeArt) {
  depth = drawDepth;
  imageSpeed = 0;
}

void FieldPiece::applyBiome(bool snow) {
  const std::string name = biomeArt_ ? stem_ + (snow ? "_snow" : "_swamp") : stem_;
  const double frame = imageIndex;
  setSprite(game().sprite(name));
  imageIndex = frame;
  imageSpeed = 0;
}

void Barrier::onCreate() {
  applyBiome(false);
  // Neighbouring blocks vary in their grass so the ground line does not repeat.
  if (sprite && sprite->frameCount() > 1)
    imageIndex = static_cast<double>(game().random().wholeUpTo(sprite->frameCount() - 1));
}

void Trench::onCreate() {
  applyBiome(false);
  add_to_trench_list(ironmire(*this).battle(), scene(), *this);
}

void River::onCreate() { applyBiome(false); }

void River::applyBiome(bool snow) {
  FieldPiece::applyBiome(snow);
  imageIndex = shape;
}

void Barracks::onCreate() {
  applyBiome(false);
  ironmire(*this).battle().BarracksList.push_back(id());
}

void Factory::onCreate() {
  applyBiome(false);
  ironmire(*this).battle().FactoryList.push_back(id());
}

void Farm::onCreate() {
  applyBiome(false);
  ironmire(*this).battle().FarmList.push_back(id());
}

void ObjectiveBuilding::applyBiome(bool snow) {
  stem_ = std::string(enemy_ ? "spr_bunker_enemy" : "spr_bunker") + (snow ? "_snow" : "");
  FieldPiece::applyBiome(snow);
}

void ControlPoint::setOwner(int side) {
  owner = side;
  applyBiome(false);
  imageIndex = side == kComputer ? 1 : 0;
}

void add_to_trench_list(BattleState& state, engine::Scene& scene, const Trench& trench) {
  auto& list = state.TrenchList;
  auto at = std::upper_bound(list.begin(), list.end(), trench.x,
                             [&](double x, engine::InstanceId other) {
                               const auto* t = scene.findEvenInactive(other);
                               return t && x < t->x;
                             });
  list.insert(at, trench.id());
}

}  // namespace ironmire
