// Renderer: what the game may draw. Coordinates are those of the current layer: the world
// through the camera (view 0), or the overlay in screen pixels. Backends: the SDL renderer
// (a window or an offscreen surface) and the recording renderer of the headless backend.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "engine/geom/rect.hpp"
#include "engine/gfx/color.hpp"

namespace engine {

class Sprite;

// Opaque: the source replaces what lies under it; for art known to cover its box wholly.
enum class BlendMode { Normal, Add, Multiply, Opaque };
enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

// Fonts are named by role; the font bank maps them to files found through fontconfig.
enum class FontFace { Title, Interface, InterfaceBold };

struct TextStyle {
  FontFace face = FontFace::InterfaceBold;
  int sizePx = 18;
  Color color = colors::kWhite;
  double alpha = 1;
  HAlign halign = HAlign::Left;
  VAlign valign = VAlign::Top;
  double xscale = 1, yscale = 1;
  double angleDeg = 0;
  double wrapWidthPx = -1;  // below 0: no wrapping; "#" always breaks the line
  double lineSepPx = -1;    // below 0: the font's own line height
};

struct SpriteDraw {
  int frame = 0;
  double xscale = 1, yscale = 1;  // a negative scale mirrors around the origin
  double angleDeg = 0;            // counter-clockwise on screen
  Color tint = colors::kWhite;
  double alpha = 1;
  bool operator==(const SpriteDraw&) const = default;
};

struct Vertex {
  double x = 0, y = 0;
  double u = 0, v = 0;  // texture position in frame pixels of the given sprite frame
  Color color = colors::kWhite;
};

// The transform from layer coordinates to the drawing surface: surface = (p - offset) * scale.
struct LayerTransform {
  double offsetX = 0, offsetY = 0;
  double scaleX = 1, scaleY = 1;
  bool operator==(const LayerTransform&) const = default;
};

class Renderer {
 public:
  virtual ~Renderer() = default;

  virtual void beginFrame(Color clear) = 0;
  virtual void endFrame() = 0;
  virtual void setLayer(const LayerTransform& transform) = 0;
  virtual void setBlend(BlendMode mode) = 0;

  virtual void drawSprite(const Sprite& sprite, double x, double y, const SpriteDraw& how) = 0;
  // A part of one frame (left, top, width, height in frame pixels) with its top-left at (x, y).
  virtual void drawSpritePart(const Sprite& sprite, int frame, const Rect& part, double x, double y,
                              double xscale, double yscale, Color tint, double alpha) = 0;
  virtual void drawRect(const Rect& rect, Color color, double alpha, bool outline) = 0;
  // Triangles, three vertices each; textured by one frame of `sprite`, or flat when null.
  virtual void drawTriangles(const Sprite* sprite, int frame, std::span<const Vertex> vertices) = 0;
  virtual void drawText(double x, double y, std::string_view text, const TextStyle& style) = 0;
  // Size of the laid-out text (wrapping and "#" breaks included), before scaling.
  virtual Vec2 measureText(std::string_view text, const TextStyle& style) = 0;

  // The light map (LightMap draws through these): a picture the renderer keeps beside the
  // drawing surface. beginLightMap sends the drawing that follows into it, width x height
  // pixels cleared to `ambient`, making it anew when its size changed, after releaseLightMap
  // or once the renderer lost it; false when it cannot be had, and drawing stays on the
  // surface. endLightMap goes back to the surface with the layer and blend of before.
  // Drawn before the frame is begun, the picture serves that frame: the renderer may then
  // draw the world already multiplied by the ambient and work only where lights reach.
  virtual bool beginLightMap(int width, int height, Color ambient) = 0;
  virtual void endLightMap() = 0;
  // Multiplies what has been drawn of the frame under `dest` (layer coordinates) by the light
  // picture stretched over it, smoothly; what is drawn after it is not lit.
  virtual void compositeLightMap(const Rect& dest) = 0;
  virtual void releaseLightMap() = 0;

  // The backdrop: what is drawn between these two, first in a frame, over the clear colour
  // alone. A renderer may keep it as one picture, shown again while the same is drawn the same
  // way (the picture is what drawing it would give), or send it on to be drawn while the rest
  // of the frame is asked for. One that does neither draws it as it comes.
  virtual void beginBackdrop() {}
  virtual void endBackdrop() {}
};

}  // namespace engine
