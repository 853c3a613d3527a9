// SdlRenderer: sprites from atlas pages, rectangles, textured triangles and text on SDL.
#include "engine/backend/sdl/sdl_renderer.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "engine/gfx/sprite_bank.hpp"
#include "engine/gfx/text_layout.hpp"

namespace engine {
namespace {

constexpr std::size_t kTextCacheSize = 768;

Uint8 toByte(double v) { return static_cast<Uint8>(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5); }

SDL_BlendMode sdlBlend(BlendMode m) {
  switch (m) {
    case BlendMode::Add: return SDL_BLENDMODE_ADD;
    case BlendMode::Multiply: return SDL_BLENDMODE_MOD;
    case BlendMode::Normal: break;
  }
  return SDL_BLENDMODE_BLEND;
}

}  // namespace

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, const SpriteBank& sprites,
                         const FontFiles* fonts)
    : renderer_(renderer), sprites_(sprites) {
  if (fonts) fonts_ = *fonts;
  if (!TTF_WasInit()) TTF_Init();
}

std::unique_ptr<SdlRenderer> SdlRenderer::offscreen(int width, int height,
                                                    const SpriteBank& sprites,
                                                    const FontFiles* fonts) {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
  if (!surface) return nullptr;
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
  if (!r) {
    SDL_FreeSurface(surface);
    return nullptr;
  }
  auto out = std::make_unique<SdlRenderer>(r, sprites, fonts);
  out->surface_ = surface;
  out->ownsRenderer_ = true;
  return out;
}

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
  for (auto& [k, c] : textCache_) SDL_DestroyTexture(c.texture);
  textCache_.clear();
  textAge_.clear();
}

SDL_Texture* SdlRenderer::pageTexture(int page) {
  if (pagesRevision_ != sprites_.revision()) {
    for (SDL_Texture* t : pages_)
      if (t) SDL_DestroyTexture(t);
    pages_.clear();
    pagesRevision_ = sprites_.revision();
  }
  const auto& images = sprites_.pages();
  if (page < 0 || static_cast<std::size_t>(page) >= images.size()) return nullptr;
  if (pages_.size() < images.size()) pages_.resize(images.size(), nullptr);
  SDL_Texture*& tex = pages_[static_cast<std::size_t>(page)];
  if (!tex) {
    const Image& img = images[static_cast<std::size_t>(page)];
    tex = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, img.width,
                            img.height);
    if (tex) {
      SDL_UpdateTexture(tex, nullptr, img.rgba.data(), img.width * 4);
      SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    }
  }
  return tex;
}

void SdlRenderer::applyBlend(SDL_Texture* tex) const { SDL_SetTextureBlendMode(tex, sdlBlend(blend_)); }

void SdlRenderer::beginFrame(Color clear) {
  SDL_SetRenderTarget(renderer_, nullptr);
  SDL_SetRenderDrawColor(renderer_, clear.r, clear.g, clear.b, 255);
  SDL_RenderClear(renderer_);
  layer_ = {};
  blend_ = BlendMode::Normal;
}

void SdlRenderer::endFrame() {}

void SdlRenderer::present() { SDL_RenderPresent(renderer_); }

void SdlRenderer::drawSprite(const Sprite& sprite, double x, double y, const SpriteDraw& how) {
  if (sprite.frames.empty() || how.alpha <= 0 || how.xscale == 0 || how.yscale == 0) return;
  const SpriteFrame& f = sprite.frames[static_cast<std::size_t>(sprite.frameAt(how.frame))];
  SDL_Texture* tex = pageTexture(f.page);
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
  int flip = SDL_FLIP_NONE;
  if (how.xscale < 0) flip |= SDL_FLIP_HORIZONTAL;
  if (how.yscale < 0) flip |= SDL_FLIP_VERTICAL;
  SDL_SetTextureColorMod(tex, how.tint.r, how.tint.g, how.tint.b);
  SDL_SetTextureAlphaMod(tex, toByte(how.alpha));
  applyBlend(tex);
  SDL_RenderCopyExF(renderer_, tex, &src, &dst, -how.angleDeg, &centre,
                    static_cast<SDL_RendererFlip>(flip));
}

void SdlRenderer::drawSpritePart(const Sprite& sprite, int frame, const Rect& part, double x,
                                 double y, double xscale, double yscale, Color tint,
                                 double alpha) {
  if (sprite.frames.empty() || alpha <= 0) return;
  const SpriteFrame& f = sprite.frames[static_cast<std::size_t>(sprite.frameAt(frame))];
  SDL_Texture* tex = pageTexture(f.page);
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
  SDL_SetTextureColorMod(tex, tint.r, tint.g, tint.b);
  SDL_SetTextureAlphaMod(tex, toByte(alpha));
  applyBlend(tex);
  SDL_RenderCopyF(renderer_, tex, &src, &dst);
}

void SdlRenderer::drawRect(const Rect& rect, Color color, double alpha, bool outline) {
  SDL_SetRenderDrawBlendMode(renderer_, sdlBlend(blend_));
  SDL_SetRenderDrawColor(renderer_, color.r, color.g, color.b, toByte(alpha * color.a / 255.0));
  SDL_FRect r{static_cast<float>(sx(rect.left)), static_cast<float>(sy(rect.top)),
              static_cast<float>(rect.width() * layer_.scaleX),
              static_cast<float>(rect.height() * layer_.scaleY)};
  if (outline) SDL_RenderDrawRectF(renderer_, &r);
  else SDL_RenderFillRectF(renderer_, &r);
}

void SdlRenderer::drawTriangles(const Sprite* sprite, int frame, std::span<const Vertex> vertices) {
  if (vertices.size() < 3) return;
  SDL_Texture* tex = nullptr;
  double u0 = 0, v0 = 0, pw = 1, ph = 1;
  if (sprite && !sprite->frames.empty()) {
    const SpriteFrame& f = sprite->frames[static_cast<std::size_t>(sprite->frameAt(frame))];
    tex = pageTexture(f.page);
    const Image& page = sprites_.pages()[static_cast<std::size_t>(f.page)];
    u0 = f.x;
    v0 = f.y;
    pw = page.width;
    ph = page.height;
    if (tex) applyBlend(tex);
    if (tex) SDL_SetTextureColorMod(tex, 255, 255, 255), SDL_SetTextureAlphaMod(tex, 255);
  } else {
    SDL_SetRenderDrawBlendMode(renderer_, sdlBlend(blend_));
  }
  std::vector<SDL_Vertex> out;
  out.reserve(vertices.size());
  for (const Vertex& v : vertices) {
    SDL_Vertex s;
    s.position = {static_cast<float>(sx(v.x)), static_cast<float>(sy(v.y))};
    s.color = {v.color.r, v.color.g, v.color.b, v.color.a};
    s.tex_coord = {static_cast<float>((u0 + v.u) / pw), static_cast<float>((v0 + v.v) / ph)};
    out.push_back(s);
  }
  const int n = static_cast<int>(out.size() / 3 * 3);
  SDL_RenderGeometry(renderer_, tex, out.data(), n, nullptr, 0);
}

TTF_Font* SdlRenderer::font(FontFace face, int sizePx) {
  if (!fonts_) return nullptr;
  sizePx = std::clamp(sizePx, 4, 400);
  const std::uint64_t key = (static_cast<std::uint64_t>(face) << 32) | static_cast<std::uint32_t>(sizePx);
  auto it = fontCache_.find(key);
  if (it != fontCache_.end()) return it->second;
  TTF_Font* f = TTF_OpenFont(fonts_->of(face).string().c_str(), sizePx);
  if (f && face == FontFace::InterfaceBold && fonts_->interfaceBold == fonts_->interface)
    TTF_SetFontStyle(f, TTF_STYLE_BOLD);
  fontCache_[key] = f;
  return f;
}

const SdlRenderer::CachedText* SdlRenderer::textTexture(FontFace face, int sizePx,
                                                        const std::string& line) {
  std::string key = std::to_string(static_cast<int>(face)) + ":" + std::to_string(sizePx) + ":" + line;
  auto it = textCache_.find(key);
  if (it != textCache_.end()) {
    textAge_.splice(textAge_.begin(), textAge_, it->second.age);
    return &it->second;
  }
  TTF_Font* f = font(face, sizePx);
  if (!f || line.empty()) return nullptr;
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
  textAge_.push_front(key);
  c.age = textAge_.begin();
  return &textCache_.emplace(std::move(key), c).first->second;
}

SdlRenderer::Laid SdlRenderer::layOut(TTF_Font* f, std::string_view text,
                                       const TextStyle& style) {
  auto widthOf = [f](std::string_view s) {
    int w = 0, h = 0;
    TTF_SizeUTF8(f, std::string(s).c_str(), &w, &h);
    return static_cast<double>(w);
  };
  Laid out;
  out.lines = layoutLines(text, style.wrapWidthPx, widthOf);
  out.lineH = style.lineSepPx >= 0 ? style.lineSepPx : TTF_FontLineSkip(f);
  for (const auto& l : out.lines) out.width = std::max(out.width, widthOf(l));
  return out;
}

Vec2 SdlRenderer::measureText(std::string_view text, const TextStyle& style) {
  TTF_Font* f = font(style.face, style.sizePx);
  if (!f) return {0, 0};
  const Laid laid = layOut(f, text, style);
  return {laid.width, laid.lineH * static_cast<double>(laid.lines.size())};
}

void SdlRenderer::drawText(double x, double y, std::string_view text, const TextStyle& style) {
  TTF_Font* f = font(style.face, style.sizePx);
  if (!f || style.alpha <= 0) return;
  const Laid laid = layOut(f, text, style);
  const auto& lines = laid.lines;
  const double lineH = laid.lineH;
  const double blockH = lineH * static_cast<double>(lines.size());
  double top = 0;
  if (style.valign == VAlign::Middle) top = -blockH / 2;
  else if (style.valign == VAlign::Bottom) top = -blockH;
  const double rad = style.angleDeg * M_PI / 180.0;
  const double c = std::cos(rad), s = std::sin(rad);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const CachedText* t = textTexture(style.face, style.sizePx, lines[i]);
    if (!t) continue;
    double left = 0;
    if (style.halign == HAlign::Center) left = -t->w / 2.0;
    else if (style.halign == HAlign::Right) left = -t->w;
    // The line's top-left, relative to the anchor, scaled and then rotated about the anchor.
    const double lx = left * style.xscale;
    const double ly = (top + lineH * static_cast<double>(i)) * style.yscale;
    const double rx = lx * c + ly * s;
    const double ry = -lx * s + ly * c;
    SDL_FRect dst{static_cast<float>(sx(x + rx)), static_cast<float>(sy(y + ry)),
                  static_cast<float>(t->w * std::abs(style.xscale) * layer_.scaleX),
                  static_cast<float>(t->h * std::abs(style.yscale) * layer_.scaleY)};
    SDL_FPoint pivot{0, 0};
    SDL_SetTextureColorMod(t->texture, style.color.r, style.color.g, style.color.b);
    SDL_SetTextureAlphaMod(t->texture, toByte(style.alpha * style.color.a / 255.0));
    applyBlend(t->texture);
    SDL_RenderCopyExF(renderer_, t->texture, nullptr, &dst, -style.angleDeg, &pivot, SDL_FLIP_NONE);
  }
}

bool SdlRenderer::savePng(const std::filesystem::path& file, std::string& error) const {
  if (!surface_) {
    error = "only an offscreen renderer can save a picture";
    return false;
  }
  SDL_RenderFlush(renderer_);
  if (IMG_SavePNG(surface_, file.string().c_str()) != 0) {
    error = file.string() + ": " + IMG_GetError();
    return false;
  }
  return true;
}

}  // namespace engine
