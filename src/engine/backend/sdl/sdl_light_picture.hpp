// The light picture drawn on the CPU: the ambient with every light of a render drawn into it,
// kept while the same lights are drawn the same way. In a window it is sent to a texture that
// is multiplied over the view; offscreen it is multiplied into the surface directly.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/geom/rect.hpp"
#include "engine/gfx/renderer.hpp"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
struct SDL_FRect;
struct SDL_Rect;

namespace engine {

class Sprite;

// A light as drawn into the light picture: where and how, under which layer and blend.
struct LightDraw {
  const Sprite* sprite;
  double x, y;
  SpriteDraw how;
  LayerTransform layer;
  BlendMode blend;
  bool operator==(const LightDraw&) const = default;
};

class LightPicture {
 public:
  LightPicture() = default;
  LightPicture(const LightPicture&) = delete;
  LightPicture& operator=(const LightPicture&) = delete;
  ~LightPicture() { release(); }

  // Starts a render of `width` x `height` under `ambient`, `ahead` of the frame or inside it;
  // with `renderer`, through a texture of that renderer. False when its texture cannot be made.
  bool begin(SDL_Renderer* renderer, int width, int height, Color ambient, bool ahead);
  void record(const LightDraw& d) { draws_.push_back(d); }
  // Whether this render's lights differ from the picture kept.
  bool changed() const { return stale_ || !(draws_ == lastDraws_); }
  const std::vector<LightDraw>& draws() const { return draws_; }
  // Clears the picture to the ambient; the lights are then drawn into `pixels()` one by one,
  // each with the box it covers.
  void clear();
  void addBox(const Rect& box) { boxes_.push_back(box); }
  // A light could not be drawn yet (its pixels are put off): drawn again next render.
  void markStale() { stale_ = true; }
  // Sends what the composite will read to the texture, if there is one.
  void upload();
  // Destroys the texture and forgets the picture.
  void release();

  // What the lights covered of the picture, in its pixels, joined into parts that neither meet
  // nor touch.
  std::vector<SDL_Rect> litParts() const;
  // The picture smoothly stretched over `dst` (surface pixels), multiplied into `surface` over
  // `area` and divided by `by`: SDL's software blit of a stretched, multiplying texture costs
  // many times more. Its buffers are kept.
  void multiplyInto(SDL_Surface* surface, const SDL_FRect& dst, const SDL_FRect& area, Color by);

  // Whether the world may be drawn times `ambient`, lit afterwards only where lights reach.
  static bool preLits(Color ambient);
  // The light's frame as two triangles in layer coordinates, tinted by its colour.
  static std::array<Vertex, 6> quad(const LightDraw& d);

  SDL_Texture* texture() const { return texture_; }
  std::uint8_t* pixels() { return pixels_.data(); }
  int width() const { return width_; }
  int height() const { return height_; }
  Color ambient() const { return ambient_; }
  // Drawn since the last frame began, ahead of it.
  bool ahead() const { return ahead_; }
  void clearAhead() { ahead_ = false; }

 private:
  SDL_Texture* texture_ = nullptr;  // in a window; null until first asked for and after a loss
  int width_ = 0, height_ = 0;
  Color ambient_;
  bool ahead_ = false;
  std::vector<std::uint8_t> pixels_;               // RGBA
  std::vector<LightDraw> draws_, lastDraws_;       // this render's and the one before
  std::vector<Rect> boxes_;                        // what each light covered, in its pixels
  bool stale_ = true;                              // the pixels or the texture must be drawn again
  bool wasAhead_ = false;                          // the last render came before its frame
  std::vector<int> columns_;                       // per surface column: first texel, weight
  std::vector<std::uint16_t> row_;                 // one row, blended between two rows
};

}  // namespace engine
