// The replay viewer: the recorded battle's own game, its pacing and seeking, and the bar.
#include "app/replay_viewer.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "app/replay_input.hpp"
#include "battle/auto_player.hpp"
#include "core/game_speed.hpp"
#include "engine/core/scene.hpp"
#include "engine/gfx/color.hpp"
#include "engine/io/json.hpp"
#include "presentation/text_draw.hpp"
#include "ui/battle_controls.hpp"

namespace ironmire {
namespace {

// Replays a recorded battle by running a game of its own and feeding it the recorded events step
// by step. open reads the file and has restart build the game; after that, frame takes the
// window's live input for the keys and the bar and moves the battle on, and draw paints the game
// with the bar over it. The live input is not passed to the battle, which would otherwise leave
// its recorded course. A seek only sets seekTarget_, which frame works off over as many calls as
// it needs, with new sounds muted.
constexpr double kStepMs = 1000.0 / kSceneSpeed;
constexpr long kSeekJumpSteps = 10L * kSceneSpeed;  // the arrow keys' jump: ten seconds
// The rest of a long seek waits for the next frame, so the window goes on drawing and taking
// input.
constexpr double kSeekBudgetMs = 40;                // of a frame spent stepping toward a seek
constexpr double kBarWidthPx = 720, kBarHeightPx = 52, kBarTopPx = 40;
constexpr engine::Color kPlate = engine::Color::hex(0x3B2A1A);
constexpr engine::Color kOutline = engine::Color::hex(0x1E1A14);
constexpr engine::Color kTrack = engine::Color::hex(0x5A4128);
constexpr engine::Color kBrass = engine::Color::hex(0xB08A40);
constexpr engine::Color kShine = engine::Color::hex(0xF4DE94);

std::string clockOf(long steps) {
  // Rounded down to whole seconds: steps worth 75.9 seconds give "1:15".
  const long seconds = steps / kSceneSpeed;
  char text[24];
  std::snprintf(text, sizeof text, "%ld:%02ld", seconds / 60, seconds % 60);
  return text;
}

// The right and bottom edges are outside, so a point on the edge shared by two touching boxes
// belongs to one of them.
bool inside(const engine::Rect& r, double x, double y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

}  // namespace

// The replay's sounds go to the window's audio, except while a seek plays the battle through.
class ReplayViewer::QuietAudio final : public engine::Audio {
 public:
  // Keeps only a reference, so the window's audio must outlive this object.
  explicit QuietAudio(engine::Audio& real) : real_(real) {}
  bool muted = false;
  engine::VoiceId play(std::string_view sound, bool loop, int priority) override {
    // Only new sounds are held back; stops and fades still pass, so a voice begun before a seek
    // can be ended during it.
    return muted ? 0 : real_.play(sound, loop, priority);
  }
  void stop(engine::VoiceId id) override { real_.stop(id); }
  void stopAll(std::string_view sound) override { real_.stopAll(sound); }
  bool isPlaying(engine::VoiceId id) const override { return real_.isPlaying(id); }
  bool isPlaying(std::string_view sound) const override { return real_.isPlaying(sound); }
  void setGain(engine::VoiceId id, double gain) override { real_.setGain(id, gain); }
  void fade(engine::VoiceId id, double gain, int ms) override { real_.fade(id, gain, ms); }
  void fadeOut(engine::VoiceId id, int ms) override { real_.fadeOut(id, ms); }
  void setMasterVolume(double volume) override { real_.setMasterVolume(volume); }
  double masterVolume() const override { return real_.masterVolume(); }
  void update(int) override {}  // the window's loop updates the real audio once a frame
  bool hasSound(std::string_view sound) const override { return real_.hasSound(sound); }
  void keepReady(std::string_view sound, bool keep) override { real_.keepReady(sound, keep); }

 private:
  engine::Audio& real_;
};

// Where the bar's parts stand on the screen.
struct ReplayViewer::Bar {
  // In the view's units. handlePointer and draw both take it from layout, so a click lands on what
  // is drawn.
  engine::Rect plate, play, slower, speed, faster, track, time, leave;
};

// Returns null with `error` set when the file cannot be read as a replay or replay_refusal gives a
// reason. restart runs before the viewer is handed out, because frame and draw use game_ without
// testing it.
std::unique_ptr<ReplayViewer> ReplayViewer::open(const std::filesystem::path& file,
                                                 engine::Services services, const Folders& folders,
                                                 std::string& error) {
  auto replay = readReplayFile(file, error);
  if (!replay) return nullptr;
  if (const std::string refusal = replay_refusal(replay->head, folders); !refusal.empty()) {
    error = engine::shownFileName(file.string()) + ": " + refusal;
    return nullptr;
  }
  std::unique_ptr<ReplayViewer> viewer(new ReplayViewer(std::move(*replay), services, folders));
  viewer->restart();
  return viewer;
}

ReplayViewer::ReplayViewer(Replay replay, engine::Services services, Folders folders)
    : replay_(std::move(replay)),
      services_(services),
      folders_(std::move(folders)),
      audio_(std::make_unique<QuietAudio>(services.audio)) {}

ReplayViewer::~ReplayViewer() {
  game_.reset();  // its scene ends and stops its music while the audio is still there
}

// The battle from its start, made as `sim --replay` makes it.
void ReplayViewer::restart() {
  game_.reset();
  const ReplayHead& h = replay_.head;
  game_ = std::make_unique<IronmireGame>(
      engine::Services{services_.window, *audio_, services_.sprites}, folders_, true);
  IronmireGame& g = *game_;
  // All settings, the level, the seed and the input must be in place before start(), since this
  // game goes straight to its battle.
  g.keepWindow(true);
  g.forceView(h.viewWidth, h.viewHeight);
  g.forceExactView(true);
  g.forceLighting(h.lighting);
  choose_level(g.state(), h.campaign, h.level, h.difficulty);
  g.state().replaying = true;
  g.state().speed = speed_;
  g.random().seed(h.seed);
  // Seeds again as the battle is created, so numbers drawn between the first seeding and that
  // moment cannot shift the battle's own. The seed is captured by value because the game keeps the
  // call.
  g.onBattleStarting([seed = h.seed](IronmireGame& battle) { battle.random().seed(seed); });
  prepareReplayInput(g.input(), h);
  g.start();
  // Needs the battle scene, so it comes after start().
  if (h.autoplay && g.scene().name() == kSceneBattle) g.scene().create<AutoPlayer>(0, 0);
  // Made anew with the game, so the events are given again from the first.
  player_ = std::make_unique<ScriptPlayer>(replay_.events);
  step_ = 0;
  owedMs_ = 0;
}

// The count goes up first, as in BattleRecorder::beforeStep, so the first step is 1 and its events
// are in the input before the game runs it.
void ReplayViewer::stepOnce() {
  ++step_;
  player_->apply(step_, *game_);
  game_->step();
}

void ReplayViewer::setSpeed(double speed) {
  speed_ = step_speed(kReplaySpeeds, speed, 0);
  // Without a game the speed is only kept; restart gives it to the one it builds.
  if (game_) game_->state().speed = speed_;
}

void ReplayViewer::seekTo(long step) {
  // In a replay of 5000 steps, a target of 5600 becomes 5000 and one of -300 becomes 0.
  seekTarget_ = std::clamp(step, 0L, replay_.head.steps);
}

void ReplayViewer::handleKeys(const engine::Input& live) {
  using engine::Key;
  if (live.pressed(Key::Escape)) closed_ = true;
  if (live.pressed(Key::Space) || live.pressed(Key::P)) paused_ = !paused_;
  if (live.pressed(kSlowerKey)) setSpeed(step_speed(kReplaySpeeds, speed_, -1));
  if (live.pressed(kFasterKey)) setSpeed(step_speed(kReplaySpeeds, speed_, 1));
  // Counts from a pending target, so repeated presses add up: at step 1200 on the way to 3000,
  // Right aims past 3000, not past 1200.
  const long at = seekTarget_.value_or(step_);
  if (live.pressed(Key::Left)) seekTo(at - kSeekJumpSteps);
  if (live.pressed(Key::Right)) seekTo(at + kSeekJumpSteps);
}

void ReplayViewer::handlePointer(const engine::Input& live) {
  using engine::MouseButton;
  if (!live.pointerKnown()) return;
  const Bar bar = layout();
  const double x = live.pointerX(), y = live.pointerY();
  auto seekAt = [&] {
    // Clamped, so a drag past either end of the track holds at the first or last step. The 0.5
    // rounds to the nearest step: a quarter along 1000 steps gives 250.
    const double t = std::clamp((x - bar.track.left) / bar.track.width(), 0.0, 1.0);
    seekTo(static_cast<long>(t * static_cast<double>(replay_.head.steps) + 0.5));
  };
  if (live.pressed(MouseButton::Left)) {
    if (inside(bar.play, x, y)) paused_ = !paused_;
    if (inside(bar.slower, x, y)) setSpeed(step_speed(kReplaySpeeds, speed_, -1));
    if (inside(bar.faster, x, y)) setSpeed(step_speed(kReplaySpeeds, speed_, 1));
    if (inside(bar.leave, x, y)) closed_ = true;
    // Decided at the press: a drag that began on the track goes on seeking when the pointer leaves
    // it, and one that began elsewhere does not start when it crosses the track.
    dragging_ = inside(bar.track, x, y);
  }
  if (dragging_ && live.held(MouseButton::Left)) seekAt();
  if (!live.held(MouseButton::Left)) dragging_ = false;
}

void ReplayViewer::frame(const engine::Input& live, double elapsedMs) {
  // Input comes first, so a seek asked for in this frame also starts in it.
  handleKeys(live);
  handlePointer(live);
  if (closed_) return;
  game_->state().speed = speed_;
  if (seekTarget_) {
    // The battle runs only forward, so an earlier step is reached by playing again from the start.
    if (*seekTarget_ < step_) restart();
    audio_->muted = true;
    const auto start = std::chrono::steady_clock::now();
    // The clock is read between steps, so one long step can overrun the budget.
    while (step_ < *seekTarget_ && !game_->ended() &&
           std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                   .count() < kSeekBudgetMs)
      stepOnce();
    // A game that ended early also finishes the seek; otherwise the target would stay pending and
    // the sound muted.
    if (step_ >= *seekTarget_ || game_->ended()) {
      seekTarget_.reset();
      audio_->muted = false;
    }
    // Leaves before the pacing, so a seek also runs while paused and its time is not owed as
    // steps.
    return;
  }
  if (paused_ || atEnd()) return;
  owedMs_ += elapsedMs * speed_;
  // After a stall, drop the backlog rather than race through it.
  if (owedMs_ > std::max(kStepMs * 5, 150.0) * speed_) owedMs_ = kStepMs;
  // The remainder is carried over: were a step 20 ms, a 16 ms frame at double speed would owe 32
  // ms, run one step and keep 12.
  while (owedMs_ >= kStepMs && !atEnd() && !game_->ended()) {
    stepOnce();
    owedMs_ -= kStepMs;
  }
}

ReplayViewer::Bar ReplayViewer::layout() const {
  const engine::View& v = game_->scene().view;
  // At most 720 wide, with 8 left at each side in a narrower view: a width of 500 gives a bar of
  // 484.
  const double w = std::min(kBarWidthPx, v.width - 16), x = (v.width - w) / 2;
  const double y = kBarTopPx, h = kBarHeightPx, pad = 8, box = h - 2 * pad;
  Bar b;
  b.plate = {x, y, x + w, y + h};
  b.play = {x + pad, y + pad, x + pad + box, y + pad + box};
  b.slower = {b.play.right + pad, y + pad, b.play.right + pad + 28, y + pad + box};
  b.speed = {b.slower.right, y + pad, b.slower.right + 48, y + pad + box};
  b.faster = {b.speed.right, y + pad, b.speed.right + 28, y + pad + box};
  b.leave = {x + w - pad - 76, y + pad, x + w - pad, y + pad + box};
  b.time = {b.leave.left - pad - 112, y + pad, b.leave.left - pad, y + pad + box};
  // Takes what the fixed parts leave between them: 336 units in a bar of 720, 100 in one of 484.
  b.track = {b.faster.right + 2 * pad, y + pad, b.time.left - pad, y + pad + box};
  return b;
}

void ReplayViewer::draw(engine::Renderer& r) {
  game_->draw(r);
  const engine::View& v = game_->scene().view;
  // Scales the layout's units to the port: 1600 pixels for a view 800 wide gives 2. The floor of 1
  // keeps a view of no size from dividing by zero.
  r.setLayer({0, 0, v.portWidth / std::max(1.0, v.width), v.portHeight / std::max(1.0, v.height)});
  r.setBlend(engine::BlendMode::Normal);
  const Bar b = layout();
  r.drawRect(b.plate, kPlate, 0.88, false);
  r.drawRect(b.plate, kOutline, 1, true);
  auto button = [&](const engine::Rect& box) {
    r.drawRect(box, kTrack, 1, false);
    r.drawRect(box, kOutline, 1, true);
  };
  button(b.play);
  const double cx = (b.play.left + b.play.right) / 2, cy = (b.play.top + b.play.bottom) / 2;
  if (paused_ || atEnd()) {  // the play mark: press to go on
    const engine::Vertex tri[] = {
        {cx - 7, cy - 9, 0, 0, kBrass}, {cx + 9, cy, 0, 0, kBrass}, {cx - 7, cy + 9, 0, 0, kBrass}};
    r.drawTriangles(nullptr, 0, tri);
  } else {  // the pause mark
    r.drawRect({cx - 8, cy - 9, cx - 3, cy + 9}, kBrass, 1, false);
    r.drawRect({cx + 3, cy - 9, cx + 8, cy + 9}, kBrass, 1, false);
  }
  const engine::TextStyle text = hud_text(18, engine::HAlign::Center, engine::VAlign::Middle);
  button(b.slower);
  button(b.faster);
  auto centreText = [&](const engine::Rect& box, const std::string& s) {
    r.drawText((box.left + box.right) / 2, (box.top + box.bottom) / 2, s, text);
  };
  centreText(b.slower, "-");
  centreText(b.faster, "+");
  centreText(b.speed, speed_label(speed_));
  // The track, the part played, and the knob at the step shown (or sought).
  const double trackY = (b.track.top + b.track.bottom) / 2;
  const engine::Rect groove{b.track.left, trackY - 4, b.track.right, trackY + 4};
  r.drawRect(groove, kTrack, 1, false);
  // The target while a seek is pending, so the knob stays under the dragging pointer as the battle
  // catches up.
  const long shown = seekTarget_.value_or(step_);
  const double t = static_cast<double>(shown) / static_cast<double>(replay_.head.steps);
  const double knobX = groove.left + t * groove.width();
  r.drawRect({groove.left, groove.top, knobX, groove.bottom}, kBrass, 1, false);
  r.drawRect(groove, kOutline, 1, true);
  r.drawRect({knobX - 5, trackY - 12, knobX + 5, trackY + 12}, kShine, 1, false);
  r.drawRect({knobX - 5, trackY - 12, knobX + 5, trackY + 12}, kOutline, 1, true);
  centreText(b.time, clockOf(shown) + " / " + clockOf(replay_.head.steps));
  button(b.leave);
  centreText(b.leave, "Leave");
  const engine::TextStyle note = hud_text(16, engine::HAlign::Center, engine::VAlign::Top);
  // The order decides when several hold: a seek made while paused shows as seeking, and a pause at
  // the end shows as the end.
  const char* line = seekTarget_ ? "Seeking..."
                     : atEnd()   ? "End of the replay: Esc or Leave to close"
                     : paused_   ? "Paused: Space to go on"
                                 : "Replay: Space pauses, - and + change the speed, arrows seek";
  draw_text_shadow(r, (b.plate.left + b.plate.right) / 2, b.plate.bottom + 4, line,
                   engine::colors::kWhite, 2, note);
}

}  // namespace ironmire
