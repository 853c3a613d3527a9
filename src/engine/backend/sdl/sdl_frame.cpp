// The SDL renderer's frame: setting up and tearing down, beginning and ending a frame, the
// counts of what it drew, filtering, rectangles, and reading the picture back.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>

#include "engine/backend/sdl/sdl_pixels.hpp"
#include "engine/backend/sdl/sdl_renderer.hpp"
#include "engine/io/json.hpp"

namespace engine {

using sdl_pixels::toByte;

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, const SpriteBank& sprites, const FontFiles* fonts)
    : renderer_(renderer), sprites_(sprites), pages_(renderer, sprites), text_(renderer, fonts) {
  // Stretched pictures keep the filtering SDL gives new textures, read from the hint as SDL
  // reads it: smooth in a window, nearest offscreen, as they always were.
  const char* quality = SDL_GetHint(SDL_HINT_RENDER_SCALE_QUALITY);
  stretched_ = !quality || *quality == '0' || SDL_strcasecmp(quality, "nearest") == 0
                   ? SDL_ScaleModeNearest
                   : SDL_ScaleModeLinear;
  // SDL's software renderer blends a picture at a fraction of the speed it copies one, so the
  // layers of the backdrop are worth keeping as one there; behind OpenGL on Mesa's llvmpipe,
  // copying a texture that was drawn into cost a battle more frames than the layers it held.
  SDL_RendererInfo info;
  const bool known = SDL_GetRendererInfo(renderer, &info) == 0 && info.name;
  backdrop_.keeps = known && SDL_strcmp(info.name, "software") == 0 &&
                    (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
  softwareWindow_ = known && SDL_strcmp(info.name, "software") == 0;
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
  out->backdrop_.keeps = false;  // a screenshot is drawn once
  out->softwareWindow_ = false;
  out->glFlush_ = nullptr;
  out->pages_.setReleaseUploaded(false);  // it reads pixels when it draws triangles
  return out;
}

SdlRenderer::~SdlRenderer() {
  // Every texture goes before the renderer that made it.
  invalidateTextures();
  if (ownsRenderer_) SDL_DestroyRenderer(renderer_);
  if (surface_) SDL_FreeSurface(surface_);
}

void SdlRenderer::invalidateTextures() {
  pages_.release();
  if (zoomed_) zoomed_->pages.release();
  text_.release();
  releaseLightMap();
  if (stretchedCopy_.texture) SDL_DestroyTexture(stretchedCopy_.texture);
  stretchedCopy_ = {};
  backdrop_.release();
}

void SdlRenderer::applyBlend(SDL_Texture* tex) const {
  SDL_SetTextureBlendMode(tex, sdl_pixels::sdlBlend(blend_));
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

bool SdlRenderer::offTarget(double x0, double y0, double x1, double y1, int pictures) {
  SDL_Rect port;
  SDL_RenderGetViewport(renderer_, &port);
  if (std::max(x0, x1) > 0 && std::max(y0, y1) > 0 && std::min(x0, x1) < port.w &&
      std::min(y0, y1) < port.h)
    return false;
  counts_.pictures += pictures;
  counts_.culled += pictures;
  return true;
}

void SdlRenderer::countDrawn(double pixels) {
  // In the output's pixels: the window may zoom the surface it draws on.
  float scaleX = 1, scaleY = 1;
  SDL_RenderGetScale(renderer_, &scaleX, &scaleY);
  pixels *= static_cast<double>(scaleX) * scaleY;
  counts_.pixels += pixels;
  if (!backdrop_.inside) return;
  ++counts_.backdrop;
  counts_.backdropPixels += pixels;
}

void SdlRenderer::filterFor(SDL_Texture* tex, float x, float y, double xscale, double yscale,
                            double angleDeg) {
  float targetX = 1, targetY = 1;
  SDL_RenderGetScale(renderer_, &targetX, &targetY);
  const auto whole = [](double v) { return std::abs(v - std::round(v)) < 1e-4; };
  // Off the output's pixel grid, smooth filtering blends neighbouring texels: that look is
  // kept. The window zooms the surface by `target`: a texel lands on whole output pixels when
  // the picture is drawn at its own size on a surface zoomed by a whole number (pixel art stays
  // sharp at 2 and 3), or when one texel makes one output pixel (text rendered for them).
  const bool onGrid = whole(x * targetX) && whole(y * targetY);
  const bool ownSize = std::abs(xscale) == 1 && std::abs(yscale) == 1;
  const bool wholeZoom = ownSize && targetX == targetY && whole(targetX) && targetX >= 1;
  const bool texelPerPixel = std::abs(std::abs(xscale) * targetX - 1) < 1e-4 &&
                             std::abs(std::abs(yscale) * targetY - 1) < 1e-4;
  const bool sharp = angleDeg == 0 && onGrid && (wholeZoom || texelPerPixel);
  const auto stretched = static_cast<SDL_ScaleMode>(stretched_);
  const SDL_ScaleMode want = sharp ? SDL_ScaleModeNearest : stretched;
  SDL_ScaleMode now = stretched;
  if (SDL_GetTextureScaleMode(tex, &now) == 0 && now == want) return;
  // The mode is the texture's, read when the queued draws run: those queued keep theirs.
  SDL_RenderFlush(renderer_);
  SDL_SetTextureScaleMode(tex, want);
}

void SdlRenderer::beginFrame(Color clear) {
  // Outside drawFrame, between its passes none is followed: they draw from one art.
  if (!pages_.puttingOff()) followZoom();
  counts_ = {};
  SDL_SetRenderTarget(renderer_, nullptr);
  layer_ = {};
  blend_ = BlendMode::Normal;
  inFrame_ = true;
  // With the light picture drawn ahead, the world is drawn times the ambient, and the
  // composite has only the lights' places to do; an ambient darker than a quarter in some
  // channel would lose too much of what lights bring back, and is multiplied in afterwards.
  const Color a = light_.ambient();
  preLit_ = light_.ahead() && light_.width() > 0 && LightPicture::preLits(a) ? a : colors::kWhite;
  light_.clearAhead();
  backdrop_.recording = false;
  backdrop_.inside = false;
  frameClear_ = lit(clear);
  // Where the kept backdrop may cover the whole window, its copy makes the clear needless.
  clearPending_ = true;
  if (!backdrop_.keeps) clearIfPending();
}

void SdlRenderer::clearIfPending() {
  if (!clearPending_ || SDL_GetRenderTarget(renderer_)) return;
  clearPending_ = false;
  SDL_SetRenderDrawColor(renderer_, frameClear_.r, frameClear_.g, frameClear_.b, 255);
  SDL_RenderClear(renderer_);
}

void SdlRenderer::endFrame() {
  clearIfPending();
  if (backdrop_.recording) endBackdrop();
  backdrop_.inside = false;
  inFrame_ = false;
  preLit_ = colors::kWhite;
}

void SdlRenderer::present() {
  SDL_RenderPresent(renderer_);
}

Color SdlRenderer::lit(Color c) const {
  // A multiplying draw scales what lies under it, already lit, and is left as it is.
  if (preLit_ == colors::kWhite || inLightMap_ || blend_ == BlendMode::Multiply) return c;
  return sdl_pixels::times(c, preLit_);
}

void SdlRenderer::drawRect(const Rect& rect, Color color, double alpha, bool outline) {
  if (inLightMap_) return;
  if (backdrop_.recording) {
    SpriteDraw how;
    how.tint = color;
    how.alpha = alpha;
    backdrop_.record({BackdropDraw::Kind::Rect, nullptr, 0, 0, how, rect, outline, layer_, blend_});
    return;
  }
  clearIfPending();
  color = lit(color);
  SDL_SetRenderDrawBlendMode(renderer_, sdl_pixels::sdlBlend(blend_));
  SDL_SetRenderDrawColor(renderer_, color.r, color.g, color.b, toByte(alpha * color.a / 255.0));
  SDL_FRect r{static_cast<float>(sx(rect.left)), static_cast<float>(sy(rect.top)),
              static_cast<float>(rect.width() * layer_.scaleX),
              static_cast<float>(rect.height() * layer_.scaleY)};
  if (outline)
    SDL_RenderDrawRectF(renderer_, &r);
  else
    SDL_RenderFillRectF(renderer_, &r);
}

bool SdlRenderer::readPixels(Image& out) {
  clearIfPending();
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
