// Lighting and time of day. With the lighting setting on, a battle is fought by day or by
// night, drawn through the battle's light map (engine::LightMap, owned by the battle
// controller and published in BattleParts::lights). The LightingController draws the time of
// day, switches the sky, and renders and composites the map each frame; every object that
// carries a light makes it with add_light (or flash_light for a moment's glow), which does
// nothing when lighting is off. Nothing here draws on the game's random stream or touches a
// unit: a battle is the same step for step with lighting on or off.
#pragma once

#include <iosfwd>
#include <vector>

#include "engine/core/instance.hpp"
#include "engine/gfx/color.hpp"
#include "engine/gfx/light_map.hpp"

namespace ironmire {

// The four light pictures: soft white shapes whose alpha is the light's reach.
enum class LightShape {
  Round = 1,   // trenches, windows, blasts, muzzle flashes (160 x 160, origin at the centre)
  Smoke = 2,   // a fan of glow (192 x 160, origin at the narrow end, the fan below it)
  Camp = 3,    // a camp's lamp (192 x 192, origin at the centre)
  Bunker = 4,  // the wide glow about a bunker (320 x 224, origin at the centre)
};

// How a light is turned and scaled; most lights need neither.
struct LightLook {
  double xscale = 1, yscale = 1;
  double angleDeg = 0;
};

// Light pictures per view pixel along each axis: the soft lights lose nothing at half the
// resolution, and the map costs a quarter of the pixels.
inline constexpr double kLightMapResolution = 0.5;
inline constexpr double kDayTime = 0, kNightTime = 0.8;
// The night's ambient: a cool moonlight that keeps the field at more than half its day
// brightness and the sides their colours, while a lamp's warm light still reads against it.
// Half or more in every channel, so the world is drawn times it and lit only where lights fall.
inline constexpr engine::Color kMoonlight = engine::Color::hex(0x9AAADC);
// The day's key colours, for the times 0, 0.2, 0.4, 0.6 and 0.8.
inline constexpr engine::LightMap::KeyColours kDayKeys = {
    engine::colors::kWhite, engine::colors::kWhite, kMoonlight, kMoonlight, kMoonlight};

// A light in the battle's light map at (x, y) in scene coordinates, lasting until removed or
// until the battle ends. Intensity 0.5 adds the whole colour where the shape is solid. The zero id
// (and nothing made) when lighting is off, outside a battle, or when the light pictures are
// missing. Kept lights are removed by their owner's destroy.
engine::LightId add_light(const engine::Instance& owner, LightShape shape, double x, double y,
                          engine::Color colour, double intensity, const LightLook& look = {});
// Removes the light (if it is still there) and clears the id.
void remove_light(const engine::Instance& owner, engine::LightId& light);
// Moves a light that follows its owner.
void move_light(const engine::Instance& owner, engine::LightId light, double x, double y);
// A round glow that goes by itself after `lifeSteps` steps: a muzzle flash, a spark. Nothing
// to keep or remove; nothing at all when lighting is off.
void flash_light(const engine::Instance& owner, double x, double y, engine::Color colour,
                 double intensity, double scale, int lifeSteps);

// The glow of a shot at the muzzle (x, y), gone after a few steps: scale 1 for a cannon's,
// about 0.35 for a rifle's. The one call every gun makes for its flash.
void muzzle_flash_light(const engine::Instance& owner, double x, double y, double scale = 1);
// The flash of a rifle or a machine gun, against a cannon's 1.
inline constexpr double kSmallArmsFlash = 0.35;

// Lighting is on and the battle is fought by night.
bool is_night(const engine::Instance& inst);

class LightingController final : public engine::Instance {
 public:
  static constexpr engine::ObjectType kType{"LightingController"};

  // Draws the time of day, switches the sky for a night and sets the map's ambient.
  void onCreate() override;
  // Ages the flashes.
  void onStep() override;
  // Renders the light map before anything of the frame is drawn; a render that fails is
  // written to the debug output once, and the frame is drawn unlit.
  void onDrawAhead(engine::Renderer& r) const override;
  // Multiplies the world drawn so far by this frame's light map.
  void onDraw(engine::Renderer& r) const override;

  double time = kDayTime;  // fixed for the battle: kDayTime or kNightTime
  // Where the failed render is written; the debug output unless a test catches it.
  std::ostream* debugLog = nullptr;

  // Used by flash_light.
  void addFlash(engine::LightId light, int lifeSteps);

 private:
  struct Flash {
    engine::LightId light;
    int stepsLeft;
  };
  std::vector<Flash> flashes_;
  mutable bool failing_ = false;   // the last render failed and was written down
  mutable bool rendered_ = false;  // this frame's light map was rendered
};

}  // namespace ironmire
