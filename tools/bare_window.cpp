// bare_window: the floor for the game's start-up figure. Opens a window the way the game does
// (SDL video, the same size and renderer flags, full screen as a first start is), clears it,
// presents one frame and quits, printing when that frame was presented and the peak memory, in
// the lines the game prints under --print-startup, so tools/startup-figures can put the two side
// by side.
//   bare_window [--windowed]
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

const auto kStart = std::chrono::steady_clock::now();

long peakRssKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  const bool windowed = argc > 1 && std::strcmp(argv[1], "--windowed") == 0;
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "bare_window: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        1280, 720, SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window) {
    std::fprintf(stderr, "bare_window: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Renderer* r =
      SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (!r) r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (!r) {
    std::fprintf(stderr, "bare_window: %s\n", SDL_GetError());
    return 1;
  }
  // Before the window is shown, as the game sets the player's "fullscreen" (on by default).
  if (!windowed) SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
  }
  SDL_SetRenderDrawColor(r, 40, 40, 40, 255);
  SDL_RenderClear(r);
  SDL_RenderPresent(r);
  SDL_ShowWindow(window);
  const auto now = std::chrono::steady_clock::now();
  SDL_RendererInfo info;
  const char* driver = SDL_GetRendererInfo(r, &info) == 0 ? info.name : "?";
  std::fprintf(
      stderr, "startup: first_frame_ms=%.1f first_frame_monotonic_ns=%lld renderer=%s\n",
      std::chrono::duration<double, std::milli>(now - kStart).count(),
      static_cast<long long>(
          std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count()),
      driver);
  SDL_DestroyRenderer(r);
  SDL_DestroyWindow(window);
  SDL_Quit();
  std::fprintf(stderr, "startup: peak_rss_kb=%ld\n", peakRssKb());
  return 0;
}
