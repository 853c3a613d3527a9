// The headless battle runner.
#include "app/sim.hpp"

#include <signal.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>

#include "app/ironmire_game.hpp"
#include "app/sim_script.hpp"
#include "app/startup.hpp"
#include "battle/auto_player.hpp"
#include "battle/state_dump.hpp"
#include "battlefield/field_pieces.hpp"
#include "battlefield/level_file.hpp"
#include "core/battle_flow.hpp"
#include "core/unit_types.hpp"
#include "engine/backend/headless/headless_audio.hpp"
#include "engine/backend/headless/headless_platform.hpp"
#include "engine/backend/sdl/sdl_renderer.hpp"
#include "engine/backend/sdl/sdl_system.hpp"
#include "engine/core/scene.hpp"
#include "engine/gfx/font_finder.hpp"
#include "engine/io/json.hpp"

namespace ironmire {
namespace {

// The signal that asked the run to stop, 0 while none has. Written only by the handler, which
// does nothing else (a store to a sig_atomic_t is all a handler may safely do here).
volatile std::sig_atomic_t stopSignal = 0;

extern "C" void onStopSignal(int signal) {
  stopSignal = signal;
}

int fail(const std::string& line) {
  std::fprintf(stderr, "ironmire sim: %s\n", line.c_str());
  return 2;
}

bool parseView(const std::string& text, int& w, int& h) {
  const auto x = text.find('x');
  if (x == std::string::npos) return false;
  try {
    std::size_t a = 0, b = 0;
    w = std::stoi(text.substr(0, x), &a);
    h = std::stoi(text.substr(x + 1), &b);
    return a == x && b == text.size() - x - 1 && w >= 320 && h >= 240 && w <= 7680 && h <= 4320;
  } catch (...) {
    return false;
  }
}

// Applies the script's events for one step; `held` tracks keys held for a number of steps.
struct ScriptPlayer {
  std::vector<ScriptEvent> events;
  std::size_t next = 0;
  std::vector<std::pair<long, engine::Key>> releases;  // step at which to let go

  void apply(long step, Ironmire& game) {
    engine::Input& in = game.input();
    for (auto it = releases.begin(); it != releases.end();) {
      if (it->first <= step) {
        in.keyUp(it->second);
        it = releases.erase(it);
      } else {
        ++it;
      }
    }
    while (next < events.size() && events[next].step <= step) {
      const ScriptEvent& e = events[next++];
      if (e.step < step) continue;
      using K = ScriptEvent::Kind;
      switch (e.kind) {
        case K::Key:
          in.keyDown(e.key);
          in.keyUp(e.key);
          break;
        case K::Hold:
          in.keyDown(e.key);
          releases.emplace_back(step + e.holdSteps, e.key);
          break;
        case K::Click:
          in.pointerMove(e.x, e.y);
          in.buttonDown(engine::MouseButton::Left);
          in.buttonUp(engine::MouseButton::Left);
          break;
        case K::Press:
          in.pointerMove(e.x, e.y);
          in.buttonDown(engine::MouseButton::Left);
          break;
        case K::Release:
          in.pointerMove(e.x, e.y);
          in.buttonUp(engine::MouseButton::Left);
          break;
        case K::Move:
          in.pointerMove(e.x, e.y);
          break;
        case K::WheelUp:
          in.wheel(1);
          break;
        case K::WheelDown:
          in.wheel(-1);
          break;
        case K::Trench:
          clickTrench(e.trench, game);
          break;
      }
    }
  }

  // A click in the middle of the trench's pit, in screen coordinates.
  static void clickTrench(int index, Ironmire& game) {
    const auto& list = game.battle().TrenchList;
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return;
    const engine::Scene& s = game.scene();
    if (const auto* t = s.findEvenInactive(list[static_cast<std::size_t>(index)])) {
      engine::Input& in = game.input();
      in.pointerMove(t->x + kBlockPx - s.view.x, t->y + 8 - s.view.y);
      in.buttonDown(engine::MouseButton::Left);
      in.buttonUp(engine::MouseButton::Left);
    }
  }
};

}  // namespace

void catchStopSignals() {
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a read of the script from a pipe gives up at once
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  // A launcher may start the process with them blocked; one sent already is taken now.
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGTERM);
  sigaddset(&stops, SIGINT);
  sigprocmask(SIG_UNBLOCK, &stops, nullptr);
}

void releaseStopSignals() {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  if (stopSignal != 0) std::raise(stopSignal);
}

int runSim(const SimOptions& sim, const AppOptions& app) {
  int viewW = 0, viewH = 0;
  if (!parseView(sim.view, viewW, viewH)) return fail("--view must be WxH, e.g. 1280x720");
  if (sim.difficulty < 0 || sim.difficulty > 3) return fail("--difficulty must be 0 to 3");
  if (sim.campaign < 0 || sim.level < 0) return fail("--campaign and --level start at 0");
  if (sim.lighting != 0 && sim.lighting != 1) return fail("--lighting must be 0 or 1");
  if (sim.steps && (*sim.steps < 0 || *sim.steps > kScriptMaxStep))
    return fail("--steps must be a whole number from 0 to " + std::to_string(kScriptMaxStep));
  if (sim.dumpEvery < 0 || sim.screenshotEvery < 0) return fail("intervals must be 0 or more");
  if (sim.dumpEvery > 0 && !sim.dump) return fail("--dump-every needs --dump");
  if (sim.screenshotEvery > 0 && !sim.screenshotDir)
    return fail("--screenshot-every needs --screenshot-dir");

  AppOptions appOpts = app;
  auto found = resolveFolders(appOpts);
  if (!found) return 2;
  Folders folders = defaultFolders(found->data, found->save);
  if (sim.maps) folders.maps = *sim.maps;
  if (sim.ai) folders.aiTypes = *sim.ai;
  folders.noMaps = sim.noMaps;

  // A level that cannot be used stops the run before anything is built. From the menu the
  // level is chosen there, and the menu copes with a short or missing file itself.
  if (!folders.noMaps && !sim.menu) {
    if (sim.maps && !std::filesystem::exists(folders.maps))
      return fail(engine::shownFileName(*sim.maps) + ": file not found");
    if (std::filesystem::exists(folders.maps)) {
      LevelLoad load = loadLevel(folders.maps, sim.campaign, sim.level);
      if (load.fault) return fail(load.fault->text());
    }
  }

  std::vector<ScriptEvent> events;
  if (sim.input) {
    std::string error;
    std::optional<std::vector<ScriptEvent>> parsed;
    const std::string shown = engine::shownFileName(*sim.input);
    if (*sim.input == "-") {
      parsed = parseScript(std::cin, error);
    } else {
      std::ifstream file(*sim.input);
      if (!file) return fail(shown + ": cannot be read");
      parsed = parseScript(file, error);
    }
    if (!parsed) return fail(shown + ": " + error);
    events = std::move(*parsed);
  }

  std::ofstream dumpFile;
  std::ostream* dumpOut = nullptr;
  if (sim.dump) {
    if (*sim.dump == "-") {
      dumpOut = &std::cout;
    } else {
      dumpFile.open(*sim.dump);
      if (!dumpFile) return fail(engine::shownFileName(*sim.dump) + ": cannot be written");
      dumpOut = &dumpFile;
    }
  }
  if (sim.screenshotDir) {
    std::error_code ec;
    std::filesystem::create_directories(*sim.screenshotDir, ec);
    if (ec) return fail(engine::shownFileName(*sim.screenshotDir) + ": " + ec.message());
  }

  engine::SdlLibrary sdl(false);
  if (!sdl.ok()) return fail("SDL could not start: " + sdl.error());
  std::optional<engine::FontFiles> fonts;
  if (sim.screenshotEvery > 0) {
    std::string error;
    fonts = engine::findFonts(error);
    if (!fonts) {
      std::fprintf(stderr, "ironmire sim: %s\n", error.c_str());
      return 1;
    }
  }

  // Headless sound only counts time: nothing is rendered, so nothing is kept.
  Assets assets =
      loadAssets(folders.data, std::make_shared<engine::SdlImageDecoder>(), /*keepSounds=*/false);
  engine::HeadlessWindow window(viewW, viewH, sim.phone);
  engine::HeadlessAudio audio(&assets.sounds);
  IronmireGame game({window, audio, assets.sprites}, folders, !sim.menu);
  game.forceView(viewW, viewH);
  game.random().seed(sim.seed);
  GameState& st = game.state();
  choose_level(st, sim.campaign, sim.level, sim.difficulty);
  game.forceLighting(sim.lighting);  // over ironmire.ini, which the boot and the menu read
  game.stepParticles(sim.screenshotEvery > 0);  // only pictures show them

  // Screenshots are the drawing surface: the view, which the view scale makes smaller than the
  // window (1280 x 720 for a 1920 x 1080 window under "auto"; the window zooms it up) and a
  // phone's view rule its own size; the renderer follows the surface's size.
  std::unique_ptr<engine::SdlRenderer> shots;
  int shotW = 0, shotH = 0;
  auto shotRenderer = [&]() -> engine::SdlRenderer* {
    if (!shots || shotW != window.surfaceWidth() || shotH != window.surfaceHeight()) {
      shotW = window.surfaceWidth();
      shotH = window.surfaceHeight();
      shots =
          engine::SdlRenderer::offscreen(shotW, shotH, assets.sprites, fonts ? &*fonts : nullptr);
    }
    return shots.get();
  };

  game.start();
  if (!sim.menu && game.scene().name() != kSceneBattle)
    return fail(st.lastError.empty() ? "the battle did not start" : st.lastError);

  if (sim.autoplay && !sim.menu) game.scene().create<AutoPlayer>(0, 0);

  ScriptPlayer script;
  script.events = std::move(events);
  const long maxSteps = sim.steps.value_or(kSimMaxSteps);
  MessageLog messages;
  messages.observe(game.scene());
  std::vector<std::string> sounds;
  auto writeDump = [&](long step) {
    auto played = audio.takePlayed();
    sounds.insert(sounds.end(), played.begin(), played.end());
    *dumpOut << dumpState(game, step, sounds, messages.take()).dump() << "\n";
    sounds.clear();
  };
  auto decided = [&] {
    const BattleParts* parts = battle_parts(game.scene());
    return parts && parts->flow->gameOver;
  };

  const auto started = std::chrono::steady_clock::now();
  long step = 0;
  std::size_t peakUnits = 0;
  // A stop signal ends the run between two steps, so the last dump is of a whole step.
  while (step < maxSteps && !game.ended() && stopSignal == 0) {
    ++step;
    script.apply(step, game);
    game.step();
    // From the menu, each battle the run enters gets its built-in player.
    if (sim.menu && sim.autoplay && game.scene().name() == kSceneBattle &&
        !game.scene().exists(AutoPlayer::kType))
      game.scene().create<AutoPlayer>(0, 0);
    messages.observe(game.scene());
    audio.update(1000 / kSceneSpeed);
    peakUnits = std::max(peakUnits, game.scene().count(kTokenType));
    if (sim.screenshotEvery > 0 && step % sim.screenshotEvery == 0) {
      engine::SdlRenderer* shot = shotRenderer();
      if (!shot) return fail("the offscreen renderer could not be made");
      shot->drawFrame([&game](engine::Renderer& r) { game.draw(r); });
      char name[32];
      std::snprintf(name, sizeof name, "step-%06ld.png", step);
      std::string error;
      if (!shot->savePng(std::filesystem::path(*sim.screenshotDir) / name, error))
        return fail(error);
    }
    if (dumpOut && sim.dumpEvery > 0 && step % sim.dumpEvery == 0) writeDump(step);
    if (!sim.steps && decided()) break;
  }
  const double wallS =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (dumpOut && (sim.dumpEvery == 0 || step % sim.dumpEvery != 0)) writeDump(step);
  if (dumpOut) dumpOut->flush();
  if (sim.stats)
    std::fprintf(stderr, "steps=%ld wall_s=%.3f steps_per_s=%.0f peak_units=%zu\n", step, wallS,
                 wallS > 0 ? step / wallS : 0.0, peakUnits);
  if (stopSignal != 0) return kSimStoppedBase + stopSignal;
  return 0;
}

}  // namespace ironmire
