// Byte arithmetic and blend modes shared by the parts of the SDL renderer (for their sources
// only: it includes SDL).
#pragma once

#include <SDL.h>

#include <algorithm>
#include <cstdint>

#include "engine/gfx/renderer.hpp"

namespace engine::sdl_pixels {

// x * y / 255 for bytes, rounded, without a division.
inline int mul255(int x, int y) {
  const int p = x * y + 128;
  return (p + (p >> 8)) >> 8;
}

inline Uint8 toByte(double v) {
  return static_cast<Uint8>(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5);
}

inline SDL_BlendMode sdlBlend(BlendMode m) {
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

// `c` times `by`, channel by channel; alpha kept.
inline Color times(Color c, Color by) {
  return {static_cast<Uint8>(mul255(c.r, by.r)), static_cast<Uint8>(mul255(c.g, by.g)),
          static_cast<Uint8>(mul255(c.b, by.b)), c.a};
}

}  // namespace engine::sdl_pixels
