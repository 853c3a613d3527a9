// The light picture: drawn on the CPU, kept while the same lights come, and multiplied over
// the view (in a window through a texture, offscreen straight into the surface).
#include "engine/backend/sdl/sdl_light_picture.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>

#include "engine/backend/sdl/sdl_pixels.hpp"
#include "engine/backend/sdl/sdl_renderer.hpp"
#include "engine/gfx/sprite.hpp"

namespace engine {

using sdl_pixels::toByte;

namespace {

// The picture's bytes R, G, B, A of the colour, opaque, as one word.
std::uint32_t fillWord(Color a) {
  const std::uint8_t bytes[4] = {a.r, a.g, a.b, 0xFF};
  std::uint32_t word;
  std::memcpy(&word, bytes, 4);
  return word;
}

}  // namespace

bool LightPicture::begin(SDL_Renderer* renderer, int width, int height, Color ambient, bool ahead) {
  if (width != width_ || height != height_) release();
  if (renderer)
    for (Texture& t : textures_) {
      if (t.texture) continue;
      t.texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                    width, height);
      if (!t.texture) return false;
      // Smooth when stretched over the view: the picture may be smaller than the surface.
      SDL_SetTextureScaleMode(t.texture, SDL_ScaleModeLinear);
      t.holds = Holds::Nothing;  // the new texture holds nothing yet
      stale_ = true;
    }
  width_ = width;
  height_ = height;
  tilesX_ = (width + kTile - 1) / kTile;
  tilesY_ = (height + kTile - 1) / kTile;
  const std::size_t tiles = static_cast<std::size_t>(tilesX_) * tilesY_;
  pixels_.resize(static_cast<std::size_t>(width) * height * 4);
  if (touched_.size() != tiles) {
    touched_.assign(tiles, 0);
    wasTouched_.assign(tiles, 0);
    lit_.assign(tiles, {});
    ratioWhole_ = false;
    for (Texture& t : textures_) t.dirty.assign(tiles, 0);
  }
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
  const std::uint32_t word = fillWord(ambient_);
  for (std::size_t i = 0; i < pixels_.size(); i += 4) std::memcpy(&pixels_[i], &word, 4);
  boxes_.clear();
}

void LightPicture::finish() {
  byRatio_ = ahead_ && preLits(ambient_);
  std::swap(touched_, wasTouched_);
  findChangedTiles();
  runs_.clear();
  if (byRatio_) findRuns();
  // The other texture's turn: the frame before may still be drawing from this one.
  current_ ^= 1;
  Texture& t = textures_[current_];
  if (!t.texture) return;
  if (byRatio_)
    writeRatio();
  else
    ratioWhole_ = false;  // the ratio is not kept up while the picture is sent whole
  send(t);
}

void LightPicture::findChangedTiles() {
  std::fill(touched_.begin(), touched_.end(), 0);
  for (const Rect& box : boxes_) {
    // A texel to spare: the rasteriser reaches the pixels the box's edges cross.
    const int x0 = std::clamp(static_cast<int>(std::floor(box.left)) - 1, 0, width_);
    const int y0 = std::clamp(static_cast<int>(std::floor(box.top)) - 1, 0, height_);
    const int x1 = std::clamp(static_cast<int>(std::ceil(box.right)) + 1, x0, width_);
    const int y1 = std::clamp(static_cast<int>(std::ceil(box.bottom)) + 1, y0, height_);
    if (x1 <= x0 || y1 <= y0) continue;
    for (int ty = y0 / kTile; ty <= (y1 - 1) / kTile; ++ty)
      for (int tx = x0 / kTile; tx <= (x1 - 1) / kTile; ++tx)
        touched_[static_cast<std::size_t>(ty) * tilesX_ + tx] = 1;
  }
  const std::uint32_t ambient = fillWord(ambient_);
  for (std::size_t t = 0; t < touched_.size(); ++t) {
    lit_[t] = {};
    if (!touched_[t]) continue;
    const int x0 = static_cast<int>(t % tilesX_) * kTile, x1 = std::min(width_, x0 + kTile);
    const int y0 = static_cast<int>(t / tilesX_) * kTile, y1 = std::min(height_, y0 + kTile);
    int left = x1, right = x0, top = y1, bottom = y0;
    for (int y = y0; y < y1; ++y) {
      const std::uint8_t* row = &pixels_[static_cast<std::size_t>(y) * width_ * 4];
      for (int x = x0; x < x1; ++x) {
        std::uint32_t word;
        std::memcpy(&word, row + static_cast<std::size_t>(x) * 4, 4);
        if (word == ambient) continue;
        left = std::min(left, x);
        right = std::max(right, x + 1);
        top = std::min(top, y);
        bottom = std::max(bottom, y + 1);
      }
    }
    if (left < right) lit_[t] = {left, top, right - left, bottom - top};
  }
}

bool LightPicture::tileShowsLight(int tx, int ty) const {
  // A smooth stretch over the tile reads one texel beyond it on every side.
  const int x0 = tx * kTile - 1, x1 = (tx + 1) * kTile + 1;
  const int y0 = ty * kTile - 1, y1 = (ty + 1) * kTile + 1;
  for (int ny = std::max(0, ty - 1); ny <= std::min(tilesY_ - 1, ty + 1); ++ny)
    for (int nx = std::max(0, tx - 1); nx <= std::min(tilesX_ - 1, tx + 1); ++nx) {
      const TexelRect& l = lit_[static_cast<std::size_t>(ny) * tilesX_ + nx];
      if (!l.empty() && l.x < x1 && x0 < l.x + l.w && l.y < y1 && y0 < l.y + l.h) return true;
    }
  return false;
}

void LightPicture::findRuns() {
  for (int ty = 0; ty < tilesY_; ++ty) {
    const int y0 = ty * kTile, y1 = std::min(height_, y0 + kTile);
    for (int tx = 0; tx < tilesX_;) {
      if (!tileShowsLight(tx, ty)) {
        ++tx;
        continue;
      }
      const int first = tx;
      while (tx < tilesX_ && tileShowsLight(tx, ty)) ++tx;
      const int x0 = first * kTile, x1 = std::min(width_, tx * kTile);
      // A run under one of the row above with the same ends lengthens it: fewer, taller
      // pictures, and fewer seams where a renderer stretches each one on its own.
      auto above = std::find_if(runs_.begin(), runs_.end(), [&](const TexelRect& r) {
        return r.x == x0 && r.w == x1 - x0 && r.y + r.h == y0;
      });
      if (above != runs_.end())
        above->h += y1 - y0;
      else
        runs_.push_back({x0, y0, x1 - x0, y1 - y0});
    }
  }
}

void LightPicture::writeRatio() {
  // 255 * picture / ambient - 255, rounded, per channel: SDL's multiplying blend with no
  // alpha gives the world drawn times the ambient times 1 + that / 255.
  std::array<std::array<std::uint8_t, 256>, 3> ratio;
  const int ambient[3] = {ambient_.r, ambient_.g, ambient_.b};
  for (int c = 0; c < 3; ++c)
    for (int v = 0; v < 256; ++v) {
      const int a = std::max(ambient[c], 1);
      ratio[c][v] = static_cast<std::uint8_t>(std::clamp((255 * v + a / 2) / a - 255, 0, 255));
    }
  if (!ratioWhole_) {
    // Zeros where no light is, sent whole to each texture at its next turn.
    ratio_.assign(pixels_.size(), 0);
    for (Texture& t : textures_)
      if (t.holds == Holds::Ratio) t.holds = Holds::Nothing;
    ratioWhole_ = true;
  }
  for (std::size_t t = 0; t < touched_.size(); ++t) {
    if (!touched_[t] && !wasTouched_[t]) continue;
    for (Texture& tex : textures_) tex.dirty[t] = 1;
    const int x0 = static_cast<int>(t % tilesX_) * kTile, x1 = std::min(width_, x0 + kTile);
    const int y0 = static_cast<int>(t / tilesX_) * kTile, y1 = std::min(height_, y0 + kTile);
    for (int y = y0; y < y1; ++y) {
      const std::size_t at = (static_cast<std::size_t>(y) * width_ + x0) * 4;
      std::uint8_t* out = &ratio_[at];
      if (lit_[t].empty()) {
        std::memset(out, 0, static_cast<std::size_t>(x1 - x0) * 4);
        continue;
      }
      const std::uint8_t* in = &pixels_[at];
      for (int x = x0; x < x1; ++x, in += 4, out += 4) {
        out[0] = ratio[0][in[0]];
        out[1] = ratio[1][in[1]];
        out[2] = ratio[2][in[2]];
        out[3] = 0;
      }
    }
  }
}

void LightPicture::send(Texture& t) {
  const int pitch = width_ * 4;
  if (!byRatio_) {
    SDL_UpdateTexture(t.texture, nullptr, pixels_.data(), pitch);
    t.holds = Holds::Picture;
    return;
  }
  if (t.holds != Holds::Ratio) {
    SDL_UpdateTexture(t.texture, nullptr, ratio_.data(), pitch);
    std::fill(t.dirty.begin(), t.dirty.end(), 0);
    t.holds = Holds::Ratio;
    return;
  }
  // The tiles changed since this texture was last sent, a run along each row at a time.
  for (int ty = 0; ty < tilesY_; ++ty) {
    const int y0 = ty * kTile, y1 = std::min(height_, y0 + kTile);
    char* dirty = &t.dirty[static_cast<std::size_t>(ty) * tilesX_];
    for (int tx = 0; tx < tilesX_;) {
      if (!dirty[tx]) {
        ++tx;
        continue;
      }
      const int first = tx;
      while (tx < tilesX_ && dirty[tx]) dirty[tx++] = 0;
      const int x0 = first * kTile, x1 = std::min(width_, tx * kTile);
      const SDL_Rect rect{x0, y0, x1 - x0, y1 - y0};
      SDL_UpdateTexture(t.texture, &rect, &ratio_[(static_cast<std::size_t>(y0) * width_ + x0) * 4],
                        pitch);
    }
  }
}

void LightPicture::release() {
  for (Texture& t : textures_) {
    if (t.texture) SDL_DestroyTexture(t.texture);
    t = {};
  }
  width_ = height_ = tilesX_ = tilesY_ = 0;
  touched_.clear();
  wasTouched_.clear();
  lit_.clear();
  runs_.clear();
  ratio_.clear();
  ratioWhole_ = false;
  byRatio_ = false;
  stale_ = true;
}

bool LightPicture::preLits(Color ambient) {
  // Lights bring a channel up to white at most: from half or more that is at most twice, what
  // one multiplying pass gives. A darker world is drawn plain and multiplied by all of it.
  return std::min({ambient.r, ambient.g, ambient.b}) >= 128;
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

void LightPicture::multiplyInto(SDL_Surface* surface, const SDL_FRect& dst, const SDL_FRect& area,
                                Color by) {
  const int lw = width_, lh = height_;
  const int x0 = std::max(0, static_cast<int>(area.x));
  const int x1 = std::min(surface->w, static_cast<int>(area.x) + static_cast<int>(area.w));
  const int y0 = std::max(0, static_cast<int>(area.y));
  const int y1 = std::min(surface->h, static_cast<int>(area.y) + static_cast<int>(area.h));
  if (x0 >= x1 || y0 >= y1 || surface->format->BytesPerPixel != 4) return;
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
  // Only the texels the area's columns read are blended into the row.
  const int second = lw > 1 ? 1 : 0;
  const int t0 = columns_[0], t1 = columns_[columns_.size() - 2] + second;
  row_.resize(static_cast<std::size_t>(lw) * 3);
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  auto* pixels = static_cast<std::uint8_t*>(surface->pixels);
  // Where each of red, green and blue lies in the surface's pixel.
  const SDL_PixelFormat* f = surface->format;
  auto byteOf = [](int shift) {
    return SDL_BYTEORDER == SDL_LIL_ENDIAN ? shift / 8 : 3 - shift / 8;
  };
  const int at[3] = {byteOf(f->Rshift), byteOf(f->Gshift), byteOf(f->Bshift)};
  // out * light / by in 24-bit fixed point, rounded: no division per pixel.
  std::uint32_t over[3];
  const int divisor[3] = {std::max<int>(by.r, 1), std::max<int>(by.g, 1), std::max<int>(by.b, 1)};
  for (int c = 0; c < 3; ++c) over[c] = ((1u << 24) + divisor[c] / 2) / divisor[c];
  int rowFirst = -1, rowWeight = -1;
  for (int y = y0; y < y1; ++y) {
    int first, weight;
    tap((y + 0.5 - dst.y) * lh / dst.h - 0.5, lh, first, weight);
    if (first != rowFirst || weight != rowWeight) {
      // The light's row at this height, blended between the two texel rows around it.
      const std::uint8_t* a = &pixels_[static_cast<std::size_t>(first) * lw * 4];
      const std::uint8_t* b = lh > 1 ? a + static_cast<std::size_t>(lw) * 4 : a;
      for (int i = t0; i <= t1; ++i)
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
        const std::uint32_t light = (l[c] * (256 - w) + r[c] * w + 32768) >> 16;
        std::uint8_t& v = out[at[c]];
        const std::uint64_t lit = (std::uint64_t{v} * light * over[c] + (1u << 23)) >> 24;
        v = static_cast<std::uint8_t>(std::min<std::uint64_t>(255, lit));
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
  // The same lights drawn the same way make the same picture: it is kept as it is. Under a
  // white ambient the composite leaves the world as it is, so nothing is painted.
  if (light_.changed() && light_.ambient() != colors::kWhite) paintLightPicture();
  layer_ = layerBeforeLight_;
  blend_ = blendBeforeLight_;
  inLightMap_ = false;
}

void SdlRenderer::paintLightPicture() {
  light_.clear();
  const Canvas canvas{light_.pixels(), light_.width() * 4, light_.width(), light_.height()};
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
  light_.finish();
}

void SdlRenderer::compositeLightMap(const Rect& dest) {
  if (backdrop_.recording) stopKeepingBackdrop();
  clearIfPending();
  const Color by = preLit_;  // what the world under the composite was multiplied by already
  preLit_ = colors::kWhite;  // what follows is not lit
  SDL_Texture* tex = light_.texture();
  const int lightW = light_.width(), lightH = light_.height();
  if (lightW <= 0 || inLightMap_ || (!surface_ && !tex)) return;
  // Lights only add to the ambient and the picture holds no more than white: under a white
  // ambient it is white all through.
  if (light_.ambient() == colors::kWhite) return;
  // A world drawn times the ambient is lit by the ratio, a plain one by the picture.
  const bool preLit = by != colors::kWhite;
  if (preLit != light_.byRatio()) return;  // a picture made for another frame
  const SDL_FRect dst{static_cast<float>(sx(dest.left)), static_cast<float>(sy(dest.top)),
                      static_cast<float>(dest.width() * layer_.scaleX),
                      static_cast<float>(dest.height() * layer_.scaleY)};
  if (dst.w <= 0 || dst.h <= 0) return;
  if (tex) {
    SDL_SetTextureBlendMode(tex, preLit ? SDL_BLENDMODE_MUL : SDL_BLENDMODE_MOD);
    SDL_SetTextureColorMod(tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(tex, 255);
  }
  // Pre-lit, only the lights' places need light; plain, all of the world does.
  const TexelRect whole{0, 0, lightW, lightH};
  const std::span<const TexelRect> parts =
      preLit ? std::span<const TexelRect>(light_.litRuns()) : std::span<const TexelRect>(&whole, 1);
  // Straight into pixels where it can: SDL's software blit of a stretched, multiplying texture
  // costs several times more.
  SDL_FRect zoom;  // x, y: the offset of render coordinates; w, h: their scale
  SDL_Surface* direct = directSurface(zoom);
  if (direct) SDL_RenderFlush(renderer_);
  auto onSurface = [&](const SDL_FRect& r) {
    return SDL_FRect{(r.x + zoom.x) * zoom.w, (r.y + zoom.y) * zoom.h, r.w * zoom.w, r.h * zoom.h};
  };
  const float kx = dst.w / static_cast<float>(lightW), ky = dst.h / static_cast<float>(lightH);
  for (const TexelRect& part : parts) {
    const SDL_FRect on{dst.x + part.x * kx, dst.y + part.y * ky, part.w * kx, part.h * ky};
    if (direct) {
      light_.multiplyInto(direct, onSurface(dst), onSurface(on), by);
      continue;
    }
    const SDL_Rect src{part.x, part.y, part.w, part.h};
    SDL_RenderCopyF(renderer_, tex, &src, &on);
  }
}

SDL_Surface* SdlRenderer::directSurface(SDL_FRect& toSurface) const {
  if (!surface_ && (!softwareWindow_ || SDL_GetRenderTarget(renderer_))) return nullptr;
  // A pixel of the surface from render coordinates: (p + viewport's corner) * scale.
  float scaleX = 1, scaleY = 1;
  SDL_RenderGetScale(renderer_, &scaleX, &scaleY);
  SDL_Rect port;
  SDL_RenderGetViewport(renderer_, &port);
  toSurface = {static_cast<float>(port.x), static_cast<float>(port.y), scaleX, scaleY};
  if (surface_) return surface_;
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) return nullptr;
  // The software renderer draws into the window's surface itself.
  SDL_Window* window = SDL_RenderGetWindow(renderer_);
  SDL_Surface* s = window ? SDL_GetWindowSurface(window) : nullptr;
  return s && s->w == w && s->h == h && s->format->BytesPerPixel == 4 ? s : nullptr;
}

void SdlRenderer::releaseLightMap() {
  if (inLightMap_) endLightMap();
  light_.release();
}

}  // namespace engine
