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
#include "app/replay_file.hpp"
#include "app/replay_input.hpp"
#include "app/script_player.hpp"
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
#include "engine/io/temp_files.hpp"

namespace ironmire {
namespace {

// The signal that asked the run to stop, 0 while none has. Written only by the handler, which
// does nothing else (a store to a sig_atomic_t is all a handler may safely do here).
volatile std::sig_atomic_t stopSignal = 0;

// Only notes the signal. The loop in runSim looks at it between steps and works out the exit
// status from it, so a later signal of another kind replaces the number.
extern "C" void onStopSignal(int signal) {
  stopSignal = signal;
}

// Prints the fault and hands back status 2, so that a caller can report and leave in one `return
// fail(...)`.
int fail(const std::string& line) {
  std::fprintf(stderr, "ironmire sim: %s\n", line.c_str());
  return 2;
}

// Each half must be used up by stoi to its last character: "1280x720" gives a = 4 and b = 3, the
// lengths of both halves, while "1280x720p" gives b = 3 against 4 and is refused. An empty half or
// a number too big for an int makes stoi throw, which also counts as a bad view. `w` and `h` may
// have been written even when the result is false.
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

// The options' own faults, before anything is read.
std::optional<std::string> optionFault(const SimOptions& sim, int& viewW, int& viewH) {
  if (!parseView(sim.view, viewW, viewH)) return "--view must be WxH, e.g. 1280x720";
  if (sim.difficulty < 0 || sim.difficulty > 3) return "--difficulty must be 0 to 3";
  if (sim.campaign < 0 || sim.level < 0) return "--campaign and --level start at 0";
  if (sim.lighting != 0 && sim.lighting != 1) return "--lighting must be 0 or 1";
  if (sim.steps && (*sim.steps < 0 || *sim.steps > kScriptMaxStep))
    return "--steps must be a whole number from 0 to " + std::to_string(kScriptMaxStep);
  if (sim.dumpEvery < 0 || sim.screenshotEvery < 0) return "intervals must be 0 or more";
  if (sim.dumpEvery > 0 && !sim.dump) return "--dump-every needs --dump";
  if (sim.screenshotEvery > 0 && !sim.screenshotDir)
    return "--screenshot-every needs --screenshot-dir";
  if ((sim.record || sim.replay) && sim.menu)
    return "--record and --replay are for a battle started at once, not from --menu";
  if (sim.record && sim.noMaps) return "--record needs a level file, not --no-maps";
  return std::nullopt;
}

// --replay: the recorded battle's settings, steps and input stand in for the options'.
std::optional<std::string> takeReplay(SimOptions& sim, std::optional<Replay>& replay) {
  std::string error;
  replay = readReplayFile(*sim.replay, error);
  if (!replay) return error;
  const ReplayHead& h = replay->head;
  sim.campaign = h.campaign;
  sim.level = h.level;
  sim.difficulty = h.difficulty;
  sim.view = std::to_string(h.viewWidth) + "x" + std::to_string(h.viewHeight);
  sim.phone = h.phone;
  sim.lighting = h.lighting;
  sim.seed = h.seed;
  sim.autoplay = h.autoplay;
  if (!sim.steps) sim.steps = h.steps;
  return std::nullopt;
}

std::optional<Folders> simFolders(const SimOptions& sim, const AppOptions& app) {
  auto found = resolveFolders(app);
  if (!found) return std::nullopt;
  Folders folders = defaultFolders(found->data, found->save);
  if (sim.maps) folders.maps = *sim.maps;
  if (sim.ai) folders.aiTypes = *sim.ai;
  folders.noMaps = sim.noMaps;
  return folders;
}

// A level that cannot be used stops the run before anything is built. From the menu the level
// is chosen there, and the menu copes with a short or missing file itself.
std::optional<std::string> levelFault(const SimOptions& sim, const Folders& folders) {
  if (folders.noMaps || sim.menu) return std::nullopt;
  if (sim.maps && !std::filesystem::exists(folders.maps))
    return engine::shownFileName(*sim.maps) + ": file not found";
  if (std::filesystem::exists(folders.maps)) {
    LevelLoad load = loadLevel(folders.maps, sim.campaign, sim.level);
    if (load.fault) return load.fault->text();
  }
  return std::nullopt;
}

std::optional<std::string> readScript(const std::string& name, std::vector<ScriptEvent>& events) {
  std::string error;
  std::optional<std::vector<ScriptEvent>> parsed;
  const std::string shown = engine::shownFileName(name);
  if (name == "-") {
    parsed = parseScript(std::cin, error);
  } else {
    std::ifstream file(name);
    if (!file) return shown + ": cannot be read";
    parsed = parseScript(file, error);
  }
  if (!parsed) return shown + ": " + error;
  events = std::move(*parsed);
  return std::nullopt;
}

// Where the dumps go: standard output, or a file opened before the run.
struct DumpTarget {
  std::ofstream file;
  std::ostream* out = nullptr;

  std::optional<std::string> open(const std::optional<std::string>& name) {
    if (!name) return std::nullopt;
    if (*name == "-") {
      out = &std::cout;
      return std::nullopt;
    }
    file.open(*name);
    if (!file) return engine::shownFileName(*name) + ": cannot be written";
    out = &file;
    return std::nullopt;
  }
};

// The headless game with what a run adds to it: the built-in player, the script, the replay
// being recorded, the message log, the screenshots.
class SimRun {
 public:
  SimRun(const SimOptions& sim, Folders folders, int viewW, int viewH,
         const engine::FontFiles* fonts)
      : sim_(sim),
        fonts_(fonts),
        // Headless sound only counts time: nothing is rendered, so nothing is kept.
        assets_(loadAssets(folders.data, std::make_shared<engine::SdlImageDecoder>(),
                           /*keepSounds=*/false)),
        window_(viewW, viewH, sim.phone),
        audio_(&assets_.sounds),
        game_({window_, audio_, assets_.sprites}, std::move(folders), !sim.menu) {
    game_.forceView(viewW, viewH);
    game_.forceExactView(sim.replay.has_value());  // the view the battle was fought in
    game_.random().seed(sim.seed);
    choose_level(game_.state(), sim.campaign, sim.level, sim.difficulty);
    game_.forceLighting(sim.lighting);  // over ironmire.ini, which the boot and the menu read
    game_.stepParticles(sim.screenshotEvery > 0);  // only pictures show them
    if (sim.record || sim.replay)
      game_.onBattleStarting([this](IronmireGame& g) { seedBattle(g); });
  }

  // Starts the game; the fault when the battle asked for did not start.
  std::optional<std::string> start(const ReplayHead* replay) {
    if (replay) prepareReplayInput(game_.input(), *replay);
    game_.start();
    if (!sim_.menu && game_.scene().name() != kSceneBattle)
      return game_.state().lastError.empty() ? "the battle did not start" : game_.state().lastError;
    if (sim_.autoplay && !sim_.menu) game_.scene().create<AutoPlayer>(0, 0);
    messages_.observe(game_.scene());
    return std::nullopt;
  }

  // Runs the steps: until the battle is decided, the steps are used or a stop signal came.
  std::optional<std::string> run(ScriptPlayer& script, std::ostream* dump);
  // The recorded battle, when --record asked for one.
  std::optional<std::string> saveRecord();

 private:
  // The first battle's seed is the run's, set again as it is created, and its recording begins.
  void seedBattle(IronmireGame& game) {
    if (battles_++ > 0) return;
    game.random().seed(sim_.seed);
    if (!sim_.record) return;
    ReplayHead head;
    stamp_game_files(head, game.folders());
    head.seed = sim_.seed;
    head.campaign = sim_.campaign;
    head.level = sim_.level;
    head.difficulty = sim_.difficulty;
    head.viewWidth = game.state().viewWidth;  // as the view scale made it of the window
    head.viewHeight = game.state().viewHeight;
    head.phone = sim_.phone;
    head.lighting = sim_.lighting;
    head.autoplay = sim_.autoplay;
    head.recorded = replay_time_now();
    recorder_.begin(std::move(head), game.input());
  }
  void afterStep(long step);
  std::optional<std::string> screenshot(long step);
  void writeDump(long step, std::ostream& out);
  bool decided() const {
    const BattleParts* parts = battle_parts(game_.scene());
    return parts && parts->flow->gameOver;
  }

  const SimOptions& sim_;
  const engine::FontFiles* fonts_;
  Assets assets_;
  engine::HeadlessWindow window_;
  engine::HeadlessAudio audio_;
  IronmireGame game_;
  MessageLog messages_;
  std::vector<std::string> sounds_;
  BattleRecorder recorder_;
  std::optional<Replay> recorded_;
  int battles_ = 0;
  std::size_t peakUnits_ = 0;
  // Screenshots are the drawing surface: the view, which the view scale makes smaller than the
  // window (1280 x 720 for a 1920 x 1080 window under "auto"; the window zooms it up) and a
  // phone's view rule its own size; the renderer follows the surface's size.
  std::unique_ptr<engine::SdlRenderer> shots_;
  int shotW_ = 0, shotH_ = 0;
};

void SimRun::writeDump(long step, std::ostream& out) {
  auto played = audio_.takePlayed();
  sounds_.insert(sounds_.end(), played.begin(), played.end());
  out << dumpState(game_, step, sounds_, messages_.take()).dump() << "\n";
  sounds_.clear();
}

std::optional<std::string> SimRun::screenshot(long step) {
  if (!shots_ || shotW_ != window_.surfaceWidth() || shotH_ != window_.surfaceHeight()) {
    shotW_ = window_.surfaceWidth();
    shotH_ = window_.surfaceHeight();
    shots_ = engine::SdlRenderer::offscreen(shotW_, shotH_, assets_.sprites, fonts_);
  }
  if (!shots_) return "the offscreen renderer could not be made";
  shots_->drawFrame([this](engine::Renderer& r) { game_.draw(r); });
  char name[32];
  std::snprintf(name, sizeof name, "step-%06ld.png", step);
  std::string error;
  if (!shots_->savePng(std::filesystem::path(*sim_.screenshotDir) / name, error)) return error;
  return std::nullopt;
}

void SimRun::afterStep(long step) {
  // From the menu, each battle the run enters gets its built-in player.
  if (sim_.menu && sim_.autoplay && game_.scene().name() == kSceneBattle &&
      !game_.scene().exists(AutoPlayer::kType))
    game_.scene().create<AutoPlayer>(0, 0);
  messages_.observe(game_.scene());
  audio_.update(1000 / kSceneSpeed);
  peakUnits_ = std::max(peakUnits_, game_.scene().count(kTokenType));
  if (!recorder_.recording()) return;
  // The recording ends at the decision, or before the step that left the battle.
  const BattleParts* parts = battle_parts(game_.scene());
  if (game_.scene().name() != kSceneBattle ||
      game_.scene().stepCount() < static_cast<std::uint64_t>(recorder_.steps()))
    recorded_ = recorder_.finish(recorder_.steps() - 1, kNobody, game_.battle().Time);
  else if (parts && parts->flow->gameOver)
    recorded_ = recorder_.finish(step, parts->flow->winner, parts->flow->clockText());
}

std::optional<std::string> SimRun::run(ScriptPlayer& script, std::ostream* dump) {
  const long maxSteps = sim_.steps.value_or(kSimMaxSteps);
  const auto started = std::chrono::steady_clock::now();
  long step = 0;
  // A stop signal ends the run between two steps, so the last dump is of a whole step.
  while (step < maxSteps && !game_.ended() && stopSignal == 0) {
    ++step;
    script.apply(step, game_);
    if (game_.scene().name() == kSceneBattle) recorder_.beforeStep(game_.input());
    game_.step();
    afterStep(step);
    if (sim_.screenshotEvery > 0 && step % sim_.screenshotEvery == 0)
      if (auto fault = screenshot(step)) return fault;
    if (dump && sim_.dumpEvery > 0 && step % sim_.dumpEvery == 0) writeDump(step, *dump);
    if (!sim_.steps && decided()) break;
  }
  const double wallS =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (dump && (sim_.dumpEvery == 0 || step % sim_.dumpEvery != 0)) writeDump(step, *dump);
  if (dump) dump->flush();
  if (sim_.stats)
    std::fprintf(stderr, "steps=%ld wall_s=%.3f steps_per_s=%.0f peak_units=%zu\n", step, wallS,
                 wallS > 0 ? step / wallS : 0.0, peakUnits_);
  if (recorder_.recording()) {
    const BattleParts* parts = battle_parts(game_.scene());
    recorded_ = recorder_.finish(recorder_.steps(), parts ? parts->flow->winner : kNobody,
                                 parts ? parts->flow->clockText() : "");
  }
  return std::nullopt;
}

std::optional<std::string> SimRun::saveRecord() {
  if (!sim_.record) return std::nullopt;
  const std::filesystem::path file(*sim_.record);
  const std::string shown = engine::shownFileName(*sim_.record);
  if (!recorded_ || recorded_->head.steps < 1) return shown + ": no battle step to record";
  const std::string fault = engine::replaceFileAtomically(file, formatReplay(*recorded_),
                                                          "." + file.filename().string() + ".tmp-");
  if (!fault.empty()) return shown + ": " + fault;
  return std::nullopt;
}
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

int runSim(const SimOptions& options, const AppOptions& app) {
  SimOptions sim = options;
  std::optional<Replay> replay;
  if (sim.replay)
    if (auto fault = takeReplay(sim, replay)) return fail(*fault);
  int viewW = 0, viewH = 0;
  if (auto fault = optionFault(sim, viewW, viewH)) return fail(*fault);
  auto folders = simFolders(sim, app);
  if (!folders) return 2;
  if (replay) {
    const std::string refusal = replay_refusal(replay->head, *folders);
    if (!refusal.empty()) return fail(engine::shownFileName(*sim.replay) + ": " + refusal);
  }
  if (auto fault = levelFault(sim, *folders)) return fail(*fault);
  std::vector<ScriptEvent> events;
  if (replay) events = std::move(replay->events);
  if (sim.input)
    if (auto fault = readScript(*sim.input, events)) return fail(*fault);
  DumpTarget dump;
  if (auto fault = dump.open(sim.dump)) return fail(*fault);
  if (sim.screenshotDir) {
    std::error_code ec;
    std::filesystem::create_directories(*sim.screenshotDir, ec);
    if (ec) return fail(engine::shownFileName(*sim.screenshotDir) + ": " + ec.message());
  }
  if (sim.record) {
    const std::filesystem::path folder = std::filesystem::path(*sim.record).parent_path();
    if (!folder.empty() && !std::filesystem::is_directory(folder))
      return fail(engine::shownFileName(*sim.record) + ": its folder does not exist");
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
  SimRun run(sim, std::move(*folders), viewW, viewH, fonts ? &*fonts : nullptr);
  if (auto fault = run.start(replay ? &replay->head : nullptr)) return fail(*fault);
  ScriptPlayer script(std::move(events));
  if (auto fault = run.run(script, dump.out)) return fail(*fault);
  if (auto fault = run.saveRecord()) return fail(*fault);
  if (stopSignal != 0) return kSimStoppedBase + stopSignal;
  return 0;
}

}  // namespace ironmire
