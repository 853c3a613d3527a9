// fill_costs: what filling the screen costs on this machine's renderer, for the frame-rate notes
// of the README. Opens a window (as the game does, on SDL's default renderer unless
// SDL_RENDER_DRIVER names another) and, for each kind of frame, draws it over and over for a
// few seconds with no vsync and prints its frames a second and milliseconds a frame:
//   clear     the screen cleared and presented, nothing else
//   opaque    and one full-screen picture copied without blending, one texel a pixel
//   blended   and one full-screen picture blended over it
//   fill      and one full-screen rectangle of one colour, unblended
//   target    as opaque, from a texture that was drawn into
// Run it under the display to be measured:
//   DISPLAY=:1 SDL_RENDER_VSYNC=0 build-test/fill_costs [WIDTH HEIGHT] [SECONDS]
// The cost of a kind is its milliseconds a frame less those of "clear".
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

enum class Kind { Clear, Opaque, Blended, Fill, Target };

struct Named {
  Kind kind;
  const char* name;
};
constexpr Named kKinds[] = {{Kind::Clear, "clear"},
                            {Kind::Opaque, "opaque"},
                            {Kind::Blended, "blended"},
                            {Kind::Fill, "fill"},
                            {Kind::Target, "target"}};

// One kind's frames a second over `seconds`, after a second left out for the first uploads.
double framesPerSecond(SDL_Renderer* r, Kind kind, SDL_Texture* picture, SDL_Texture* drawnInto,
                       double seconds) {
  using Clock = std::chrono::steady_clock;
  auto frame = [&] {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
    SDL_SetRenderDrawColor(r, 10, 20, 30, 255);
    SDL_RenderClear(r);
    switch (kind) {
      case Kind::Clear:
        break;
      case Kind::Opaque:
        SDL_SetTextureBlendMode(picture, SDL_BLENDMODE_NONE);
        SDL_RenderCopy(r, picture, nullptr, nullptr);
        break;
      case Kind::Blended:
        SDL_SetTextureBlendMode(picture, SDL_BLENDMODE_BLEND);
        SDL_RenderCopy(r, picture, nullptr, nullptr);
        break;
      case Kind::Fill:
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(r, 100, 50, 25, 255);
        SDL_RenderFillRect(r, nullptr);
        break;
      case Kind::Target:
        SDL_RenderCopy(r, drawnInto, nullptr, nullptr);
        break;
    }
    SDL_RenderPresent(r);
  };
  for (auto until = Clock::now() + std::chrono::seconds(1); Clock::now() < until;) frame();
  const auto start = Clock::now();
  int frames = 0;
  double elapsed = 0;
  while (elapsed < seconds) {
    frame();
    ++frames;
    elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  }
  return frames / elapsed;
}

}  // namespace

int main(int argc, char** argv) {
  const int w = argc > 2 ? std::atoi(argv[1]) : 1920;
  const int h = argc > 2 ? std::atoi(argv[2]) : 1080;
  const double seconds = argc > 3 ? std::atof(argv[3]) : argc == 2 ? std::atof(argv[1]) : 4;
  if (w <= 0 || h <= 0 || seconds <= 0) {
    std::fprintf(stderr, "usage: fill_costs [WIDTH HEIGHT] [SECONDS]\n");
    return 2;
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "fill_costs: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window =
      SDL_CreateWindow("fill_costs", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, 0);
  SDL_Renderer* r = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
  if (!r) {
    std::fprintf(stderr, "fill_costs: %s\n", SDL_GetError());
    SDL_Quit();
    return 1;
  }
  SDL_RendererInfo info;
  SDL_GetRendererInfo(r, &info);
  // A picture of the screen's size, half opaque, in every colour, as a sprite page would be.
  std::vector<Uint32> pixels(static_cast<std::size_t>(w) * h);
  for (std::size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = 0x80000000u | (static_cast<Uint32>(i * 2654435761u) & 0xFFFFFFu);
  SDL_Texture* picture =
      SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
  SDL_Texture* drawnInto =
      SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
  if (!picture || !drawnInto) {
    std::fprintf(stderr, "fill_costs: %s\n", SDL_GetError());
    SDL_Quit();
    return 1;
  }
  SDL_UpdateTexture(picture, nullptr, pixels.data(), w * 4);
  SDL_SetTextureScaleMode(picture, SDL_ScaleModeNearest);
  SDL_SetRenderTarget(r, drawnInto);
  SDL_SetTextureBlendMode(picture, SDL_BLENDMODE_NONE);
  SDL_RenderCopy(r, picture, nullptr, nullptr);
  SDL_SetRenderTarget(r, nullptr);
  SDL_SetTextureBlendMode(drawnInto, SDL_BLENDMODE_NONE);
  SDL_SetTextureScaleMode(drawnInto, SDL_ScaleModeNearest);

  std::printf("fill_costs: %d x %d, renderer %s, %.0f s a kind\n", w, h, info.name, seconds);
  double clearMs = 0;
  for (const Named& k : kKinds) {
    const double fps = framesPerSecond(r, k.kind, picture, drawnInto, seconds);
    const double ms = 1000 / fps;
    if (k.kind == Kind::Clear) clearMs = ms;
    std::printf("  %-8s %6.0f fps  %6.3f ms a frame  %+6.3f ms over clear\n", k.name, fps, ms,
                ms - clearMs);
  }
  SDL_DestroyTexture(drawnInto);
  SDL_DestroyTexture(picture);
  SDL_DestroyRenderer(r);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
