// Text on SDL: fonts, lines rendered once and kept, and the renderer's drawing of text.
#include "engine/backend/sdl/sdl_text.hpp"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "engine/backend/sdl/sdl_pixels.hpp"
#include "engine/backend/sdl/sdl_renderer.hpp"
#include "engine/gfx/text_layout.hpp"

namespace engine {
namespace {

// The most rendered lines, and so textures, kept at once; line() drops the least recently used
// beyond it.
constexpr std::size_t kTextCacheSize = 768;

}  // namespace

// Without font files `fonts_` stays empty, font() returns null, and text then measures as zero and
// draws nothing.
TextCache::TextCache(SDL_Renderer* renderer, const FontFiles* fonts) : renderer_(renderer) {
  if (fonts) fonts_ = *fonts;
  if (!TTF_WasInit()) TTF_Init();
}

TextCache::~TextCache() {
  release();
  for (auto& [key, f] : fontCache_) TTF_CloseFont(f);
}

// Textures, lines and the age list go together, since each line holds its place in that list.
// Fonts and measured widths stay, as they do not depend on the renderer.
void TextCache::release() {
  for (auto& [k, c] : lines_) SDL_DestroyTexture(c.texture);
  lines_.clear();
  age_.clear();
}

TTF_Font* TextCache::font(FontFace face, int sizePx) {
  if (!fonts_) return nullptr;
  // Clamped before the key is made, so sizes 2 and 4 share one open font.
  sizePx = std::clamp(sizePx, 4, 400);
  // The face fills the upper 32 bits and the size the lower ones, so no two pairs collide.
  const std::uint64_t key =
      (static_cast<std::uint64_t>(face) << 32) | static_cast<std::uint32_t>(sizePx);
  auto it = fontCache_.find(key);
  if (it != fontCache_.end()) return it->second;
  TTF_Font* f = TTF_OpenFont(fonts_->of(face).string().c_str(), sizePx);
  // When the bold face names the same file as the regular one, SDL_ttf thickens the glyphs itself;
  // otherwise the two would look alike.
  if (f && face == FontFace::InterfaceBold && fonts_->interfaceBold == fonts_->interface)
    TTF_SetFontStyle(f, TTF_STYLE_BOLD);
  // A failed open is stored as null too, so a missing file is not tried again for each piece of
  // text.
  fontCache_[key] = f;
  return f;
}

// The result points into the cache and a later call may drop it, so use it before asking for
// another line.
const TextCache::Line* TextCache::line(FontFace face, int sizePx, const std::string& text) {
  // The text comes last, so colons inside it cannot be confused with the separators.
  std::string key =
      std::to_string(static_cast<int>(face)) + ":" + std::to_string(sizePx) + ":" + text;
  auto it = lines_.find(key);
  if (it != lines_.end()) {
    // Splicing moves the entry to the front without invalidating the iterator the line keeps.
    age_.splice(age_.begin(), age_, it->second.age);
    return &it->second;
  }
  TTF_Font* f = font(face, sizePx);
  if (!f || text.empty()) return nullptr;
  // Rendered in white because drawText multiplies the texture by its colour: one texture serves
  // every colour.
  SDL_Surface* s = TTF_RenderUTF8_Blended(f, text.c_str(), SDL_Color{255, 255, 255, 255});
  if (!s) return nullptr;
  SDL_Texture* tex = SDL_CreateTextureFromSurface(renderer_, s);
  Line c{tex, s->w, s->h, {}};
  SDL_FreeSurface(s);
  if (!tex) return nullptr;
  // Makes room before the new line goes in, taking the longest unused from the back and destroying
  // its texture first.
  while (lines_.size() >= kTextCacheSize) {
    auto old = lines_.find(age_.back());
    if (old != lines_.end()) {
      SDL_DestroyTexture(old->second.texture);
      lines_.erase(old);
    }
    age_.pop_back();
  }
  // The list needs its own copy of the key, made before the key is moved into the map below.
  age_.push_front(key);
  c.age = age_.begin();
  return &lines_.emplace(std::move(key), c).first->second;
}

double TextCache::width(TTF_Font* f, std::string_view text) {
  constexpr std::size_t kWidthsKept = 8192;
  auto& ofFont = widths_[f];
  if (auto it = ofFont.find(std::string(text)); it != ofFont.end()) return it->second;
  if (widthsKept_ >= kWidthsKept) {
    // Empties the inner maps but keeps the outer entries, because `ofFont` refers to one of them
    // and is used again below.
    for (auto& [font, kept] : widths_) kept.clear();
    widthsKept_ = 0;
  }
  int w = 0, h = 0;
  TTF_SizeUTF8(f, std::string(text).c_str(), &w, &h);
  ++widthsKept_;
  return ofFont.emplace(std::string(text), static_cast<double>(w)).first->second;
}

TextCache::Laid TextCache::layOut(TTF_Font* f, std::string_view text, const TextStyle& style) {
  auto widthOf = [this, f](std::string_view s) { return width(f, s); };
  Laid out;
  out.lines = layoutLines(text, style.wrapWidthPx, widthOf);
  // A negative separation asks for the font's own line spacing.
  out.lineH = style.lineSepPx >= 0 ? style.lineSepPx : TTF_FontLineSkip(f);
  for (const auto& l : out.lines) out.width = std::max(out.width, widthOf(l));
  return out;
}

Vec2 SdlRenderer::measureText(std::string_view text, const TextStyle& style) {
  TTF_Font* f = text_.font(style.face, style.sizePx);
  if (!f) return {0, 0};
  const TextCache::Laid laid = text_.layOut(f, text, style);
  return {laid.width, laid.lineH * static_cast<double>(laid.lines.size())};
}

void SdlRenderer::drawText(double x, double y, std::string_view text, const TextStyle& style) {
  TTF_Font* f = text_.font(style.face, style.sizePx);
  // Leaves before anything is touched, so text that cannot show neither stops the backdrop's
  // recording nor triggers the pending clear.
  if (!f || style.alpha <= 0 || inLightMap_) return;
  if (backdrop_.recording) stopKeepingBackdrop();
  clearIfPending();
  const TextCache::Laid laid = text_.layOut(f, text, style);
  const auto& lines = laid.lines;
  const double lineH = laid.lineH;
  const double blockH = lineH * static_cast<double>(lines.size());
  // Offset from the anchor to the block's top: three lines of 20 give 0, -30 for the middle and
  // -60 for the bottom.
  double top = 0;
  if (style.valign == VAlign::Middle)
    top = -blockH / 2;
  else if (style.valign == VAlign::Bottom)
    top = -blockH;
  if (style.angleDeg == 0) {
    // The block's box with a line's height to spare round it (a line renders a little past
    // its advance), before any of its lines is rendered.
    double left = 0;
    if (style.halign == HAlign::Center)
      left = -laid.width / 2.0;
    else if (style.halign == HAlign::Right)
      left = -laid.width;
    const double m = std::max(lineH, static_cast<double>(style.sizePx));
    // Empty lines take up height but line() returns no texture for them, so they are not counted
    // as drawn.
    const auto shown =
        std::count_if(lines.begin(), lines.end(), [](const auto& l) { return !l.empty(); });
    if (offTarget(sx(x + (left - m) * style.xscale), sy(y + (top - m) * style.yscale),
                  sx(x + (left + laid.width + m) * style.xscale),
                  sy(y + (top + blockH + m) * style.yscale), static_cast<int>(shown)))
      return;
  }
  const double rad = style.angleDeg * M_PI / 180.0;
  const double c = std::cos(rad), s = std::sin(rad);
  // On a surface the window zooms, the lines are rendered at the zoomed size and drawn back
  // down to the laid-out one, so the text is as sharp as the screen's pixels allow; the layout
  // (breaks, line height) stays that of the style's own size.
  float zoomX = 1, zoomY = 1;
  SDL_RenderGetScale(renderer_, &zoomX, &zoomY);
  const double zoom = std::max(1.0, static_cast<double>(std::min(zoomX, zoomY)));
  const int renderedPx =
      zoom > 1 ? static_cast<int>(std::lround(style.sizePx * zoom)) : style.sizePx;
  const double texel = static_cast<double>(style.sizePx) / renderedPx;  // a texel in text pixels
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const TextCache::Line* t = text_.line(style.face, renderedPx, lines[i]);
    if (!t) continue;
    const double w = t->w * texel, h = t->h * texel;
    double left = 0;
    if (style.halign == HAlign::Center)
      left = -w / 2.0;
    else if (style.halign == HAlign::Right)
      left = -w;
    // The line's top-left, relative to the anchor, scaled and then rotated about the anchor.
    const double lx = left * style.xscale;
    const double ly = (top + lineH * static_cast<double>(i)) * style.yscale;
    // Positive angles turn anticlockwise on a surface whose y points down: at 90 degrees (10, 0)
    // becomes (0, -10). SDL turns clockwise, hence the minus sign in the draw call.
    const double rx = lx * c + ly * s;
    const double ry = -lx * s + ly * c;
    double px = sx(x + rx), py = sy(y + ry);
    // Zoomed text starts on the screen's own pixel grid, where its texels fall one a pixel.
    if (renderedPx != style.sizePx && style.angleDeg == 0)
      px = std::round(px * zoomX) / zoomX, py = std::round(py * zoomY) / zoomY;
    SDL_FRect dst{static_cast<float>(px), static_cast<float>(py),
                  static_cast<float>(w * std::abs(style.xscale) * layer_.scaleX),
                  static_cast<float>(h * std::abs(style.yscale) * layer_.scaleY)};
    // The top-left corner has already been turned about the anchor, so the texture itself turns
    // about that corner.
    SDL_FPoint pivot{0, 0};
    if (style.angleDeg == 0) {
      if (cull(dst.x, dst.y, dst.x + dst.w, dst.y + dst.h)) continue;
    } else {
      // The diagonal covers every angle: a line of 30 x 40 reaches 50 each way. That box is far
      // larger than the text, so the true area is passed along.
      const float reach = std::sqrt(dst.w * dst.w + dst.h * dst.h);  // turned about its corner
      if (cull(dst.x - reach, dst.y - reach, dst.x + reach, dst.y + reach, double(dst.w) * dst.h))
        continue;
    }
    filterFor(t->texture, dst.x, dst.y, texel * style.xscale * layer_.scaleX,
              texel * style.yscale * layer_.scaleY, style.angleDeg);
    const Color colour = lit(style.color);
    // The texture is shared through the cache and keeps what its last use set, so colour, alpha
    // and blending are set before each draw.
    SDL_SetTextureColorMod(t->texture, colour.r, colour.g, colour.b);
    SDL_SetTextureAlphaMod(t->texture, sdl_pixels::toByte(style.alpha * style.color.a / 255.0));
    applyBlend(t->texture);
    SDL_RenderCopyExF(renderer_, t->texture, nullptr, &dst, -style.angleDeg, &pivot, SDL_FLIP_NONE);
  }
}

}  // namespace engine
