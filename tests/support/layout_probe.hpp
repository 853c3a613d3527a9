// A renderer for layout tests: it measures and lays out text with the shipped fonts (through an
// offscreen SDL renderer, as the window does) and records where each text, sprite and rectangle
// of a frame went, as boxes in the coordinates they were drawn in. It draws nothing.
#pragma once

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/battle.hpp"
#include "engine/backend/sdl/sdl_renderer.hpp"
#include "engine/backend/sdl/sdl_system.hpp"
#include "engine/gfx/font_finder.hpp"
#include "engine/gfx/sprite.hpp"
#include "engine/gfx/sprite_bank.hpp"
#include "engine/gfx/text_layout.hpp"
#include "engine/io/json.hpp"
#include "shell/display.hpp"

namespace testing_support {

class LayoutProbe final : public engine::Renderer {
 public:
  struct TextBox {
    std::string text;
    engine::Rect box;                // the laid-out block, scale included
    std::vector<std::string> lines;  // as wrapped
    engine::TextStyle style;
  };
  struct SpriteBox {
    std::string name;
    engine::Rect box;  // the whole frame, scale included
    engine::SpriteDraw how;
  };
  struct RectBox {
    engine::Rect rect;
    engine::Color color;
    bool outline;
  };

  // The fonts are the system's, found as the game finds them.
  LayoutProbe() : sdl_(false) {
    fonts_ = engine::findFonts(error_);
    if (sdl_.ok() && fonts_) measurer_ = engine::SdlRenderer::offscreen(8, 8, noSprites_, &*fonts_);
    if (!sdl_.ok()) error_ = sdl_.error();
  }
  // Empty when the fonts were found and measure as the game's.
  std::string error() const { return measurer_ ? std::string() : "no fonts: " + error_; }

  void beginFrame(engine::Color) override { texts_.clear(), sprites_.clear(), rects_.clear(); }
  void endFrame() override {}
  void setLayer(const engine::LayerTransform&) override {}
  void setBlend(engine::BlendMode) override {}
  void drawSprite(const engine::Sprite& s, double x, double y,
                  const engine::SpriteDraw& how) override {
    const double left = x - s.originX * how.xscale, top = y - s.originY * how.yscale;
    const double right = left + s.width * how.xscale, bottom = top + s.height * how.yscale;
    sprites_.push_back({s.name,
                        {std::min(left, right), std::min(top, bottom), std::max(left, right),
                         std::max(top, bottom)},
                        how});
  }
  void drawSpritePart(const engine::Sprite& s, int frame, const engine::Rect& part, double x,
                      double y, double xscale, double yscale, engine::Color tint,
                      double alpha) override {
    engine::SpriteDraw how;
    how.frame = frame, how.xscale = xscale, how.yscale = yscale, how.tint = tint;
    how.alpha = alpha;
    sprites_.push_back(
        {s.name,
         {x, y, x + (part.right - part.left) * xscale, y + (part.bottom - part.top) * yscale},
         how});
  }
  void drawRect(const engine::Rect& rect, engine::Color color, double, bool outline) override {
    rects_.push_back({rect, color, outline});
  }
  void drawTriangles(const engine::Sprite*, int, std::span<const engine::Vertex>) override {}
  // Laid out as the SDL renderer lays it out: each line aligned on its own, the block on the
  // anchor, then scaled about the anchor.
  void drawText(double x, double y, std::string_view text,
                const engine::TextStyle& style) override {
    const engine::Vec2 size = measureText(text, style);
    double left = 0, top = 0;
    if (style.halign == engine::HAlign::Center) left = -size.x / 2;
    if (style.halign == engine::HAlign::Right) left = -size.x;
    if (style.valign == engine::VAlign::Middle) top = -size.y / 2;
    if (style.valign == engine::VAlign::Bottom) top = -size.y;
    const engine::Rect box{x + left * style.xscale, y + top * style.yscale,
                           x + (left + size.x) * style.xscale, y + (top + size.y) * style.yscale};
    texts_.push_back({std::string(text), box, lines(text, style), style});
  }
  engine::Vec2 measureText(std::string_view text, const engine::TextStyle& style) override {
    return measurer_ ? measurer_->measureText(text, style) : engine::Vec2{0, 0};
  }
  bool beginLightMap(int, int, engine::Color) override { return false; }
  void endLightMap() override {}
  void compositeLightMap(const engine::Rect&) override {}
  void releaseLightMap() override {}

  // The lines `text` is broken into in `style`.
  std::vector<std::string> lines(std::string_view text, const engine::TextStyle& style) {
    engine::TextStyle one = style;
    one.wrapWidthPx = -1;
    return engine::layoutLines(text, style.wrapWidthPx,
                               [&](std::string_view line) { return measureText(line, one).x; });
  }

  const std::vector<TextBox>& texts() const { return texts_; }
  const std::vector<SpriteBox>& sprites() const { return sprites_; }
  const std::vector<RectBox>& rects() const { return rects_; }
  // The texts drawn as `text` (a shadowed text is drawn several times), in order.
  std::vector<TextBox> textsSaying(std::string_view text) const {
    std::vector<TextBox> out;
    for (const auto& t : texts_)
      if (t.text == text) out.push_back(t);
    return out;
  }
  std::vector<SpriteBox> spritesNamed(std::string_view name) const {
    std::vector<SpriteBox> out;
    for (const auto& s : sprites_)
      if (s.name == name) out.push_back(s);
    return out;
  }

 private:
  engine::SdlLibrary sdl_;
  engine::SpriteBank noSprites_;  // the measurer draws nothing
  std::optional<engine::FontFiles> fonts_;
  std::string error_;
  std::unique_ptr<engine::SdlRenderer> measurer_;
  std::vector<TextBox> texts_;
  std::vector<SpriteBox> sprites_;
  std::vector<RectBox> rects_;
};

inline bool inside(const engine::Rect& inner, const engine::Rect& outer) {
  return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
         inner.bottom <= outer.bottom;
}
inline bool meet(const engine::Rect& a, const engine::Rect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}
inline engine::Rect inset(const engine::Rect& r, double by) {
  return {r.left + by, r.top + by, r.right - by, r.bottom - by};
}

// A view the game lays itself out on: a window size (a phone's display when `phone`) under a
// view-scale setting and, for a battle, the field it shows, which may be narrower than the view.
struct ScreenSize {
  int w, h;
  bool phone;
  int fieldBlocks = 0;  // 0: a field wider than any view
  int viewScale = ironmire::kViewScaleAuto;
  std::string name() const {
    return std::to_string(w) + "x" + std::to_string(h) + (phone ? " phone" : "") +
           (viewScale == ironmire::kViewScaleOneToOne ? " at 1:1" : "") +
           (fieldBlocks ? " on a " + std::to_string(fieldBlocks) + "-block field" : "");
  }
  // The view the game gives this window (phones derive theirs later).
  ironmire::ViewSize view() const {
    return ironmire::view_for_screen({w, h}, phone ? ironmire::kViewScaleOneToOne : viewScale).view;
  }
};

// The narrowest field of the shipped level file, in blocks.
inline int narrowestShippedField() {
  const auto load =
      engine::loadJsonFile(std::filesystem::path(IRONMIRE_SOURCE_DIR) / "data/maps.json");
  int narrowest = 0;
  if (load.value)
    for (const auto& campaign : (*load.value)["default"])
      for (const auto& level : campaign)
        if (level.contains("width") && level["width"].is_number_integer()) {
          const int w = level["width"].get<int>();
          if (narrowest == 0 || w < narrowest) narrowest = w;
        }
  return narrowest;
}

// Every size a player can meet: the nine window sizes of the options screen and the larger
// screens of 2560 x 1440 and 3840 x 2160, under "auto" and at 1:1, and phones (the phone view
// rule) on common landscape displays, one of them under 600 px high. With `narrowFields`, also
// each window on the narrowest shipped field where that field is narrower than its view.
inline std::vector<ScreenSize> supportedScreens(bool narrowFields) {
  std::vector<ScreenSize> windows;
  for (const ironmire::Resolution& r : ironmire::kResolutions)
    windows.push_back({r.width, r.height, false});
  windows.push_back({2560, 1440, false});
  windows.push_back({3840, 2160, false});
  std::vector<ScreenSize> out = windows;
  for (ScreenSize s : windows)
    if (s.view() != ironmire::ViewSize{s.w, s.h}) {
      s.viewScale = ironmire::kViewScaleOneToOne;
      out.push_back(s);
    }
  for (const ironmire::Resolution& d :
       {ironmire::Resolution{800, 480}, {1280, 720}, {1920, 1080}, {2400, 1080}})
    out.push_back({d.width, d.height, true});
  if (narrowFields) {
    const int field = narrowestShippedField();
    const std::size_t desktops = out.size() - 4;
    for (std::size_t i = 0; i < desktops; ++i) {
      ScreenSize s = out[i];
      if (field * ironmire::kBlockPx < s.view().width) {
        s.fieldBlocks = field;
        out.push_back(s);
      }
    }
  }
  return out;
}

}  // namespace testing_support
