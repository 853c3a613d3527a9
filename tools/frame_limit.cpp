// frame_limit: the frame rate a battle's frame could reach on this renderer, for
// tools/frame-figures. Opens a window as the game does (SDL's default renderer unless
// SDL_RENDER_DRIVER names another; no vsync under SDL_RENDER_VSYNC=0) and draws, over and over,
// what a battle frame must fill at the least: a clear, one full-screen picture copied without
// blending (the sky), one full-screen picture blended over it (the hills), and N sprites
// blended over those, each of the battle's mean size, one texel a pixel from one page (units,
// shells, smoke, the controls). It prints its frames each second on standard error in the
// game's --print-frames form, and at the end the median of the seconds kept:
//   frame_limit [--size WxH] [--sprites N] [--sprite-pixels A] [--seconds S] [--skip S]
// --sprite-pixels is a sprite's area (it is drawn square); --seconds 0 draws until closed or
// sent SIGTERM; the first --skip seconds (the first uploads) are left out of the median.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Options {
  int width = 1920, height = 1080;
  long sprites = 0;
  double spritePixels = 32 * 32;
  long seconds = 0;
  long skip = 1;
};

constexpr long kMaxSprites = 1'000'000;

// A whole number in [lo, hi] spelled wholly by `text`, or false.
bool parseWhole(const char* text, long lo, long hi, long& out) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < lo || v > hi) return false;
  out = v;
  return true;
}

bool parseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const char* name = argv[i];
    if (i + 1 >= argc) return false;
    const char* value = argv[++i];
    long n = 0;
    if (std::strcmp(name, "--size") == 0) {
      char* x = nullptr;
      const long w = std::strtol(value, &x, 10);
      long h = 0;
      if (x == value || *x != 'x' || w < 1 || w > 16384 || !parseWhole(x + 1, 1, 16384, h))
        return false;
      o.width = static_cast<int>(w);
      o.height = static_cast<int>(h);
    } else if (std::strcmp(name, "--sprites") == 0 && parseWhole(value, 0, kMaxSprites, n)) {
      o.sprites = n;
    } else if (std::strcmp(name, "--sprite-pixels") == 0) {
      char* end = nullptr;
      const double a = std::strtod(value, &end);
      if (end == value || *end != '\0' || !(a >= 1) || a > 4096.0 * 4096.0) return false;
      o.spritePixels = a;
    } else if (std::strcmp(name, "--seconds") == 0 && parseWhole(value, 0, 86400, n)) {
      o.seconds = n;
    } else if (std::strcmp(name, "--skip") == 0 && parseWhole(value, 0, 3600, n)) {
      o.skip = n;
    } else {
      return false;
    }
  }
  return true;
}

// A static w x h picture from `pixel(x, y)` (ARGB), sampled nearest as the game samples its
// pictures drawn one texel a pixel.
template <typename Pixel>
SDL_Texture* makePicture(SDL_Renderer* r, int w, int h, Pixel pixel) {
  std::vector<Uint32> pixels(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) pixels[static_cast<std::size_t>(y) * w + x] = pixel(x, y);
  SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
  if (!t) return nullptr;
  SDL_UpdateTexture(t, nullptr, pixels.data(), w * 4);
  SDL_SetTextureScaleMode(t, SDL_ScaleModeNearest);
  return t;
}

Uint32 hashColour(std::size_t i) {
  return static_cast<Uint32>(i * 2654435761u) & 0xFFFFFFu;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parseOptions(argc, argv, o)) {
    std::fprintf(stderr,
                 "usage: frame_limit [--size WxH] [--sprites N] [--sprite-pixels A] "
                 "[--seconds S] [--skip S]\n");
    return 2;
  }
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "frame_limit: %s\n", SDL_GetError());
    return 1;
  }
  const int w = o.width, h = o.height;
  SDL_Window* window = SDL_CreateWindow("frame_limit", SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, w, h, SDL_WINDOW_ALLOW_HIGHDPI);
  // The game's renderer flags: vsync unless SDL_RENDER_VSYNC=0 says otherwise.
  SDL_Renderer* r =
      window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC)
             : nullptr;
  if (window && !r) r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (!r) {
    std::fprintf(stderr, "frame_limit: %s\n", SDL_GetError());
    SDL_Quit();
    return 1;
  }
  SDL_RenderSetLogicalSize(r, w, h);
  SDL_RendererInfo info;
  SDL_GetRendererInfo(r, &info);

  // A sky of every colour, and hills over it half covering each pixel: the most a blended
  // pixel costs on a renderer that spares wholly clear or wholly opaque ones.
  SDL_Texture* sky = makePicture(
      r, w, h, [w](int x, int y) { return 0xFF000000u | hashColour(std::size_t(y) * w + x); });
  SDL_Texture* hills = makePicture(
      r, w, h, [w](int x, int y) { return 0x80000000u | hashColour(std::size_t(y) * w + x + 7); });
  // A sprite as the game's art is: an opaque body with a soft edge in a box whose corners are
  // clear.
  const int side =
      std::clamp(static_cast<int>(std::lround(std::sqrt(o.spritePixels))), 1, std::min(w, h));
  SDL_Texture* sprite = makePicture(r, side, side, [side](int x, int y) {
    const double c = side / 2.0, dx = (x + 0.5 - c) / c, dy = (y + 0.5 - c) / c;
    const double edge = (1 - std::sqrt(dx * dx + dy * dy)) * c;  // pixels inside the edge
    const auto a = static_cast<Uint32>(std::clamp(edge + 0.5, 0.0, 1.0) * 255 + 0.5);
    return (a << 24) | hashColour(std::size_t(y) * side + x);
  });
  if (!sky || !hills || !sprite) {
    std::fprintf(stderr, "frame_limit: %s\n", SDL_GetError());
    SDL_Quit();
    return 1;
  }
  SDL_SetTextureBlendMode(sky, SDL_BLENDMODE_NONE);
  SDL_SetTextureBlendMode(hills, SDL_BLENDMODE_BLEND);
  SDL_SetTextureBlendMode(sprite, SDL_BLENDMODE_BLEND);
  // Sprites strewn over the screen on the pixel grid, wholly on it, the same every frame.
  std::vector<SDL_Rect> places(static_cast<std::size_t>(o.sprites));
  std::uint32_t seed = 12345;
  auto next = [&seed](int below) {
    seed = seed * 1664525u + 1013904223u;
    return below > 0 ? static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(below)) : 0;
  };
  for (SDL_Rect& p : places) p = {next(w - side + 1), next(h - side + 1), side, side};

  using Clock = std::chrono::steady_clock;
  std::vector<int> kept;  // frames in each second after the skipped ones
  auto secondStart = Clock::now();
  long second = 0;
  int frames = 0;
  bool open = true;
  while (open && (o.seconds == 0 || second < o.skip + o.seconds)) {
    SDL_Event e;
    while (SDL_PollEvent(&e))
      if (e.type == SDL_QUIT) open = false;
    SDL_SetRenderDrawColor(r, 10, 20, 30, 255);
    SDL_RenderClear(r);
    SDL_RenderCopy(r, sky, nullptr, nullptr);
    SDL_RenderCopy(r, hills, nullptr, nullptr);
    for (const SDL_Rect& p : places) SDL_RenderCopy(r, sprite, nullptr, &p);
    SDL_RenderPresent(r);
    ++frames;
    if (Clock::now() - secondStart >= std::chrono::seconds(1)) {
      std::fprintf(stderr, "frames: fps=%d\n", frames);
      if (second >= o.skip) kept.push_back(frames);
      ++second;
      frames = 0;
      secondStart += std::chrono::seconds(1);
    }
  }
  std::printf("frame_limit: %d x %d, renderer %s, %ld sprites of %d x %d px: ", w, h, info.name,
              o.sprites, side, side);
  if (kept.empty()) {
    std::printf("no whole second measured\n");
  } else {
    std::sort(kept.begin(), kept.end());
    const std::size_t n = kept.size();
    const double median = n % 2 ? kept[n / 2] : (kept[n / 2 - 1] + kept[n / 2]) / 2.0;
    std::printf("%.0f fps (median of %zu s, %d to %d)\n", median, n, kept.front(), kept.back());
  }
  SDL_DestroyTexture(sprite);
  SDL_DestroyTexture(hills);
  SDL_DestroyTexture(sky);
  SDL_DestroyRenderer(r);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
