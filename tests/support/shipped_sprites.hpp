// The game's own sprites, rasterised from assets/sprites.json exactly as the game loads them, for
// tests whose outcome hangs on the shipped art: hit areas, masks, sizes and origins.
#pragma once

#include <filesystem>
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
  engine::SdlImageDecoder decoder;
  return engine::SpriteBank::load(shippedManifest(), decoder, errors);
}

}  // namespace testing_support
