// Headless renderer: deterministic text measurement and the light map's record.
#include "engine/backend/headless/headless_platform.hpp"

#include <algorithm>

#include "engine/gfx/text_layout.hpp"

namespace engine {

// Measures text and tracks light maps by arithmetic alone, with no font or device; width counts
// bytes, so a two-byte UTF-8 character is twice as wide.
Vec2 RecordingRenderer::measureText(std::string_view text, const TextStyle& style) {
  const double charW = style.sizePx * 0.55;
  auto widthOf = [charW](std::string_view s) { return charW * static_cast<double>(s.size()); };
  const auto lines = layoutLines(text, style.wrapWidthPx, widthOf);
  double w = 0;
  for (const auto& l : lines) w = std::max(w, widthOf(l));
  // Zero is kept as a real spacing; only a negative one falls back, so size 20 gives 24 per line.
  const double lineH = style.lineSepPx >= 0 ? style.lineSepPx : style.sizePx * 1.2;
  return {w, lineH * static_cast<double>(lines.size())};
}

bool RecordingRenderer::beginLightMap(int width, int height, Color ambient) {
  if (refuseLightMap_) return false;
  // Beginning again at the same size raises renders but not made.
  if (!haveLightMap_ || width != light_.width || height != light_.height) {
    ++light_.made;
    haveLightMap_ = true;
  }
  light_.width = width;
  light_.height = height;
  light_.ambient = ambient;
  ++light_.renders;
  inLightMap_ = true;
  return true;
}

}  // namespace engine
