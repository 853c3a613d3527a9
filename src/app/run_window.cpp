// The windowed game: SDL backends, the asset banks, and the loop that paces steps in real time,
// records every battle played and plays replays over the game.
#include "app/run_window.hpp"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <optional>
#include <thread>
#include <utility>

#include "app/ironmire_game.hpp"
#include "app/replay_input.hpp"
#include "app/replay_viewer.hpp"
#include "app/startup.hpp"
#include "battle/state_dump.hpp"
#include "engine/audio/sound_bank.hpp"
#include "engine/backend/headless/headless_audio.hpp"
#include "engine/backend/posix/spawn_url_opener.hpp"
#include "engine/backend/sdl/sdl_audio.hpp"
#include "engine/backend/sdl/sdl_renderer.hpp"
#include "engine/backend/sdl/sdl_system.hpp"
#include "engine/core/key_map.hpp"
#include "engine/gfx/font_finder.hpp"
#include "engine/gfx/sprite_bank.hpp"
#include "engine/io/json.hpp"
#include "shell/display.hpp"
#include "shell/ironmire.hpp"
#include "shell/sound.hpp"
#include "ui/main_menu.hpp"

namespace ironmire {
namespace {

using Clock = std::chrono::steady_clock;

bool displayNamed() {
  auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
  };
  return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("SDL_VIDEODRIVER");
}

// Runs `job` on a thread of its own, or here when the system has no thread to give.
template <class Job>
auto inBackground(Job job) {
  return std::async(std::launch::async | std::launch::deferred, std::move(job));
}

// Opening SDL's video and the window is most of a start, and waits on the display and the
// graphics driver: the asset banks, the window's icon and the fonts are read meanwhile, on
// threads of their own. None of them touches SDL's video.
struct Loaded {
  Assets assets;
  std::optional<engine::Image> icon;
};
struct Loading {
  std::future<Loaded> loaded;
  std::future<std::pair<std::optional<engine::FontFiles>, std::string>> fonts;
};

// `menuFirst`: the main menu is the first scene: the art of its opening view is made (read
// from the cache, or rasterised on a first start) meanwhile too, not after the window is open
// and the menu's first frame asks for it. The rest of the menu's art is made after that frame.
Loading startLoading(const Folders& folders, std::shared_ptr<engine::SdlImageDecoder> decoder,
                     bool menuFirst) {
  Loading loading;
  loading.loaded = inBackground([data = folders.data, decoder, menuFirst] {
    Loaded out{loadAssets(data, decoder, /*keepSounds=*/true), {}};
    startupMark("assets loaded");
    if (menuFirst) {
      const engine::SpriteBank& bank = out.assets.sprites;
      std::vector<const engine::Sprite*> opening;
      for (std::string_view name : kMenuOpeningSprites) opening.push_back(bank.find(name));
      bank.prepare(opening);
    }
    startupMark("menu art made");
    std::string iconError;
    out.icon =
        decoder->load(data / "assets" / "sprites" / "menu" / "window_icon.svg", 64, 64, iconError);
    decoder->threadEnds();
    startupMark("icon decoded");
    engine::SdlAudio::loadLibrary();
    startupMark("mixer loaded");
    return out;
  });
  loading.fonts = inBackground([] {
    std::string error;
    auto fonts = engine::findFonts(error);
    startupMark("fonts found");
    return std::pair{std::move(fonts), std::move(error)};
  });
  return loading;
}

int windowFault(const std::string& line) {
  std::fprintf(stderr, "ironmire: %s\n", line.c_str());
  return 1;
}

// Every battle the window plays, recorded from its creation to its decision (or to the step
// before it was left) and kept in the save folder's replays/. Each battle draws its own seed
// from the game's generator as it is created, which the replay keeps.
class WindowRecording {
 public:
  explicit WindowRecording(IronmireGame& game) : game_(game) {
    game.onBattleStarting([this](IronmireGame& g) { begin(g); });
  }
  // Before each step: the input the battle's step will see.
  void beforeStep() {
    if (game_.scene().name() == kSceneBattle) recorder_.beforeStep(game_.input());
  }
  // After each step: the battle decided, or left.
  void afterStep() {
    if (!recorder_.recording()) return;
    const BattleParts* parts = battle_parts(game_.scene());
    if (!parts) {
      finish(recorder_.steps() - 1, kNobody, game_.battle().Time);
      return;
    }
    levelName_ = parts->level->levelName;
    if (parts->flow->gameOver == 1)
      game_.state().battleReplay =
          finish(recorder_.steps(), parts->flow->winner, parts->flow->clockText());
  }
  // The window closed: what was played is kept.
  void close() {
    if (recorder_.recording()) finish(recorder_.steps(), kNobody, "");
  }

 private:
  void begin(IronmireGame& game) {
    if (recorder_.recording()) finish(recorder_.steps() - 1, kNobody, game.battle().Time);
    const std::uint64_t seed = game.random().nextBits();
    game.random().seed(seed);
    const GameState& st = game.state();
    ReplayHead head;
    stamp_game_files(head, game.folders());
    head.seed = seed;
    head.campaign = st.Campaign;
    head.level = st.Map;
    head.difficulty = st.Difficulty;
    head.viewWidth = st.viewWidth;
    head.viewHeight = st.viewHeight;
    head.phone = game.window().isPhone();
    head.lighting = st.LightingOn == 1 ? 1 : 0;
    head.recorded = replay_time_now();
    levelName_.clear();
    recorder_.begin(std::move(head), game.input());
  }
  // Saves the replay; the file's path, or "" when there was nothing to keep or it failed.
  std::string finish(long lastStep, int winner, const std::string& clock) {
    Replay replay = recorder_.finish(lastStep, winner, clock);
    if (replay.head.steps < 1) return {};
    replay.head.levelName = levelName_;
    std::string fault;
    auto file = save_replay(game_.folders().save, replay.head, formatReplay(replay), fault);
    if (!file) {
      if (!warned_) std::fprintf(stderr, "ironmire: the replay %s\n", fault.c_str());
      warned_ = true;
      return {};
    }
    return file->string();
  }

  IronmireGame& game_;
  BattleRecorder recorder_;
  std::string levelName_;
  bool warned_ = false;
};

// The frames drawn and steps run each second, with the renderer's counts (tools/frame-figures).
class FrameFigures {
 public:
  void add(const engine::SdlRenderer& renderer, int steps) {
    ++frames_;
    steps_ += steps;
    const auto& c = renderer.counts();
    pictures_ += c.pictures;
    culled_ += c.culled;
    pixels_ += c.pixels;
    backdrop_ += c.backdrop;
    backdropPixels_ += c.backdropPixels;
  }
  void printEachSecond() {
    if (Clock::now() - start_ < std::chrono::seconds(1)) return;
    // A frame on average: the pictures the game asked for, those culled off the view, the
    // pixels those drawn cover, and how many of them and their pixels were the backdrop's
    // (tools/frame-figures draws as much beside it in tools/frame_limit).
    const long frames = std::max(1, frames_);
    const double perFrame = 1.0 / frames;
    std::fprintf(stderr,
                 "frames: fps=%d steps=%d pictures=%ld culled=%ld pixels=%.0f backdrop=%ld "
                 "backdrop_pixels=%.0f\n",
                 frames_, steps_, pictures_ / frames, culled_ / frames, pixels_ * perFrame,
                 backdrop_ / frames, backdropPixels_ * perFrame);
    *this = FrameFigures{};
    start_ += std::chrono::seconds(1);
  }

 private:
  Clock::time_point start_ = Clock::now();
  int frames_ = 0, steps_ = 0;
  long pictures_ = 0, culled_ = 0, backdrop_ = 0;
  double pixels_ = 0, backdropPixels_ = 0;
};

// The loop: events, the steps owed at the game's pace (a battle's at its speed), one frame
// drawn on every pass, so drawing runs as fast as the display lets it. A replay asked for
// plays over the game, which waits beneath it.
class WindowLoop {
 public:
  WindowLoop(const AppOptions& options, engine::SdlWindow& window, engine::SdlRenderer& renderer,
             engine::Audio& audio, const engine::SpriteBank& sprites, IronmireGame& game)
      : options_(options),
        window_(window),
        renderer_(renderer),
        audio_(audio),
        sprites_(sprites),
        game_(game),
        recording_(game) {}

  int run();

 private:
  // The time one step of the scene shown takes at its pace.
  double stepMs() const;
  // The steps the time since the last pass owes; false when the window closed.
  int stepGame(double elapsedMs);
  void openReplay(const std::string& file);
  void viewerFrame(double elapsedMs);
  bool writeReplayDump();
  void present(int steps);

  const AppOptions& options_;
  engine::SdlWindow& window_;
  engine::SdlRenderer& renderer_;
  engine::Audio& audio_;
  const engine::SpriteBank& sprites_;
  IronmireGame& game_;
  WindowRecording recording_;
  std::unique_ptr<ReplayViewer> viewer_;
  std::unique_ptr<engine::Input> viewerInput_;  // the window's events while a replay plays
  double owedMs_ = 0;
  bool presented_ = false;
  FrameFigures figures_;
};

double WindowLoop::stepMs() const {
  const bool battle = game_.scene().name() == kSceneBattle;
  return 1000.0 / (game_.scene().stepsPerSecond() * (battle ? game_.state().speed : 1));
}

int WindowLoop::stepGame(double elapsedMs) {
  owedMs_ += elapsedMs;
  const double stepMs = this->stepMs();
  // After a stall, drop the backlog rather than race through it.
  if (owedMs_ > std::max(stepMs * 5, 150.0)) owedMs_ = stepMs;
  int steps = 0;
  while (owedMs_ >= stepMs && !game_.ended()) {
    recording_.beforeStep();
    game_.step();
    recording_.afterStep();
    owedMs_ -= stepMs;
    ++steps;
  }
  return steps;
}

void WindowLoop::openReplay(const std::string& file) {
  std::string error;
  viewer_ = ReplayViewer::open(file, {window_, audio_, sprites_}, game_.folders(), error);
  if (!viewer_) {
    std::fprintf(stderr, "ironmire: %s\n", error.c_str());
    game_.state().lastError = error;
    return;
  }
  stop_music(game_, kMenuTheme);  // the battle's own music plays
  viewer_->setSpeed(options_.replaySpeed);
  viewerInput_ = std::make_unique<engine::Input>();
  // The player's own keys, and Space for the viewer's pause unless the player gave it to
  // another key (the battle itself has no use for it).
  viewerInput_->keyMap() = game_.input().keyMap();
  viewerInput_->keyMap().bind(engine::Key::Space, {"Space"});
}

void WindowLoop::viewerFrame(double elapsedMs) {
  viewer_->frame(*viewerInput_, elapsedMs);
  viewerInput_->endStep();
  if (!viewer_->closed()) return;
  viewer_.reset();
  game_.gotoScene(kSceneMainMenu);  // the menu again, with its music
  owedMs_ = 0;
}

bool WindowLoop::writeReplayDump() {
  std::ofstream out(*options_.replayDump);
  out << dumpState(viewer_->game(), viewer_->step(), {}).dump() << "\n";
  if (!out)
    std::fprintf(stderr, "ironmire: %s: cannot be written\n",
                 engine::shownFileName(*options_.replayDump).c_str());
  return static_cast<bool>(out);
}

void WindowLoop::present(int steps) {
  renderer_.drawFrame([this](engine::Renderer& r) {
    if (viewer_)
      viewer_->draw(r);
    else
      game_.draw(r);
  });
  if (!presented_) startupMark("first frame drawn");
  renderer_.present();
  if (!presented_) startupMark("first frame presented");
  window_.show();
  figures_.add(renderer_, steps);
  if (options_.printStartup && !presented_) {
    const auto at = Clock::now();
    std::fprintf(
        stderr, "startup: first_frame_ms=%.1f first_frame_monotonic_ns=%lld\n",
        std::chrono::duration<double, std::milli>(at - processStart()).count(),
        static_cast<long long>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count()));
  }
  if (!presented_ && game_.scene().name() == kSceneMainMenu) {
    // The panes' art, into the cache while the player looks at the menu: opening a pane then
    // reads it rather than rasterising it in the middle of the slide.
    sprites_.makeAhead(sprites_.spritesIn("menu"));
  }
  presented_ = true;
  if (options_.printFrames) figures_.printEachSecond();
}

int WindowLoop::run() {
  if (options_.replay) openReplay(*options_.replay);
  if (options_.replay && !viewer_) return 2;
  auto last = Clock::now();
  // The first step is owed at once: the first frame shows as soon as it can be drawn, not a
  // step's time later.
  owedMs_ = stepMs();
  while (!game_.ended()) {
    bool targetsReset = false;
    if (!window_.pumpEvents(viewer_ ? *viewerInput_ : game_.input(), targetsReset)) break;
    if (targetsReset) renderer_.invalidateTextures();
    if (window_.takeFullscreenRequest()) toggle_fullscreen(game_);
    const auto now = Clock::now();
    const double elapsedMs = std::chrono::duration<double, std::milli>(now - last).count();
    last = now;
    int steps = 0;
    if (viewer_) {
      const long before = viewer_->step();
      viewerFrame(elapsedMs);
      if (viewer_) steps = static_cast<int>(viewer_->step() - before);
      if (viewer_ && options_.replayDump && viewer_->atEnd()) return writeReplayDump() ? 0 : 1;
    } else {
      steps = stepGame(elapsedMs);
      if (!game_.state().replayRequest.empty())
        openReplay(std::exchange(game_.state().replayRequest, std::string()));
    }
    if (game_.ended()) break;
    audio_.update(static_cast<int>(elapsedMs + 0.5));
    if (!presented_ && steps == 0) {
      // Nothing to show before the first step.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    present(steps);
  }
  recording_.close();
  return 0;
}

}  // namespace

int runWindowed(const AppOptions& options) {
  auto folders = resolveFolders(options);
  if (!folders) return 1;
  if (options.replay) {  // refused before any window opens
    std::string error;
    auto replay = readReplayFile(*options.replay, error);
    if (replay) error = replay_refusal(replay->head, defaultFolders(folders->data, folders->save));
    if (!replay || !error.empty()) {
      std::fprintf(stderr, "ironmire: %s%s\n",
                   replay ? (engine::shownFileName(*options.replay) + ": ").c_str() : "",
                   error.c_str());
      return 2;
    }
  }
  if (!displayNamed()) return windowFault("no display to open a window on (DISPLAY is not set)");
  // Blocks of a megabyte and more (sprites' pixels, pictures being rasterised, page textures,
  // decoded files) are mapped on their own and unmapped when freed. Left to itself the heap
  // raises that bound to the largest block freed so far (32 MB at most), after which such
  // blocks come from the threads' heaps, where what is freed is seldom reused and stays
  // resident: a zoomed window's battle held some 45 MB more at its peak that way.
  ::mallopt(M_MMAP_THRESHOLD, 1 << 20);
  Loading loading =
      startLoading(*folders, std::make_shared<engine::SdlImageDecoder>(), !options.directBattle);
  startupMark("loading started");
  engine::SdlLibrary sdl(true);
  startupMark("SDL video up");
  if (!sdl.ok()) return windowFault("no display to open a window on (" + sdl.error() + ")");
  std::string error;
  auto window = engine::SdlWindow::create("Ironmire", error, options.phone);
  if (!window) return windowFault("no window could be opened (" + error + ")");
  startupMark("window made");
  auto [fonts, fontError] = loading.fonts.get();
  if (!fonts) return windowFault(fontError);
  Loaded ready = loading.loaded.get();
  Assets& assets = ready.assets;
  startupMark("loading joined");
  if (ready.icon) window->setIcon(*ready.icon);
  // What the loading threads parsed and let go stays in their own heaps, where the game's
  // thread never reuses it: given back now, it does not add to the window's peak memory.
  ::malloc_trim(0);
  engine::SdlAudio sdlAudio(assets.sounds);
  engine::HeadlessAudio silentAudio(&assets.sounds);
  engine::Audio* audio = &sdlAudio;
  startupMark("audio opened");
  if (!sdlAudio.ok()) {
    std::fprintf(stderr, "ironmire: no sound device; playing silently\n");
    audio = &silentAudio;
  }

  engine::SpawnUrlOpener opener;  // outlives the game
  engine::SdlRenderer renderer(window->renderer(), assets.sprites, &*fonts);
  IronmireGame game({*window, *audio, assets.sprites}, defaultFolders(folders->data, folders->save),
                    options.directBattle.has_value());
  game.setUrlOpener(opener);
  startupMark("game made");
  if (const auto& direct = options.directBattle)
    choose_level(game.state(), direct->campaign, direct->level, direct->difficulty);
  // The game's only clock-based seed: a new battle each time the game is played.
  game.random().seed(options.seed
                         ? *options.seed
                         : static_cast<std::uint64_t>(Clock::now().time_since_epoch().count()));
  WindowLoop loop(options, *window, renderer, *audio, assets.sprites, game);
  game.start();
  startupMark("game started");
  const int status = loop.run();
  if (options.printStartup) std::fprintf(stderr, "startup: peak_rss_kb=%ld\n", peakRssKb());
  return status;
}

}  // namespace ironmire
