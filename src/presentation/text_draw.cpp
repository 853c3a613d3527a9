// Shadowed and outlined text.
#include "presentation/text_draw.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/gfx/text_layout.hpp"

namespace ironmire {
namespace {

// Text textures are rasterised at their point size; a large scale would blur them. The font
// size takes the scale up to whole pixels and only the remainder is stretched.
engine::TextStyle scaled(engine::TextStyle style, double scale) {
  // The product is the height the text is meant to have on screen. At 15 px and scale 1.25 it is
  // 18.75, so the font becomes 19 px and both stretches are multiplied by 18.75 / 19, about 0.987.
  const double sizePx = style.sizePx * scale;
  // A scale of zero or below, or a result under 4 px, goes wholly into the stretch factors. The
  // lower bound also keeps the divisor below from being zero.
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
  // A depth of 2 makes six black draws, three at (1, 1) and three at (2, 2). A depth of zero or
  // less leaves the plain text.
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

// Relative luminance of an sRGB colour, 0 (black) to 1 (white).
double luminance(engine::Color c) {
  // Undoes the sRGB curve for one channel, since the weights below hold only for linear light.
  // They add up to 1, so white gives 1.
  const auto linear = [](std::uint8_t v) {
    const double x = v / 255.0;
    return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

// Runs from 1 for equal luminances to 1.05 / 0.05 = 21 for white against black, in either argument
// order. The added 0.05 keeps black from dividing by zero.
double contrast(double a, double b) {
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

constexpr engine::Color kDarkHalo = engine::Color::hex(0x101010);
constexpr engine::Color kLightHalo = engine::Color::hex(0xF4EEDC);

void haloed(engine::Renderer& r, double x, double y, std::string_view text, engine::Color ink,
            engine::TextStyle style) {
  // After scaled(), the size times the remaining stretch gives back the drawn height, such as 19 *
  // 0.987 = 18.75. The absolute value lets mirrored text keep its halo.
  const int reach = halo_width_px(style.sizePx * std::abs(style.yscale));
  const engine::Color halo = halo_for(ink);
  const double alpha = style.alpha;
  style.color = halo;
  // A halo under a fading text fades with it, a little sooner, so no dark rim is left alone.
  style.alpha = alpha * alpha;
  // At reach 1 the limit is 2, so all eight neighbours are drawn. At reach 2 it is 6, which drops
  // the four corners (4 + 4 = 8) and leaves 20 copies.
  for (int dy = -reach; dy <= reach; ++dy)
    for (int dx = -reach; dx <= reach; ++dx) {
      // The ring's corners are cut: a round halo of whole-pixel steps.
      if ((dx == 0 && dy == 0) || dx * dx + dy * dy > reach * reach + reach) continue;
      r.drawText(x + dx, y + dy, text, style);
    }
  style.color = ink;
  style.alpha = alpha;
  r.drawText(x, y, text, style);
}

}  // namespace

// The choice turns at an ink luminance of roughly 0.17: brighter inks get the dark halo, darker
// ones the light, and a tie goes to the dark. White scores about 19 against the dark halo and
// under 1.2 against the light.
engine::Color halo_for(engine::Color ink) {
  const double l = luminance(ink);
  return contrast(l, luminance(kDarkHalo)) >= contrast(l, luminance(kLightHalo)) ? kDarkHalo
                                                                                 : kLightHalo;
}

int halo_width_px(double sizePx) {
  // Written as a negation so that NaN also ends at 1 px.
  if (!(sizePx > 22)) return 1;
  // The step comes just past each bound: 23 to 38 px give 2, and 39 px gives 3.
  return 1 + static_cast<int>(std::ceil((sizePx - 22) / 16));
}

void draw_text_halo(engine::Renderer& r, double x, double y, std::string_view text,
                    engine::Color ink, const engine::TextStyle& style) {
  haloed(r, x, y, text, ink, style);
}

void draw_text_halo_transformed(engine::Renderer& r, double x, double y, std::string_view text,
                                engine::Color ink, double scale, const engine::TextStyle& style) {
  haloed(r, x, y, text, ink, scaled(style, scale));
}

void draw_text_shadow(engine::Renderer& r, double x, double y, std::string_view text,
                      engine::Color color, int depth, const engine::TextStyle& style) {
  shadowed(r, x, y, text, color, depth, style);
}

void draw_text_shadow_transformed(engine::Renderer& r, double x, double y, std::string_view text,
                                  engine::Color color, int depth, double scale,
                                  const engine::TextStyle& style) {
  // Only the font is scaled; the depth stays in unscaled pixels.
  shadowed(r, x, y, text, color, depth, scaled(style, scale));
}

void draw_text_outline(engine::Renderer& r, double x, double y, std::string_view text,
                       engine::Color color, const engine::TextStyle& style) {
  outlined(r, x, y, text, color, style);
}

void draw_text_outline_transformed(engine::Renderer& r, double x, double y, std::string_view text,
                                   double scale, const engine::TextStyle& style) {
  // The style's colour can serve as the halo because outlined() paints the text itself black.
  outlined(r, x, y, text, style.color, scaled(style, scale));
}

double balanced_wrap_width(engine::Renderer& r, std::string_view text,
                           const engine::TextStyle& style) {
  if (style.wrapWidthPx < 0) return style.wrapWidthPx;
  engine::TextStyle one = style;
  // With wrapping off, measureText gives the width of a whole candidate line, which layoutLines
  // needs to choose its breaks.
  one.wrapWidthPx = -1;
  const auto widthOf = [&](std::string_view line) { return r.measureText(line, one).x; };
  const auto linesAt = [&](double width) {
    return engine::layoutLines(text, width, widthOf).size();
  };
  const std::size_t lines = linesAt(style.wrapWidthPx);
  if (lines <= 1) return style.wrapWidthPx;
  // Narrower than the widest line the style makes, the count can only grow; search between.
  double fits = 0;
  // The search starts from the widest line really made, not from the wrap width, as that width is
  // already known to hold the text in this many lines.
  for (const std::string& line : engine::layoutLines(text, style.wrapWidthPx, widthOf))
    fits = std::max(fits, widthOf(line));
  double tooNarrow = 0;
  // Here fits is a width that keeps the line count and tooNarrow one taken to break it. Each round
  // halves the gap, so a start of 300 px ends after nine rounds; 16 rounds bound the loop for very
  // wide text.
  for (int i = 0; i < 16 && fits - tooNarrow > 1; ++i) {
    const double mid = (fits + tooNarrow) / 2;
    (linesAt(mid) <= lines ? fits : tooNarrow) = mid;
  }
  // Rounded up, because rounding down could fall below the width that fits and add a line.
  return std::ceil(fits);
}

}  // namespace ironmire
