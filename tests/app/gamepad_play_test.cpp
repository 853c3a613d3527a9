// A game pad plays the whole game: SDL's virtual pad, connected while the menu runs, moves the
// pointer onto the menu's buttons and presses them, starts the first battle, steps through the
// spawn row to the soldier, buys one and pauses. The shipped art and levels, the window's own
// event pump.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "app/ironmire_game.hpp"
#include "battle/state_dump.hpp"
#include "engine/backend/headless/headless_audio.hpp"
#include "engine/backend/sdl/sdl_system.hpp"
#include "engine/core/scene.hpp"
#include "support/shipped_sprites.hpp"
#include "support/temp_dir.hpp"
#include "ui/battle_controls.hpp"
#include "ui/menu_widgets.hpp"

namespace {

namespace fs = std::filesystem;

class PadPlayer {
 public:
  PadPlayer(engine::SdlWindow& window, ironmire::IronmireGame& game)
      : window_(window), game_(game) {
    const int index = SDL_JoystickAttachVirtual(
        SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
    if (index >= 0) pad_ = SDL_JoystickOpen(index);
  }
  ~PadPlayer() {
    if (pad_) SDL_JoystickClose(pad_);
    SDL_JoystickDetachVirtual(0);
  }
  bool ok() const { return pad_ != nullptr; }

  // One pass of the window's loop: events, then a step.
  void frame() {
    bool reset = false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    window_.pumpEvents(game_.input(), reset);
    game_.step();
    game_.input().endStep();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  void press(SDL_GameControllerButton b) {
    SDL_JoystickSetVirtualButton(pad_, b, 1);
    frames(2);
    SDL_JoystickSetVirtualButton(pad_, b, 0);
    frames(2);
  }
  // Steers the left stick until the pointer stands inside `box` (screen pixels); false when it
  // does not get there within ten seconds.
  bool steerInto(const std::function<engine::Rect()>& box) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
      const engine::Rect b = box();
      const engine::Input& in = game_.input();
      const double tx = (b.left + b.right) / 2, ty = (b.top + b.bottom) / 2;
      const double px = in.pointerKnown() ? in.pointerX() : 640;
      const double py = in.pointerKnown() ? in.pointerY() : 360;
      if (in.pointerKnown() && b.contains(px, py)) {
        stick(0, 0);
        frames(2);
        return true;
      }
      auto axis = [](double d) { return std::abs(d) < 4 ? 0.0 : std::clamp(d / 200, -1.0, 1.0); };
      stick(axis(tx - px), axis(ty - py));
      frame();
    }
    stick(0, 0);
    return false;
  }

 private:
  void stick(double x, double y) {
    // Past the dead zone even for a small correction, so the pointer never stalls short.
    auto v = [](double a) {
      if (a == 0) return Sint16{0};
      const double s = std::copysign(0.4 + 0.6 * std::abs(a), a);
      return static_cast<Sint16>(s * 32767);
    };
    SDL_JoystickSetVirtualAxis(pad_, SDL_CONTROLLER_AXIS_LEFTX, v(x));
    SDL_JoystickSetVirtualAxis(pad_, SDL_CONTROLLER_AXIS_LEFTY, v(y));
  }

  engine::SdlWindow& window_;
  ironmire::IronmireGame& game_;
  SDL_Joystick* pad_ = nullptr;
};

template <class T>
const T* findWidget(const engine::Scene& s, const std::function<bool(const T&)>& which) {
  for (const engine::Instance* i : s.all(T::kType))
    if (which(static_cast<const T&>(*i))) return static_cast<const T*>(i);
  return nullptr;
}

// Where a menu button is on the screen (the menu's panes scroll with its view).
engine::Rect onScreen(const engine::Scene& s, const engine::Instance& i) {
  const engine::Rect b = i.bounds();
  if (i.pointerSpace == engine::PointerSpace::Screen) return b;
  return {b.left - s.view.x, b.top - s.view.y, b.right - s.view.x, b.bottom - s.view.y};
}

TEST(GamePad, StartsABattleFromTheMenuBuysASoldierAndPauses) {
  std::vector<std::string> artErrors;
  // Loaded before SDL starts here: loading the art starts SDL and stops it again.
  engine::SpriteBank sprites = testing_support::loadShippedSprites(artErrors);
  ASSERT_TRUE(artErrors.empty()) << artErrors.front();
  // A pad's events reach only the window with the keyboard's focus, which the tests' hidden
  // window never has.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  engine::SdlLibrary sdl(true);  // the tests' video driver is the dummy one, asked for by name
  if (!sdl.ok()) GTEST_SKIP() << "no video driver here: " << sdl.error();
  std::string error;
  auto window = engine::SdlWindow::create("test", error, false);
  if (!window) GTEST_SKIP() << "no window here: " << error;

  testing_support::TempDir save;
  auto folders = ironmire::defaultFolders(fs::path(IRONMIRE_SOURCE_DIR), save.path());
  engine::HeadlessAudio audio;
  ironmire::IronmireGame game({*window, audio, sprites}, folders);
  game.random().seed(1);
  game.start();
  PadPlayer pad(*window, game);
  ASSERT_TRUE(pad.ok()) << SDL_GetError();
  pad.frames(10);  // the pad is announced and opened; the menu settles

  auto button = [&](const char* purpose) {
    return [&game, purpose]() {
      const auto* b = findWidget<ironmire::MenuButtonLarge>(
          game.scene(), [&](const ironmire::MenuButtonLarge& m) { return m.purpose == purpose; });
      return b ? onScreen(game.scene(), *b) : engine::Rect{};
    };
  };
  ASSERT_TRUE(pad.steerInto(button("newGame"))) << "the pointer reaches \"New Game\"";
  EXPECT_TRUE(game.input().pointerFromPad()) << "drawn as the pad's pointer";
  pad.press(SDL_CONTROLLER_BUTTON_A);
  pad.frames(60);  // the view slides to the Missions pane
  ASSERT_TRUE(pad.steerInto(button("startGame")));
  pad.press(SDL_CONTROLLER_BUTTON_A);
  for (int i = 0; i < 200 && game.scene().name() != ironmire::kSceneBattle; ++i) pad.frame();
  ASSERT_EQ(game.scene().name(), ironmire::kSceneBattle);
  pad.frames(40);  // the price table and the spawn row are up

  auto dump = [&] { return ironmire::dumpState(game, 0, {}); };
  const double goldBefore = dump()["PGold"];
  // The shoulder steps on through the controls until it stands on the soldier's button.
  const ironmire::BtnSpawnUnit* soldier = nullptr;
  for (int i = 0; i < 30 && !soldier; ++i) {
    pad.press(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
    soldier =
        findWidget<ironmire::BtnSpawnUnit>(game.scene(), [&](const ironmire::BtnSpawnUnit& b) {
          return b.purpose == 1 &&
                 b.bounds().contains(game.input().pointerX(), game.input().pointerY());
        });
  }
  ASSERT_NE(soldier, nullptr) << "the shoulder reaches the soldier's button";
  pad.press(SDL_CONTROLLER_BUTTON_A);
  pad.frames(3);
  EXPECT_LT(dump()["PGold"].get<double>(), goldBefore) << "a soldier bought";

  pad.press(SDL_CONTROLLER_BUTTON_START);
  EXPECT_EQ(dump()["paused"], 1);
  pad.press(SDL_CONTROLLER_BUTTON_START);
  EXPECT_EQ(dump()["paused"], 0) << "Start again resumes";
}

}  // namespace
