// The software renderer draws a frame offscreen and writes it as a PNG: sprites with tint,
// mirroring and the layer transform, rectangles, and text from the system fonts.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/backend/sdl/sdl_renderer.hpp"
#include "engine/backend/sdl/sdl_system.hpp"
#include "engine/gfx/font_finder.hpp"
#include "engine/gfx/sprite_bank.hpp"
#include "support/temp_dir.hpp"
#include "support/test_game.hpp"

namespace {

struct Pixel {
  int r, g, b, a;
};
Pixel at(const engine::Image& img, int x, int y) {
  const auto* p = &img.rgba[(static_cast<std::size_t>(y) * img.width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

TEST(OffscreenRenderer, DrawsSpritesRectsAndTextToAPng) {
  engine::SdlLibrary sdl(false);
  ASSERT_TRUE(sdl.ok()) << sdl.error();
  std::string error;
  auto fonts = engine::findFonts(error);
  ASSERT_TRUE(fonts) << error;

  engine::SpriteBank bank;
  // Left half solid, right half clear: mirroring moves the solid half across the origin.
  const auto& half =
      bank.add("half", {testing_support::makeImage(20, 10, [](int x, int) { return x < 10; })}, 0,
               0, engine::MaskKind::Alpha);
  auto r = engine::SdlRenderer::offscreen(200, 100, bank, &*fonts);
  ASSERT_TRUE(r);
  r->beginFrame(engine::colors::kBlack);
  r->drawRect({150, 10, 190, 40}, engine::Color::hex(0x00FF00), 1, false);
  engine::SpriteDraw tinted;
  tinted.tint = engine::Color::hex(0xFF0000);
  r->drawSprite(half, 10, 10, tinted);
  engine::SpriteDraw mirrored;
  mirrored.xscale = -1;
  r->drawSprite(half, 100, 60, mirrored);  // the solid half now lies at x 90..100
  r->setLayer({-50, 0, 1, 1});             // world x 0 lands at surface x 50
  r->drawRect({0, 80, 5, 85}, engine::Color::hex(0x0000FF), 1, false);
  r->setLayer({});
  engine::TextStyle style;
  style.sizePx = 24;
  r->drawText(10, 30, "Ironmire", style);
  r->endFrame();

  const testing_support::TempDir scratch("ironmire-offscreen");
  const auto file = scratch.path() / "frame.png";
  ASSERT_TRUE(r->savePng(file, error)) << error;
  engine::SdlImageDecoder decoder;
  auto img = decoder.load(file, 0, 0, error);
  ASSERT_TRUE(img) << error;
  ASSERT_EQ(img->width, 200);

  EXPECT_EQ(at(*img, 170, 20).g, 255);
  EXPECT_EQ(at(*img, 15, 15).r, 255);
  EXPECT_EQ(at(*img, 15, 15).g, 0) << "the tint takes green away";
  EXPECT_EQ(at(*img, 25, 15).r, 0) << "the clear half stays clear";
  EXPECT_EQ(at(*img, 95, 65).r, 255) << "mirrored around the origin";
  EXPECT_EQ(at(*img, 85, 65).r, 0);
  EXPECT_EQ(at(*img, 105, 65).r, 0);
  EXPECT_EQ(at(*img, 52, 82).b, 255) << "the layer offset moves world drawing";
  int lit = 0;
  for (int y = 30; y < 60; ++y)
    for (int x = 10; x < 120; ++x) lit += at(*img, x, y).r > 128;
  EXPECT_GT(lit, 50) << "the text was drawn";
}

}  // namespace
