// The kept backdrop: recorded, drawn once into a texture, copied while the same draws come.
#include "engine/backend/sdl/sdl_backdrop.hpp"

#include <SDL.h>

#include <cmath>

#include "engine/backend/sdl/sdl_renderer.hpp"

namespace engine {

void BackdropKeeper::release() {
  if (kept.texture) SDL_DestroyTexture(kept.texture);
  kept = {};
}

bool SdlRenderer::canKeepBackdrop() const {
  if (!backdrop_.keeps || !inFrame_ || inLightMap_ || SDL_GetRenderTarget(renderer_)) return false;
  float scaleX = 1, scaleY = 1;
  SDL_RenderGetScale(renderer_, &scaleX, &scaleY);
  SDL_Rect port;
  SDL_RenderGetViewport(renderer_, &port);
  int w = 0, h = 0;
  return scaleX == scaleY && scaleX >= 1 && SDL_GetRendererOutputSize(renderer_, &w, &h) == 0 &&
         port.x == 0 && port.y == 0 && std::lround(port.w * double(scaleX)) == w &&
         std::lround(port.h * double(scaleY)) == h && w > 0 && h > 0;
}

void SdlRenderer::beginBackdrop() {
  backdrop_.inside = inFrame_;
  backdrop_.draws.clear();
  backdrop_.recording = canKeepBackdrop();
}

void SdlRenderer::drawRecorded(double zoom) {
  const LayerTransform layer = layer_;
  const BlendMode blend = blend_;
  for (const BackdropDraw& d : backdrop_.draws) {
    layer_ = d.layer;
    layer_.scaleX *= zoom;
    layer_.scaleY *= zoom;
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
  backdrop_.recording = false;
  backdrop_.kept.whole = false;
  drawRecorded();
}

bool SdlRenderer::paintBackdrop(int width, int height) {
  BackdropKeeper::Kept& kept = backdrop_.kept;
  if (kept.texture && (kept.width != width || kept.height != height)) backdrop_.release();
  if (!kept.texture) {
    kept.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                     width, height);
    if (!kept.texture) return false;
    kept.width = width;
    kept.height = height;
  }
  kept.whole = false;
  // A target is drawn on unzoomed: the layers are zoomed as the window would zoom them.
  float zoom = 1, zoomY = 1;
  SDL_RenderGetScale(renderer_, &zoom, &zoomY);
  if (SDL_SetRenderTarget(renderer_, kept.texture) != 0) return false;
  SDL_SetRenderDrawColor(renderer_, frameClear_.r, frameClear_.g, frameClear_.b, 255);
  SDL_RenderClear(renderer_);
  const auto putOffs = [this] {
    return pages_.putOffDraws() + (zoomed_ ? zoomed_->pages.putOffDraws() : 0);
  };
  const int putOff = putOffs();
  drawRecorded(zoom);
  SDL_SetRenderTarget(renderer_, nullptr);
  // A sprite put off to the frame's second pass is missing from the picture: made again then.
  kept.whole = putOffs() == putOff;
  kept.draws = backdrop_.draws;
  kept.clear = frameClear_;
  kept.preLit = preLit_;
  return true;
}

void SdlRenderer::endBackdrop() {
  if (!backdrop_.recording) {
    backdrop_.inside = false;
    // The backdrop fills the most pixels of a frame: sent on at once, it is rasterised while
    // the rest of the frame is drawn (on Mesa's llvmpipe, about a tenth more frames).
    if (glFlush_ && inFrame_) {
      SDL_RenderFlush(renderer_);
      glFlush_();
    }
    return;
  }
  backdrop_.recording = false;
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  const BackdropKeeper::Kept& kept = backdrop_.kept;
  if (!backdrop_.showsRecorded(w, h, frameClear_, preLit_) && !paintBackdrop(w, h)) {
    drawRecorded();
    backdrop_.inside = false;
    return;
  }
  ++counts_.pictures;
  countDrawn(static_cast<double>(w) * h);
  backdrop_.inside = false;
  // Copied unblended over the whole window: what a clear would have left is covered.
  clearPending_ = false;
  filterFor(kept.texture, 0, 0, 1, 1, 0);
  SDL_SetTextureBlendMode(kept.texture, SDL_BLENDMODE_NONE);
  SDL_SetTextureColorMod(kept.texture, 255, 255, 255);
  SDL_SetTextureAlphaMod(kept.texture, 255);
  SDL_RenderCopy(renderer_, kept.texture, nullptr, nullptr);
}

}  // namespace engine
