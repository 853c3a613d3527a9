// LightMap: the lights of a scene and the ambient colour of its time of day. Each frame it
// draws them into the renderer's light picture (ambient first, then every light on screen
// added) at a fraction of the view's resolution, and the composite multiplies the world drawn
// so far by that picture, stretched over the view. The renderer keeps the picture itself
// (Renderer::beginLightMap); this class decides what goes into it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/geom/rect.hpp"
#include "engine/gfx/color.hpp"

namespace engine {

class Renderer;
class Sprite;

// A checked handle to a light: a removed light's handle finds nothing, even after its slot is
// reused. The zero generation is none.
struct LightId {
  std::uint32_t slot = 0;
  std::uint32_t generation = 0;

  constexpr explicit operator bool() const { return generation != 0; }
  constexpr bool operator==(const LightId&) const = default;
};

struct Light {
  const Sprite* shape = nullptr;  // a soft white picture; its alpha is the light's reach
  int frame = 0;
  double x = 0, y = 0;  // where the shape's origin lies, in scene coordinates
  Color colour = colors::kWhite;
  double intensity = 1;  // 0..1: how much of the colour the shape's brightest part adds
  double angleDeg = 0;   // counter-clockwise on screen, about the origin
  double xscale = 1, yscale = 1;
};

class LightMap {
 public:
  static constexpr int kKeyCount = 5;  // key colours for the times 0, 0.2, 0.4, 0.6 and 0.8
  using KeyColours = std::array<Color, kKeyCount>;

  // `resolution`: light-picture pixels per view pixel along each axis, in (0, 1]. Room for
  // `expectedLights` is made at once, so a battle's lights come and go without allocating.
  explicit LightMap(double resolution = 1, std::size_t expectedLights = 256);

  // The ambient at a time of day (a fraction of a day, wrapped into [0, 1)): between the two
  // key colours around it, and from the last key back toward the first after 0.8.
  static Color ambientAt(const KeyColours& keys, double fraction);
  void setKeyColours(const KeyColours& keys);
  void setTimeOfDay(double fraction);
  double timeOfDay() const { return time_; }
  Color ambient() const { return ambient_; }
  double resolution() const { return resolution_; }

  // A light with no shape is refused (the zero id).
  LightId add(const Light& light);
  // Removing the zero id or a stale one does nothing.
  void remove(LightId id);
  Light* find(LightId id);
  const Light* find(LightId id) const;
  std::size_t size() const { return live_; }
  // Every light, in slot order.
  template <class F>
  void each(F&& f) const {
    for (const Slot& s : slots_)
      if (s.used) f(s.light);
  }
  // Every light goes; handles taken before find nothing.
  void clear();

  // The renderer's picture is made again at the next render (the window changed size).
  void refresh() { refresh_ = true; }

  // Draws this frame's light picture for `view` (scene coordinates). False when the renderer
  // could not give a picture: nothing was drawn, and the frame is to be shown unlit.
  bool render(Renderer& r, const Rect& view);
  // Multiplies what has been drawn so far by the picture of the last render, stretched over
  // `view` (the world layer's coordinates). Call only after a render that succeeded.
  void composite(Renderer& r, const Rect& view) const;
  // How many lights the last render drew (those whose reach met the view).
  int drawnLastRender() const { return drawn_; }

 private:
  struct Slot {
    Light light;
    std::uint32_t generation = 1;
    bool used = false;
  };
  // Whether the light's reach (its shape turned and scaled about the origin) meets `view`.
  static bool reaches(const Light& light, const Rect& view);

  double resolution_;
  KeyColours keys_{};
  double time_ = 0;
  Color ambient_ = colors::kWhite;
  std::vector<Slot> slots_;
  std::vector<std::uint32_t> free_;  // unused slots, reused last-freed first
  std::size_t live_ = 0;
  bool refresh_ = false;
  int drawn_ = 0;
};

}  // namespace engine
