// Shadowed and outlined text.
#include "presentation/text_draw.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/gfx/text_layout.hpp"

namespace ironmire {
namespace {

// Text textures are rasterised at their point size; a large scale would blur them. The font
// size takes the scale up to whole pixels and only the remainder is stretched.
engine::TextStyle scaled(engine::TextStyle style, double scale) {
  const double sizePx = style.sizePx * scale;
  if (scale > 0 && sizePx >= 4) {
    const int whole = static_cast<int>(std::lround(sizePx));
    style.xscale *= sizePx / whole;
    style.yscale *= sizePx / whole;
    style.sizePx = whole;
  } else {
    style.xscale *= scale;
    style.yscale *= scale;
  }
  return style;
}

void shadowed(engine::Renderer& r, double x, double y, std::string_view text, engine::Color color,
              int depth, engine::TextStyle style) {
  const engine::Color ink = style.color;
  style.color = engine::colors::kBlack;
  for (int k = 1; k <= depth; ++k)
    for (int copy = 0; copy < 3; ++copy) r.drawText(x + k, y + k, text, style);
  style.color = color;
  r.drawText(x, y, text, style);
  style.color = ink;
}

void outlined(engine::Renderer& r, double x, double y, std::string_view text, engine::Color halo,
              engine::TextStyle style) {
  style.color = halo;
  r.drawText(x, y - 1, text, style);
  r.drawText(x, y + 1, text, style);
  r.drawText(x - 1, y, text, style);
  r.drawText(x + 1, y, text, style);
  style.color = engine::colors::kBlack;
  r.drawText(x, y, text, style);
}

}  // namespace

void draw_text_shadow(engine::Renderer& r, double x, double y, std::string_view text,
                      engine::Color color, int depth, const engine::TextStyle& style) {
  shadowed(r, x, y, text, color, depth, style);
}

void draw_text_shadow_transformed(engine::Renderer& r, double x, double y, std::string_view text,
                                  engine::Color color, int depth, double scale,
                                  const engine::TextStyle& style) {
  shadowed(r, x, y, text, color, depth, scaled(style, scale));
}

void draw_text_outline(engine::Renderer& r, double x, double y, std::string_view text,
                       engine::Color color, const engine::TextStyle& style) {
  outlined(r, x, y, text, color, style);
}

void draw_text_outline_transformed(engine::Renderer& r, double x, double y, std::string_view text,
                                   double scale, const engine::TextStyle& style) {
  outlined(r, x, y, text, style.color, scaled(style, scale));
}

double balanced_wrap_width(engine::Renderer& r, std::string_view text,
                           const engine::TextStyle& style) {
  if (style.wrapWidthPx < 0) return style.wrapWidthPx;
  engine::TextStyle one = style;
  one.wrapWidthPx = -1;
  const auto widthOf = [&](std::string_view line) { return r.measureText(line, one).x; };
  const auto linesAt = [&](double width) {
    return engine::layoutLines(text, width, widthOf).size();
  };
  const std::size_t lines = linesAt(style.wrapWidthPx);
  if (lines <= 1) return style.wrapWidthPx;
  // Narrower than the widest line the style makes, the count can only grow; search between.
  double fits = 0;
  for (const std::string& line : engine::layoutLines(text, style.wrapWidthPx, widthOf))
    fits = std::max(fits, widthOf(line));
  double tooNarrow = 0;
  for (int i = 0; i < 16 && fits - tooNarrow > 1; ++i) {
    const double mid = (fits + tooNarrow) / 2;
    (linesAt(mid) <= lines ? fits : tooNarrow) = mid;
  }
  return std::ceil(fits);
}

}  // namespace ironmire
