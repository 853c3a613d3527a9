// A press on the screen reaches what is drawn under it when the view is zoomed: the window maps
// its pixels onto the drawing surface (the view's coordinates), and there the shipped art's hit
// areas are where the art is drawn.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/backend/sdl/sdl_system.hpp"
#include "engine/core/scene.hpp"
#include "support/battle_fixture.hpp"
#include "support/layout_probe.hpp"
#include "ui/battle_controls.hpp"

namespace {

using testing_support::BattleFixture;

std::string shippedLevels() {
  std::ifstream shipped(std::filesystem::path(IRONMIRE_SOURCE_DIR) / "data" / "maps.json");
  return std::string(std::istreambuf_iterator<char>(shipped), {});
}

// Sends the window a pointer event at window pixel (x, y), as the system would.
void pushPointer(SDL_Window* window, Uint32 type, int x, int y) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.windowID = SDL_GetWindowID(window);
    e.motion.x = x, e.motion.y = y;
  } else {
    e.button.windowID = SDL_GetWindowID(window);
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x, e.button.y = y;
  }
  SDL_PushEvent(&e);
}

// A 1920 x 1080 window under "auto" (the view 1280 x 720, zoomed 1.5 times): the middle of each
// button of the spawn row, as drawn, taken to window pixels and sent through the real window,
// lands on that button's hit area; and a click there on the soldier's button buys one.
TEST(ScaledPointer, APressOnTheScreenHitsTheButtonDrawnUnderIt) {
  BattleFixture::Options o{shippedLevels()};
  o.viewW = 1920, o.viewH = 1080;
  o.shippedArt = true;
  BattleFixture f(o);
  ASSERT_TRUE(f.artErrors().empty()) << f.artErrors().front();
  f.step();
  const engine::View& v = f.scene().view;
  ASSERT_EQ(v.width, 1280);
  ASSERT_EQ(v.height, 720);
  const double scale = f.game().state().viewScale;
  ASSERT_EQ(scale, 1.5);
  // The buttons as drawn, measured before the window opens (each SDL user quits SDL when done).
  std::vector<engine::Vec2> centres;
  {
    testing_support::LayoutProbe probe;
    ASSERT_EQ(probe.error(), "");
    f.game().draw(probe);
    for (const auto& button : probe.spritesNamed("spr_btn_spawn"))
      centres.push_back(
          {(button.box.left + button.box.right) / 2, (button.box.top + button.box.bottom) / 2});
  }
  ASSERT_GE(centres.size(), 3u);

  engine::SdlLibrary sdl(true);  // the tests' video driver is the dummy one, asked for by name
  if (!sdl.ok()) GTEST_SKIP() << "no video driver here: " << sdl.error();
  std::string error;
  auto window = engine::SdlWindow::create("test", error, false);
  if (!window) GTEST_SKIP() << "no window here: " << error;
  window->setSize(1920, 1080);
  window->setSurfaceSize(static_cast<int>(v.width), static_cast<int>(v.height));
  int outW = 0, outH = 0;
  const int got = SDL_GetRendererOutputSize(window->renderer(), &outW, &outH);
  if (got != 0 || outW != 1920 || outH != 1080)
    GTEST_SKIP() << "the window could not take the size: " << outW << "x" << outH;
  SDL_Window* sdlWindow = SDL_RenderGetWindow(window->renderer());
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);

  bool reset = false;
  for (const engine::Vec2& centre : centres) {
    const double cx = centre.x, cy = centre.y;
    pushPointer(sdlWindow, SDL_MOUSEMOTION, static_cast<int>(std::lround(cx * scale)),
                static_cast<int>(std::lround(cy * scale)));
    window->pumpEvents(f.game().input(), reset);
    const engine::Input& in = f.game().input();
    EXPECT_NEAR(in.pointerX(), cx, 1);
    EXPECT_NEAR(in.pointerY(), cy, 1);
    const engine::Instance* hit =
        f.scene().collisionPoint(in.pointerX(), in.pointerY(), ironmire::BtnSpawnUnit::kType, true);
    ASSERT_NE(hit, nullptr) << "nothing under the button drawn at " << cx << "," << cy;
    EXPECT_TRUE(hit->bounds().contains(cx, cy));
  }

  // The soldier's button ("1"), clicked as a player does: over it, pressed, released.
  const ironmire::BtnSpawnUnit* soldier = nullptr;
  f.scene().eachOf<ironmire::BtnSpawnUnit>(ironmire::BtnSpawnUnit::kType,
                                           [&](ironmire::BtnSpawnUnit& b) {
                                             if (b.purpose == 1) soldier = &b;
                                           });
  ASSERT_NE(soldier, nullptr);
  const engine::Rect b = soldier->bounds();
  const int wx = static_cast<int>(std::lround((b.left + b.right) / 2 * scale));
  const int wy = static_cast<int>(std::lround((b.top + b.bottom) / 2 * scale));
  const double goldBefore = f.battle().player.gold;
  pushPointer(sdlWindow, SDL_MOUSEMOTION, wx, wy);
  window->pumpEvents(f.game().input(), reset);
  f.step();
  pushPointer(sdlWindow, SDL_MOUSEBUTTONDOWN, wx, wy);
  window->pumpEvents(f.game().input(), reset);
  f.step();
  pushPointer(sdlWindow, SDL_MOUSEBUTTONUP, wx, wy);
  window->pumpEvents(f.game().input(), reset);
  f.step();
  EXPECT_LT(f.battle().player.gold, goldBefore) << "the soldier was bought";
}

}  // namespace
