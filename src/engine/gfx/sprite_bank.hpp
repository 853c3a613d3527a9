// SpriteBank: every sprite of the game. Loading reads the manifest and gives every frame its
// place on an atlas page; a sprite's pixels are made only when first needed (drawn, its alpha
// mask asked for, or prepared with others in parallel), read from the raster cache when it
// holds them, else rasterised from the art. Backends upload frames to page textures as they
// draw and may hand the pixels back, since the bank can always make them again.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/gfx/image.hpp"
#include "engine/gfx/sprite.hpp"

namespace engine {

class ImageDecoder;

struct SpriteBankOptions {
  // Where rasterised sprites are kept between runs (see RasterCache); empty: nowhere.
  std::filesystem::path cacheDir;
  // Hears of a sprite whose art fails when it is first rasterised, after load has returned:
  // one line naming the manifest, the sprite and the fault. Also kept in `lateFaults()`.
  std::function<void(const std::string&)> onFault;
  // How many sprites are rasterised at once; 0: one per core, at most kMaxThreads.
  int threads = 0;
};

class SpriteBank {
 public:
  static constexpr int kMaxThreads = 8;  // each holds a large picture or two while it works

  SpriteBank();
  ~SpriteBank();
  // A bank moved from may only be assigned to or destroyed.
  SpriteBank(SpriteBank&&) noexcept;
  SpriteBank& operator=(SpriteBank&&) noexcept;

  // Reads the manifest (see assets/ART.md): every sprite with its size, origin, frames and mask
  // kind, and no pixels yet. A fault in one sprite's record, or an art file that is not there,
  // skips that sprite with one line in `errors`; a missing or malformed manifest leaves the
  // bank empty with one line. Art that is there but does not rasterise is found when the
  // sprite is first used: the sprite is then transparent (empty masks) and the fault reported.
  static SpriteBank load(const std::filesystem::path& manifest,
                         std::shared_ptr<const ImageDecoder> decoder,
                         std::vector<std::string>& errors, SpriteBankOptions options = {});

  // Adds a sprite from pixels (generated art, tests); its pixels stay in memory. Frames must
  // share one size. A name added again names the new sprite; the old one stays valid.
  const Sprite& add(std::string name, const std::vector<Image>& frames, double originX,
                    double originY, MaskKind mask, double speed = 1);

  const Sprite* find(std::string_view name) const;
  std::size_t size() const;
  // Every sprite the manifest or `add` gave, in that order (names added again: the last).
  std::vector<const Sprite*> sprites() const;
  // Whether `sprite` is one of this bank's.
  bool owns(const Sprite& sprite) const;
  // Its place among every sprite the bank ever made (0, 1, 2, ...); owned sprites only.
  std::size_t indexOf(const Sprite& sprite) const;
  std::size_t indexCount() const;

  // The bytes of every sprite's pixels in memory now (their frames' RGBA).
  std::size_t pixelBytes() const;
  // Whether the sprite's pixels are in memory now.
  bool hasPixels(const Sprite& sprite) const;
  // The sprite's frames, made now if they are not in memory. Hazard: valid until the sprite's
  // pixels are released. The sprite must be this bank's.
  const std::vector<Image>& pixels(const Sprite& sprite) const;
  // Lets go of the sprite's pixels when they can be made again (its masks stay).
  void releasePixels(const Sprite& sprite) const;
  // Makes the pixels of every listed sprite that lacks them, several at once. The pixels, the
  // masks and the faults reported are the same as making them one by one, in the list's order.
  void prepare(std::span<const Sprite* const> sprites) const;
  // Starts making the listed sprites that lack pixels, one after another on a thread of its
  // own, into the raster cache alone: the bank is left as it is, and a later draw or prepare
  // reads them from the cache instead of rasterising them (a fault is told then). For what a
  // scene may soon draw, after its first frame. Nothing without a cache folder. A new call
  // waits for the last one's; the bank waits for it when it goes.
  void makeAhead(std::span<const Sprite* const> sprites) const;
  // Every sprite's pixels (tests, tools).
  void prepareAll() const;
  // The sprites whose art lies in `folder` of the manifest's art folder ("menu"), in the
  // manifest's order: what a scene drawn from one folder will ask for, to prepare ahead.
  std::vector<const Sprite*> spritesIn(std::string_view folder) const;

  // A bank that draws this one's sprites `scale` times as large (above 1: the window's zoom),
  // rasterised from the same art at that size, so a window that zooms its drawing surface draws
  // them one texel an output pixel. The same sprites at the same indices (indexOf), each frame
  // its size times `scale` rounded up to whole pixels, its origin times `scale`, placed on
  // pages of its own when first made, so they hold only what is drawn; no masks (hits ask
  // this bank, whose pixels made for them alone are let go once the masks are made). A sprite
  // added from pixels has no frames there.
  // Its raster cache entries are its own, the scale in their name and key, so no scale reads
  // another's. What it first measures of a frame (opaque rows, inked box) is handed to this
  // bank's frame where still unknown, rounded outward in this bank's pixels; its faults are
  // told once for both. Hazard: this bank must outlive it.
  SpriteBank zoomed(double scale) const;
  // 1, or what zoomed() made this bank at.
  double scale() const;
  // The sprite at `index` (see indexOf); null past the last.
  const Sprite* atIndex(std::size_t index) const;

  // The faults found after load returned, in the order found.
  const std::vector<std::string>& lateFaults() const;

  int pageCount() const;
  int pageWidth(int page) const;
  int pageHeight(int page) const;

 private:
  std::unique_ptr<detail::SpriteStore> store_;
};

}  // namespace engine
