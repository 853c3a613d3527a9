// Rain on the field: dark clouds, frozen rivers in a snowfall, and where drops land.
#include "battlefield/field_weather.hpp"

#include "battlefield/field_pieces.hpp"
#include "battlefield/scenery.hpp"
#include "core/battle.hpp"
#include "engine/core/scene.hpp"

namespace ironmire {
namespace {

// Drops land on the ground's own shape (into trenches and river beds alike) and on the top
// of a river block, where the water stands while it rains or the ice lies in a snowfall.
bool rainSurfaceAt(const engine::Scene& scene, double x, double y) {
  if (y < ground_line_y(scene.height)) return false;  // nothing of the ground stands higher
  if (river_under(scene, x)) return true;
  return scene.collisionPoint(x, y, Ground::kType, true) != nullptr;
}

}  // namespace

const FieldWeather kFieldWeather{rainSurfaceAt};

void field_weather_changed(engine::Scene& scene, bool raining, bool snow, double wallDepth) {
  // A shower darkens every cloud; its end gives each its own frame again, or by night its
  // moonlit one.
  scene.eachOf<Cloud>(Cloud::kType, [&](Cloud& cloud) { cloud.showWeather(raining); });
  scene.eachOf<River>(River::kType, [&](River& river) {
    if (raining && snow)
      river.freeze(wallDepth);
    else
      river.thaw();
  });
}

}  // namespace ironmire
