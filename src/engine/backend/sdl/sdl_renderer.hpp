// SdlRenderer: the drawing of the game on SDL_Renderer, for a window or offscreen on a
// software surface (screenshots). Its parts, each in a file pair of its own: the sprites and
// their atlas pages (sdl_sprite_pages), text (sdl_text), the CPU triangle rasteriser
// (sdl_triangles), the light picture (sdl_light_picture) and the kept backdrop (sdl_backdrop);
// the frame itself, rectangles and reading the picture back are in sdl_frame.cpp.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/backend/sdl/sdl_backdrop.hpp"
#include "engine/backend/sdl/sdl_light_picture.hpp"
#include "engine/backend/sdl/sdl_sprite_pages.hpp"
#include "engine/backend/sdl/sdl_text.hpp"
#include "engine/backend/sdl/sdl_triangles.hpp"
#include "engine/gfx/font_finder.hpp"
#include "engine/gfx/image.hpp"
#include "engine/gfx/renderer.hpp"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
struct SDL_FRect;
struct SDL_Rect;

namespace engine {

class Sprite;
class SpriteBank;

// What one frame put before SDL: every picture asked for (a sprite, a part of one, a line of
// text, two triangles of a batch) and those of them left out for lying wholly off the target,
// with the pixels of the target those drawn cover (each picture's box clipped to the target; a
// turned one's as large as its own size at most; a triangle its own area), in the output's
// pixels where the window zooms the target: what filling the frame asks of the renderer, the
// light map's composite left out. Of those drawn, the
// backdrop's (between beginBackdrop and endBackdrop, its kept picture included) are counted
// apart too.
struct DrawCounts {
  int pictures = 0;
  int culled = 0;
  double pixels = 0;
  int backdrop = 0;
  double backdropPixels = 0;
};

class SdlRenderer final : public Renderer {
 public:
  // Draws through a window's renderer (not owned). A sprite's pixels are handed back to the
  // bank once uploaded: the texture keeps them.
  SdlRenderer(SDL_Renderer* renderer, const SpriteBank& sprites, const FontFiles* fonts);
  // Draws offscreen into a w x h software surface.
  static std::unique_ptr<SdlRenderer> offscreen(int width, int height, const SpriteBank& sprites,
                                                const FontFiles* fonts);
  ~SdlRenderer() override;

  void beginFrame(Color clear) override;
  void endFrame() override;
  void setLayer(const LayerTransform& transform) override { layer_ = transform; }
  void setBlend(BlendMode mode) override { blend_ = mode; }
  void drawSprite(const Sprite& sprite, double x, double y, const SpriteDraw& how) override;
  void drawSpritePart(const Sprite& sprite, int frame, const Rect& part, double x, double y,
                      double xscale, double yscale, Color tint, double alpha) override;
  void drawRect(const Rect& rect, Color color, double alpha, bool outline) override;
  void drawTriangles(const Sprite* sprite, int frame, std::span<const Vertex> vertices) override;
  void drawText(double x, double y, std::string_view text, const TextStyle& style) override;
  Vec2 measureText(std::string_view text, const TextStyle& style) override;
  bool beginLightMap(int width, int height, Color ambient) override;
  void endLightMap() override;
  void compositeLightMap(const Rect& dest) override;
  void releaseLightMap() override;
  // In a window of SDL's software renderer (zoomed or not), the backdrop is kept in a
  // texture of the window's output size and copied unblended while the same draws come; drawn into
  // it again when they change. Behind OpenGL it is drawn as it comes and sent on at its end.
  void beginBackdrop() override;
  void endBackdrop() override;

  // The renderer lost its textures (device or targets reset): rebuild them on next use.
  void invalidateTextures();
  // Draws one frame through `draw`. Sprites met without pixels are left out and then made
  // together, in parallel, and the frame is drawn again with them: the first frame of a scene
  // costs its longest sprite, not the sum of them, and no frame shows one missing. `draw`
  // must draw the same both times (drawing changes no game state).
  void drawFrame(const std::function<void(Renderer&)>& draw);
  // Makes ahead, several at once, the pixels these sprites will be drawn from: rasterised at
  // the window's zoom where it zooms its surface (see zoom()), else the bank's own.
  void prepare(std::span<const Sprite* const> sprites);
  // How many output pixels a texel of the sprites drawn covers: the window's zoom of its
  // surface when the sprites are rasterised for it, else 1.
  double zoom() const { return zoomed_ ? zoomed_->bank.scale() : 1; }
  // The page textures held now, for the bank's sprites and the zoomed ones together.
  SpritePages::Held heldPages() const;
  // What the drawing surface holds now, as RGBA; false (and `out` empty) when it cannot be read.
  bool readPixels(Image& out);
  // Offscreen only: writes the surface as a PNG.
  bool savePng(const std::filesystem::path& file, std::string& error) const;
  // Presents the frame (window only).
  void present();
  // The counts of the frame drawn last (of its final pass, when drawFrame drew it twice).
  const DrawCounts& counts() const { return counts_; }

 private:
  // The frame (sdl_frame.cpp).
  void applyBlend(SDL_Texture* tex) const;
  // Counts a picture whose box on the target (render coordinates) runs from (left, top) to
  // (right, bottom); true, and counted as culled, when the box lies wholly off the target.
  // Otherwise counts the pixels the box covers on the target, or `covers` where fewer (a turned
  // picture's box holds more than the picture).
  bool cull(float left, float top, float right, float bottom,
            double covers = std::numeric_limits<double>::infinity());
  // Whether a box (render coordinates, its corners in any order) lies wholly off the target:
  // then `pictures` of them are counted as asked for and culled. Tried before a picture's
  // texture is made, so what lies beyond the view (a menu's panes off to the side) is made and
  // uploaded only once it comes into view.
  bool offTarget(double x0, double y0, double x1, double y1, int pictures);
  // Counts `pixels` covered by a picture drawn (already counted among the pictures).
  void countDrawn(double pixels);
  // Nearest texels where each texel covers whole output pixels, its top-left (x, y) on their
  // grid and no turn: a texture drawn at its own size on a surface the window zooms by a whole
  // number (1, 2, 3: pixel art stays sharp), or at one texel an output pixel (text rendered at
  // the window's zoom). The renderer's own filtering (smooth in a window) elsewhere.
  void filterFor(SDL_Texture* tex, float x, float y, double xscale, double yscale, double angleDeg);
  // Clears the window to the frame's colour if the frame has not yet been: the first draw onto
  // the window does so, unless the kept backdrop's copy came first and covered it all.
  void clearIfPending();
  // The colour a draw gives, pre-lit: times the ambient while the world is drawn so.
  Color lit(Color c) const;
  double sx(double x) const { return (x - layer_.offsetX) * layer_.scaleX; }
  double sy(double y) const { return (y - layer_.offsetY) * layer_.scaleY; }

  // Sprites (sdl_sprite_pages.cpp). The zoom the window gives its surface, followed between
  // frames: at a zoom above 1 (up to 4, the same both ways) the sprites are drawn from art
  // rasterised at it; at 1, or offscreen, from the bank's own.
  void followZoom();
  // What a sprite's frame is drawn from: the texture (null when it cannot be drawn now), the
  // sprite whose frame places and sizes that texture holds (the zoomed one, or `sprite`) and
  // how many texels of it make a pixel of `sprite`; `mirrored` asks for the frame mirrored
  // left to right in its place (see SpritePages::texture).
  struct Source {
    SDL_Texture* texture = nullptr;
    const Sprite* art = nullptr;
    double zoom = 1;
  };
  Source source(const Sprite& sprite, int frame, Color litBy, bool mirrored = false);
  // Zoomed art drawn one texel an output pixel (`xs`, `ys` texels to a render unit, the
  // target zooming render units by its scale), unturned: moved to the nearest whole output
  // pixel and sized to the texels exactly, so it is copied rather than resampled and stays
  // sharp. Any other draw is left as it is.
  void snapToPixels(SDL_FRect& dst, const SDL_Rect& src, double xs, double ys) const;
  // Counts the sprite as drawn this frame on the pages it is drawn from (see SpritePages).
  void touch(const Sprite& sprite);
  // A large picture drawn stretched and unturned on an
  // unscaled target (the battle's sky), kept stretched in a texture of its own made on first
  // use, so each frame copies it one texel a pixel instead of stretching it again: SDL's
  // software renderer stretches smoothly at a fraction of the speed it copies. Null when the
  // picture does not qualify or the copy cannot be made; one copy is kept.
  SDL_Texture* stretchedCopy(const Sprite& sprite, int frame, SDL_Texture* tex, double xs,
                             double ys);
  // What the pages a sprite is drawn from hold its frames times: the pre-lit ambient where
  // this renderer draws the world from pages lit ahead, else white (the draw is tinted).
  Color pageTint() const;

  // Triangles (sdl_triangles.cpp). Textured triangles, nearest texels, blended over or added
  // to `into` (layer coordinates through the current layer). False when the sprite's pixels
  // were put off to the frame's second pass.
  bool rasteriseTriangles(const Sprite& sprite, int frame, std::span<const Vertex> vertices,
                          const Canvas& into, bool add);
  // Marks which triangles of a batch touch the target in keep_ and counts them; how many do.
  std::size_t keepTriangles(std::span<const Vertex> vertices);

  // The light picture (sdl_light_picture.cpp). Clears it to the ambient, draws this render's
  // lights into it and, in a window, sends what the composite will read to the texture.
  void paintLightPicture();
  // Pixels the composite may write straight into: the offscreen surface, or the window's own
  // under SDL's software renderer drawing onto the window; else null. `toSurface` is set to
  // map a rectangle in render coordinates onto its pixels (the window may zoom the surface).
  SDL_Surface* directSurface(SDL_FRect& toSurface) const;

  // The kept backdrop (sdl_backdrop.cpp). Whether it may be kept: a window's own surface,
  // whole, zoomed alike both ways (its picture has the output's pixels).
  bool canKeepBackdrop() const;
  // Draws what the backdrop recorded, as it was asked for, onto the current target, each
  // layer zoomed `zoom` times more (the kept picture, drawn unzoomed, has the output's pixels).
  void drawRecorded(double zoom = 1);
  // Draws the recorded backdrop into its texture (made first at `width` x `height`); false
  // when there is no texture to draw into.
  bool paintBackdrop(int width, int height);
  // A draw the kept picture cannot take: what was recorded is drawn now, the rest as it comes.
  void stopKeepingBackdrop();

  SDL_Renderer* renderer_;
  SDL_Surface* surface_ = nullptr;  // offscreen only
  bool ownsRenderer_ = false;
  const SpriteBank& sprites_;
  LayerTransform layer_;
  BlendMode blend_ = BlendMode::Normal;
  DrawCounts counts_;
  int stretched_ = 0;       // the SDL_ScaleMode of pictures drawn stretched or turned
  std::vector<char> keep_;  // drawTriangles: which triangles of the batch touch the target
  SpritePages pages_;
  std::unique_ptr<ZoomedArt> zoomed_;  // the sprites at the window's zoom; null at 1
  TextCache text_;
  struct StretchedCopy {
    SDL_Texture* texture = nullptr;
    const Sprite* sprite = nullptr;  // of the bank or of its zoomed art
    int frame = 0;
    double xs = 0, ys = 0;
    SDL_Texture* from = nullptr;  // the page it was stretched from
  } stretchedCopy_;
  // SDL's software renderer on a window: the world is drawn pre-lit from lit pages rather than
  // tinted (it blends a tinted picture at a fifth of the speed of an untinted one), and the
  // light map is multiplied straight into the window's pixels.
  bool softwareWindow_ = false;
  bool inFrame_ = false;         // between beginFrame and endFrame
  Color frameClear_;             // what the frame began with, pre-lit
  bool clearPending_ = false;    // the window is not yet cleared to frameClear_ this frame
  void (*glFlush_)() = nullptr;  // OpenGL's, behind an OpenGL renderer: sends queued drawing on
  // What every colour of the world is multiplied by as it is drawn, until the composite:
  // the light picture's ambient when it was drawn ahead of the frame, else white.
  Color preLit_ = colors::kWhite;
  LightPicture light_;
  bool inLightMap_ = false;  // drawing goes into the light picture
  LayerTransform layerBeforeLight_;
  BlendMode blendBeforeLight_ = BlendMode::Normal;
  BackdropKeeper backdrop_;
};

}  // namespace engine
