// svg_preview: rasterises one SVG exactly as the game does (SDL2_image) and writes a PNG,
// so art can be checked without starting the game. The art is put on a grey checker, or with
// --bare left on transparency (the build draws the desktop icons this way).
//   svg_preview IN.svg OUT.png [WIDTH HEIGHT] [--bare]
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  bool bare = false;
  if (argc > 1 && std::strcmp(argv[argc - 1], "--bare") == 0) {
    bare = true;
    --argc;
  }
  if (argc < 3) {
    std::fprintf(stderr, "usage: svg_preview IN.svg OUT.png [WIDTH HEIGHT] [--bare]\n");
    return 2;
  }
  int w = argc >= 5 ? std::atoi(argv[3]) : 0;
  int h = argc >= 5 ? std::atoi(argv[4]) : 0;
  SDL_RWops* rw = SDL_RWFromFile(argv[1], "rb");
  if (!rw) {
    std::fprintf(stderr, "svg_preview: %s: %s\n", argv[1], SDL_GetError());
    return 1;
  }
  SDL_Surface* s = IMG_LoadSizedSVG_RW(rw, w, h);
  SDL_RWclose(rw);
  if (!s) {
    std::fprintf(stderr, "svg_preview: %s: %s\n", argv[1], IMG_GetError());
    return 1;
  }
  if (bare) {
    int rc = IMG_SavePNG(s, argv[2]) == 0 ? 0 : 1;
    if (rc != 0) std::fprintf(stderr, "svg_preview: %s: %s\n", argv[2], IMG_GetError());
    SDL_FreeSurface(s);
    return rc;
  }
  // Put it on a mid-grey checker so transparency and outlines both show.
  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, s->w, s->h, 32, SDL_PIXELFORMAT_RGBA32);
  for (int y = 0; y < out->h; y += 8)
    for (int x = 0; x < out->w; x += 8) {
      SDL_Rect r{x, y, 8, 8};
      bool dark = ((x / 8) + (y / 8)) % 2;
      SDL_FillRect(out, &r,
                   SDL_MapRGB(out->format, dark ? 150 : 175, dark ? 150 : 175, dark ? 150 : 175));
    }
  SDL_BlitSurface(s, nullptr, out, nullptr);
  int rc = IMG_SavePNG(out, argv[2]) == 0 ? 0 : 1;
  SDL_FreeSurface(s);
  SDL_FreeSurface(out);
  return rc;
}
