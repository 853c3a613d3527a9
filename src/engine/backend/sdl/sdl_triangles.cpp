// The CPU triangle rasteriser, and the renderer's batches of triangles.
#include "engine/backend/sdl/sdl_triangles.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/backend/sdl/sdl_pixels.hpp"
#include "engine/backend/sdl/sdl_renderer.hpp"
#include "engine/gfx/sprite_bank.hpp"

namespace engine {
namespace sdl_triangles {
namespace {

using sdl_pixels::mul255;

struct Span {
  std::uint8_t* out;  // the first pixel
  int count;
  float u, v, ustep, vstep;  // frame position of the first pixel and its step per pixel
};
struct Texels {
  const std::uint8_t* rgba;
  int pageWidth;
  int x0, y0, x1, y1;  // the frame's pixels on the page, inclusive
};

// One row of a triangle: nearest texels tinted by `c`, blended over or added to the surface.
// Clamp keeps texel positions on the frame where the row reaches its edge.
template <bool Add, bool Clamp>
void blendSpan(const Span& s, const Texels& t, Color c) {
  float u = s.u, v = s.v;
  std::uint8_t* d = s.out;
  for (int i = 0; i < s.count; ++i, u += s.ustep, v += s.vstep, d += 4) {
    int tu = t.x0 + static_cast<int>(u), tv = t.y0 + static_cast<int>(v);
    if constexpr (Clamp) {
      tu = std::clamp(tu, t.x0, t.x1);
      tv = std::clamp(tv, t.y0, t.y1);
    }
    const std::uint8_t* p = t.rgba + (static_cast<std::size_t>(tv) * t.pageWidth + tu) * 4;
    const int a = mul255(p[3], c.a);
    if (a < 2) continue;  // below what a byte channel can show
    const int sr = mul255(p[0], c.r), sg = mul255(p[1], c.g), sb = mul255(p[2], c.b);
    if constexpr (Add) {
      d[0] = static_cast<std::uint8_t>(std::min(255, d[0] + mul255(sr, a)));
      d[1] = static_cast<std::uint8_t>(std::min(255, d[1] + mul255(sg, a)));
      d[2] = static_cast<std::uint8_t>(std::min(255, d[2] + mul255(sb, a)));
    } else {
      const int keep = 255 - a;
      d[0] = static_cast<std::uint8_t>(mul255(sr, a) + mul255(d[0], keep));
      d[1] = static_cast<std::uint8_t>(mul255(sg, a) + mul255(d[1], keep));
      d[2] = static_cast<std::uint8_t>(mul255(sb, a) + mul255(d[2], keep));
      d[3] = static_cast<std::uint8_t>(a + mul255(d[3], keep));
    }
  }
}

// One triangle on the target: its corners on the surface, the barycentric weights of corners
// 1 and 2 as they change across the screen, and its texture positions.
struct Triangle {
  const Vertex* v;
  double x0, y0;
  double b1dx, b1dy, b2dx, b2dy;
  double du1, du2, dv1, dv2;
  int left, right;
};

// The first and last pixel of row `py` whose centres lie inside the triangle; false when none.
bool rowSpan(const Triangle& t, int py, int& first, int& last) {
  const double cy = py + 0.5 - t.y0;
  // The span of the row inside the triangle: each weight is linear in x, so each of
  // b1 >= 0, b2 >= 0 and b1 + b2 <= 1 bounds x on one side.
  double lo = t.left + 0.5 - t.x0, hi = t.right + 0.5 - t.x0;
  // A pixel whose centre lies on an edge belongs to one triangle only, as on the GPU: to
  // the one the edge bounds from the left, or from above when it lies level, so two
  // triangles sharing an edge never both draw it.
  constexpr double kOn = 1e-9;
  auto bound = [&](double slope, double offset, double down) {  // slope*cx + offset >= 0
    if (std::abs(slope) < 1e-12) {
      if (offset < -kOn || (offset <= kOn && down <= 0)) hi = lo - 1;
    } else if (slope > 0) {
      lo = std::max(lo, -offset / slope);
    } else {
      hi = std::min(hi, -offset / slope);
    }
  };
  bound(t.b1dx, cy * t.b1dy, t.b1dy);
  bound(t.b2dx, cy * t.b2dy, t.b2dy);
  bound(-(t.b1dx + t.b2dx), 1 - cy * (t.b1dy + t.b2dy), -(t.b1dy + t.b2dy));
  if (lo > hi) return false;
  // Centres from lo on, and short of hi.
  first = std::max(t.left, static_cast<int>(std::ceil(lo + t.x0 - 0.5 - kOn)));
  last = std::min(t.right, static_cast<int>(std::ceil(hi + t.x0 - 0.5 - kOn)) - 1);
  return first <= last;
}

// Draws row `py` of the triangle, from pixel `first` to `last`.
void drawRow(const Triangle& t, int py, int first, int last, const Canvas& into, const Texels& tex,
             int frameW, int frameH, Color c, bool add) {
  const double cy = py + 0.5 - t.y0;
  std::uint8_t* row = into.pixels + static_cast<std::ptrdiff_t>(py) * into.pitch;
  // Texture position at the span's first pixel, then a constant step per pixel.
  const double cx0 = first + 0.5 - t.x0;
  const double b1 = cx0 * t.b1dx + cy * t.b1dy, b2 = cx0 * t.b2dx + cy * t.b2dy;
  float u = static_cast<float>(t.v[0].u + b1 * t.du1 + b2 * t.du2);
  float w = static_cast<float>(t.v[0].v + b1 * t.dv1 + b2 * t.dv2);
  const float ustep = static_cast<float>(t.b1dx * t.du1 + t.b2dx * t.du2);
  const float vstep = static_cast<float>(t.b1dx * t.dv1 + t.b2dx * t.dv2);
  const int n = last - first + 1;
  const float uEnd = u + ustep * static_cast<float>(n - 1);
  const float vEnd = w + vstep * static_cast<float>(n - 1);
  const bool inside = std::min(u, uEnd) >= 0 && std::max(u, uEnd) < frameW &&
                      std::min(w, vEnd) >= 0 && std::max(w, vEnd) < frameH;
  const Span span{row + first * 4, n, u, w, ustep, vstep};
  if (add)
    inside ? blendSpan<true, false>(span, tex, c) : blendSpan<true, true>(span, tex, c);
  else
    inside ? blendSpan<false, false>(span, tex, c) : blendSpan<false, true>(span, tex, c);
}

}  // namespace

void rasterise(const Image& texels, int frameW, int frameH, std::span<const Vertex> vertices,
               const LayerTransform& layer, Color tintBy, const Canvas& into, bool add) {
  const int sw = into.width, sh = into.height;
  const Texels tex{texels.rgba.data(), texels.width, 0, 0, frameW - 1, frameH - 1};
  auto sx = [&](double x) { return (x - layer.offsetX) * layer.scaleX; };
  auto sy = [&](double y) { return (y - layer.offsetY) * layer.scaleY; };
  for (std::size_t i = 0; i + 2 < vertices.size(); i += 3) {
    const Vertex* v = &vertices[i];
    const double x0 = sx(v[0].x), y0 = sy(v[0].y), x1 = sx(v[1].x), y1 = sy(v[1].y);
    const double x2 = sx(v[2].x), y2 = sy(v[2].y);
    const double area = (x1 - x0) * (y2 - y0) - (y1 - y0) * (x2 - x0);
    if (std::abs(area) < 1e-9) continue;
    // Particles carry one colour per triangle.
    const Color c = tintBy == colors::kWhite ? v[0].color : sdl_pixels::times(v[0].color, tintBy);
    if (c.a == 0) continue;
    const int left = std::max(0, static_cast<int>(std::floor(std::min({x0, x1, x2}))));
    const int right = std::min(sw - 1, static_cast<int>(std::ceil(std::max({x0, x1, x2}))));
    const int top = std::max(0, static_cast<int>(std::floor(std::min({y0, y1, y2}))));
    const int bottom = std::min(sh - 1, static_cast<int>(std::ceil(std::max({y0, y1, y2}))));
    if (left > right || top > bottom) continue;
    const double inv = 1.0 / area;
    const Triangle t{v,
                     x0,
                     y0,
                     (y2 - y0) * inv,
                     -(x2 - x0) * inv,
                     -(y1 - y0) * inv,
                     (x1 - x0) * inv,
                     v[1].u - v[0].u,
                     v[2].u - v[0].u,
                     v[1].v - v[0].v,
                     v[2].v - v[0].v,
                     left,
                     right};
    for (int py = top; py <= bottom; ++py) {
      int first = 0, last = -1;
      if (rowSpan(t, py, first, last))
        drawRow(t, py, first, last, into, tex, frameW, frameH, c, add);
    }
  }
}

}  // namespace sdl_triangles

bool SdlRenderer::rasteriseTriangles(const Sprite& sprite, int frame,
                                     std::span<const Vertex> vertices, const Canvas& into,
                                     bool add) {
  if (!pages_.ready(sprite)) return false;
  const std::size_t index = static_cast<std::size_t>(sprite.frameAt(frame));
  const std::vector<Image>& frames = sprites_.pixels(sprite);
  if (index >= frames.size()) return true;
  // A multiplying draw scales what lies under it, already lit, and is left as it is.
  const Color tintBy = inLightMap_ || blend_ == BlendMode::Multiply ? colors::kWhite : preLit_;
  sdl_triangles::rasterise(frames[index], sprite.width, sprite.height, vertices, layer_, tintBy,
                           into, add);
  return true;
}

std::size_t SdlRenderer::keepTriangles(std::span<const Vertex> vertices) {
  // Which triangles touch the target; a batch counts as a picture every two triangles.
  SDL_Rect port;
  SDL_RenderGetViewport(renderer_, &port);
  const std::size_t triangles = vertices.size() / 3;
  std::size_t kept = 0;
  keep_.assign(triangles, 0);
  for (std::size_t t = 0; t < triangles; ++t) {
    const Vertex* v = &vertices[t * 3];
    const double left = std::min({sx(v[0].x), sx(v[1].x), sx(v[2].x)});
    const double right = std::max({sx(v[0].x), sx(v[1].x), sx(v[2].x)});
    const double top = std::min({sy(v[0].y), sy(v[1].y), sy(v[2].y)});
    const double bottom = std::max({sy(v[0].y), sy(v[1].y), sy(v[2].y)});
    keep_[t] = right > 0 && bottom > 0 && left < port.w && top < port.h;
    kept += keep_[t];
    if (keep_[t]) {
      const double area = std::abs((sx(v[1].x) - sx(v[0].x)) * (sy(v[2].y) - sy(v[0].y)) -
                                   (sy(v[1].y) - sy(v[0].y)) * (sx(v[2].x) - sx(v[0].x))) /
                          2;
      const double seen = (std::min<double>(right, port.w) - std::max(left, 0.0)) *
                          (std::min<double>(bottom, port.h) - std::max(top, 0.0));
      countDrawn(std::min(area, seen));
    }
  }
  counts_.pictures += static_cast<int>((triangles + 1) / 2);
  counts_.culled += static_cast<int>((triangles - kept) / 2);
  return kept;
}

void SdlRenderer::drawTriangles(const Sprite* sprite, int frame, std::span<const Vertex> vertices) {
  if (vertices.size() < 3 || inLightMap_) return;
  if (backdrop_.recording) stopKeepingBackdrop();
  clearIfPending();
  const std::size_t kept = keepTriangles(vertices);
  if (kept == 0) return;
  // Straight into the offscreen surface: SDL's software geometry costs far more a pixel.
  if (surface_ && sprite && !sprite->frames.empty() && blend_ != BlendMode::Multiply) {
    SDL_RenderFlush(renderer_);
    if (SDL_MUSTLOCK(surface_) && SDL_LockSurface(surface_) != 0) return;
    rasteriseTriangles(
        *sprite, frame, vertices,
        {static_cast<std::uint8_t*>(surface_->pixels), surface_->pitch, surface_->w, surface_->h},
        blend_ == BlendMode::Add);
    if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
    return;
  }
  SDL_Texture* tex = nullptr;
  double u0 = 0, v0 = 0, pw = 1, ph = 1;
  if (sprite && !sprite->frames.empty()) {
    const int index = sprite->frameAt(frame);
    const SpriteFrame& f = sprite->frames[static_cast<std::size_t>(index)];
    tex = pages_.texture(*sprite, index);
    if (!tex) return;  // not this bank's, or put off to the second pass
    u0 = f.x;
    v0 = f.y;
    pw = sprites_.pageWidth(f.page);
    ph = sprites_.pageHeight(f.page);
    applyBlend(tex);
    SDL_SetTextureColorMod(tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(tex, 255);
    filterFor(tex, 0, 0, 2, 2, 0);  // smooth: a batch's triangles map their texels freely
  } else {
    SDL_SetRenderDrawBlendMode(renderer_, sdl_pixels::sdlBlend(blend_));
  }
  std::vector<SDL_Vertex> out;
  out.reserve(kept * 3);
  for (std::size_t i = 0; i < vertices.size() / 3 * 3; ++i) {
    if (!keep_[i / 3]) continue;
    const Vertex& v = vertices[i];
    SDL_Vertex s;
    s.position = {static_cast<float>(sx(v.x)), static_cast<float>(sy(v.y))};
    const Color c = lit(v.color);
    s.color = {c.r, c.g, c.b, c.a};
    s.tex_coord = {static_cast<float>((u0 + v.u) / pw), static_cast<float>((v0 + v.v) / ph)};
    out.push_back(s);
  }
  const int n = static_cast<int>(out.size() / 3 * 3);
  SDL_RenderGeometry(renderer_, tex, out.data(), n, nullptr, 0);
}

}  // namespace engine
