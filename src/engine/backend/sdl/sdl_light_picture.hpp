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

namespace engine {

class Sprite;

// A rectangle of the light picture's pixels.
struct TexelRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool empty() const { return w <= 0 || h <= 0; }
};

// A light as drawn into the light picture: where and how, under which layer and blend.
struct LightDraw {
  const Sprite* sprite;
  double x, y;
  SpriteDraw how;
  LayerTransform layer;
  BlendMode blend;
  bool operator==(const LightDraw&) const = default;
};

// The picture is cut into tiles of kTile x kTile texels. Where the world was drawn already
// times the ambient (the picture drawn ahead of the frame under an ambient of half or more in
// every channel), the window's texture holds the ratio of the picture to the ambient, less
// one (what SDL's multiplying blend with no alpha multiplies by, 1 to 2), and only the tiles
// whose pixels a light changed are drawn and sent: one pass over the lights' places. Else it
// holds the picture itself, multiplied over the whole view. Two textures take turns, so a new
// picture is never written into the one the frame before may still be drawing from.
class LightPicture {
 public:
  static constexpr int kTile = 16;

  LightPicture() = default;
  LightPicture(const LightPicture&) = delete;
  LightPicture& operator=(const LightPicture&) = delete;
  ~LightPicture() { release(); }

  // Starts a render of `width` x `height` under `ambient`, `ahead` of the frame or inside it;
  // with `renderer`, through textures of that renderer. False when a texture cannot be made.
  bool begin(SDL_Renderer* renderer, int width, int height, Color ambient, bool ahead);
  void record(const LightDraw& d) { draws_.push_back(d); }
  // Whether this render's lights differ from the picture kept.
  bool changed() const { return stale_ || !(draws_ == lastDraws_); }
  const std::vector<LightDraw>& draws() const { return draws_; }
  // Clears the picture to the ambient; the lights are then drawn into `pixels()` one by one,
  // each with the box it covers (in picture pixels), and the painting ends with finish().
  void clear();
  void addBox(const Rect& box) { boxes_.push_back(box); }
  // Finds the tiles the lights changed and, in a window, sends the texture what the
  // composite will read.
  void finish();
  // A light could not be drawn yet (its pixels are put off): drawn again next render.
  void markStale() { stale_ = true; }
  // Destroys the textures and forgets the picture.
  void release();

  // Whether the composite multiplies a world drawn already times the ambient by the ratio
  // (true), or the plain world by the whole picture.
  bool byRatio() const { return byRatio_; }
  // Where the picture differs from the ambient, with the texel round it a smooth stretch reads:
  // runs of tiles along each row of tiles, in picture pixels, apart from each other. Filled
  // only where byRatio().
  const std::vector<TexelRect>& litRuns() const { return runs_; }
  // The picture smoothly stretched over `dst` (surface pixels), multiplied into `surface` over
  // `area` and divided by `by`: SDL's software blit of a stretched, multiplying texture costs
  // many times more. Its buffers are kept.
  void multiplyInto(SDL_Surface* surface, const SDL_FRect& dst, const SDL_FRect& area, Color by);

  // Whether the world may be drawn times `ambient`, lit afterwards only where lights reach:
  // the lights then bring it up by at most twice, what one multiplying pass can.
  static bool preLits(Color ambient);
  // The light's frame as two triangles in layer coordinates, tinted by its colour.
  static std::array<Vertex, 6> quad(const LightDraw& d);

  // The texture the composite draws from; null offscreen, before the first render, after a loss.
  SDL_Texture* texture() const { return textures_[current_].texture; }
  std::uint8_t* pixels() { return pixels_.data(); }
  int width() const { return width_; }
  int height() const { return height_; }
  Color ambient() const { return ambient_; }
  // Drawn since the last frame began, ahead of it.
  bool ahead() const { return ahead_; }
  void clearAhead() { ahead_ = false; }

 private:
  enum class Holds : std::uint8_t { Nothing, Ratio, Picture };
  struct Texture {
    SDL_Texture* texture = nullptr;
    Holds holds = Holds::Nothing;
    std::vector<char> dirty;  // by tile: its ratio changed since it was last sent here
  };
  // Marks the tiles the boxes reach, and of them those where the picture differs from the
  // ambient, with the box of the pixels that do.
  void findChangedTiles();
  // Whether a smooth stretch over the tile reads a pixel that differs from the ambient.
  bool tileShowsLight(int tx, int ty) const;
  // The runs of tiles the composite draws.
  void findRuns();
  // Writes the ratio of the tiles touched now, and zeros into those touched only before.
  void writeRatio();
  // Sends the texture its dirty tiles of the ratio, or the whole ratio or picture.
  void send(Texture& t);

  Texture textures_[2];
  int current_ = 0;
  int width_ = 0, height_ = 0, tilesX_ = 0, tilesY_ = 0;
  Color ambient_;
  bool ahead_ = false;
  bool byRatio_ = false;
  std::vector<std::uint8_t> pixels_;          // RGBA
  std::vector<std::uint8_t> ratio_;           // RGBA, alpha 0: the picture over the ambient, less 1
  bool ratioWhole_ = false;                   // ratio_ is right outside the tiles touched too
  std::vector<LightDraw> draws_, lastDraws_;  // this render's and the one before
  std::vector<Rect> boxes_;                   // what each light covered, in its pixels
  std::vector<char> touched_, wasTouched_;    // by tile: a box reached it now, at the paint before
  std::vector<TexelRect> lit_;                // by tile: its pixels unlike the ambient, or empty
  std::vector<TexelRect> runs_;
  bool stale_ = true;               // the pixels or the textures must be drawn again
  bool wasAhead_ = false;           // the last render came before its frame
  std::vector<int> columns_;        // per surface column: first texel, weight
  std::vector<std::uint16_t> row_;  // one row, blended between two rows
};

}  // namespace engine
