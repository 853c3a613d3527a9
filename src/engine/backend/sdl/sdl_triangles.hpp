// The CPU triangle rasteriser: textured triangles drawn straight into pixels in memory (the
// offscreen surface, the light picture), where SDL's software geometry costs far more a pixel.
#pragma once

#include <cstdint>
#include <span>

#include "engine/gfx/image.hpp"
#include "engine/gfx/renderer.hpp"

namespace engine {

// Pixels drawn on directly: the offscreen surface, the light picture.
struct Canvas {
  std::uint8_t* pixels;  // RGBA
  int pitch, width, height;
};

namespace sdl_triangles {

// Textured triangles from one frame's pixels (`texels`, `frameW` x `frameH` of them used),
// nearest texels, blended over or added to `into`. Vertices are in layer coordinates through
// `layer`; each triangle is tinted by its first vertex's colour times `tintBy`. A pixel whose
// centre lies on an edge shared by two triangles is drawn by one of them only, as on the GPU.
void rasterise(const Image& texels, int frameW, int frameH, std::span<const Vertex> vertices,
               const LayerTransform& layer, Color tintBy, const Canvas& into, bool add);

}  // namespace sdl_triangles
}  // namespace engine
