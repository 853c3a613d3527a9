// Sprites and their atlas pages: the pages' textures and uploads, and the renderer's drawing
// of sprites and parts of them.
#include "engine/backend/sdl/sdl_sprite_pages.hpp"

#include <SDL.h>
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "engine/backend/sdl/sdl_pixels.hpp"
#include "engine/backend/sdl/sdl_renderer.hpp"
#include "engine/gfx/sprite_bank.hpp"

namespace engine {

using sdl_pixels::toByte;

namespace {

// The float at or just above k / scale whose product with `scale`, worked in float as SDL
// works it, is at least k: a place or a length that SDL puts on output pixel k exactly, where
// its software renderer truncates the product (one short would stretch the picture).
float onPixel(double k, float scale) {
  float v = static_cast<float>(k / scale);
  while (v * scale < static_cast<float>(k)) v = std::nextafter(v, HUGE_VALF);
  return v;
}

}  // namespace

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
  return ready(sprite, {});
}

bool SpritePages::ready(const Sprite& sprite, const PutOff& how) {
  if (!sprites_.owns(sprite)) return false;
  if (!puttingOff_ || sprites_.hasPixels(sprite)) return true;
  auto it = std::find_if(putOff_.begin(), putOff_.end(),
                         [&](const PutOff& p) { return p.sprite == &sprite; });
  if (it == putOff_.end()) {
    putOff_.push_back(how);
    putOff_.back().sprite = &sprite;
  } else if (!how.set) {
    it->set = nullptr;  // its pixels are read as they are: they stay
  }
  ++putOffDraws_;
  return false;
}

bool SpritePages::uploadNow(Pages& set, const Sprite& sprite, Color by, bool mirrored) {
  if (!upload(set, sprite, by, mirrored)) return false;
  const std::size_t index = sprites_.indexOf(sprite);
  if (set.uploaded.size() <= index) set.uploaded.resize(sprites_.indexCount(), 0);
  set.uploaded[index] = 1;
  if (releaseUploaded_) sprites_.releasePixels(sprite);
  return true;
}

Color SdlRenderer::pageTint() const {
  // A multiplying draw scales what lies under it, already lit, and is left as it is.
  const bool lit = preLit_ != colors::kWhite && !inLightMap_ && blend_ != BlendMode::Multiply;
  return softwareWindow_ && lit ? preLit_ : colors::kWhite;
}

SDL_Texture* SpritePages::texture(const Sprite& sprite, int frame, Color litBy, bool mirrored) {
  if (!sprites_.owns(sprite)) return nullptr;
  if (litBy != litBy_ && litBy != colors::kWhite) {
    for (Pages& set : lit_) release(set);  // lit for another colour
    litBy_ = litBy;
  }
  Pages& set = (litBy == colors::kWhite ? plain_ : lit_)[mirrored ? 1 : 0];
  const std::size_t index = sprites_.indexOf(sprite);
  drawn(sprite);
  const SpriteFrame& f = sprite.frames[static_cast<std::size_t>(frame)];
  if (index < set.uploaded.size() && set.uploaded[index]) return page(set, f.page);
  if (!ready(sprite, {nullptr, &set, litBy, mirrored}) || !uploadNow(set, sprite, litBy, mirrored))
    return nullptr;
  return page(set, f.page);
}

bool SpritePages::upload(Pages& set, const Sprite& sprite, Color by, bool mirrored) {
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
    if (at.x == 0 && at.y == 0 && img.width == pw && img.height == ph) {
      // A large frame's page of its own (a shelf page is padded past its frames).
      if (set.alone.size() <= static_cast<std::size_t>(at.page))
        set.alone.resize(static_cast<std::size_t>(sprites_.pageCount()), 0);
      set.alone[static_cast<std::size_t>(at.page)] = sprites_.indexOf(sprite) + 1;
    }
    const int x0 = std::max(0, at.x - 1), y0 = std::max(0, at.y - 1);
    const int x1 = std::min(pw, at.x + img.width + 1), y1 = std::min(ph, at.y + img.height + 1);
    const int bw = x1 - x0, bh = y1 - y0;
    if (bw <= 0 || bh <= 0) continue;
    if (by == colors::kWhite && !mirrored) {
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
    const int cols = std::min(img.width, x1 - at.x);
    for (int y = 0; y < img.height && at.y + y < y1; ++y) {
      std::uint8_t* to = &block[(static_cast<std::size_t>(at.y + y - y0) * bw + (at.x - x0)) * 4];
      const std::uint8_t* row = &img.rgba[static_cast<std::size_t>(y) * img.width * 4];
      if (!mirrored) {
        std::memcpy(to, row, static_cast<std::size_t>(cols) * 4);
        continue;
      }
      for (int x = 0; x < cols; ++x)
        std::memcpy(to + static_cast<std::size_t>(x) * 4,
                    row + static_cast<std::size_t>(img.width - 1 - x) * 4, 4);
    }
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

SpritePages::Held SpritePages::held() const {
  Held h;
  for (const Pages* sets : {plain_, lit_})
    for (int m = 0; m < 2; ++m)
      for (std::size_t i = 0; i < sets[m].textures.size(); ++i)
        if (sets[m].textures[i]) {
          ++h.pages;
          const int page = static_cast<int>(i);
          h.bytes +=
              static_cast<std::size_t>(sprites_.pageWidth(page)) * sprites_.pageHeight(page) * 4;
        }
  return h;
}

void SpritePages::release() {
  for (Pages& set : plain_) release(set);
  for (Pages& set : lit_) release(set);
  litBy_ = colors::kWhite;
}

void SpritePages::drawn(const Sprite& sprite) {
  const std::size_t index = sprites_.indexOf(sprite);
  if (drawnIn_.size() <= index) drawnIn_.resize(sprites_.indexCount(), 0);
  drawnIn_[index] = frame_;
}

void SpritePages::touch(const Sprite& sprite) {
  if (sprites_.owns(sprite)) drawn(sprite);
}

void SpritePages::dropUndrawnLarge() {
  for (Pages* sets : {plain_, lit_})
    for (int m = 0; m < 2; ++m) {
      Pages& set = sets[m];
      for (std::size_t page = 0; page < set.alone.size() && page < set.textures.size(); ++page) {
        if (set.alone[page] == 0 || !set.textures[page]) continue;
        const std::size_t index = set.alone[page] - 1;
        if (index < drawnIn_.size() && drawnIn_[index] == frame_) continue;
        SDL_DestroyTexture(set.textures[page]);
        set.textures[page] = nullptr;
        set.alone[page] = 0;
        // Its other frames' pages, if any, are written again with it when it is next drawn.
        if (index < set.uploaded.size()) set.uploaded[index] = 0;
      }
    }
}

bool SpritePages::endPuttingOff() {
  puttingOff_ = false;
  if (putOff_.empty()) return false;
  dropUndrawnLarge();
  // Made a batch at a time and each batch uploaded (and its pixels let go) before the next is
  // made, so a scene's first frame holds no more than a batch of pixels besides its pages.
  constexpr std::size_t kBatchBytes = std::size_t{24} << 20;
  for (std::size_t i = 0; i < putOff_.size();) {
    std::vector<const Sprite*> batch;
    std::size_t bytes = 0;
    const std::size_t first = i;
    for (; i < putOff_.size() && (batch.empty() || bytes < kBatchBytes); ++i) {
      const Sprite& s = *putOff_[i].sprite;
      batch.push_back(&s);
      bytes += static_cast<std::size_t>(s.width) * s.height * s.frames.size() * 4;
    }
    sprites_.prepare(batch);
    for (std::size_t j = first; j < i; ++j) {
      const PutOff& p = putOff_[j];
      // Lit pages made for another colour since are gone: drawn, it is uploaded then.
      const bool stale = p.by != colors::kWhite && p.by != litBy_;
      if (p.set && !stale && sprites_.hasPixels(*p.sprite))
        uploadNow(*p.set, *p.sprite, p.by, p.mirrored);
    }
  }
  putOff_.clear();
  // The pixels were made on worker threads, in heaps of their own that the game's thread
  // never reuses: handed back now, they do not stay in the window's memory.
  ::malloc_trim(0);
  return true;
}

void SdlRenderer::followZoom() {
  constexpr double kMaxZoom = 4;  // beyond, the pages would hold more than the zoom is worth
  double want = 1;
  float zx = 1, zy = 1;
  if (!surface_) SDL_RenderGetScale(renderer_, &zx, &zy);
  if (zx == zy && zx > 1 && zx <= kMaxZoom) want = zx;
  if (want == zoom()) return;
  // The pages drawn at the zoom before are let go with it: a window's first frames, drawn
  // before it takes its size, would otherwise hold pages of art it draws no more.
  zoomed_.reset();
  pages_.release();
  if (stretchedCopy_.texture) SDL_DestroyTexture(stretchedCopy_.texture);
  stretchedCopy_ = {};
  if (want != 1) zoomed_ = std::make_unique<ZoomedArt>(renderer_, sprites_, want);
}

void SdlRenderer::snapToPixels(SDL_FRect& dst, const SDL_Rect& src, double xs, double ys) const {
  float tx = 1, ty = 1;
  SDL_RenderGetScale(renderer_, &tx, &ty);
  const auto one = [](double v) { return std::abs(std::abs(v) - 1) < 1e-6; };
  if (tx != ty || !one(xs * tx) || !one(ys * ty)) return;
  const double left = std::round(dst.x * tx), top = std::round(dst.y * ty);
  dst = {onPixel(left, tx), onPixel(top, ty), onPixel(src.w, tx), onPixel(src.h, ty)};
}

SdlRenderer::Source SdlRenderer::source(const Sprite& sprite, int frame, Color litBy,
                                        bool mirrored) {
  if (zoomed_ && sprites_.owns(sprite)) {
    const Sprite* art = zoomed_->bank.atIndex(sprites_.indexOf(sprite));
    if (art && art->frameCount() == sprite.frameCount())
      return {zoomed_->pages.texture(*art, frame, litBy, mirrored), art, zoomed_->bank.scale()};
  }
  return {pages_.texture(sprite, frame, litBy, mirrored), &sprite, 1};
}

SpritePages::Held SdlRenderer::heldPages() const {
  SpritePages::Held held = pages_.held();
  if (zoomed_) {
    const SpritePages::Held z = zoomed_->pages.held();
    held.pages += z.pages;
    held.bytes += z.bytes;
  }
  return held;
}

void SdlRenderer::touch(const Sprite& sprite) {
  if (!sprites_.owns(sprite)) return;
  if (!zoomed_) {
    pages_.touch(sprite);
    return;
  }
  if (const Sprite* art = zoomed_->bank.atIndex(sprites_.indexOf(sprite)))
    zoomed_->pages.touch(*art);
  pages_.touch(sprite);  // drawn from here when it has no frames there
}

void SdlRenderer::prepare(std::span<const Sprite* const> sprites) {
  followZoom();
  if (!zoomed_) {
    sprites_.prepare(sprites);
    return;
  }
  std::vector<const Sprite*> art;
  for (const Sprite* s : sprites)
    if (s && sprites_.owns(*s)) art.push_back(zoomed_->bank.atIndex(sprites_.indexOf(*s)));
  zoomed_->bank.prepare(art);
}

namespace {

// IRONMIRE_MEMORY_TRACE=1: a line on standard error every two seconds of frames, of what the
// window's art holds (pages made and their bytes, pixels in memory) beside the heap's figures
// and the process's resident memory, to find what a scene holds.
void traceMemory(const SpritePages& pages, const SpriteBank& bank, const ZoomedArt* zoomed) {
  static const bool on = std::getenv("IRONMIRE_MEMORY_TRACE") != nullptr;
  if (!on) return;
  static Uint64 last = 0;
  const Uint64 now = SDL_GetTicks64();
  if (last != 0 && now - last < 2000) return;
  last = now;
  const SpritePages::Held one = pages.held();
  const SpritePages::Held z = zoomed ? zoomed->pages.held() : SpritePages::Held{};
  const struct mallinfo2 mi = ::mallinfo2();
  long rssKb = 0, hwmKb = 0;
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) rssKb = std::atol(line.c_str() + 6);
    if (line.rfind("VmHWM:", 0) == 0) hwmKb = std::atol(line.c_str() + 6);
  }
  constexpr double kMb = 1 << 20;
  std::fprintf(stderr,
               "memory %.1f s: pages 1:1 %d (%.1f MB), zoomed %d (%.1f MB); pixels 1:1 %.1f MB, "
               "zoomed %.1f MB; heap arena %.1f MB (free %.1f), mmapped %.1f MB; rss %.1f MB, "
               "peak %.1f MB\n",
               now / 1000.0, one.pages, one.bytes / kMb, z.pages, z.bytes / kMb,
               bank.pixelBytes() / kMb, zoomed ? zoomed->bank.pixelBytes() / kMb : 0.0,
               mi.arena / kMb, mi.fordblks / kMb, mi.hblkhd / kMb, rssKb / 1024.0, hwmKb / 1024.0);
}

}  // namespace

void SdlRenderer::drawFrame(const std::function<void(Renderer&)>& draw) {
  followZoom();
  traceMemory(pages_, sprites_, zoomed_.get());
  pages_.beginPuttingOff();
  if (zoomed_) zoomed_->pages.beginPuttingOff();
  draw(*this);
  bool again = pages_.endPuttingOff();
  if (zoomed_) again = zoomed_->pages.endPuttingOff() || again;
  if (again) draw(*this);
}

void SdlRenderer::drawSprite(const Sprite& sprite, double x, double y, const SpriteDraw& how) {
  if (sprite.frames.empty() || how.alpha <= 0 || how.xscale == 0 || how.yscale == 0) return;
  if (backdrop_.recording) {
    touch(sprite);
    backdrop_.record({BackdropDraw::Kind::Sprite, &sprite, x, y, how, {}, false, layer_, blend_});
    return;
  }
  if (inLightMap_) {
    // Drawn into the picture when the light map ends, or kept from the last frame.
    if (sprites_.owns(sprite)) {
      touch(sprite);
      light_.record({&sprite, x, y, how, layer_, blend_});
    }
    return;
  }
  if (how.angleDeg == 0) {  // the whole frame's box, before its pixels are asked for
    const double l = sx(x) - sprite.originX * how.xscale * layer_.scaleX;
    const double t = sy(y) - sprite.originY * how.yscale * layer_.scaleY;
    if (offTarget(l, t, l + sprite.width * how.xscale * layer_.scaleX,
                  t + sprite.height * how.yscale * layer_.scaleY, 1))
      return;
  }
  clearIfPending();
  const int frame = sprite.frameAt(how.frame);
  const Color litBy = pageTint();
  // SDL's software renderer draws a flipped picture through a scratch copy of it, stretched
  // and turned, at a fraction of the speed of a plain one: it draws from mirrored pages.
  const bool mirrored = softwareWindow_ && how.xscale < 0 && how.angleDeg == 0;
  const Source from = source(sprite, frame, litBy, mirrored);
  SDL_Texture* tex = from.texture;
  if (!tex) return;
  // In the texels of the art drawn: the zoomed art's are a fraction of a surface pixel.
  const Sprite& art = *from.art;
  const SpriteFrame& f = art.frames[static_cast<std::size_t>(frame)];
  const double xs = how.xscale * layer_.scaleX / from.zoom;
  const double ys = how.yscale * layer_.scaleY / from.zoom;
  const double ox = how.xscale < 0 ? (art.width - art.originX) : art.originX;
  const double oy = how.yscale < 0 ? (art.height - art.originY) : art.originY;
  SDL_FRect dst;
  dst.w = static_cast<float>(art.width * std::abs(xs));
  dst.h = static_cast<float>(art.height * std::abs(ys));
  dst.x = static_cast<float>(sx(x) - ox * std::abs(xs));
  dst.y = static_cast<float>(sy(y) - oy * std::abs(ys));
  SDL_Rect src{f.x, f.y, art.width, art.height};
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
    const int r = std::min(art.width, f.inkRight + 1);
    const int b = std::min(art.height, f.inkBottom + 1);
    const double ax = std::abs(xs), ay = std::abs(ys);
    // Mirrored, the box lies as far from the other edge.
    const auto dx = static_cast<float>((how.xscale < 0 ? art.width - r : l) * ax);
    const auto dy = static_cast<float>((how.yscale < 0 ? art.height - b : t) * ay);
    src = {f.x + (mirrored ? art.width - r : l), f.y + t, r - l, b - t};
    dst = {dst.x + dx, dst.y + dy, static_cast<float>((r - l) * ax),
           static_cast<float>((b - t) * ay)};
    centre = {centre.x - dx, centre.y - dy};
  }
  if (how.angleDeg == 0 && from.zoom != 1) snapToPixels(dst, src, xs, ys);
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
  if (how.xscale < 0 && !mirrored) flip |= SDL_FLIP_HORIZONTAL;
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
    touch(sprite);
    SpriteDraw how;
    how.frame = frame;
    how.xscale = xscale;
    how.yscale = yscale;
    how.tint = tint;
    how.alpha = alpha;
    backdrop_.record({BackdropDraw::Kind::Part, &sprite, x, y, how, part, false, layer_, blend_});
    return;
  }
  clearIfPending();
  const Color litBy = pageTint();
  if (litBy == colors::kWhite) tint = lit(tint);
  const int index = sprite.frameAt(frame);
  const Source from = source(sprite, index, litBy);
  SDL_Texture* tex = from.texture;
  if (!tex) return;
  const Sprite& art = *from.art;
  const SpriteFrame& f = art.frames[static_cast<std::size_t>(index)];
  const Rect clipped{std::max(0.0, part.left), std::max(0.0, part.top),
                     std::min(double(sprite.width), part.right),
                     std::min(double(sprite.height), part.bottom)};
  if (clipped.right <= clipped.left || clipped.bottom <= clipped.top) return;
  // The part's texels on the art drawn; its place and size on the surface are the part's own,
  // so parts drawn side by side meet as the whole picture's pixels would.
  const double zx = static_cast<double>(art.width) / sprite.width;
  const double zy = static_cast<double>(art.height) / sprite.height;
  const int partLeft = static_cast<int>(clipped.left), partTop = static_cast<int>(clipped.top);
  const int partW = static_cast<int>(clipped.right - clipped.left);
  const int partH = static_cast<int>(clipped.bottom - clipped.top);
  const int srcLeft = static_cast<int>(std::floor(partLeft * zx));
  const int srcTop = static_cast<int>(std::floor(partTop * zy));
  SDL_Rect src{f.x + srcLeft, f.y + srcTop,
               static_cast<int>(std::lround((partLeft + partW) * zx)) - srcLeft,
               static_cast<int>(std::lround((partTop + partH) * zy)) - srcTop};
  SDL_FRect dst{static_cast<float>(sx(x)), static_cast<float>(sy(y)),
                static_cast<float>(partW * xscale * layer_.scaleX),
                static_cast<float>(partH * yscale * layer_.scaleY)};
  if (cull(std::min(dst.x, dst.x + dst.w), std::min(dst.y, dst.y + dst.h),
           std::max(dst.x, dst.x + dst.w), std::max(dst.y, dst.y + dst.h)))
    return;
  // Texels to a surface pixel, as drawn.
  double xs = xscale * layer_.scaleX, ys = yscale * layer_.scaleY;
  if (from.zoom != 1) {
    xs = src.w > 0 ? partW * xs / src.w : 0;
    ys = src.h > 0 ? partH * ys / src.h : 0;
  }
  if (from.zoom != 1) snapToPixels(dst, src, xs, ys);
  if (SDL_Texture* copy = stretchedCopy(art, index, tex, xs, ys)) {
    // The part's columns and rows on the copy, one texel a pixel.
    const int w = static_cast<int>(std::lround(art.width * xs));
    const int h = static_cast<int>(std::lround(art.height * ys));
    const int left = std::clamp(static_cast<int>(std::lround(srcLeft * xs)), 0, w);
    const int top = std::clamp(static_cast<int>(std::lround(srcTop * ys)), 0, h);
    const int right = std::clamp(static_cast<int>(std::lround((srcLeft + src.w) * xs)), left, w);
    const int bottom = std::clamp(static_cast<int>(std::lround((srcTop + src.h) * ys)), top, h);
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
  if (inLightMap_ || xs <= 0 || ys <= 0 || (xs == 1 && ys == 1)) return nullptr;
  float targetX = 1, targetY = 1;
  SDL_RenderGetScale(renderer_, &targetX, &targetY);
  if (targetX != 1 || targetY != 1) return nullptr;
  const int w = static_cast<int>(std::lround(sprite.width * xs));
  const int h = static_cast<int>(std::lround(sprite.height * ys));
  if (static_cast<double>(w) * h < kMinPixels) return nullptr;
  StretchedCopy& c = stretchedCopy_;
  if (c.texture && c.sprite == &sprite && c.frame == frame && c.xs == xs && c.ys == ys &&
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
  c = {copy, &sprite, frame, xs, ys, tex};
  return copy;
}

}  // namespace engine
