// Sprites and their atlas pages: the pages' textures and uploads, and the renderer's drawing
// of sprites and parts of them.
#include "engine/backend/sdl/sdl_sprite_pages.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/backend/sdl/sdl_pixels.hpp"
#include "engine/backend/sdl/sdl_renderer.hpp"
#include "engine/gfx/sprite_bank.hpp"

namespace engine {

using sdl_pixels::toByte;

SDL_Texture* SpritePages::page(Pages& set, int page) {
  if (page < 0 || page >= sprites_.pageCount()) return nullptr;
  if (set.textures.size() < static_cast<std::size_t>(sprites_.pageCount()))
    set.textures.resize(static_cast<std::size_t>(sprites_.pageCount()), nullptr);
  SDL_Texture*& tex = set.textures[static_cast<std::size_t>(page)];
  if (!tex) {
    // Left as the driver gives it: every texel a draw can reach, the frames and a clear ring
    // round each, is written by the frame's upload.
    tex = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                            sprites_.pageWidth(page), sprites_.pageHeight(page));
    if (tex) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  }
  return tex;
}

bool SpritePages::ready(const Sprite& sprite) {
  if (!sprites_.owns(sprite)) return false;
  if (!puttingOff_ || sprites_.hasPixels(sprite)) return true;
  putOff(sprite);
  ++putOffDraws_;
  return false;
}

void SpritePages::putOff(const Sprite& sprite) {
  if (std::find(putOff_.begin(), putOff_.end(), &sprite) == putOff_.end())
    putOff_.push_back(&sprite);
}

Color SdlRenderer::pageTint() const {
  // A multiplying draw scales what lies under it, already lit, and is left as it is.
  const bool lit = preLit_ != colors::kWhite && !inLightMap_ && blend_ != BlendMode::Multiply;
  return softwareWindow_ && lit ? preLit_ : colors::kWhite;
}

SDL_Texture* SpritePages::texture(const Sprite& sprite, int frame, Color litBy) {
  if (!sprites_.owns(sprite)) return nullptr;
  if (litBy != litBy_ && litBy != colors::kWhite) {
    release(lit_);  // lit for another colour
    litBy_ = litBy;
  }
  Pages& set = litBy == colors::kWhite ? plain_ : lit_;
  const std::size_t index = sprites_.indexOf(sprite);
  const SpriteFrame& f = sprite.frames[static_cast<std::size_t>(frame)];
  if (index < set.uploaded.size() && set.uploaded[index]) return page(set, f.page);
  if (!ready(sprite) || !upload(set, sprite, litBy)) return nullptr;
  if (set.uploaded.size() <= index) set.uploaded.resize(sprites_.indexCount(), 0);
  set.uploaded[index] = 1;
  if (releaseUploaded_) sprites_.releasePixels(sprite);
  return page(set, f.page);
}

bool SpritePages::upload(Pages& set, const Sprite& sprite, Color by) {
  const std::vector<Image>& frames = sprites_.pixels(sprite);
  // Each frame with a clear ring one texel wide, clipped to the page: what filtering reads
  // just outside the frame is transparent, as on a page that was cleared.
  std::vector<std::uint8_t> block;
  for (std::size_t i = 0; i < sprite.frames.size() && i < frames.size(); ++i) {
    const SpriteFrame& at = sprite.frames[i];
    const Image& img = frames[i];
    SDL_Texture* tex = page(set, at.page);
    if (!tex) return false;
    const int pw = sprites_.pageWidth(at.page), ph = sprites_.pageHeight(at.page);
    const int x0 = std::max(0, at.x - 1), y0 = std::max(0, at.y - 1);
    const int x1 = std::min(pw, at.x + img.width + 1), y1 = std::min(ph, at.y + img.height + 1);
    const int bw = x1 - x0, bh = y1 - y0;
    if (bw <= 0 || bh <= 0) continue;
    if (by == colors::kWhite) {
      // The frame straight from its rows (a large one is megabytes: no copy is made), and the
      // ring as four strips of clear texels.
      const int fw = std::min(img.width, x1 - at.x), fh = std::min(img.height, y1 - at.y);
      if (fw > 0 && fh > 0) {
        const SDL_Rect frameRect{at.x, at.y, fw, fh};
        SDL_UpdateTexture(tex, &frameRect, img.rgba.data(), img.width * 4);
      }
      block.assign(static_cast<std::size_t>(std::max(bw, bh)) * 4, 0);
      const SDL_Rect ring[] = {{x0, y0, bw, at.y - y0},
                               {x0, at.y + fh, bw, y1 - (at.y + fh)},
                               {x0, at.y, at.x - x0, fh},
                               {at.x + fw, at.y, x1 - (at.x + fw), fh}};
      for (const SDL_Rect& strip : ring)
        if (strip.w > 0 && strip.h > 0)  // one texel thick: a row of bw, or a column of fh
          SDL_UpdateTexture(tex, &strip, block.data(), strip.w * 4);
      continue;
    }
    block.assign(static_cast<std::size_t>(bw) * bh * 4, 0);
    for (int y = 0; y < img.height && at.y + y < y1; ++y)
      std::memcpy(&block[(static_cast<std::size_t>(at.y + y - y0) * bw + (at.x - x0)) * 4],
                  &img.rgba[static_cast<std::size_t>(y) * img.width * 4],
                  static_cast<std::size_t>(std::min(img.width, x1 - at.x)) * 4);
    if (by != colors::kWhite)
      for (std::size_t p = 0; p < block.size(); p += 4) {
        block[p] = static_cast<std::uint8_t>(sdl_pixels::mul255(block[p], by.r));
        block[p + 1] = static_cast<std::uint8_t>(sdl_pixels::mul255(block[p + 1], by.g));
        block[p + 2] = static_cast<std::uint8_t>(sdl_pixels::mul255(block[p + 2], by.b));
      }
    const SDL_Rect rect{x0, y0, bw, bh};
    SDL_UpdateTexture(tex, &rect, block.data(), bw * 4);
  }
  return true;
}

void SpritePages::release(Pages& set) {
  for (SDL_Texture* t : set.textures)
    if (t) SDL_DestroyTexture(t);
  set = {};
}

void SpritePages::release() {
  release(plain_);
  release(lit_);
  litBy_ = colors::kWhite;
}

bool SpritePages::endPuttingOff() {
  puttingOff_ = false;
  if (putOff_.empty()) return false;
  sprites_.prepare(putOff_);
  putOff_.clear();
  return true;
}

void SdlRenderer::drawFrame(const std::function<void(Renderer&)>& draw) {
  pages_.beginPuttingOff();
  draw(*this);
  if (pages_.endPuttingOff()) draw(*this);
}

void SdlRenderer::drawSprite(const Sprite& sprite, double x, double y, const SpriteDraw& how) {
  if (sprite.frames.empty() || how.alpha <= 0 || how.xscale == 0 || how.yscale == 0) return;
  if (backdrop_.recording) {
    backdrop_.record({BackdropDraw::Kind::Sprite, &sprite, x, y, how, {}, false, layer_, blend_});
    return;
  }
  if (inLightMap_) {
    // Drawn into the picture when the light map ends, or kept from the last frame.
    if (sprites_.owns(sprite)) light_.record({&sprite, x, y, how, layer_, blend_});
    return;
  }
  if (how.angleDeg == 0) {  // the whole frame's box, before its pixels are asked for
    const double l = sx(x) - sprite.originX * how.xscale * layer_.scaleX;
    const double t = sy(y) - sprite.originY * how.yscale * layer_.scaleY;
    if (offTarget(l, t, l + sprite.width * how.xscale * layer_.scaleX,
                  t + sprite.height * how.yscale * layer_.scaleY, 1))
      return;
  }
  const int frame = sprite.frameAt(how.frame);
  const SpriteFrame& f = sprite.frames[static_cast<std::size_t>(frame)];
  const Color litBy = pageTint();
  SDL_Texture* tex = pages_.texture(sprite, frame, litBy);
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
  const Color tint = litBy == colors::kWhite ? lit(how.tint) : how.tint;
  SDL_SetTextureColorMod(tex, tint.r, tint.g, tint.b);
  SDL_SetTextureAlphaMod(tex, toByte(how.alpha));
  applyBlend(tex);
  SDL_RenderCopyExF(renderer_, tex, &src, &dst, -how.angleDeg, &centre,
                    static_cast<SDL_RendererFlip>(flip));
}

void SdlRenderer::drawSpritePart(const Sprite& sprite, int frame, const Rect& part, double x,
                                 double y, double xscale, double yscale, Color tint, double alpha) {
  if (sprite.frames.empty() || alpha <= 0 || inLightMap_) return;
  if (backdrop_.recording) {
    SpriteDraw how;
    how.frame = frame;
    how.xscale = xscale;
    how.yscale = yscale;
    how.tint = tint;
    how.alpha = alpha;
    backdrop_.record({BackdropDraw::Kind::Part, &sprite, x, y, how, part, false, layer_, blend_});
    return;
  }
  const Color litBy = pageTint();
  if (litBy == colors::kWhite) tint = lit(tint);
  const int index = sprite.frameAt(frame);
  const SpriteFrame& f = sprite.frames[static_cast<std::size_t>(index)];
  SDL_Texture* tex = pages_.texture(sprite, index, litBy);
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
  if (c.texture && c.sprite == index && c.frame == frame && c.xs == xs && c.ys == ys &&
      c.from == tex)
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
  c = {copy, index, frame, xs, ys, tex};
  return copy;
}

}  // namespace engine
