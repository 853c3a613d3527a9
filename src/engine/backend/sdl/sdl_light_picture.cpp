// The light picture: drawn on the CPU, kept while the same lights come, and multiplied over
// the view (in a window through a texture, offscreen straight into the surface).
#include "engine/backend/sdl/sdl_light_picture.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/backend/sdl/sdl_pixels.hpp"
#include "engine/backend/sdl/sdl_renderer.hpp"
#include "engine/gfx/sprite.hpp"

namespace engine {

using sdl_pixels::mul255;
using sdl_pixels::toByte;

bool LightPicture::begin(SDL_Renderer* renderer, int width, int height, Color ambient,
                         bool ahead) {
  if (width != width_ || height != height_) release();
  if (renderer && !texture_) {
    texture_ = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, width,
                                 height);
    if (!texture_) return false;
    // Smooth when stretched over the view: the picture may be smaller than the surface.
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeLinear);
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_MOD);
    stale_ = true;  // the new texture holds nothing yet
  }
  width_ = width;
  height_ = height;
  pixels_.resize(static_cast<std::size_t>(width) * height * 4);
  ahead_ = ahead;
  std::swap(draws_, lastDraws_);
  draws_.clear();
  if (ambient != ambient_ || ahead_ != wasAhead_) stale_ = true;
  ambient_ = ambient;
  wasAhead_ = ahead_;
  return true;
}

void LightPicture::clear() {
  stale_ = false;
  const Color a = ambient_;
  const std::uint32_t fill = static_cast<std::uint32_t>(a.r) |
                             static_cast<std::uint32_t>(a.g) << 8 |
                             static_cast<std::uint32_t>(a.b) << 16 | 0xFF000000u;
  std::uint8_t bytes[4];
  std::memcpy(bytes, &fill, 4);
  for (std::size_t i = 0; i < pixels_.size(); i += 4) std::memcpy(&pixels_[i], bytes, 4);
  boxes_.clear();
}

void LightPicture::upload() {
  if (!texture_) return;
  // Only what the composite will read goes up to the texture, with a ring of texels round
  // each part for the smooth stretch.
  const bool preLit = ahead_ && preLits(ambient_);
  const std::vector<SDL_Rect> parts =
      preLit ? litParts() : std::vector<SDL_Rect>{{0, 0, width_, height_}};
  for (const SDL_Rect& p : parts) {
    const int x0 = std::max(0, p.x - 1), y0 = std::max(0, p.y - 1);
    const int x1 = std::min(width_, p.x + p.w + 1), y1 = std::min(height_, p.y + p.h + 1);
    const SDL_Rect ring{x0, y0, x1 - x0, y1 - y0};
    SDL_UpdateTexture(texture_, &ring,
                      &pixels_[(static_cast<std::size_t>(y0) * width_ + x0) * 4], width_ * 4);
  }
}

void LightPicture::release() {
  if (texture_) SDL_DestroyTexture(texture_);
  texture_ = nullptr;
  width_ = height_ = 0;
  stale_ = true;
}

bool LightPicture::preLits(Color ambient) {
  // Darker than a quarter in some channel, the world drawn times the ambient would keep too
  // little of what the lights bring back.
  return std::min({ambient.r, ambient.g, ambient.b}) >= 64;
}

std::array<Vertex, 6> LightPicture::quad(const LightDraw& d) {
  const Sprite& s = *d.sprite;
  const double rad = d.how.angleDeg * M_PI / 180.0;
  const double c = std::cos(rad), sn = std::sin(rad);
  const Color colour{d.how.tint.r, d.how.tint.g, d.how.tint.b, toByte(d.how.alpha)};
  // A corner of the frame placed about the origin, scaled, then turned counter-clockwise.
  auto at = [&](double u, double v) {
    const double px = (u - s.originX) * d.how.xscale, py = (v - s.originY) * d.how.yscale;
    return Vertex{d.x + px * c + py * sn, d.y - px * sn + py * c, u, v, colour};
  };
  const double w = s.width, h = s.height;
  return {at(0, 0), at(w, 0), at(w, h), at(0, 0), at(w, h), at(0, h)};
}

std::vector<SDL_Rect> LightPicture::litParts() const {
  std::vector<SDL_Rect> parts;
  auto meet = [](const SDL_Rect& a, const SDL_Rect& b) {  // touching counts
    return a.x <= b.x + b.w && b.x <= a.x + a.w && a.y <= b.y + b.h && b.y <= a.y + a.h;
  };
  for (const Rect& box : boxes_) {
    // With two texels to spare for the smooth stretch: outside, the picture is the ambient.
    const int x0 = std::clamp(static_cast<int>(std::floor(box.left)) - 2, 0, width_);
    const int y0 = std::clamp(static_cast<int>(std::floor(box.top)) - 2, 0, height_);
    const int x1 = std::clamp(static_cast<int>(std::ceil(box.right)) + 2, x0, width_);
    const int y1 = std::clamp(static_cast<int>(std::ceil(box.bottom)) + 2, y0, height_);
    SDL_Rect part{x0, y0, x1 - x0, y1 - y0};
    if (part.w <= 0 || part.h <= 0) continue;
    // Joined with every part it meets until it meets none: the parts stay apart, so no pixel
    // is lit twice.
    for (bool grew = true; grew;) {
      grew = false;
      for (std::size_t i = 0; i < parts.size();) {
        if (!meet(parts[i], part)) {
          ++i;
          continue;
        }
        SDL_UnionRect(&parts[i], &part, &part);
        parts[i] = parts.back();
        parts.pop_back();
        grew = true;
      }
    }
    parts.push_back(part);
  }
  return parts;
}

void LightPicture::multiplyInto(SDL_Surface* surface, const SDL_FRect& dst, const SDL_FRect& area,
                                Color by) {
  const int lw = width_, lh = height_;
  const int x0 = std::max(0, static_cast<int>(area.x));
  const int x1 = std::min(surface->w, static_cast<int>(area.x) + static_cast<int>(area.w));
  const int y0 = std::max(0, static_cast<int>(area.y));
  const int y1 = std::min(surface->h, static_cast<int>(area.y) + static_cast<int>(area.h));
  if (x0 >= x1 || y0 >= y1) return;
  // Sampled at pixel centres, between the four nearest texel centres, edges held: the GPU's
  // linear filtering, in 8-bit weights.
  auto tap = [](double at, int size, int& first, int& weight) {
    at = std::clamp(at, 0.0, static_cast<double>(size - 1));
    first = std::min(static_cast<int>(at), std::max(0, size - 2));
    weight = size > 1 ? static_cast<int>((at - first) * 256 + 0.5) : 0;
  };
  columns_.resize(static_cast<std::size_t>(x1 - x0) * 2);
  for (int x = x0; x < x1; ++x) {
    int first, weight;
    tap((x + 0.5 - dst.x) * lw / dst.w - 0.5, lw, first, weight);
    columns_[static_cast<std::size_t>(x - x0) * 2] = first;
    columns_[static_cast<std::size_t>(x - x0) * 2 + 1] = weight;
  }
  row_.resize(static_cast<std::size_t>(lw) * 3);
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  auto* pixels = static_cast<std::uint8_t*>(surface->pixels);
  const int second = lw > 1 ? 1 : 0;
  const int divisor[3] = {std::max<int>(by.r, 1), std::max<int>(by.g, 1), std::max<int>(by.b, 1)};
  int rowFirst = -1, rowWeight = -1;
  for (int y = y0; y < y1; ++y) {
    int first, weight;
    tap((y + 0.5 - dst.y) * lh / dst.h - 0.5, lh, first, weight);
    if (first != rowFirst || weight != rowWeight) {
      // The light's row at this height, blended between the two texel rows around it.
      const std::uint8_t* a = &pixels_[static_cast<std::size_t>(first) * lw * 4];
      const std::uint8_t* b = lh > 1 ? a + static_cast<std::size_t>(lw) * 4 : a;
      for (int i = 0; i < lw; ++i)
        for (int c = 0; c < 3; ++c)
          row_[static_cast<std::size_t>(i) * 3 + c] =
              static_cast<std::uint16_t>(a[i * 4 + c] * (256 - weight) + b[i * 4 + c] * weight);
      rowFirst = first;
      rowWeight = weight;
    }
    std::uint8_t* out = pixels + static_cast<std::ptrdiff_t>(y) * surface->pitch + x0 * 4;
    const int* column = columns_.data();
    for (int x = x0; x < x1; ++x, out += 4, column += 2) {
      const std::uint16_t* l = &row_[static_cast<std::size_t>(column[0]) * 3];
      const std::uint16_t* r = l + second * 3;
      const int w = column[1];
      for (int c = 0; c < 3; ++c) {
        // 16-bit row values times 8-bit weights: the light in 1/65536ths, then rounded.
        const int light = (l[c] * (256 - w) + r[c] * w + 32768) >> 16;
        const int d = divisor[c];
        out[c] = static_cast<std::uint8_t>(
            d == 255 ? mul255(out[c], light) : std::min(255, (2 * out[c] * light + d) / (2 * d)));
      }
    }
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
}

bool SdlRenderer::beginLightMap(int width, int height, Color ambient) {
  if (inLightMap_ || width <= 0 || height <= 0) return false;
  if (backdrop_.recording) stopKeepingBackdrop();
  // A window shows the picture through a texture; offscreen it is multiplied in directly.
  if (!light_.begin(surface_ ? nullptr : renderer_, width, height, ambient, !inFrame_))
    return false;
  layerBeforeLight_ = layer_;
  blendBeforeLight_ = blend_;
  inLightMap_ = true;
  return true;
}

void SdlRenderer::endLightMap() {
  if (!inLightMap_) return;
  // The same lights drawn the same way make the same picture: it is kept as it is.
  if (light_.changed()) paintLightPicture();
  layer_ = layerBeforeLight_;
  blend_ = blendBeforeLight_;
  inLightMap_ = false;
}

void SdlRenderer::paintLightPicture() {
  light_.clear();
  const Canvas canvas{light_.pixels(), light_.width() * 4, light_.width(),
                                  light_.height()};
  for (const LightDraw& d : light_.draws()) {
    layer_ = d.layer;
    blend_ = d.blend;
    const std::array<Vertex, 6> quad = LightPicture::quad(d);
    double left = 1e300, top = 1e300, right = -1e300, bottom = -1e300;
    for (const Vertex& v : quad) {
      left = std::min(left, sx(v.x));
      right = std::max(right, sx(v.x));
      top = std::min(top, sy(v.y));
      bottom = std::max(bottom, sy(v.y));
    }
    light_.addBox({left, top, right, bottom});
    // A light whose pixels are put off to the frame's second pass is drawn then.
    if (!rasteriseTriangles(*d.sprite, d.how.frame, quad, canvas, d.blend == BlendMode::Add))
      light_.markStale();
  }
  light_.upload();
}

void SdlRenderer::compositeLightMap(const Rect& dest) {
  if (backdrop_.recording) stopKeepingBackdrop();
  const Color by = preLit_;  // what the world under the composite was multiplied by already
  preLit_ = colors::kWhite;  // what follows is not lit
  SDL_Texture* tex = light_.texture();
  const int lightW = light_.width(), lightH = light_.height();
  if (lightW <= 0 || inLightMap_ || (!surface_ && !tex)) return;
  // Lights only add to the ambient and the picture holds no more than white: under a white
  // ambient it is white all through.
  if (light_.ambient() == colors::kWhite) return;
  if (tex) {
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_MOD);
    SDL_SetTextureColorMod(tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(tex, 255);
  }
  const SDL_FRect dst{static_cast<float>(sx(dest.left)), static_cast<float>(sy(dest.top)),
                      static_cast<float>(dest.width() * layer_.scaleX),
                      static_cast<float>(dest.height() * layer_.scaleY)};
  if (dst.w <= 0 || dst.h <= 0) return;
  // A world drawn already times the ambient needs light only where the lights reach, where
  // the picture over the ambient brings it up; drawn plain, it is multiplied by all of it.
  const std::vector<SDL_Rect> parts = by == colors::kWhite
                                          ? std::vector<SDL_Rect>{{0, 0, lightW, lightH}}
                                          : light_.litParts();
  if (parts.empty()) return;
  const float kx = dst.w / static_cast<float>(lightW), ky = dst.h / static_cast<float>(lightH);
  for (const SDL_Rect& part : parts) {
    const SDL_FRect on{dst.x + part.x * kx, dst.y + part.y * ky, part.w * kx, part.h * ky};
    if (surface_) {
      light_.multiplyInto(surface_, dst, on, by);
      continue;
    }
    divideBy(on, by);
    SDL_RenderCopyF(renderer_, tex, &part, &on);
  }
}

void SdlRenderer::divideBy(const SDL_FRect& where, Color by) {
  // Each pass multiplies by 1 + c, c at most 1; the ambient a renderer pre-lights with leaves
  // every channel a quarter or more, so two passes reach 1 / by.
  double left[3] = {255.0 / std::max<int>(by.r, 1), 255.0 / std::max<int>(by.g, 1),
                    255.0 / std::max<int>(by.b, 1)};
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_MUL);  // with alpha 0: dst * (1 + src)
  for (int pass = 0; pass < 8; ++pass) {
    Uint8 c[3];
    bool any = false;
    for (int i = 0; i < 3; ++i) {
      c[i] = left[i] > 1.001 ? toByte(left[i] - 1) : 0;
      left[i] /= 1 + c[i] / 255.0;
      any |= c[i] != 0;
    }
    if (!any) break;
    SDL_SetRenderDrawColor(renderer_, c[0], c[1], c[2], 0);
    SDL_RenderFillRectF(renderer_, &where);
  }
}

void SdlRenderer::releaseLightMap() {
  if (inLightMap_) endLightMap();
  light_.release();
}

}  // namespace engine
