// A window that zooms its drawing surface (the view scale): pixel art drawn at its own size
// stays sharp at a whole zoom, and text is rendered for the screen's pixels, not stretched.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/backend/sdl/sdl_renderer.hpp"
#include "engine/backend/sdl/sdl_system.hpp"
#include "engine/gfx/font_finder.hpp"
#include "engine/gfx/image.hpp"
#include "engine/gfx/sprite_bank.hpp"
#include "support/art_folder.hpp"
#include "support/test_game.hpp"

namespace {

int red(const engine::Image& img, int x, int y) {
  return img.rgba[(static_cast<std::size_t>(y) * img.width + x) * 4];
}

// A window of `zoom` times a 160 x 80 surface; null (the test skipped) where there is none.
std::unique_ptr<engine::SdlWindow> zoomedWindow(double zoom, std::string& why) {
  auto window = engine::SdlWindow::create("test", why, false);
  if (!window) return nullptr;
  const int ww = static_cast<int>(160 * zoom), wh = static_cast<int>(80 * zoom);
  window->setSize(ww, wh);
  window->setSurfaceSize(160, 80);
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(window->renderer(), &w, &h);
  if (w != ww || h != wh) {
    why = "the window did not take the size";
    return nullptr;
  }
  return window;
}

TEST(ZoomedWindow, PixelArtAtItsOwnSizeStaysSharpAtTwice) {
  engine::SdlLibrary sdl(true);  // the tests' video driver is the dummy one, asked for by name
  if (!sdl.ok()) GTEST_SKIP() << "no video driver here: " << sdl.error();
  std::string why;
  auto window = zoomedWindow(2, why);
  if (!window) GTEST_SKIP() << why;
  engine::SpriteBank bank;
  // A checkerboard of single texels: any smoothing would grey its edges.
  const auto& board = bank.add(
      "board", {testing_support::makeImage(8, 8, [](int x, int y) { return (x + y) % 2 == 0; })}, 0,
      0, engine::MaskKind::None);
  engine::SdlRenderer r(window->renderer(), bank, nullptr);
  r.drawFrame([&](engine::Renderer& to) { to.drawSprite(board, 10, 10, {}); });
  engine::Image shown;
  ASSERT_TRUE(r.readPixels(shown));
  ASSERT_EQ(shown.width, 320);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const bool solid = (x / 2 + y / 2) % 2 == 0;
      EXPECT_EQ(red(shown, 20 + x, 20 + y), solid ? 255 : 0) << x << "," << y;
    }
}

// Vector art in a zoomed window is drawn from the art rasterised at the zoom, one texel an
// output pixel on whole output pixels: the picture shown is the art drawn at that size, pixel
// for pixel, at 1.5 and at 2 alike, its edges as sharp as the art's.
TEST(ZoomedWindow, VectorArtIsRasterisedAtTheZoomAndCopiedPixelForPixel) {
  engine::SdlLibrary sdl(true);
  if (!sdl.ok()) GTEST_SKIP() << "no video driver here: " << sdl.error();
  testing_support::ArtFolder art;
  // A disc and a thin bar: shapes whose edges fall between pixels at every scale.
  art.art("shape.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="12">)"
                       R"(<circle cx="7" cy="6" r="5.3" fill="#ff0000"/>)"
                       R"(<rect x="14.25" y="1" width="1.5" height="10" fill="#ff0000"/></svg>)");
  art.manifest(R"({"sprites": {"spr_shape": {"size": [20, 12], "origin": [3, 2],
                                             "files": ["shape.svg"]}}})");
  auto decoder = std::make_shared<engine::SdlImageDecoder>();
  std::vector<std::string> errors;
  const auto bank = engine::SpriteBank::load(art.manifestPath(), decoder, errors);
  ASSERT_TRUE(errors.empty()) << errors.front();
  const engine::Sprite& shape = *bank.find("spr_shape");
  for (const double zoom : {1.5, 2.0}) {
    SCOPED_TRACE(zoom);
    std::string why;
    auto window = zoomedWindow(zoom, why);
    if (!window) GTEST_SKIP() << why;
    engine::SdlRenderer r(window->renderer(), bank, nullptr);
    // Off the output's grid on purpose: the picture lands on the nearest whole pixel.
    r.drawFrame([&](engine::Renderer& to) { to.drawSprite(shape, 40.3, 30.1, {}); });
    EXPECT_EQ(r.zoom(), zoom);
    engine::Image shown;
    ASSERT_TRUE(r.readPixels(shown));
    const int w = static_cast<int>(std::ceil(20 * zoom)),
              h = static_cast<int>(std::ceil(12 * zoom));
    std::string error;
    auto want = decoder->load(art.path() / "sprites" / "shape.svg", w, h, error);
    ASSERT_TRUE(want) << error;
    const int left = static_cast<int>(std::lround((40.3 - 3) * zoom));
    const int top = static_cast<int>(std::lround((30.1 - 2) * zoom));
    int apart = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // Red over the black clear: the art's red times its alpha.
        const std::size_t at = (static_cast<std::size_t>(y) * w + x) * 4;
        const int expected = want->rgba[at] * want->rgba[at + 3] / 255;
        apart += std::abs(red(shown, left + x, top + y) - expected) > 2;
      }
    EXPECT_EQ(apart, 0) << "pixels that differ from the art drawn at " << w << " x " << h;
  }
}

// A large frame fills a page of its own. When new art is made while such a sprite is not
// drawn (the sky the weather replaced), its page goes, so the two are not held together; drawn
// again, it is made again and shows as before.
TEST(ZoomedWindow, ALargeFramesPageGoesWhenNewArtIsMadeWithoutIt) {
  engine::SdlLibrary sdl(true);
  if (!sdl.ok()) GTEST_SKIP() << "no video driver here: " << sdl.error();
  testing_support::ArtFolder art;
  art.art("red.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="600" height="20">)"
                     R"(<rect width="600" height="20" fill="#ff0000"/></svg>)");
  art.art("blue.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="600" height="20">)"
                      R"(<rect width="600" height="20" fill="#0000ff"/></svg>)");
  art.manifest(R"({"sprites": {"spr_red": {"size": [600, 20], "files": ["red.svg"]},
                               "spr_blue": {"size": [600, 20], "files": ["blue.svg"]}}})");
  std::vector<std::string> errors;
  const auto bank = engine::SpriteBank::load(art.manifestPath(),
                                             std::make_shared<engine::SdlImageDecoder>(), errors);
  ASSERT_TRUE(errors.empty()) << errors.front();
  const engine::Sprite& red = *bank.find("spr_red");
  const engine::Sprite& blue = *bank.find("spr_blue");
  std::string why;
  auto window = zoomedWindow(2, why);
  if (!window) GTEST_SKIP() << why;
  auto r = std::make_unique<engine::SdlRenderer>(window->renderer(), bank, nullptr);
  const std::size_t page = std::size_t{1200} * 40 * 4;  // the frame at the zoom
  struct Step {
    const engine::Sprite* drawn;
    int pages;
    int r, b;  // the output pixel at (100, 20)
  };
  // Drawn again without anything new, a page stays; both drawn, both stay.
  const Step steps[] = {{&red, 1, 255, 0}, {&blue, 1, 0, 255}, {&blue, 1, 0, 255},
                        {&red, 1, 255, 0}, {&red, 1, 255, 0},  {nullptr, 2, 0, 255}};
  for (const Step& step : steps) {
    r->drawFrame([&](engine::Renderer& to) {
      to.beginFrame(engine::colors::kBlack);
      if (!step.drawn) to.drawSprite(red, 0, 0, {});
      to.drawSprite(step.drawn ? *step.drawn : blue, 0, 0, {});
      to.endFrame();
    });
    SCOPED_TRACE(step.drawn ? step.drawn->name : "both");
    EXPECT_EQ(r->heldPages().pages, step.pages);
    EXPECT_EQ(r->heldPages().bytes, page * step.pages);
    engine::Image img;
    ASSERT_TRUE(r->readPixels(img));
    const std::size_t at = (std::size_t{20} * img.width + 100) * 4;
    EXPECT_EQ(img.rgba[at], step.r);
    EXPECT_EQ(img.rgba[at + 2], step.b);
  }
}

// Text 16 px high on a surface zoomed twice is the text 32 px high drawn 1:1, pixel for pixel.
TEST(ZoomedWindow, TextIsRenderedAtTheZoomedSize) {
  engine::SdlLibrary sdl(true);
  if (!sdl.ok()) GTEST_SKIP() << "no video driver here: " << sdl.error();
  std::string error;
  const auto fonts = engine::findFonts(error);
  ASSERT_TRUE(fonts) << error;
  std::string why;
  auto window = zoomedWindow(2, why);
  if (!window) GTEST_SKIP() << why;
  engine::SpriteBank bank;
  engine::TextStyle style;
  style.sizePx = 16;
  engine::SdlRenderer zoomed(window->renderer(), bank, &*fonts);
  zoomed.drawFrame([&](engine::Renderer& to) { to.drawText(10, 10, "Hill 304", style); });
  auto plain = engine::SdlRenderer::offscreen(320, 160, bank, &*fonts);
  ASSERT_TRUE(plain);
  style.sizePx = 32;
  plain->drawFrame([&](engine::Renderer& to) { to.drawText(20, 20, "Hill 304", style); });
  engine::Image a, b;
  ASSERT_TRUE(zoomed.readPixels(a));
  ASSERT_TRUE(plain->readPixels(b));
  ASSERT_EQ(a.width, b.width);
  int inked = 0, apart = 0;
  for (int y = 0; y < 160; ++y)
    for (int x = 0; x < 320; ++x) {
      inked += red(b, x, y) > 128;
      apart += std::abs(red(a, x, y) - red(b, x, y)) > 8;
    }
  EXPECT_GT(inked, 100);
  EXPECT_EQ(apart, 0) << "pixels that differ from the text drawn at 32 px";
}

}  // namespace
