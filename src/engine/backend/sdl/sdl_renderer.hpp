// SdlRenderer: the drawing of the game on SDL_Renderer, for a window or offscreen on a
// software surface (screenshots). Uploads each sprite to its atlas page texture when first
// drawn; caches rendered text.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/gfx/font_finder.hpp"
#include "engine/gfx/image.hpp"
#include "engine/gfx/renderer.hpp"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
struct SDL_FRect;
struct SDL_Rect;
typedef struct _TTF_Font TTF_Font;

namespace engine {

class Sprite;
class SpriteBank;

// What one frame put before SDL: every picture asked for (a sprite, a part of one, a line of
// text, two triangles of a batch) and those of them left out for lying wholly off the target,
// with the pixels of the target those drawn cover (each picture's box clipped to the target; a
// turned one's as large as its own size at most; a triangle its own area): what filling the
// frame asks of the renderer, the light map's composite left out. Of those drawn, the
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
  // In a window of SDL's software renderer drawn one texel a pixel, the backdrop is kept in a
  // texture of the window's size and copied unblended while the same draws come; drawn into it
  // again when they change. Behind OpenGL it is drawn as it comes and sent on at its end.
  void beginBackdrop() override;
  void endBackdrop() override;

  // The renderer lost its textures (device or targets reset): rebuild them on next use.
  void invalidateTextures();
  // Draws one frame through `draw`. Sprites met without pixels are left out and then made
  // together, in parallel, and the frame is drawn again with them: the first frame of a scene
  // costs its longest sprite, not the sum of them, and no frame shows one missing. `draw`
  // must draw the same both times (drawing changes no game state).
  void drawFrame(const std::function<void(Renderer&)>& draw);
  // What the drawing surface holds now, as RGBA; false (and `out` empty) when it cannot be read.
  bool readPixels(Image& out);
  // Offscreen only: writes the surface as a PNG.
  bool savePng(const std::filesystem::path& file, std::string& error) const;
  // Presents the frame (window only).
  void present();
  // The counts of the frame drawn last (of its final pass, when drawFrame drew it twice).
  const DrawCounts& counts() const { return counts_; }

 private:
  struct CachedText {
    SDL_Texture* texture;
    int w, h;
    std::list<std::string>::iterator age;
  };

  struct Laid {
    std::vector<std::string> lines;
    double lineH = 0, width = 0;
  };
  static Laid layOut(TTF_Font* f, std::string_view text, const TextStyle& style);
  SDL_Texture* pageTexture(int page);
  // The texture holding the sprite's frames, uploading them first if need be; null when the
  // sprite is not the bank's, or is put off to the second pass of drawFrame.
  SDL_Texture* spriteTexture(const Sprite& sprite, int frame);
  // Whether the sprite can be drawn now from pixels in memory; false puts it off.
  bool pixelsReady(const Sprite& sprite);
  void putOff(const Sprite& sprite);
  TTF_Font* font(FontFace face, int sizePx);
  const CachedText* textTexture(FontFace face, int sizePx, const std::string& line);
  void applyBlend(SDL_Texture* tex) const;
  // Counts a picture whose box on the target (render coordinates) runs from (left, top) to
  // (right, bottom); true, and counted as culled, when the box lies wholly off the target.
  // Otherwise counts the pixels the box covers on the target, or `covers` where fewer (a turned
  // picture's box holds more than the picture).
  bool cull(float left, float top, float right, float bottom,
            double covers = std::numeric_limits<double>::infinity());
  // Counts `pixels` covered by a picture drawn (already counted among the pictures).
  void countDrawn(double pixels);
  // Nearest texels where the texture is drawn at one texel a pixel (no scale, no turn, the
  // target itself unscaled, its top-left (x, y) on the pixel grid), where nearest and smooth
  // filtering give the same pixels; the renderer's own filtering (smooth in a window) elsewhere.
  void filterFor(SDL_Texture* tex, float x, float y, double xscale, double yscale, double angleDeg);
  // A large picture drawn stretched and unturned on an unscaled target (the battle's sky),
  // kept stretched in a texture of its own made on first use, so each frame copies it one
  // texel a pixel instead of stretching it again: SDL's software renderer stretches smoothly
  // at a fraction of the speed it copies. Null when the picture does not qualify or the copy
  // cannot be made; one copy is kept.
  SDL_Texture* stretchedCopy(const Sprite& sprite, int frame, SDL_Texture* tex, double xs,
                             double ys);
  // The colour a draw gives, pre-lit: times the ambient while the world is drawn so.
  Color lit(Color c) const;
  // What the lights covered of the light picture, in its pixels, joined into parts that
  // neither meet nor touch.
  std::vector<SDL_Rect> litParts() const;
  // Multiplies the surface under `where` by 255 / `by`, channel by channel, clamped.
  void divideBy(const SDL_FRect& where, Color by);
  // A light as drawn into the light picture: where and how, under which layer and blend.
  struct LightDraw {
    const Sprite* sprite;
    double x, y;
    SpriteDraw how;
    LayerTransform layer;
    BlendMode blend;
    bool operator==(const LightDraw&) const = default;
  };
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
  // Whether the backdrop may be kept: a window's own surface, whole and one texel a pixel.
  bool canKeepBackdrop() const;
  // Draws what the backdrop recorded, as it was asked for, onto the current target.
  void drawRecorded();
  // Draws the recorded backdrop into its texture (made first at `width` x `height`); false
  // when there is no texture to draw into.
  bool paintBackdrop(int width, int height);
  // A draw the kept picture cannot take: what was recorded is drawn now, the rest as it comes.
  void stopKeepingBackdrop();
  // Clears the light picture to the ambient, draws this render's lights into it and, in a
  // window, sends what the composite will read to the texture.
  void paintLightPicture();
  // The light's frame as two triangles in layer coordinates, tinted by its colour.
  std::array<Vertex, 6> lightQuad(const LightDraw& d) const;
  // Whether the world may be drawn times `ambient`, lit afterwards only where lights reach.
  static bool preLits(Color ambient);
  // Pixels drawn on directly: the offscreen surface, the light picture.
  struct Canvas {
    std::uint8_t* pixels;  // RGBA
    int pitch, width, height;
  };
  // Textured triangles, nearest texels, blended over or added to `into` (layer coordinates
  // through the current layer). False when the sprite's pixels were put off to the frame's
  // second pass.
  bool rasteriseTriangles(const Sprite& sprite, int frame, std::span<const Vertex> vertices,
                          const Canvas& into, bool add);
  // The light picture (read back), smoothly stretched over `dst` (surface pixels), multiplied
  // into the offscreen surface over `area` and divided by `by`: SDL's software blit of a
  // stretched, multiplying texture costs many times more. Its buffers are kept.
  void multiplyIntoSurface(const SDL_FRect& dst, const SDL_FRect& area, Color by);
  double sx(double x) const { return (x - layer_.offsetX) * layer_.scaleX; }
  double sy(double y) const { return (y - layer_.offsetY) * layer_.scaleY; }

  SDL_Renderer* renderer_;
  SDL_Surface* surface_ = nullptr;  // offscreen only
  bool ownsRenderer_ = false;
  const SpriteBank& sprites_;
  std::optional<FontFiles> fonts_;
  LayerTransform layer_;
  BlendMode blend_ = BlendMode::Normal;
  DrawCounts counts_;
  int stretched_ = 0;       // the SDL_ScaleMode of pictures drawn stretched or turned
  std::vector<char> keep_;  // drawTriangles: which triangles of the batch touch the target
  std::vector<SDL_Texture*> pages_;
  std::vector<char> uploaded_;   // by the bank's sprite index: its frames are on their page
  bool releaseUploaded_ = true;  // the offscreen renderer reads pixels when it draws triangles
  bool puttingOff_ = false;      // in the first pass of drawFrame
  std::vector<const Sprite*> putOff_;
  int putOffDraws_ = 0;  // draws left out this pass for want of pixels
  std::unordered_map<std::uint64_t, TTF_Font*> fontCache_;
  std::unordered_map<std::string, CachedText> textCache_;
  std::list<std::string> textAge_;  // most recent first
  // The light picture's texture in a window; null until first asked for and after a loss.
  SDL_Texture* lightMap_ = nullptr;
  int lightW_ = 0, lightH_ = 0;
  bool inLightMap_ = false;  // drawing goes into the light picture
  LayerTransform layerBeforeLight_;
  Color lightAmbient_;
  struct StretchedCopy {
    SDL_Texture* texture = nullptr;
    std::size_t sprite = 0;
    int frame = 0;
    double xs = 0, ys = 0;
  } stretchedCopy_;
  std::vector<Rect> litBoxes_;   // what each light covered of the light picture, in its pixels
  bool lightAhead_ = false;      // the light picture was drawn since the last frame began
  bool inFrame_ = false;         // between beginFrame and endFrame
  Color frameClear_;             // what the frame began with, pre-lit
  bool keepsBackdrop_ = false;   // this renderer keeps the backdrop as a picture
  void (*glFlush_)() = nullptr;  // OpenGL's, behind an OpenGL renderer: sends queued drawing on
  // The backdrop being recorded (between beginBackdrop and endBackdrop), and the picture of
  // the one drawn last with what went into it.
  bool recordingBackdrop_ = false;
  bool inBackdrop_ = false;  // between beginBackdrop and endBackdrop, for the counts
  std::vector<BackdropDraw> backdropDraws_;
  struct KeptBackdrop {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
    bool whole = false;  // every draw reached it; false after a loss or a draw put off
    std::vector<BackdropDraw> draws;
    Color clear, preLit;
  } keptBackdrop_;
  // What every colour of the world is multiplied by as it is drawn, until the composite:
  // the light picture's ambient when it was drawn ahead of the frame, else white.
  Color preLit_ = colors::kWhite;
  BlendMode blendBeforeLight_ = BlendMode::Normal;
  // The light picture, drawn here and sent to lightMap_ in a window. It is a picture of the
  // lights drawn into it, kept while the same are drawn the same way.
  std::vector<std::uint8_t> lightPixels_;
  std::vector<LightDraw> lightDraws_, lastLightDraws_;  // this render's and the one before
  bool lightStale_ = true;               // lightPixels_ or the texture must be drawn again
  bool lightWasAhead_ = false;           // the last render came before its frame
  std::vector<int> lightColumns_;        // per surface column: first texel, weight of the next
  std::vector<std::uint16_t> lightRow_;  // one row of the picture, blended between two rows
};

}  // namespace engine
