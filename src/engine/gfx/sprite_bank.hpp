// SpriteBank: every sprite of the game, read from the sprite manifest, rasterised once at
// start-up and packed into atlas pages. Backends upload the pages as textures when they draw.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/gfx/image.hpp"
#include "engine/gfx/sprite.hpp"

namespace engine {

class ImageDecoder;

class SpriteBank {
 public:
  SpriteBank() = default;
  SpriteBank(SpriteBank&&) = default;
  SpriteBank& operator=(SpriteBank&&) = default;

  // Reads the manifest (see assets/ART.md) and rasterises every sprite. A fault in one sprite
  // skips that sprite with one line in `errors`; a missing or malformed manifest leaves the
  // bank empty with one line.
  static SpriteBank load(const std::filesystem::path& manifest, ImageDecoder& decoder,
                         std::vector<std::string>& errors);

  // Adds a sprite from pixels (generated art, tests). Frames must share one size.
  const Sprite& add(std::string name, const std::vector<Image>& frames, double originX,
                    double originY, MaskKind mask, double speed = 1);

  const Sprite* find(std::string_view name) const;
  std::size_t size() const { return sprites_.size(); }
  const std::vector<Image>& pages() const { return pages_; }
  // Rises whenever a page changes, so a backend knows to upload again.
  std::uint64_t revision() const { return revision_; }

 private:
  struct Shelf {
    int y, height, x;
  };
  struct PageSpace {
    std::vector<Shelf> shelves;
    int nextY = 0;
  };
  // Places a w x h block; returns page index and position.
  void place(int w, int h, int& page, int& px, int& py);
  void blit(const Image& src, int page, int px, int py);

  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, std::unique_ptr<Sprite>, NameHash, std::equal_to<>> sprites_;
  std::vector<Image> pages_;
  std::vector<PageSpace> space_;  // one per page; empty for pages that hold one large image
  std::uint64_t revision_ = 0;
};

}  // namespace engine
