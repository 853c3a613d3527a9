// The game's own sprites, from assets/sprites.json exactly as the game loads them (each
// rasterised when first used, with no cache), for tests whose outcome hangs on the shipped art:
// hit areas, masks, sizes and origins.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/backend/sdl/sdl_system.hpp"
#include "engine/gfx/sprite_bank.hpp"

namespace testing_support {

inline const std::filesystem::path& shippedManifest() {
  static const std::filesystem::path manifest =
      std::filesystem::path(IRONMIRE_SOURCE_DIR) / "assets" / "sprites.json";
  return manifest;
}

// Every sprite of the manifest; a sprite that failed to load is named in `errors`.
inline engine::SpriteBank loadShippedSprites(std::vector<std::string>& errors) {
  engine::SdlLibrary sdl(false);
  if (!sdl.ok()) {
    errors.push_back("SDL could not start: " + sdl.error());
    return {};
  }
  // (the bank keeps the decoder; SVG needs no SDL subsystem, so the library may stop here)
  return engine::SpriteBank::load(shippedManifest(), std::make_shared<engine::SdlImageDecoder>(),
                                  errors);
}

}  // namespace testing_support
