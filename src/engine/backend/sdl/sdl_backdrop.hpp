// The kept backdrop: in a window of SDL's software renderer, the backdrop's draws are
// recorded, drawn once into a texture of the window's size in output pixels (zoomed as the
// window zooms its surface), and that picture is copied unblended while the same draws come.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/geom/rect.hpp"
#include "engine/gfx/renderer.hpp"

struct SDL_Texture;

namespace engine {

class Sprite;

// A draw of the backdrop as asked for: a sprite (at x, y, as `how` says), a part of a frame
// (`area` of frame how.frame, its top-left at x, y, scaled, tinted and faded by `how`), or
// a rectangle (`area`, in how.tint and how.alpha), under the layer and blend of its time.
struct BackdropDraw {
  enum class Kind : std::uint8_t { Sprite, Part, Rect } kind = Kind::Sprite;
  const Sprite* sprite = nullptr;
  double x = 0, y = 0;
  SpriteDraw how;
  Rect area;
  bool outline = false;
  LayerTransform layer;
  BlendMode blend = BlendMode::Normal;
  bool operator==(const BackdropDraw&) const = default;
};

// The backdrop being recorded (between beginBackdrop and endBackdrop), and the picture of the
// one drawn last with what went into it.
struct BackdropKeeper {
  BackdropKeeper() = default;
  BackdropKeeper(const BackdropKeeper&) = delete;
  BackdropKeeper& operator=(const BackdropKeeper&) = delete;
  ~BackdropKeeper() { release(); }

  void record(const BackdropDraw& d) { draws.push_back(d); }
  // Whether the kept picture shows what was recorded, at `width` x `height`, on `clear`,
  // pre-lit by `preLit`.
  bool showsRecorded(int width, int height, Color clear, Color preLit) const {
    return kept.texture && kept.whole && kept.width == width && kept.height == height &&
           kept.clear == clear && kept.preLit == preLit && kept.draws == draws;
  }
  // Destroys the kept picture.
  void release();

  bool keeps = false;      // this renderer keeps the backdrop as a picture
  bool recording = false;  // the draws are recorded, not drawn
  bool inside = false;     // between beginBackdrop and endBackdrop, for the counts
  std::vector<BackdropDraw> draws;
  struct Kept {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
    bool whole = false;  // every draw reached it; false after a loss or a draw put off
    std::vector<BackdropDraw> draws;
    Color clear, preLit;
  } kept;
};

}  // namespace engine
