// The light map: the ambient between the day's key colours, light handles, lights culled off
// the view, and the lit picture itself. A small scene (a grey field, one coloured light, an
// overlay square after the composite) is drawn offscreen and held against pixels worked out by
// hand, through the window's renderer and held against the offscreen picture, and drawn again
// after the renderer lost its textures.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/backend/headless/headless_platform.hpp"
#include "engine/backend/sdl/sdl_renderer.hpp"
#include "engine/backend/sdl/sdl_system.hpp"
#include "engine/gfx/light_map.hpp"
#include "engine/gfx/sprite_bank.hpp"
#include "support/test_game.hpp"

namespace {

using engine::Color;
using engine::LightMap;

TEST(LightMap, TheAmbientLiesBetweenTheKeysAroundTheTimeOfDay) {
  const LightMap::KeyColours keys = {Color::hex(0xFF0000), Color::hex(0x00FF00),
                                     Color::hex(0x0000FF), Color::hex(0x000000),
                                     Color::hex(0xFFFFFF)};
  struct Case {
    double time;
    Color want;
  };
  for (const Case& c :
       {Case{0, Color::hex(0xFF0000)}, Case{0.2, Color::hex(0x00FF00)},
        Case{0.4, Color::hex(0x0000FF)}, Case{0.6, Color::hex(0x000000)},
        Case{0.8, Color::hex(0xFFFFFF)}, Case{0.1, Color{128, 128, 0, 255}},
        Case{0.5, Color{0, 0, 128, 255}},
        Case{0.9, Color{255, 128, 128, 255}},  // from the last key back to the first
        Case{1.0, Color::hex(0xFF0000)}, Case{1.2, Color::hex(0x00FF00)}}) {
    EXPECT_EQ(LightMap::ambientAt(keys, c.time), c.want) << c.time;
    LightMap map;
    map.setKeyColours(keys);
    map.setTimeOfDay(c.time);
    EXPECT_EQ(map.ambient(), c.want) << c.time << ": the map's own ambient";
  }
}

TEST(LightMap, AHandleFindsItsLightOnlyWhileTheLightIsThere) {
  engine::SpriteBank bank;
  const engine::Sprite& shape =
      bank.add("shape", {testing_support::makeImage(8, 8, [](int, int) { return true; })}, 4, 4,
               engine::MaskKind::None);
  LightMap map;
  EXPECT_FALSE(map.add({}));  // no shape, no light
  const engine::LightId first = map.add({&shape, 0, 1, 2});
  ASSERT_TRUE(first);
  EXPECT_EQ(map.find(first)->x, 1);
  map.remove(first);
  EXPECT_EQ(map.find(first), nullptr);
  const engine::LightId second = map.add({&shape, 0, 3, 4});
  EXPECT_EQ(second.slot, first.slot) << "the slot is reused";
  EXPECT_EQ(map.find(first), nullptr) << "and the old handle still finds nothing";
  map.remove(first);  // stale: the new light stays
  EXPECT_EQ(map.size(), 1u);
  map.add({&shape, 0, 5, 6});
  map.clear();
  EXPECT_EQ(map.size(), 0u);
  EXPECT_EQ(map.find(second), nullptr);
}

TEST(LightMap, OnlyLightsThatReachTheViewAreDrawn) {
  engine::SpriteBank bank;
  // 40 x 40 about its centre: it reaches 20 * sqrt(2), about 28 px, however it is turned.
  const engine::Sprite& shape =
      bank.add("shape", {testing_support::makeImage(40, 40, [](int, int) { return true; })}, 20, 20,
               engine::MaskKind::None);
  const engine::Rect view{1000, 0, 1160, 80};
  struct Case {
    const char* what;
    double x, y, scale;
    int drawn;
  };
  for (const Case& c :
       {Case{"inside", 1080, 40, 1, 1}, Case{"reaching in from the left", 975, 40, 1, 1},
        Case{"clear of the left edge", 965, 40, 1, 0}, Case{"clear of the bottom", 1080, 110, 1, 0},
        Case{"scaled up to reach in", 1080, 110, 2, 1}}) {
    LightMap map;
    engine::Light light{&shape, 0, c.x, c.y};
    light.xscale = light.yscale = c.scale;
    map.add(light);
    engine::RecordingRenderer r;
    r.beginFrame(engine::colors::kBlack);
    ASSERT_TRUE(map.render(r, view));
    EXPECT_EQ(map.drawnLastRender(), c.drawn) << c.what;
    EXPECT_EQ(r.lightMap().lights, c.drawn) << c.what;
  }
}

// --- the lit picture -----------------------------------------------------------------------

constexpr Color kGrey{200, 200, 200, 255};
// Darker than half in a channel: the world is drawn plain and multiplied by all the picture.
constexpr Color kNight = Color::hex(0x6666FF);
// Half or more in every channel: the world is drawn times the ambient and brought up by the
// ratio of the picture to it where the light falls.
constexpr Color kMoon = Color::hex(0x99AADD);
const Color kAmbients[] = {kNight, kMoon};
constexpr Color kPatch{200, 100, 50, 255};
const engine::Rect kView{100, 0, 260, 80};  // scene coordinates: 160 x 80 on the surface

std::string nameOf(Color ambient) {
  return ambient == kNight ? "under a dark ambient" : "under a moonlit ambient";
}

struct LitScene {
  engine::SpriteBank bank;
  LightMap map;
  Color ambient;
  engine::LightId light;
  const engine::Sprite* patch;

  explicit LitScene(double resolution, Color tone = kNight) : map(resolution), ambient(tone) {
    const engine::Sprite& solid =
        bank.add("solid", {testing_support::makeImage(40, 40, [](int, int) { return true; })}, 20,
                 20, engine::MaskKind::None);
    patch = &bank.add("patch", {testing_support::makeImage(8, 8, [](int, int) { return true; })}, 0,
                      0, engine::MaskKind::None);
    map.setKeyColours({ambient, ambient, ambient, ambient, ambient});
    // Half of orange at full strength: it adds (128, 64, 0) to the ambient.
    light = map.add({&solid, 0, 150, 40, Color::hex(0xFF8000), 0.5});
  }

  // The world (a grey field), lit; then an overlay square at the surface's top-left. The
  // light map is rendered before the frame, as the game renders it, or else within it.
  bool draw(engine::Renderer& r, const engine::Rect& view = kView, bool ahead = true) {
    bool lit = ahead && map.render(r, view);
    r.beginFrame(engine::colors::kBlack);
    r.setLayer({view.left, view.top, 1, 1});
    r.drawRect(view, kGrey, 1, false);
    engine::SpriteDraw tinted;
    tinted.tint = kPatch;
    r.drawSprite(*patch, view.left + 120, 8, tinted);  // a tinted sprite in the ambient
    if (!ahead) lit = map.render(r, view);
    if (lit) map.composite(r, view);
    r.setLayer({});
    r.drawRect({0, 0, 8, 8}, engine::colors::kWhite, 1, false);
    r.endFrame();
    return lit;
  }
};

struct Rgb {
  int r, g, b;
};
Rgb pixel(const engine::Image& img, int x, int y) {
  const auto* p = &img.rgba[(static_cast<std::size_t>(y) * img.width + x) * 4];
  return {p[0], p[1], p[2]};
}
void expectNear(Rgb got, Rgb want, const std::string& what) {
  EXPECT_LE(std::abs(got.r - want.r), 2) << what << ": red " << got.r << " for " << want.r;
  EXPECT_LE(std::abs(got.g - want.g), 2) << what << ": green " << got.g << " for " << want.g;
  EXPECT_LE(std::abs(got.b - want.b), 2) << what << ": blue " << got.b << " for " << want.b;
}

// Grey 200 times the light: the ambient plus (128, 64, 0) inside the light, the ambient alone
// outside it; the overlay drawn after the composite keeps its own white. The light stands at
// scene x `lightX` (the view starts at 100).
void expectLitScene(const engine::Image& img, Color ambient, const std::string& what,
                    int lightX = 150) {
  ASSERT_GE(img.width, 160) << what;
  auto times = [](int light) { return 200 * std::min(255, light) / 255; };
  const Rgb lit{times(ambient.r + 128), times(ambient.g + 64), times(ambient.b)};
  const Rgb dark{times(ambient.r), times(ambient.g), times(ambient.b)};
  expectNear(pixel(img, lightX - 100, 40), lit, what + ", in the light");
  for (int x : {30, 130})
    if (std::abs(x - (lightX - 100)) > 30)
      expectNear(pixel(img, x, 70), dark, what + ", in the ambient at " + std::to_string(x));
  expectNear(pixel(img, 124, 12),
             {kPatch.r * ambient.r / 255, kPatch.g * ambient.g / 255, kPatch.b * ambient.b / 255},
             what + ", a tinted sprite");
  expectNear(pixel(img, 4, 4), {255, 255, 255}, what + ", the overlay");
}

TEST(LightMap, TheOffscreenPictureIsTheWorldTimesAmbientPlusLights) {
  engine::SdlLibrary sdl(false);
  ASSERT_TRUE(sdl.ok()) << sdl.error();
  for (Color ambient : kAmbients)
    for (bool ahead : {true, false})
      for (double resolution : {1.0, 0.5}) {
        LitScene scene(resolution, ambient);
        auto r = engine::SdlRenderer::offscreen(160, 80, scene.bank, nullptr);
        ASSERT_TRUE(r);
        ASSERT_TRUE(scene.draw(*r, kView, ahead));
        engine::Image img;
        ASSERT_TRUE(r->readPixels(img));
        expectLitScene(img, ambient,
                       nameOf(ambient) + ", resolution " + std::to_string(resolution) +
                           (ahead ? ", rendered ahead" : ", rendered within the frame"));
      }
}

// The window's light picture is sent to textures that take turns and, under a moonlit
// ambient, only where lights changed it: a light that moves leaves no glow behind in either.
TEST(LightMap, TheWindowShowsWhatTheOffscreenPictureShows) {
  engine::SdlLibrary sdl(true);  // the tests' video driver is the dummy one, asked for by name
  if (!sdl.ok()) GTEST_SKIP() << "no video driver here: " << sdl.error();
  std::string error;
  auto window = engine::SdlWindow::create("test", error, false);
  if (!window) GTEST_SKIP() << "no window here: " << error;
  for (Color ambient : kAmbients) {
    LitScene scene(0.5, ambient);
    engine::SdlRenderer onWindow(window->renderer(), scene.bank, nullptr);
    auto offscreen = engine::SdlRenderer::offscreen(160, 80, scene.bank, nullptr);
    for (int lightX : {150, 190, 150, 230, 230}) {
      const std::string what = nameOf(ambient) + ", the light at " + std::to_string(lightX);
      scene.map.find(scene.light)->x = lightX;
      ASSERT_TRUE(scene.draw(onWindow)) << what;
      ASSERT_TRUE(scene.draw(*offscreen)) << what;
      engine::Image shown, shot;
      ASSERT_TRUE(onWindow.readPixels(shown));
      ASSERT_TRUE(offscreen->readPixels(shot));
      expectLitScene(shown, ambient, "the window, " + what, lightX);
      expectLitScene(shot, ambient, "offscreen, " + what, lightX);
      int apart = 0;
      for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 160; ++x) {
          const Rgb a = pixel(shown, x, y), b = pixel(shot, x, y);
          apart += std::abs(a.r - b.r) > 2 || std::abs(a.g - b.g) > 2 || std::abs(a.b - b.b) > 2;
        }
      EXPECT_EQ(apart, 0) << what << ": pixels that differ by more than rounding";
    }
  }
}

// Between two frames the renderer may lose its textures (a device or target reset), the
// window may change size (the map is refreshed) or the view may grow: the next frame makes the
// picture again and shows the same lit scene.
TEST(LightMap, ThePictureIsMadeAgainAfterALossARefreshOrANewSize) {
  engine::SdlLibrary sdl(false);
  ASSERT_TRUE(sdl.ok()) << sdl.error();
  struct Case {
    const char* what;
    bool loseTextures, refresh, newSize;
    int madeAgain;  // pictures the recording renderer makes for the second frame
  };
  auto between = [](const Case& c, LitScene& scene, auto& r, auto loseTextures) {
    if (c.loseTextures) loseTextures();
    if (c.refresh) scene.map.refresh();
    return scene.draw(r, c.newSize ? engine::Rect{100, 0, 300, 100} : kView);
  };
  for (const Case& c :
       {Case{"nothing", false, false, false, 0}, Case{"textures lost", true, false, false, 1},
        Case{"refreshed", false, true, false, 1}, Case{"a larger view", false, false, true, 1}}) {
    LitScene shown(0.5), recorded(0.5);
    auto r = engine::SdlRenderer::offscreen(200, 100, shown.bank, nullptr);
    engine::RecordingRenderer record;
    ASSERT_TRUE(shown.draw(*r)) << c.what;
    ASSERT_TRUE(recorded.draw(record)) << c.what;
    const int made = record.lightMap().made;
    ASSERT_TRUE(between(c, shown, *r, [&] { r->invalidateTextures(); })) << c.what;
    ASSERT_TRUE(between(c, recorded, record, [&] { record.loseTargets(); })) << c.what;
    engine::Image img;
    ASSERT_TRUE(r->readPixels(img));
    expectLitScene(img, kNight, c.what);
    EXPECT_EQ(record.lightMap().made - made, c.madeAgain) << c.what;
  }
}

TEST(LightMap, ARefusedPictureDrawsNothingIntoIt) {
  LitScene scene(0.5);
  engine::RecordingRenderer r;
  r.refuseLightMap(true);
  EXPECT_FALSE(scene.draw(r));
  EXPECT_EQ(scene.map.drawnLastRender(), 0);
  EXPECT_EQ(r.lightMap().lights, 0);
  EXPECT_EQ(r.lightMap().composites, 0);
  r.refuseLightMap(false);
  EXPECT_TRUE(scene.draw(r)) << "the next frame tries again";
  EXPECT_EQ(r.lightMap().composites, 1);
}

}  // namespace
