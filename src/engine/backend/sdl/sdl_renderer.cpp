// SdlRenderer: sprites from atlas pages, rectangles, textured triangles and text on SDL.
#include "engine/backend/sdl/sdl_renderer.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/gfx/sprite_bank.hpp"
#include "engine/gfx/text_layout.hpp"
#include "engine/io/json.hpp"

namespace engine {
namespace {

// Upper bound on rendered lines kept as textures. textTexture() drops the least recently used ones
// before it adds another, so a picture with more distinct lines than this renders some of them
// again on the next draw.
constexpr std::size_t kTextCacheSize = 768;

// x * y / 255 for bytes, rounded, without a division.
inline int mul255(int x, int y) {
  // Adding 128 rounds to nearest, and folding the high byte back in corrects dividing by 256 to
  // dividing by 255. For 200 * 128, p is 25728 and the result 100 (exactly 100.39); 255 * 255
  // gives 255, so full times full stays full.
  const int p = x * y + 128;
  return (p + (p >> 8)) >> 8;
}

// Maps 0..1 to 0..255, rounding to nearest: 0.5 gives 128. The clamp comes first because a value
// outside the range would not fit the byte after scaling.
Uint8 toByte(double v) {
  return static_cast<Uint8>(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5);
}

// Normal leaves the switch and shares the final return, so a value outside the enum also gets
// ordinary alpha blending.
SDL_BlendMode sdlBlend(BlendMode m) {
  switch (m) {
    case BlendMode::Add:
      return SDL_BLENDMODE_ADD;
    case BlendMode::Multiply:
      return SDL_BLENDMODE_MOD;
    case BlendMode::Opaque:
      return SDL_BLENDMODE_NONE;
    case BlendMode::Normal:
      break;
  }
  return SDL_BLENDMODE_BLEND;
}

}  // namespace

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, const SpriteBank& sprites, const FontFiles* fonts)
    : renderer_(renderer), sprites_(sprites) {
  if (fonts) fonts_ = *fonts;
  // Stretched pictures keep the filtering SDL gives new textures, read from the hint as SDL
  // reads it: smooth in a window, nearest offscreen, as they always were.
  const char* quality = SDL_GetHint(SDL_HINT_RENDER_SCALE_QUALITY);
  stretched_ = !quality || *quality == '0' || SDL_strcasecmp(quality, "nearest") == 0
                   ? SDL_ScaleModeNearest
                   : SDL_ScaleModeLinear;
  if (!TTF_WasInit()) TTF_Init();
  // SDL's software renderer blends a picture at a fraction of the speed it copies one, so the
  // layers of the backdrop are worth keeping as one there; behind OpenGL on Mesa's llvmpipe,
  // copying a texture that was drawn into cost a battle more frames than the layers it held.
  SDL_RendererInfo info;
  const bool known = SDL_GetRendererInfo(renderer, &info) == 0 && info.name;
  keepsBackdrop_ = known && SDL_strcmp(info.name, "software") == 0 &&
                   (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
  if (known && SDL_strncmp(info.name, "opengl", 6) == 0)
    glFlush_ = reinterpret_cast<void (*)()>(SDL_GL_GetProcAddress("glFlush"));
}

std::unique_ptr<SdlRenderer> SdlRenderer::offscreen(int width, int height,
                                                    const SpriteBank& sprites,
                                                    const FontFiles* fonts) {
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
  if (!surface) return nullptr;
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
  if (!r) {
    SDL_FreeSurface(surface);
    return nullptr;
  }
  auto out = std::make_unique<SdlRenderer>(r, sprites, fonts);
  out->surface_ = surface;
  out->ownsRenderer_ = true;
  out->keepsBackdrop_ = false;  // a screenshot is drawn once
  out->glFlush_ = nullptr;
  out->releaseUploaded_ = false;
  return out;
}

// The order matters: textures belong to the renderer and must go before it, and the software
// renderer draws into the surface, so the surface is freed last.
SdlRenderer::~SdlRenderer() {
  invalidateTextures();
  for (auto& [key, f] : fontCache_) TTF_CloseFont(f);
  if (ownsRenderer_) SDL_DestroyRenderer(renderer_);
  if (surface_) SDL_FreeSurface(surface_);
}

void SdlRenderer::invalidateTextures() {
  for (SDL_Texture* t : pages_)
    if (t) SDL_DestroyTexture(t);
  pages_.clear();
  uploaded_.clear();
  for (auto& [k, c] : textCache_) SDL_DestroyTexture(c.texture);
  textCache_.clear();
  textAge_.clear();
  releaseLightMap();
  if (stretchedCopy_.texture) SDL_DestroyTexture(stretchedCopy_.texture);
  stretchedCopy_ = {};
  if (keptBackdrop_.texture) SDL_DestroyTexture(keptBackdrop_.texture);
  keptBackdrop_ = {};
}

bool SdlRenderer::beginLightMap(int width, int height, Color ambient) {
  if (inLightMap_ || width <= 0 || height <= 0) return false;
  if (recordingBackdrop_) stopKeepingBackdrop();
  if (width != lightW_ || height != lightH_) releaseLightMap();
  // A window shows the picture through a texture; offscreen it is multiplied in directly.
  if (!surface_ && !lightMap_) {
    lightMap_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                  width, height);
    if (!lightMap_) return false;
    // Smooth when stretched over the view: the picture may be smaller than the surface.
    SDL_SetTextureScaleMode(lightMap_, SDL_ScaleModeLinear);
    SDL_SetTextureBlendMode(lightMap_, SDL_BLENDMODE_MOD);
    lightStale_ = true;  // the new texture holds nothing yet
  }
  lightW_ = width;
  lightH_ = height;
  lightPixels_.resize(static_cast<std::size_t>(width) * height * 4);
  layerBeforeLight_ = layer_;
  blendBeforeLight_ = blend_;
  inLightMap_ = true;
  lightAhead_ = !inFrame_;
  std::swap(lightDraws_, lastLightDraws_);
  lightDraws_.clear();
  if (ambient != lightAmbient_ || lightAhead_ != lightWasAhead_) lightStale_ = true;
  lightAmbient_ = ambient;
  lightWasAhead_ = lightAhead_;
  return true;
}

void SdlRenderer::endLightMap() {
  if (!inLightMap_) return;
  // The same lights drawn the same way make the same picture: it is kept as it is.
  if (lightStale_ || !(lightDraws_ == lastLightDraws_)) paintLightPicture();
  layer_ = layerBeforeLight_;
  blend_ = blendBeforeLight_;
  inLightMap_ = false;
}

void SdlRenderer::paintLightPicture() {
  lightStale_ = false;
  const Color a = lightAmbient_;
  const std::uint32_t fill = static_cast<std::uint32_t>(a.r) |
                             static_cast<std::uint32_t>(a.g) << 8 |
                             static_cast<std::uint32_t>(a.b) << 16 | 0xFF000000u;
  std::uint8_t bytes[4];
  std::memcpy(bytes, &fill, 4);
  for (std::size_t i = 0; i < lightPixels_.size(); i += 4) std::memcpy(&lightPixels_[i], bytes, 4);
  litBoxes_.clear();
  const Canvas canvas{lightPixels_.data(), lightW_ * 4, lightW_, lightH_};
  for (const LightDraw& d : lightDraws_) {
    layer_ = d.layer;
    blend_ = d.blend;
    const std::array<Vertex, 6> quad = lightQuad(d);
    double left = 1e300, top = 1e300, right = -1e300, bottom = -1e300;
    for (const Vertex& v : quad) {
      left = std::min(left, sx(v.x));
      right = std::max(right, sx(v.x));
      top = std::min(top, sy(v.y));
      bottom = std::max(bottom, sy(v.y));
    }
    litBoxes_.push_back({left, top, right, bottom});
    // A light whose pixels are put off to the frame's second pass is drawn then.
    if (!rasteriseTriangles(*d.sprite, d.how.frame, quad, canvas, d.blend == BlendMode::Add))
      lightStale_ = true;
  }
  if (!lightMap_) return;
  // Only what the composite will read goes up to the texture, with a ring of texels round
  // each part for the smooth stretch.
  const bool preLit = lightAhead_ && preLits(lightAmbient_);
  const std::vector<SDL_Rect> parts =
      preLit ? litParts() : std::vector<SDL_Rect>{{0, 0, lightW_, lightH_}};
  for (const SDL_Rect& p : parts) {
    const int x0 = std::max(0, p.x - 1), y0 = std::max(0, p.y - 1);
    const int x1 = std::min(lightW_, p.x + p.w + 1), y1 = std::min(lightH_, p.y + p.h + 1);
    const SDL_Rect ring{x0, y0, x1 - x0, y1 - y0};
    SDL_UpdateTexture(lightMap_, &ring,
                      &lightPixels_[(static_cast<std::size_t>(y0) * lightW_ + x0) * 4],
                      lightW_ * 4);
  }
}

bool SdlRenderer::preLits(Color ambient) {
  // Darker than a quarter in some channel, the world drawn times the ambient would keep too
  // little of what the lights bring back.
  return std::min({ambient.r, ambient.g, ambient.b}) >= 64;
}

std::array<Vertex, 6> SdlRenderer::lightQuad(const LightDraw& d) const {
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

Color SdlRenderer::lit(Color c) const {
  // A multiplying draw scales what lies under it, already lit, and is left as it is.
  if (preLit_ == colors::kWhite || inLightMap_ || blend_ == BlendMode::Multiply) return c;
  return {static_cast<Uint8>(mul255(c.r, preLit_.r)), static_cast<Uint8>(mul255(c.g, preLit_.g)),
          static_cast<Uint8>(mul255(c.b, preLit_.b)), c.a};
}

std::vector<SDL_Rect> SdlRenderer::litParts() const {
  std::vector<SDL_Rect> parts;
  auto meet = [](const SDL_Rect& a, const SDL_Rect& b) {  // touching counts
    return a.x <= b.x + b.w && b.x <= a.x + a.w && a.y <= b.y + b.h && b.y <= a.y + a.h;
  };
  for (const Rect& box : litBoxes_) {
    // With two texels to spare for the smooth stretch: outside, the picture is the ambient.
    const int x0 = std::clamp(static_cast<int>(std::floor(box.left)) - 2, 0, lightW_);
    const int y0 = std::clamp(static_cast<int>(std::floor(box.top)) - 2, 0, lightH_);
    const int x1 = std::clamp(static_cast<int>(std::ceil(box.right)) + 2, x0, lightW_);
    const int y1 = std::clamp(static_cast<int>(std::ceil(box.bottom)) + 2, y0, lightH_);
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

void SdlRenderer::compositeLightMap(const Rect& dest) {
  if (recordingBackdrop_) stopKeepingBackdrop();
  const Color by = preLit_;  // what the world under the composite was multiplied by already
  preLit_ = colors::kWhite;  // what follows is not lit
  if (lightW_ <= 0 || inLightMap_ || (!surface_ && !lightMap_)) return;
  // Lights only add to the ambient and the picture holds no more than white: under a white
  // ambient it is white all through.
  if (lightAmbient_ == colors::kWhite) return;
  SDL_SetTextureBlendMode(lightMap_, SDL_BLENDMODE_MOD);
  SDL_SetTextureColorMod(lightMap_, 255, 255, 255);
  SDL_SetTextureAlphaMod(lightMap_, 255);
  const SDL_FRect dst{static_cast<float>(sx(dest.left)), static_cast<float>(sy(dest.top)),
                      static_cast<float>(dest.width() * layer_.scaleX),
                      static_cast<float>(dest.height() * layer_.scaleY)};
  if (dst.w <= 0 || dst.h <= 0) return;
  // A world drawn already times the ambient needs light only where the lights reach, where
  // the picture over the ambient brings it up; drawn plain, it is multiplied by all of it.
  const std::vector<SDL_Rect> parts =
      by == colors::kWhite ? std::vector<SDL_Rect>{{0, 0, lightW_, lightH_}} : litParts();
  if (parts.empty()) return;
  const float kx = dst.w / static_cast<float>(lightW_), ky = dst.h / static_cast<float>(lightH_);
  for (const SDL_Rect& part : parts) {
    const SDL_FRect on{dst.x + part.x * kx, dst.y + part.y * ky, part.w * kx, part.h * ky};
    if (surface_) {
      multiplyIntoSurface(dst, on, by);
      continue;
    }
    divideBy(on, by);
    SDL_RenderCopyF(renderer_, lightMap_, &part, &on);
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

void SdlRenderer::multiplyIntoSurface(const SDL_FRect& dst, const SDL_FRect& area, Color by) {
  const int lw = lightW_, lh = lightH_;
  const int x0 = std::max(0, static_cast<int>(area.x));
  const int x1 = std::min(surface_->w, static_cast<int>(area.x) + static_cast<int>(area.w));
  const int y0 = std::max(0, static_cast<int>(area.y));
  const int y1 = std::min(surface_->h, static_cast<int>(area.y) + static_cast<int>(area.h));
  if (x0 >= x1 || y0 >= y1) return;
  // Sampled at pixel centres, between the four nearest texel centres, edges held: the GPU's
  // linear filtering, in 8-bit weights.
  auto tap = [](double at, int size, int& first, int& weight) {
    at = std::clamp(at, 0.0, static_cast<double>(size - 1));
    first = std::min(static_cast<int>(at), std::max(0, size - 2));
    weight = size > 1 ? static_cast<int>((at - first) * 256 + 0.5) : 0;
  };
  lightColumns_.resize(static_cast<std::size_t>(x1 - x0) * 2);
  for (int x = x0; x < x1; ++x) {
    int first, weight;
    tap((x + 0.5 - dst.x) * lw / dst.w - 0.5, lw, first, weight);
    lightColumns_[static_cast<std::size_t>(x - x0) * 2] = first;
    lightColumns_[static_cast<std::size_t>(x - x0) * 2 + 1] = weight;
  }
  lightRow_.resize(static_cast<std::size_t>(lw) * 3);
  if (SDL_MUSTLOCK(surface_) && SDL_LockSurface(surface_) != 0) return;
  auto* pixels = static_cast<std::uint8_t*>(surface_->pixels);
  const int second = lw > 1 ? 1 : 0;
  const int divisor[3] = {std::max<int>(by.r, 1), std::max<int>(by.g, 1), std::max<int>(by.b, 1)};
  int rowFirst = -1, rowWeight = -1;
  for (int y = y0; y < y1; ++y) {
    int first, weight;
    tap((y + 0.5 - dst.y) * lh / dst.h - 0.5, lh, first, weight);
    if (first != rowFirst || weight != rowWeight) {
      // The light's row at this height, blended between the two texel rows around it.
      const std::uint8_t* a = &lightPixels_[static_cast<std::size_t>(first) * lw * 4];
      const std::uint8_t* b = lh > 1 ? a + static_cast<std::size_t>(lw) * 4 : a;
      for (int i = 0; i < lw; ++i)
        for (int c = 0; c < 3; ++c)
          lightRow_[static_cast<std::size_t>(i) * 3 + c] =
              static_cast<std::uint16_t>(a[i * 4 + c] * (256 - weight) + b[i * 4 + c] * weight);
      rowFirst = first;
      rowWeight = weight;
    }
    std::uint8_t* out = pixels + static_cast<std::ptrdiff_t>(y) * surface_->pitch + x0 * 4;
    const int* column = lightColumns_.data();
    for (int x = x0; x < x1; ++x, out += 4, column += 2) {
      const std::uint16_t* l = &lightRow_[static_cast<std::size_t>(column[0]) * 3];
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
  if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
}

void SdlRenderer::releaseLightMap() {
  if (inLightMap_) endLightMap();
  if (lightMap_) SDL_DestroyTexture(lightMap_);
  lightMap_ = nullptr;
  lightW_ = lightH_ = 0;
  lightStale_ = true;
}

// Creates a page's texture the first time it is needed. Null means a page number out of range or a
// failed creation; the slot then stays null, so the next call tries again.
SDL_Texture* SdlRenderer::pageTexture(int page) {
  if (page < 0 || page >= sprites_.pageCount()) return nullptr;
  // The bank may have gained pages since the last call; resizing keeps the textures already made
  // and adds empty slots.
  if (pages_.size() < static_cast<std::size_t>(sprites_.pageCount()))
    pages_.resize(static_cast<std::size_t>(sprites_.pageCount()), nullptr);
  SDL_Texture*& tex = pages_[static_cast<std::size_t>(page)];
  if (!tex) {
    // Left as the driver gives it: every texel a draw can reach, the frames and a clear ring
    // round each, is written by the frame's upload.
    tex = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                            sprites_.pageWidth(page), sprites_.pageHeight(page));
    if (tex) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  }
  return tex;
}

bool SdlRenderer::pixelsReady(const Sprite& sprite) {
  if (!sprites_.owns(sprite)) return false;
  if (!puttingOff_ || sprites_.hasPixels(sprite)) return true;
  putOff(sprite);
  ++putOffDraws_;
  return false;
}

// Notes a sprite once, however often it is drawn in the pass. Its address is kept, so the sprite
// must stay in place until drawFrame() has prepared the list.
void SdlRenderer::putOff(const Sprite& sprite) {
  if (std::find(putOff_.begin(), putOff_.end(), &sprite) == putOff_.end())
    putOff_.push_back(&sprite);
}

// Returns the page texture holding the frame, uploading the sprite on first use. All its frames go
// up together because uploaded_ has one flag per sprite, not per frame. The frame must be a valid
// index; callers get it from frameAt(). Null means the sprite is not drawn this time.
SDL_Texture* SdlRenderer::spriteTexture(const Sprite& sprite, int frame) {
  if (!sprites_.owns(sprite)) return nullptr;
  const std::size_t index = sprites_.indexOf(sprite);
  const SpriteFrame& f = sprite.frames[static_cast<std::size_t>(frame)];
  // This comes before pixelsReady(): an uploaded sprite may have had its pixels released, and must
  // not be put off or loaded again just to be drawn.
  if (index < uploaded_.size() && uploaded_[index]) return pageTexture(f.page);
  if (!pixelsReady(sprite)) return nullptr;
  const std::vector<Image>& frames = sprites_.pixels(sprite);
  // Each frame with a clear ring one texel wide, clipped to the page: what filtering reads
  // just outside the frame is transparent, as on a page that was cleared.
  std::vector<std::uint8_t> block;
  for (std::size_t i = 0; i < sprite.frames.size() && i < frames.size(); ++i) {
    const SpriteFrame& at = sprite.frames[i];
    const Image& img = frames[i];
    SDL_Texture* tex = pageTexture(at.page);
    // Leaving here keeps the uploaded_ flag unset, so the next draw starts the whole upload again.
    if (!tex) return nullptr;
    const int pw = sprites_.pageWidth(at.page), ph = sprites_.pageHeight(at.page);
    // A frame 16 wide at x = 10 gives x0 = 9, x1 = 27 and a block 18 wide; at x = 0 there is no
    // room for the left ring and the block starts with the frame.
    const int x0 = std::max(0, at.x - 1), y0 = std::max(0, at.y - 1);
    const int x1 = std::min(pw, at.x + img.width + 1), y1 = std::min(ph, at.y + img.height + 1);
    const int bw = x1 - x0, bh = y1 - y0;
    if (bw <= 0 || bh <= 0) continue;
    // Refilled with zeros for each frame, so the ring is transparent and nothing remains from the
    // frame before.
    block.assign(static_cast<std::size_t>(bw) * bh * 4, 0);
    // Copies the image inside the ring row by row, cutting off whatever would pass the page's
    // bottom or right edge.
    for (int y = 0; y < img.height && at.y + y < y1; ++y)
      std::memcpy(&block[(static_cast<std::size_t>(at.y + y - y0) * bw + (at.x - x0)) * 4],
                  &img.rgba[static_cast<std::size_t>(y) * img.width * 4],
                  static_cast<std::size_t>(std::min(img.width, x1 - at.x)) * 4);
    const SDL_Rect rect{x0, y0, bw, bh};
    SDL_UpdateTexture(tex, &rect, block.data(), bw * 4);
  }
  if (uploaded_.size() <= index) uploaded_.resize(sprites_.indexCount(), 0);
  uploaded_[index] = 1;
  if (releaseUploaded_) sprites_.releasePixels(sprite);
  return pageTexture(f.page);
}

// Runs the drawing once and, if sprites were missing pixels, prepares them all in one call and
// runs it again. The callback may therefore run twice and must give the same picture both times,
// clearing included, because nothing is cleared between the passes. The second pass puts nothing
// off, so there is no third.
void SdlRenderer::drawFrame(const std::function<void(Renderer&)>& draw) {
  puttingOff_ = true;
  draw(*this);
  puttingOff_ = false;
  if (putOff_.empty()) return;
  sprites_.prepare(putOff_);
  putOff_.clear();
  draw(*this);
}

// Sprites on one page share a texture, so the mode is set for each draw and cannot be assumed from
// the last one.
void SdlRenderer::applyBlend(SDL_Texture* tex) const {
  SDL_SetTextureBlendMode(tex, sdlBlend(blend_));
}

bool SdlRenderer::cull(float left, float top, float right, float bottom, double covers) {
  ++counts_.pictures;
  // The viewport in render coordinates: the logical size in a window, the light picture's
  // size while drawing into it.
  SDL_Rect port;
  SDL_RenderGetViewport(renderer_, &port);
  if (right > 0 && bottom > 0 && left < port.w && top < port.h) {
    const double w = std::min<double>(right, port.w) - std::max<double>(left, 0);
    const double h = std::min<double>(bottom, port.h) - std::max<double>(top, 0);
    countDrawn(std::min(w * h, covers));
    return false;
  }
  ++counts_.culled;
  return true;
}

void SdlRenderer::countDrawn(double pixels) {
  counts_.pixels += pixels;
  if (!inBackdrop_) return;
  ++counts_.backdrop;
  counts_.backdropPixels += pixels;
}

// Chooses nearest filtering when texels land exactly on pixels and the stretched mode otherwise.
// Mirroring, a scale of -1, still counts as one to one, while scale 1 at x = 10.5 does not.
void SdlRenderer::filterFor(SDL_Texture* tex, float x, float y, double xscale, double yscale,
                            double angleDeg) {
  float targetX = 1, targetY = 1;
  SDL_RenderGetScale(renderer_, &targetX, &targetY);
  // Off the pixel grid, smooth filtering blends neighbouring texels: that look is kept.
  const bool onGrid = x == std::round(x) && y == std::round(y);
  const bool oneToOne = std::abs(xscale) == 1 && std::abs(yscale) == 1 && angleDeg == 0 &&
                        targetX == 1 && targetY == 1 && onGrid;
  const auto stretched = static_cast<SDL_ScaleMode>(stretched_);
  const SDL_ScaleMode want = oneToOne ? SDL_ScaleModeNearest : stretched;
  SDL_ScaleMode now = stretched;
  // Changing the mode costs a flush, so draws that need the same filtering go through here without
  // breaking the batch.
  if (SDL_GetTextureScaleMode(tex, &now) == 0 && now == want) return;
  // The mode is the texture's, read when the queued draws run: those queued keep theirs.
  SDL_RenderFlush(renderer_);
  SDL_SetTextureScaleMode(tex, want);
}

void SdlRenderer::beginFrame(Color clear) {
  counts_ = {};
  SDL_SetRenderTarget(renderer_, nullptr);
  layer_ = {};
  blend_ = BlendMode::Normal;
  inFrame_ = true;
  // With the light picture drawn ahead, the world is drawn times the ambient, and the
  // composite has only the lights' places to do; an ambient darker than a quarter in some
  // channel would lose too much of what lights bring back, and is multiplied in afterwards.
  const Color a = lightAmbient_;
  preLit_ = lightAhead_ && lightW_ > 0 && preLits(a) ? a : colors::kWhite;
  lightAhead_ = false;
  recordingBackdrop_ = false;
  inBackdrop_ = false;
  frameClear_ = clear = lit(clear);
  SDL_SetRenderDrawColor(renderer_, clear.r, clear.g, clear.b, 255);
  SDL_RenderClear(renderer_);
}

void SdlRenderer::endFrame() {
  if (recordingBackdrop_) endBackdrop();
  inBackdrop_ = false;
  inFrame_ = false;
  preLit_ = colors::kWhite;
}

void SdlRenderer::present() {
  SDL_RenderPresent(renderer_);
}

bool SdlRenderer::canKeepBackdrop() const {
  if (!keepsBackdrop_ || !inFrame_ || inLightMap_ || SDL_GetRenderTarget(renderer_)) return false;
  float scaleX = 1, scaleY = 1;
  SDL_RenderGetScale(renderer_, &scaleX, &scaleY);
  SDL_Rect port;
  SDL_RenderGetViewport(renderer_, &port);
  int w = 0, h = 0;
  return scaleX == 1 && scaleY == 1 && SDL_GetRendererOutputSize(renderer_, &w, &h) == 0 &&
         port.x == 0 && port.y == 0 && port.w == w && port.h == h && w > 0 && h > 0;
}

void SdlRenderer::beginBackdrop() {
  inBackdrop_ = inFrame_;
  backdropDraws_.clear();
  recordingBackdrop_ = canKeepBackdrop();
}

void SdlRenderer::drawRecorded() {
  const LayerTransform layer = layer_;
  const BlendMode blend = blend_;
  for (const BackdropDraw& d : backdropDraws_) {
    layer_ = d.layer;
    blend_ = d.blend;
    switch (d.kind) {
      case BackdropDraw::Kind::Sprite:
        drawSprite(*d.sprite, d.x, d.y, d.how);
        break;
      case BackdropDraw::Kind::Part:
        drawSpritePart(*d.sprite, d.how.frame, d.area, d.x, d.y, d.how.xscale, d.how.yscale,
                       d.how.tint, d.how.alpha);
        break;
      case BackdropDraw::Kind::Rect:
        drawRect(d.area, d.how.tint, d.how.alpha, d.outline);
        break;
    }
  }
  layer_ = layer;
  blend_ = blend;
}

void SdlRenderer::stopKeepingBackdrop() {
  recordingBackdrop_ = false;
  keptBackdrop_.whole = false;
  drawRecorded();
}

bool SdlRenderer::paintBackdrop(int width, int height) {
  KeptBackdrop& kept = keptBackdrop_;
  if (kept.texture && (kept.width != width || kept.height != height)) {
    SDL_DestroyTexture(kept.texture);
    kept = {};
  }
  if (!kept.texture) {
    kept.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                     width, height);
    if (!kept.texture) return false;
    kept.width = width;
    kept.height = height;
  }
  kept.whole = false;
  if (SDL_SetRenderTarget(renderer_, kept.texture) != 0) return false;
  SDL_SetRenderDrawColor(renderer_, frameClear_.r, frameClear_.g, frameClear_.b, 255);
  SDL_RenderClear(renderer_);
  const int putOff = putOffDraws_;
  drawRecorded();
  SDL_SetRenderTarget(renderer_, nullptr);
  // A sprite put off to the frame's second pass is missing from the picture: made again then.
  kept.whole = putOffDraws_ == putOff;
  kept.draws = backdropDraws_;
  kept.clear = frameClear_;
  kept.preLit = preLit_;
  return true;
}

void SdlRenderer::endBackdrop() {
  if (!recordingBackdrop_) {
    inBackdrop_ = false;
    // The backdrop fills the most pixels of a frame: sent on at once, it is rasterised while
    // the rest of the frame is drawn (on Mesa's llvmpipe, about a tenth more frames).
    if (glFlush_ && inFrame_) {
      SDL_RenderFlush(renderer_);
      glFlush_();
    }
    return;
  }
  recordingBackdrop_ = false;
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  const KeptBackdrop& kept = keptBackdrop_;
  const bool same = kept.texture && kept.whole && kept.width == w && kept.height == h &&
                    kept.clear == frameClear_ && kept.preLit == preLit_ &&
                    kept.draws == backdropDraws_;
  if (!same && !paintBackdrop(w, h)) {
    drawRecorded();
    inBackdrop_ = false;
    return;
  }
  ++counts_.pictures;
  countDrawn(static_cast<double>(w) * h);
  inBackdrop_ = false;
  filterFor(kept.texture, 0, 0, 1, 1, 0);
  SDL_SetTextureBlendMode(kept.texture, SDL_BLENDMODE_NONE);
  SDL_SetTextureColorMod(kept.texture, 255, 255, 255);
  SDL_SetTextureAlphaMod(kept.texture, 255);
  SDL_RenderCopy(renderer_, kept.texture, nullptr, nullptr);
}

void SdlRenderer::drawSprite(const Sprite& sprite, double x, double y, const SpriteDraw& how) {
  if (sprite.frames.empty() || how.alpha <= 0 || how.xscale == 0 || how.yscale == 0) return;
  if (recordingBackdrop_) {
    backdropDraws_.push_back(
        {BackdropDraw::Kind::Sprite, &sprite, x, y, how, {}, false, layer_, blend_});
    return;
  }
  if (inLightMap_) {
    // Drawn into the picture when the light map ends, or kept from the last frame.
    if (sprites_.owns(sprite)) lightDraws_.push_back({&sprite, x, y, how, layer_, blend_});
    return;
  }
  const int frame = sprite.frameAt(how.frame);
  const SpriteFrame& f = sprite.frames[static_cast<std::size_t>(frame)];
  SDL_Texture* tex = spriteTexture(sprite, frame);
  if (!tex) return;
  const double xs = how.xscale * layer_.scaleX, ys = how.yscale * layer_.scaleY;
  const double ox = how.xscale < 0 ? (sprite.width - sprite.originX) : sprite.originX;
  const double oy = how.yscale < 0 ? (sprite.height - sprite.originY) : sprite.originY;
  SDL_FRect dst;
  dst.w = static_cast<float>(sprite.width * std::abs(xs));
  dst.h = static_cast<float>(sprite.height * std::abs(ys));
  dst.x = static_cast<float>(sx(x) - ox * std::abs(xs));
  dst.y = static_cast<float>(sy(y) - oy * std::abs(ys));
  SDL_Rect src{f.x, f.y, sprite.width, sprite.height};
  SDL_FPoint centre{static_cast<float>(ox * std::abs(xs)), static_cast<float>(oy * std::abs(ys))};
  // Only the box of the frame's inked pixels is drawn, with a texel to spare round it for
  // smooth filtering: every texel beyond is clear, and a clear texel blended or added changes
  // nothing. A multiplying or opaque draw changes what lies under clear texels too: drawn whole.
  if (f.inkRight >= 0 && (blend_ == BlendMode::Normal || blend_ == BlendMode::Add)) {
    if (f.inkRight <= f.inkLeft) {
      ++counts_.pictures;  // a wholly clear frame: asked for, nothing to draw
      return;
    }
    const int l = std::max(0, f.inkLeft - 1), t = std::max(0, f.inkTop - 1);
    const int r = std::min(sprite.width, f.inkRight + 1);
    const int b = std::min(sprite.height, f.inkBottom + 1);
    const double ax = std::abs(xs), ay = std::abs(ys);
    // Mirrored, the box lies as far from the other edge.
    const auto dx = static_cast<float>((how.xscale < 0 ? sprite.width - r : l) * ax);
    const auto dy = static_cast<float>((how.yscale < 0 ? sprite.height - b : t) * ay);
    src = {f.x + l, f.y + t, r - l, b - t};
    dst = {dst.x + dx, dst.y + dy, static_cast<float>((r - l) * ax),
           static_cast<float>((b - t) * ay)};
    centre = {centre.x - dx, centre.y - dy};
  }
  if (how.angleDeg == 0) {
    if (cull(dst.x, dst.y, dst.x + dst.w, dst.y + dst.h)) return;
  } else {
    // Turned about the origin: the box of the circle through the corner farthest from it.
    const float cx = dst.x + centre.x, cy = dst.y + centre.y;
    const float rx = std::max(centre.x, dst.w - centre.x),
                ry = std::max(centre.y, dst.h - centre.y);
    const float reach = std::sqrt(rx * rx + ry * ry);
    if (cull(cx - reach, cy - reach, cx + reach, cy + reach, double(dst.w) * dst.h)) return;
  }
  filterFor(tex, dst.x, dst.y, xs, ys, how.angleDeg);
  int flip = SDL_FLIP_NONE;
  if (how.xscale < 0) flip |= SDL_FLIP_HORIZONTAL;
  if (how.yscale < 0) flip |= SDL_FLIP_VERTICAL;
  const Color tint = lit(how.tint);
  SDL_SetTextureColorMod(tex, tint.r, tint.g, tint.b);
  SDL_SetTextureAlphaMod(tex, toByte(how.alpha));
  applyBlend(tex);
  SDL_RenderCopyExF(renderer_, tex, &src, &dst, -how.angleDeg, &centre,
                    static_cast<SDL_RendererFlip>(flip));
}

void SdlRenderer::drawSpritePart(const Sprite& sprite, int frame, const Rect& part, double x,
                                 double y, double xscale, double yscale, Color tint, double alpha) {
  if (sprite.frames.empty() || alpha <= 0 || inLightMap_) return;
  if (recordingBackdrop_) {
    SpriteDraw how;
    how.frame = frame;
    how.xscale = xscale;
    how.yscale = yscale;
    how.tint = tint;
    how.alpha = alpha;
    backdropDraws_.push_back(
        {BackdropDraw::Kind::Part, &sprite, x, y, how, part, false, layer_, blend_});
    return;
  }
  tint = lit(tint);
  const int index = sprite.frameAt(frame);
  const SpriteFrame& f = sprite.frames[static_cast<std::size_t>(index)];
  SDL_Texture* tex = spriteTexture(sprite, index);
  if (!tex) return;
  const Rect clipped{std::max(0.0, part.left), std::max(0.0, part.top),
                     std::min(double(sprite.width), part.right),
                     std::min(double(sprite.height), part.bottom)};
  if (clipped.right <= clipped.left || clipped.bottom <= clipped.top) return;
  SDL_Rect src{f.x + static_cast<int>(clipped.left), f.y + static_cast<int>(clipped.top),
               static_cast<int>(clipped.right - clipped.left),
               static_cast<int>(clipped.bottom - clipped.top)};
  SDL_FRect dst{static_cast<float>(sx(x)), static_cast<float>(sy(y)),
                static_cast<float>(src.w * xscale * layer_.scaleX),
                static_cast<float>(src.h * yscale * layer_.scaleY)};
  if (cull(std::min(dst.x, dst.x + dst.w), std::min(dst.y, dst.y + dst.h),
           std::max(dst.x, dst.x + dst.w), std::max(dst.y, dst.y + dst.h)))
    return;
  const double xs = xscale * layer_.scaleX, ys = yscale * layer_.scaleY;
  if (SDL_Texture* copy = stretchedCopy(sprite, index, tex, xs, ys)) {
    // The part's columns and rows on the copy, one texel a pixel.
    const int w = static_cast<int>(std::lround(sprite.width * xs));
    const int h = static_cast<int>(std::lround(sprite.height * ys));
    const int left = std::clamp(static_cast<int>(std::lround(clipped.left * xs)), 0, w);
    const int top = std::clamp(static_cast<int>(std::lround(clipped.top * ys)), 0, h);
    const int right = std::clamp(static_cast<int>(std::lround(clipped.right * xs)), left, w);
    const int bottom = std::clamp(static_cast<int>(std::lround(clipped.bottom * ys)), top, h);
    const SDL_Rect on{left, top, right - left, bottom - top};
    const SDL_FRect at{dst.x, dst.y, static_cast<float>(on.w), static_cast<float>(on.h)};
    filterFor(copy, at.x, at.y, 1, 1, 0);
    SDL_SetTextureColorMod(copy, tint.r, tint.g, tint.b);
    SDL_SetTextureAlphaMod(copy, toByte(alpha));
    applyBlend(copy);
    SDL_RenderCopyF(renderer_, copy, &on, &at);
    return;
  }
  filterFor(tex, dst.x, dst.y, xs, ys, 0);
  SDL_SetTextureColorMod(tex, tint.r, tint.g, tint.b);
  SDL_SetTextureAlphaMod(tex, toByte(alpha));
  applyBlend(tex);
  SDL_RenderCopyF(renderer_, tex, &src, &dst);
}

SDL_Texture* SdlRenderer::stretchedCopy(const Sprite& sprite, int frame, SDL_Texture* tex,
                                        double xs, double ys) {
  constexpr double kMinPixels = 512.0 * 512.0;  // smaller pictures are cheap to stretch
  if (inLightMap_ || !sprites_.owns(sprite) || xs <= 0 || ys <= 0 || (xs == 1 && ys == 1))
    return nullptr;
  float targetX = 1, targetY = 1;
  SDL_RenderGetScale(renderer_, &targetX, &targetY);
  if (targetX != 1 || targetY != 1) return nullptr;
  const int w = static_cast<int>(std::lround(sprite.width * xs));
  const int h = static_cast<int>(std::lround(sprite.height * ys));
  if (static_cast<double>(w) * h < kMinPixels) return nullptr;
  const std::size_t index = sprites_.indexOf(sprite);
  StretchedCopy& c = stretchedCopy_;
  if (c.texture && c.sprite == index && c.frame == frame && c.xs == xs && c.ys == ys)
    return c.texture;
  if (c.texture) SDL_DestroyTexture(c.texture);
  c = {};
  SDL_Texture* copy =
      SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
  if (!copy) return nullptr;
  SDL_Texture* target = SDL_GetRenderTarget(renderer_);  // the window or the kept backdrop
  SDL_RenderFlush(renderer_);
  if (SDL_SetRenderTarget(renderer_, copy) != 0) {
    SDL_DestroyTexture(copy);
    return nullptr;
  }
  // The whole frame stretched as it would be drawn, alpha and all, filtered once.
  const SpriteFrame& f = sprite.frames[static_cast<std::size_t>(frame)];
  const SDL_Rect src{f.x, f.y, sprite.width, sprite.height};
  const SDL_FRect dst{0, 0, static_cast<float>(sprite.width * xs),
                      static_cast<float>(sprite.height * ys)};
  filterFor(tex, 0, 0, xs, ys, 0);
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
  SDL_SetTextureColorMod(tex, 255, 255, 255);
  SDL_SetTextureAlphaMod(tex, 255);
  SDL_RenderCopyF(renderer_, tex, &src, &dst);
  SDL_RenderFlush(renderer_);
  SDL_SetRenderTarget(renderer_, target);
  c = {copy, index, frame, xs, ys};
  return copy;
}

void SdlRenderer::drawRect(const Rect& rect, Color color, double alpha, bool outline) {
  if (inLightMap_) return;
  if (recordingBackdrop_) {
    SpriteDraw how;
    how.tint = color;
    how.alpha = alpha;
    backdropDraws_.push_back(
        {BackdropDraw::Kind::Rect, nullptr, 0, 0, how, rect, outline, layer_, blend_});
    return;
  }
  color = lit(color);
  SDL_SetRenderDrawBlendMode(renderer_, sdlBlend(blend_));
  SDL_SetRenderDrawColor(renderer_, color.r, color.g, color.b, toByte(alpha * color.a / 255.0));
  SDL_FRect r{static_cast<float>(sx(rect.left)), static_cast<float>(sy(rect.top)),
              static_cast<float>(rect.width() * layer_.scaleX),
              static_cast<float>(rect.height() * layer_.scaleY)};
  if (outline)
    SDL_RenderDrawRectF(renderer_, &r);
  else
    SDL_RenderFillRectF(renderer_, &r);
}

namespace {

// A run of pixels on one surface row, with u and v measured in texels of the frame, not from 0 to
// 1.
struct Span {
  std::uint8_t* out;  // the first pixel
  int count;
  float u, v, ustep, vstep;  // frame position of the first pixel and its step per pixel
};
// Where blendSpan() reads from. The row length is held apart from the frame's bounds because the
// two may differ.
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
    // The cast cuts toward zero, so without Clamp the positions must already lie inside the frame.
    int tu = t.x0 + static_cast<int>(u), tv = t.y0 + static_cast<int>(v);
    if constexpr (Clamp) {
      tu = std::clamp(tu, t.x0, t.x1);
      tv = std::clamp(tv, t.y0, t.y1);
    }
    const std::uint8_t* p = t.rgba + (static_cast<std::size_t>(tv) * t.pageWidth + tu) * 4;
    const int a = mul255(p[3], c.a);
    if (a < 2) continue;  // below what a byte channel can show
    const int sr = mul255(p[0], c.r), sg = mul255(p[1], c.g), sb = mul255(p[2], c.b);
    // Adding saturates at 255 and leaves the surface's alpha alone.
    if constexpr (Add) {
      d[0] = static_cast<std::uint8_t>(std::min(255, d[0] + mul255(sr, a)));
      d[1] = static_cast<std::uint8_t>(std::min(255, d[1] + mul255(sg, a)));
      d[2] = static_cast<std::uint8_t>(std::min(255, d[2] + mul255(sb, a)));
    } else {
      // With a = 128, a source of 200 over 100 gives 100 + 50 = 150. The two weights add up to
      // 255, so the sum cannot pass a byte.
      const int keep = 255 - a;
      d[0] = static_cast<std::uint8_t>(mul255(sr, a) + mul255(d[0], keep));
      d[1] = static_cast<std::uint8_t>(mul255(sg, a) + mul255(d[1], keep));
      d[2] = static_cast<std::uint8_t>(mul255(sb, a) + mul255(d[2], keep));
      d[3] = static_cast<std::uint8_t>(a + mul255(d[3], keep));
    }
  }
}

}  // namespace

bool SdlRenderer::rasteriseTriangles(const Sprite& sprite, int frame,
                                     std::span<const Vertex> vertices, const Canvas& into,
                                     bool add) {
  if (!pixelsReady(sprite)) return false;
  const std::size_t index = static_cast<std::size_t>(sprite.frameAt(frame));
  const std::vector<Image>& frames = sprites_.pixels(sprite);
  if (index >= frames.size()) return true;
  const Image& texels = frames[index];
  std::uint8_t* dst = into.pixels;
  const int pitch = into.pitch, sw = into.width, sh = into.height;
  const int texW = texels.width;
  const int fx0 = 0, fy0 = 0, fx1 = sprite.width - 1, fy1 = sprite.height - 1;
  for (std::size_t i = 0; i + 2 < vertices.size(); i += 3) {
    const Vertex* v = &vertices[i];
    const double x0 = sx(v[0].x), y0 = sy(v[0].y), x1 = sx(v[1].x), y1 = sy(v[1].y);
    const double x2 = sx(v[2].x), y2 = sy(v[2].y);
    const double area = (x1 - x0) * (y2 - y0) - (y1 - y0) * (x2 - x0);
    if (std::abs(area) < 1e-9) continue;
    const Color c = lit(v[0].color);  // particles carry one colour per triangle
    if (c.a == 0) continue;
    const int left = std::max(0, static_cast<int>(std::floor(std::min({x0, x1, x2}))));
    const int right = std::min(sw - 1, static_cast<int>(std::ceil(std::max({x0, x1, x2}))));
    const int top = std::max(0, static_cast<int>(std::floor(std::min({y0, y1, y2}))));
    const int bottom = std::min(sh - 1, static_cast<int>(std::ceil(std::max({y0, y1, y2}))));
    if (left > right || top > bottom) continue;
    const double inv = 1.0 / area;
    // Barycentric weights of vertices 1 and 2 change linearly across the screen.
    const double b1dx = (y2 - y0) * inv, b1dy = -(x2 - x0) * inv;
    const double b2dx = -(y1 - y0) * inv, b2dy = (x1 - x0) * inv;
    const double du1 = v[1].u - v[0].u, du2 = v[2].u - v[0].u;
    const double dv1 = v[1].v - v[0].v, dv2 = v[2].v - v[0].v;
    for (int py = top; py <= bottom; ++py) {
      const double cy = py + 0.5 - y0;
      // The span of the row inside the triangle: each weight is linear in x, so each of
      // b1 >= 0, b2 >= 0 and b1 + b2 <= 1 bounds x on one side.
      double lo = left + 0.5 - x0, hi = right + 0.5 - x0;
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
      bound(b1dx, cy * b1dy, b1dy);
      bound(b2dx, cy * b2dy, b2dy);
      bound(-(b1dx + b2dx), 1 - cy * (b1dy + b2dy), -(b1dy + b2dy));
      if (lo > hi) continue;
      // Centres from lo on, and short of hi.
      const int first = std::max(left, static_cast<int>(std::ceil(lo + x0 - 0.5 - kOn)));
      const int last = std::min(right, static_cast<int>(std::ceil(hi + x0 - 0.5 - kOn)) - 1);
      if (first > last) continue;
      std::uint8_t* row = dst + static_cast<std::ptrdiff_t>(py) * pitch;
      // Texture position at the span's first pixel, then a constant step per pixel.
      const double cx0 = first + 0.5 - x0;
      const double b1 = cx0 * b1dx + cy * b1dy, b2 = cx0 * b2dx + cy * b2dy;
      float u = static_cast<float>(v[0].u + b1 * du1 + b2 * du2);
      float w = static_cast<float>(v[0].v + b1 * dv1 + b2 * dv2);
      const float ustep = static_cast<float>(b1dx * du1 + b2dx * du2);
      const float vstep = static_cast<float>(b1dx * dv1 + b2dx * dv2);
      const int n = last - first + 1;
      const float uEnd = u + ustep * static_cast<float>(n - 1);
      const float vEnd = w + vstep * static_cast<float>(n - 1);
      const bool inside = std::min(u, uEnd) >= 0 && std::max(u, uEnd) < sprite.width &&
                          std::min(w, vEnd) >= 0 && std::max(w, vEnd) < sprite.height;
      const Span span{row + first * 4, n, u, w, ustep, vstep};
      const Texels tex{texels.rgba.data(), texW, fx0, fy0, fx1, fy1};
      if (add)
        inside ? blendSpan<true, false>(span, tex, c) : blendSpan<true, true>(span, tex, c);
      else
        inside ? blendSpan<false, false>(span, tex, c) : blendSpan<false, true>(span, tex, c);
    }
  }
  return true;
}

void SdlRenderer::drawTriangles(const Sprite* sprite, int frame, std::span<const Vertex> vertices) {
  if (vertices.size() < 3 || inLightMap_) return;
  if (recordingBackdrop_) stopKeepingBackdrop();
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
    tex = spriteTexture(*sprite, index);
    if (!tex) return;  // not this bank's, or put off to the second pass
    u0 = f.x;
    v0 = f.y;
    pw = sprites_.pageWidth(f.page);
    ph = sprites_.pageHeight(f.page);
    if (tex) applyBlend(tex);
    if (tex) SDL_SetTextureColorMod(tex, 255, 255, 255), SDL_SetTextureAlphaMod(tex, 255);
  } else {
    SDL_SetRenderDrawBlendMode(renderer_, sdlBlend(blend_));
  }
  if (tex) filterFor(tex, 0, 0, 2, 2, 0);  // smooth: a batch's triangles map their texels freely
  std::vector<SDL_Vertex> out;
  out.reserve(kept * 3);
  for (std::size_t i = 0; i < triangles * 3; ++i) {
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

// Opens a face at a size once and keeps it until the renderer is destroyed. A file that fails to
// open is remembered as null, so it is not tried again for each line of text.
TTF_Font* SdlRenderer::font(FontFace face, int sizePx) {
  if (!fonts_) return nullptr;
  sizePx = std::clamp(sizePx, 4, 400);
  // Face in the upper 32 bits and size in the lower, so no two pairs share a key. The clamped size
  // is used, so 2 and 4 share one font.
  const std::uint64_t key =
      (static_cast<std::uint64_t>(face) << 32) | static_cast<std::uint32_t>(sizePx);
  auto it = fontCache_.find(key);
  if (it != fontCache_.end()) return it->second;
  TTF_Font* f = TTF_OpenFont(fonts_->of(face).string().c_str(), sizePx);
  // When the bold face names the same file as the regular one, SDL_ttf thickens the letters so
  // that the two still differ.
  if (f && face == FontFace::InterfaceBold && fonts_->interfaceBold == fonts_->interface)
    TTF_SetFontStyle(f, TTF_STYLE_BOLD);
  fontCache_[key] = f;
  return f;
}

// Returns a line of text as a texture, rendering it on first use, with the most recently used at
// the front of textAge_. Null means an empty line, no font or a failed render, and none of these
// is cached. Use the pointer before the next call, which may evict the entry.
const SdlRenderer::CachedText* SdlRenderer::textTexture(FontFace face, int sizePx,
                                                        const std::string& line) {
  // The text comes last, so a colon inside it cannot make two different keys look alike.
  std::string key =
      std::to_string(static_cast<int>(face)) + ":" + std::to_string(sizePx) + ":" + line;
  auto it = textCache_.find(key);
  if (it != textCache_.end()) {
    // Splicing moves the list node without copying it, so the iterator stored in the entry stays
    // valid.
    textAge_.splice(textAge_.begin(), textAge_, it->second.age);
    return &it->second;
  }
  TTF_Font* f = font(face, sizePx);
  if (!f || line.empty()) return nullptr;
  // Rendered in white so that drawText() can give it any colour by modulation, and one texture
  // serves them all.
  SDL_Surface* s = TTF_RenderUTF8_Blended(f, line.c_str(), SDL_Color{255, 255, 255, 255});
  if (!s) return nullptr;
  SDL_Texture* tex = SDL_CreateTextureFromSurface(renderer_, s);
  CachedText c{tex, s->w, s->h, {}};
  SDL_FreeSurface(s);
  if (!tex) return nullptr;
  while (textCache_.size() >= kTextCacheSize) {
    auto old = textCache_.find(textAge_.back());
    if (old != textCache_.end()) {
      SDL_DestroyTexture(old->second.texture);
      textCache_.erase(old);
    }
    textAge_.pop_back();
  }
  // The list takes a copy of the key before the map takes the original; swapping the two steps
  // would store an emptied string.
  textAge_.push_front(key);
  c.age = textAge_.begin();
  return &textCache_.emplace(std::move(key), c).first->second;
}

// Breaks text into lines and measures them in font pixels. Wrapping and widths come before the
// style's scale, so a scaled text wraps at the same words.
SdlRenderer::Laid SdlRenderer::layOut(TTF_Font* f, std::string_view text, const TextStyle& style) {
  auto widthOf = [f](std::string_view s) {
    int w = 0, h = 0;
    TTF_SizeUTF8(f, std::string(s).c_str(), &w, &h);
    return static_cast<double>(w);
  };
  Laid out;
  out.lines = layoutLines(text, style.wrapWidthPx, widthOf);
  // A negative separation asks for the font's own line height; zero is accepted as given and puts
  // all lines at one height.
  out.lineH = style.lineSepPx >= 0 ? style.lineSepPx : TTF_FontLineSkip(f);
  for (const auto& l : out.lines) out.width = std::max(out.width, widthOf(l));
  return out;
}

// The size is in font pixels, without the style's scale or the layer's; without a font it is zero.
Vec2 SdlRenderer::measureText(std::string_view text, const TextStyle& style) {
  TTF_Font* f = font(style.face, style.sizePx);
  if (!f) return {0, 0};
  const Laid laid = layOut(f, text, style);
  return {laid.width, laid.lineH * static_cast<double>(laid.lines.size())};
}

void SdlRenderer::drawText(double x, double y, std::string_view text, const TextStyle& style) {
  TTF_Font* f = font(style.face, style.sizePx);
  if (!f || style.alpha <= 0 || inLightMap_) return;
  if (recordingBackdrop_) stopKeepingBackdrop();
  const Laid laid = layOut(f, text, style);
  const auto& lines = laid.lines;
  const double lineH = laid.lineH;
  const double blockH = lineH * static_cast<double>(lines.size());
  double top = 0;
  if (style.valign == VAlign::Middle)
    top = -blockH / 2;
  else if (style.valign == VAlign::Bottom)
    top = -blockH;
  const double rad = style.angleDeg * M_PI / 180.0;
  const double c = std::cos(rad), s = std::sin(rad);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const CachedText* t = textTexture(style.face, style.sizePx, lines[i]);
    if (!t) continue;
    double left = 0;
    if (style.halign == HAlign::Center)
      left = -t->w / 2.0;
    else if (style.halign == HAlign::Right)
      left = -t->w;
    // The line's top-left, relative to the anchor, scaled and then rotated about the anchor.
    const double lx = left * style.xscale;
    const double ly = (top + lineH * static_cast<double>(i)) * style.yscale;
    const double rx = lx * c + ly * s;
    const double ry = -lx * s + ly * c;
    SDL_FRect dst{static_cast<float>(sx(x + rx)), static_cast<float>(sy(y + ry)),
                  static_cast<float>(t->w * std::abs(style.xscale) * layer_.scaleX),
                  static_cast<float>(t->h * std::abs(style.yscale) * layer_.scaleY)};
    SDL_FPoint pivot{0, 0};
    if (style.angleDeg == 0) {
      if (cull(dst.x, dst.y, dst.x + dst.w, dst.y + dst.h)) continue;
    } else {
      const float reach = std::sqrt(dst.w * dst.w + dst.h * dst.h);  // turned about its corner
      if (cull(dst.x - reach, dst.y - reach, dst.x + reach, dst.y + reach, double(dst.w) * dst.h))
        continue;
    }
    filterFor(t->texture, dst.x, dst.y, style.xscale * layer_.scaleX, style.yscale * layer_.scaleY,
              style.angleDeg);
    const Color colour = lit(style.color);
    SDL_SetTextureColorMod(t->texture, colour.r, colour.g, colour.b);
    SDL_SetTextureAlphaMod(t->texture, toByte(style.alpha * style.color.a / 255.0));
    applyBlend(t->texture);
    SDL_RenderCopyExF(renderer_, t->texture, nullptr, &dst, -style.angleDeg, &pivot, SDL_FLIP_NONE);
  }
}

// Reads the current target into tightly packed RGBA. The image is filled in only once the read has
// succeeded, so on false it is left empty.
bool SdlRenderer::readPixels(Image& out) {
  out = {};
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) return false;
  SDL_RenderFlush(renderer_);
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(), w * 4) != 0)
    return false;
  out.width = w;
  out.height = h;
  out.rgba = std::move(rgba);
  return true;
}

bool SdlRenderer::savePng(const std::filesystem::path& file, std::string& error) const {
  if (!surface_) {
    error = "only an offscreen renderer can save a picture";
    return false;
  }
  SDL_RenderFlush(renderer_);
  // Blending onto the surface leaves its alpha a shade under full where edges and text were
  // drawn; a picture of the screen is opaque everywhere, so the copy saved is made so.
  SDL_Surface* copy = SDL_DuplicateSurface(surface_);
  if (!copy) {
    error = shownFileName(file.string()) + ": " + SDL_GetError();
    return false;
  }
  if (SDL_LockSurface(copy) == 0) {
    for (int y = 0; y < copy->h; ++y) {
      auto* row =
          static_cast<std::uint8_t*>(copy->pixels) + static_cast<std::size_t>(y) * copy->pitch;
      for (int x = 0; x < copy->w; ++x) row[static_cast<std::size_t>(x) * 4 + 3] = 255;  // RGBA32
    }
    SDL_UnlockSurface(copy);
  }
  const bool saved = IMG_SavePNG(copy, file.string().c_str()) == 0;
  if (!saved) error = shownFileName(file.string()) + ": " + IMG_GetError();
  SDL_FreeSurface(copy);
  return saved;
}

}  // namespace engine
