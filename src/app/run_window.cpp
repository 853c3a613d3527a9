// The windowed game: SDL backends, the asset banks, and the loop that paces steps in real time.
#include "app/run_window.hpp"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <optional>
#include <thread>
#include <utility>

#include "app/ironmire_game.hpp"
#include "app/startup.hpp"
#include "engine/audio/sound_bank.hpp"
#include "engine/backend/headless/headless_audio.hpp"
#include "engine/backend/posix/spawn_url_opener.hpp"
#include "engine/backend/sdl/sdl_audio.hpp"
#include "engine/backend/sdl/sdl_renderer.hpp"
#include "engine/backend/sdl/sdl_system.hpp"
#include "engine/gfx/font_finder.hpp"
#include "engine/gfx/sprite_bank.hpp"
#include "shell/display.hpp"
#include "shell/ironmire.hpp"

namespace ironmire {

using Clock = std::chrono::steady_clock;

namespace {

// Runs `job` on a thread of its own, or here when the system has no thread to give.
template <class Job>
auto inBackground(Job job) {
  return std::async(std::launch::async | std::launch::deferred, std::move(job));
}

}  // namespace

int runWindowed(const AppOptions& options) {
  auto folders = resolveFolders(options);
  if (!folders) return 1;

  auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
  };
  if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("SDL_VIDEODRIVER")) {
    std::fprintf(stderr, "ironmire: no display to open a window on (DISPLAY is not set)\n");
    return 1;
  }
  // Opening SDL's video and the window is most of a start, and waits on the display and the
  // graphics driver: the asset banks, the window's icon and the fonts are read meanwhile, on
  // threads of their own. None of them touches SDL's video.
  auto decoder = std::make_shared<engine::SdlImageDecoder>();
  struct Loaded {
    Assets assets;
    std::optional<engine::Image> icon;
  };
  const bool menuFirst = !options.directBattle;
  auto loaded = inBackground([&folders, decoder, menuFirst] {
    Loaded out{loadAssets(folders->data, decoder, /*keepSounds=*/true), {}};
    // The main menu, the first scene, draws from the menu's art alone: its pixels are made
    // (read from the cache, or rasterised on a first start) meanwhile too, not after the
    // window is open and the menu's first frame asks for them.
    if (menuFirst) out.assets.sprites.prepare(out.assets.sprites.spritesIn("menu"));
    std::string iconError;
    out.icon = decoder->load(folders->data / "assets" / "sprites" / "menu" / "window_icon.svg", 64,
                             64, iconError);
    decoder->threadEnds();
    engine::SdlAudio::loadLibrary();
    return out;
  });
  auto fontsFound = inBackground([] {
    std::string error;
    auto fonts = engine::findFonts(error);
    return std::pair{std::move(fonts), std::move(error)};
  });

  engine::SdlLibrary sdl(true);
  if (!sdl.ok()) {
    std::fprintf(stderr, "ironmire: no display to open a window on (%s)\n", sdl.error().c_str());
    return 1;
  }
  std::string error;
  auto window = engine::SdlWindow::create("Ironmire", error, options.phone);
  if (!window) {
    std::fprintf(stderr, "ironmire: no window could be opened (%s)\n", error.c_str());
    return 1;
  }
  auto [fonts, fontError] = fontsFound.get();
  if (!fonts) {
    std::fprintf(stderr, "ironmire: %s\n", fontError.c_str());
    return 1;
  }
  Loaded ready = loaded.get();
  Assets& assets = ready.assets;
  if (ready.icon) window->setIcon(*ready.icon);
  // What the loading threads parsed and let go stays in their own heaps, where the game's
  // thread never reuses it: given back now, it does not add to the window's peak memory.
  ::malloc_trim(0);

  engine::SdlAudio sdlAudio(assets.sounds);
  engine::HeadlessAudio silentAudio(&assets.sounds);
  engine::Audio* audio = &sdlAudio;
  if (!sdlAudio.ok()) {
    std::fprintf(stderr, "ironmire: no sound device; playing silently\n");
    audio = &silentAudio;
  }

  engine::SpawnUrlOpener opener;  // outlives the game
  engine::SdlRenderer renderer(window->renderer(), assets.sprites, &*fonts);
  IronmireGame game({*window, *audio, assets.sprites}, defaultFolders(folders->data, folders->save),
                    options.directBattle.has_value());
  game.setUrlOpener(opener);
  if (const auto& direct = options.directBattle)
    choose_level(game.state(), direct->campaign, direct->level, direct->difficulty);
  // The game's only clock-based seed: a new battle each time the game is played.
  game.random().seed(options.seed
                         ? *options.seed
                         : static_cast<std::uint64_t>(Clock::now().time_since_epoch().count()));
  game.start();

  // The battle steps at its own pace (30 a second); a frame is drawn on every pass of the loop,
  // so drawing runs as fast as the display lets it (its refresh, where it waits for one).
  auto last = Clock::now();
  double owedMs = 0;
  bool presented = false;
  auto secondStart = last;
  int framesThisSecond = 0, stepsThisSecond = 0;
  long picturesThisSecond = 0, culledThisSecond = 0;
  long backdropThisSecond = 0;
  double pixelsThisSecond = 0, backdropPixelsThisSecond = 0;
  while (!game.ended()) {
    bool targetsReset = false;
    if (!window->pumpEvents(game.input(), targetsReset)) break;
    if (targetsReset) renderer.invalidateTextures();
    if (window->takeFullscreenRequest()) toggle_fullscreen(game);

    const auto now = Clock::now();
    const double elapsedMs = std::chrono::duration<double, std::milli>(now - last).count();
    last = now;
    owedMs += elapsedMs;
    const double stepMs = 1000.0 / game.scene().stepsPerSecond();
    // After a stall, drop the backlog rather than race through it.
    if (owedMs > stepMs * 5) owedMs = stepMs;
    while (owedMs >= stepMs && !game.ended()) {
      game.step();
      owedMs -= stepMs;
      ++stepsThisSecond;
    }
    if (game.ended()) break;
    audio->update(static_cast<int>(elapsedMs + 0.5));
    if (!presented && stepsThisSecond == 0) {
      // Nothing to show before the first step.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    renderer.drawFrame([&game](engine::Renderer& r) { game.draw(r); });
    renderer.present();
    window->show();
    ++framesThisSecond;
    picturesThisSecond += renderer.counts().pictures;
    culledThisSecond += renderer.counts().culled;
    pixelsThisSecond += renderer.counts().pixels;
    backdropThisSecond += renderer.counts().backdrop;
    backdropPixelsThisSecond += renderer.counts().backdropPixels;
    if (options.printStartup && !presented) {
      const auto at = Clock::now();
      std::fprintf(
          stderr, "startup: first_frame_ms=%.1f first_frame_monotonic_ns=%lld\n",
          std::chrono::duration<double, std::milli>(at - processStart()).count(),
          static_cast<long long>(
              std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count()));
    }
    presented = true;
    if (options.printFrames && Clock::now() - secondStart >= std::chrono::seconds(1)) {
      // A frame on average: the pictures the game asked for, those culled off the view, the
      // pixels those drawn cover, and how many of them and their pixels were the backdrop's
      // (tools/frame-figures draws as much beside it in tools/frame_limit).
      const long frames = std::max(1, framesThisSecond);
      const double perFrame = 1.0 / frames;
      std::fprintf(stderr,
                   "frames: fps=%d steps=%d pictures=%ld culled=%ld pixels=%.0f backdrop=%ld "
                   "backdrop_pixels=%.0f\n",
                   framesThisSecond, stepsThisSecond, picturesThisSecond / frames,
                   culledThisSecond / frames, pixelsThisSecond * perFrame,
                   backdropThisSecond / frames, backdropPixelsThisSecond * perFrame);
      framesThisSecond = stepsThisSecond = 0;
      picturesThisSecond = culledThisSecond = backdropThisSecond = 0;
      pixelsThisSecond = backdropPixelsThisSecond = 0;
      secondStart += std::chrono::seconds(1);
    }
  }
  if (options.printStartup) std::fprintf(stderr, "startup: peak_rss_kb=%ld\n", peakRssKb());
  return 0;
}

}  // namespace ironmire
