// Text for the SDL renderer: the fonts opened by face and size, lines laid out, and each line
// rendered once to a texture kept in a cache of the most recently drawn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/gfx/font_finder.hpp"
#include "engine/gfx/renderer.hpp"

struct SDL_Renderer;
struct SDL_Texture;
typedef struct _TTF_Font TTF_Font;

namespace engine {

class TextCache {
 public:
  struct Line {
    SDL_Texture* texture;
    int w, h;
    std::list<std::string>::iterator age;
  };
  // A text laid out: its lines, their height and the widest line's width.
  struct Laid {
    std::vector<std::string> lines;
    double lineH = 0, width = 0;
  };

  // Without fonts, no text is drawn or measured.
  TextCache(SDL_Renderer* renderer, const FontFiles* fonts);
  TextCache(const TextCache&) = delete;
  TextCache& operator=(const TextCache&) = delete;
  ~TextCache();

  // The font of `face` at `sizePx` (clamped to 4..400), opened on first use; null without fonts
  // or when it cannot be opened.
  TTF_Font* font(FontFace face, int sizePx);
  // One line rendered white, to be tinted as it is drawn; null when it cannot be.
  const Line* line(FontFace face, int sizePx, const std::string& text);
  Laid layOut(TTF_Font* f, std::string_view text, const TextStyle& style);
  // The advance of `text` in `f`, shaped once and kept: a frame lays out the same texts again
  // and again (measured, then drawn), and every frame after it does too.
  double width(TTF_Font* f, std::string_view text);
  // Destroys the lines' textures: each is rendered again when next drawn.
  void release();

 private:
  SDL_Renderer* renderer_;
  std::optional<FontFiles> fonts_;
  std::unordered_map<std::uint64_t, TTF_Font*> fontCache_;
  std::unordered_map<std::string, Line> lines_;
  std::list<std::string> age_;  // most recent first
  // Widths by font and text (the fonts stay open as long as the cache); let go whole when
  // more than a few thousand are kept.
  std::unordered_map<const TTF_Font*, std::unordered_map<std::string, double>> widths_;
  std::size_t widthsKept_ = 0;
};

}  // namespace engine
