// The sprite bank's atlas pages as textures of one SDL renderer: each sprite's frames are
// uploaded to their page when first drawn, and sprites met without pixels in the first pass
// of a frame are put off, to be made together before the second.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/gfx/color.hpp"
#include "engine/gfx/sprite_bank.hpp"

struct SDL_Renderer;
struct SDL_Texture;

namespace engine {

class Sprite;
class SpriteBank;

class SpritePages {
 public:
  SpritePages(SDL_Renderer* renderer, const SpriteBank& sprites)
      : renderer_(renderer), sprites_(sprites) {}
  SpritePages(const SpritePages&) = delete;
  SpritePages& operator=(const SpritePages&) = delete;
  ~SpritePages() { release(); }

  // The texture holding the sprite's frames, uploading them first if need be; null when the
  // sprite is not the bank's, or is put off to the second pass. With `litBy` other than white,
  // the frames times that colour, on pages of their own kept for one colour at a time: where
  // a renderer tints a picture at a fraction of the speed it blends one (SDL's software
  // renderer), a world drawn times the ambient then blends untinted. `mirrored`: from pages
  // holding each frame mirrored left to right in its own place, kept apart, for a renderer
  // that draws a flipped picture far slower than a plain one (SDL's software renderer).
  SDL_Texture* texture(const Sprite& sprite, int frame, Color litBy = colors::kWhite,
                       bool mirrored = false);
  // Whether the sprite can be drawn now from pixels in memory; false puts it off.
  bool ready(const Sprite& sprite);
  // Destroys every page texture: the sprites are uploaded again when next drawn.
  void release();
  // Counts the sprite as drawn this frame without drawing it (a kept backdrop's or light
  // picture's draws, which stand for what they drew before): its pages are kept.
  void touch(const Sprite& sprite);

  // The first pass of a frame: sprites without pixels are put off rather than made one by one.
  void beginPuttingOff() {
    puttingOff_ = true;
    ++frame_;
  }
  // Ends the first pass; makes the sprites it put off, all at once, and says whether there were
  // any (the frame must then be drawn again).
  bool endPuttingOff();
  bool puttingOff() const { return puttingOff_; }
  // Draws left out so far for want of pixels.
  int putOffDraws() const { return putOffDraws_; }
  // Whether a sprite's pixels are handed back to the bank once uploaded (a renderer that reads
  // them to draw triangles keeps them).
  void setReleaseUploaded(bool release) { releaseUploaded_ = release; }
  // The page textures made, and their texels' bytes (what the driver holds for them).
  struct Held {
    int pages = 0;
    std::size_t bytes = 0;
  };
  Held held() const;

 private:
  struct Pages {
    std::vector<SDL_Texture*> textures;
    std::vector<char> uploaded;  // by the bank's sprite index: its frames are on their page
    // By page: 1 + the index of the sprite whose one large frame fills it alone; 0 for a page
    // of shelves, shared by many sprites.
    std::vector<std::size_t> alone;
  };
  // Before new art is made: lets go of every page that one large frame fills alone when its
  // sprite was not drawn in this frame's first pass (a sky the weather replaced), so what was
  // drawn before and what replaces it are not held together. Pages of shelves stay.
  void dropUndrawnLarge();
  void drawn(const Sprite& sprite);
  // The texture of atlas page `page` of the set, made on first use; null when there is none.
  SDL_Texture* page(Pages& set, int page);
  // A sprite put off in the first pass, and the pages it was asked for from (null when its
  // pixels are read as they are: they are made and kept).
  struct PutOff {
    const Sprite* sprite = nullptr;
    Pages* set = nullptr;
    Color by = colors::kWhite;
    bool mirrored = false;
  };
  bool ready(const Sprite& sprite, const PutOff& how);
  // Uploads the sprite's frames, times `by` and mirrored if asked, to their pages of the set.
  bool upload(Pages& set, const Sprite& sprite, Color by, bool mirrored);
  // Uploads them and marks them there, handing the pixels back when so set.
  bool uploadNow(Pages& set, const Sprite& sprite, Color by, bool mirrored);
  static void release(Pages& set);

  SDL_Renderer* renderer_;
  const SpriteBank& sprites_;
  Pages plain_[2], lit_[2];       // each as drawn, and mirrored
  Color litBy_ = colors::kWhite;  // what lit_ holds the frames times
  bool releaseUploaded_ = true;
  bool puttingOff_ = false;  // in the first pass of drawFrame
  std::vector<PutOff> putOff_;
  int putOffDraws_ = 0;                 // draws left out this pass for want of pixels
  std::uint32_t frame_ = 0;             // frames begun (beginPuttingOff)
  std::vector<std::uint32_t> drawnIn_;  // by the bank's sprite index: the last frame drawn in
};

// The bank's sprites rasterised at a window's zoom, and their pages: what a window that zooms
// its drawing surface draws them from, one texel an output pixel.
struct ZoomedArt {
  ZoomedArt(SDL_Renderer* renderer, const SpriteBank& sprites, double scale)
      : bank(sprites.zoomed(scale)), pages(renderer, bank) {}
  SpriteBank bank;
  SpritePages pages;  // of `bank`, made after it
};

}  // namespace engine
