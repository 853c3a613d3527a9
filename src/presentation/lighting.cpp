// The battle's time of day, its light map drawn each frame, and the calls that make lights.
#include "presentation/lighting.hpp"

#include <iostream>

#include "core/battle_parts.hpp"
#include "core/depths.hpp"
#include "core/field_ids.hpp"
#include "core/game_state.hpp"
#include "core/presentation_flags.hpp"
#include "engine/core/game.hpp"
#include "engine/core/random.hpp"
#include "engine/core/scene.hpp"
#include "engine/gfx/renderer.hpp"
#include "engine/gfx/sprite.hpp"
#include "presentation/background_battle.hpp"
#include "shell/ironmire.hpp"

namespace ironmire {
namespace {

constexpr const char* kShapeSprites[] = {"spr_light_round", "spr_light_smoke", "spr_light_camp",
                                         "spr_light_bunker"};
constexpr std::size_t kExpectedFlashes = 128;
// The game's intensities run to 0.5 for a full light: a light of 0.5 adds its whole colour
// where its shape is solid, enough to give a lit patch its day colours back.
constexpr double kIntensityGain = 2;
constexpr engine::Color kMuzzleFlashColour = engine::Color::hex(0xFFE6A0);
constexpr int kMuzzleFlashSteps = 3;
// Mixed into the copy of the game's generator, so the coin is not the battle's next draw.
constexpr std::uint64_t kCoinSalt = 0x9E3779B97F4A7C15ULL;

engine::LightMap* light_map(const engine::Instance& inst) {
  const BattleParts* parts = battle_parts(inst);
  if (!parts || !parts->lights || ironmire(inst).state().LightingOn != 1) return nullptr;
  return parts->lights;
}

LightingController* controller_of(const engine::Instance& inst) {
  const BattleParts* parts = battle_parts(inst);
  return parts ? inst.scene().get<LightingController>(parts->field->lighting) : nullptr;
}

}  // namespace

engine::LightId add_light(const engine::Instance& owner, LightShape shape, double x, double y,
                          engine::Color colour, double intensity, const LightLook& look) {
  engine::LightMap* map = light_map(owner);
  if (!map) return {};
  engine::Light light;
  light.shape = owner.game().sprite(kShapeSprites[static_cast<int>(shape) - 1]);
  light.x = x;
  light.y = y;
  light.colour = colour;
  light.intensity = intensity * kIntensityGain;
  light.angleDeg = look.angleDeg;
  light.xscale = look.xscale;
  light.yscale = look.yscale;
  return map->add(light);
}

void remove_light(const engine::Instance& owner, engine::LightId& light) {
  if (engine::LightMap* map = light_map(owner)) map->remove(light);
  light = {};
}

void move_light(const engine::Instance& owner, engine::LightId light, double x, double y) {
  engine::LightMap* map = light_map(owner);
  if (engine::Light* l = map ? map->find(light) : nullptr) l->x = x, l->y = y;
}

void flash_light(const engine::Instance& owner, double x, double y, engine::Color colour,
                 double intensity, double scale, int lifeSteps) {
  LightingController* lighting = controller_of(owner);
  if (!lighting || lifeSteps <= 0) return;
  const engine::LightId id =
      add_light(owner, LightShape::Round, x, y, colour, intensity, {scale, scale, 0});
  if (id) lighting->addFlash(id, lifeSteps);
}

void muzzle_flash_light(const engine::Instance& owner, double x, double y, double scale) {
  flash_light(owner, x, y, kMuzzleFlashColour, 0.6, scale, kMuzzleFlashSteps);
}

bool is_night(const engine::Instance& inst) {
  const BattleParts* parts = battle_parts(inst);
  return parts && ironmire(inst).state().LightingOn == 1 && parts->presentation->night == 1;
}

void LightingController::onCreate() {
  depth = depth::kLighting;
  flashes_.reserve(kExpectedFlashes);
  // An even coin from a copy of the game's generator: the battle's own sequence of draws is
  // left as it was, so lighting never changes a battle, while a seed still fixes the night.
  engine::Random coin = game().random();
  coin.seed(coin.nextBits() ^ kCoinSalt);
  time = coin.wholeUpTo(1) == 1 ? kNightTime : kDayTime;

  BattleParts* parts = battle_parts(*this);
  if (!parts) return;
  parts->presentation->night = time > 0.5 ? 1 : 0;
  if (parts->presentation->night == 1)
    if (auto* bg = scene().get<BackgroundBattle>(parts->field->background))
      bg->sky = game().sprite("spr_sky_night");
  if (parts->lights) {
    parts->lights->setKeyColours(kDayKeys);
    parts->lights->setTimeOfDay(time);
  }
}

void LightingController::addFlash(engine::LightId light, int lifeSteps) {
  flashes_.push_back({light, lifeSteps});
}

void LightingController::onStep() {
  if (flashes_.empty()) return;
  engine::LightMap* map = light_map(*this);
  std::size_t kept = 0;
  for (Flash& f : flashes_) {
    if (--f.stepsLeft > 0) {
      flashes_[kept++] = f;
    } else if (map) {
      map->remove(f.light);
    }
  }
  flashes_.resize(kept);
}

void LightingController::onDrawAhead(engine::Renderer& r) const {
  rendered_ = false;
  engine::LightMap* map = light_map(*this);
  if (!map) return;
  if (!map->render(r, scene().view.rect())) {
    if (!failing_)
      (debugLog ? *debugLog : std::cerr)
          << "lighting: the light map could not be rendered; drawing unlit\n";
    failing_ = true;
    return;
  }
  failing_ = false;
  rendered_ = true;
}

void LightingController::onDraw(engine::Renderer& r) const {
  engine::LightMap* map = light_map(*this);
  if (map && rendered_) map->composite(r, scene().view.rect());
  rendered_ = false;
}

}  // namespace ironmire
