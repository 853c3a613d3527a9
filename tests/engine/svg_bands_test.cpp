// A large SVG rasterised in bands side by side: which pictures can be cut, and that the bands
// put together are the whole picture, on the largest art the game ships.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/backend/sdl/sdl_system.hpp"
#include "support/shipped_sprites.hpp"

namespace {

const std::filesystem::path kArt =
    std::filesystem::path(IRONMIRE_SOURCE_DIR) / "assets" / "sprites";

TEST(SvgBands, OnlyAPictureDrawnAtOneScaleBothWaysIsCut) {
  struct Case {
    const char* svg;
    int width, height;
    bool cut;
  } cases[] = {
      {R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100" viewBox="0 0 200 100"><rect/></svg>)",
       200, 100, true},
      {R"(<?xml version="1.0"?><!-- art --><svg width='200px' height='100px' viewBox='0,0,400,200'/>)",
       400, 200, true},
      {R"(<svg width="200" height="100"><rect/></svg>)", 200, 100, false},            // no viewBox
      {R"(<svg width="50%" height="100" viewBox="0 0 200 100"/>)", 200, 100, false},  // not pixels
      {R"(<svg width="200" height="100" viewBox="0 0 100 100"/>)", 200, 100, false},  // stretched
      {R"(<svg width="200" height="100" viewBox="0 0 200 100"/>)", 200, 300, false},  // drawn so
      {R"(<rect/><svg width="200" height="100" viewBox="0 0 200 100"/>)", 200, 100, false},
      {R"(<svg width="200" height="100" viewBox="0 0 200 100")", 200, 100, false},  // unclosed
  };
  for (const Case& c : cases) {
    const auto band = engine::svgBand(c.svg, c.width, c.height, c.height / 4, c.height / 2);
    EXPECT_EQ(band.has_value(), c.cut) << c.svg;
  }
  // The band keeps the root's other attributes and the content, with its size and view cut.
  const auto band = engine::svgBand(
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100" viewBox="10 20 400 200"><rect/></svg>)",
      400, 200, 50, 100);
  ASSERT_TRUE(band);
  EXPECT_EQ(
      *band,
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="50" viewBox="10 70 400 100"><rect/></svg>)");
}

TEST(SvgBands, TheShippedLargePicturesInBandsAreTheWholePictures) {
  engine::SdlLibrary sdl(false);
  ASSERT_TRUE(sdl.ok()) << sdl.error();
  const engine::SdlImageDecoder banded, whole(1);
  EXPECT_EQ(banded.bandsFor(64, 64), 1);
  EXPECT_NE(banded.version(), whole.version()) << "kept pixels name how they were made";
  struct Art {
    const char* file;
    int width, height, bands;
  } arts[] = {{"menu/menu_background.svg", 1920, 1080, engine::SdlImageDecoder::kMaxBands},
              {"backdrop/sky_night.svg", 2560, 720, engine::SdlImageDecoder::kMaxBands},
              {"backdrop/mountains.svg", 2560, 260, 3},
              {"backdrop/hills_snow1.svg", 2560, 200, 2}};
  for (const Art& art : arts) {
    EXPECT_EQ(banded.bandsFor(art.width, art.height), art.bands) << art.file;
    std::string error;
    const auto a = banded.load(kArt / art.file, art.width, art.height, error);
    const auto b = whole.load(kArt / art.file, art.width, art.height, error);
    ASSERT_TRUE(a && b) << art.file << ": " << error;
    ASSERT_EQ(a->rgba.size(), b->rgba.size()) << art.file;
    // Only the antialiasing of slanted edges moves, by a fraction of a pixel: a few levels.
    std::size_t differ = 0;
    int most = 0;
    for (std::size_t i = 0; i < a->rgba.size(); ++i) {
      const int d = std::abs(a->rgba[i] - b->rgba[i]);
      differ += d != 0;
      most = std::max(most, d);
    }
    EXPECT_LT(differ, a->rgba.size() / 100) << art.file;
    EXPECT_LE(most, 64) << art.file;
  }
}

// A mask made from banded pixels could move a hit by an edge pixel, and battles must not hang
// on how art was cut: no shipped sprite whose pixels make its mask is large enough to be cut.
TEST(SvgBands, NoShippedSpriteWithAnAlphaMaskIsCut) {
  std::vector<std::string> errors;
  const engine::SpriteBank bank = testing_support::loadShippedSprites(errors);
  ASSERT_TRUE(errors.empty()) << errors.front();
  const engine::SdlImageDecoder decoder;
  int cut = 0;
  for (const engine::Sprite* s : bank.sprites()) {
    // A strip is rasterised whole, its frames side by side.
    if (decoder.bandsFor(s->width * s->frameCount(), s->height) == 1) continue;
    ++cut;
    EXPECT_NE(s->maskKind, engine::MaskKind::Alpha) << s->name;
  }
  EXPECT_GT(cut, 0) << "the backdrops and the menu's background are cut";
}

}  // namespace
