// The software renderer draws a frame offscreen and writes it as a PNG: sprites with tint,
// mirroring and the layer transform, rectangles, and text from the system fonts. Sprites made
// when first drawn: a frame drawn through drawFrame, which makes them together, is the frame
// drawn sprite by sprite, for small art and for the first battle; the window's renderer hands
// pixels back once they are on their page.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

#include "engine/backend/sdl/sdl_renderer.hpp"
#include "engine/backend/sdl/sdl_system.hpp"
#include "engine/gfx/font_finder.hpp"
#include "engine/gfx/sprite_bank.hpp"
#include "support/art_folder.hpp"
#include "support/battle_fixture.hpp"
#include "support/temp_dir.hpp"
#include "support/test_game.hpp"

namespace {

// Draws known scenes through the SDL renderer and checks chosen pixels, whole pictures or the
// renderer's own counts. A scene is either drawn directly or handed to drawFrame as a callback,
// which may run twice: once to find the sprites still to be made, once to draw them. Pictures come
// back through a PNG or through readPixels, and single pixels are then picked out by position.
// Counting decoders show how often art is made, and separate banks keep one way of drawing from
// profiting from the other's work. In each test the SDL library object is created before the
// renderers and so outlives them.
struct Pixel {
  int r, g, b, a;
};
Pixel at(const engine::Image& img, int x, int y) {
  // Rows follow one another without gaps, four bytes to a pixel: in a picture 200 wide, pixel
  // (170, 20) starts at byte (20 * 200 + 170) * 4 = 16680. The caller has to keep x and y inside
  // the picture, since nothing here checks them.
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
  // The renderer is given the address of the fonts, so they are declared before it and destroyed
  // after it.
  auto r = engine::SdlRenderer::offscreen(200, 100, bank, &*fonts);
  ASSERT_TRUE(r);
  r->beginFrame(engine::colors::kBlack);
  r->drawRect({150, 10, 190, 40}, engine::Color::hex(0x00FF00), 1, false);
  engine::SpriteDraw tinted;
  tinted.tint = engine::Color::hex(0xFF0000);
  // The solid half covers x 10 to 19 and the clear half x 20 to 29, which is why the checks below
  // look at x 15 and x 25.
  r->drawSprite(half, 10, 10, tinted);
  engine::SpriteDraw mirrored;
  mirrored.xscale = -1;
  r->drawSprite(half, 100, 60, mirrored);  // the solid half now lies at x 90..100
  r->setLayer({-50, 0, 1, 1});             // world x 0 lands at surface x 50
  r->drawRect({0, 80, 5, 85}, engine::Color::hex(0x0000FF), 1, false);
  // Back to the plain layer, or the text meant for x 10 would land at x 60.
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
  // Mirroring about x 100 puts the solid columns at 90 to 99 and the clear ones at 80 to 89.
  // Nothing may appear to the right of 100, where the unmirrored sprite would have been.
  EXPECT_EQ(at(*img, 95, 65).r, 255) << "mirrored around the origin";
  EXPECT_EQ(at(*img, 85, 65).r, 0);
  EXPECT_EQ(at(*img, 105, 65).r, 0);
  EXPECT_EQ(at(*img, 52, 82).b, 255) << "the layer offset moves world drawing";
  // The box searched holds nothing but the text: the sprites lie above y 20 and from y 60 down.
  // Counting bright pixels, not comparing shapes, keeps the test independent of which system font
  // was found.
  int lit = 0;
  for (int y = 30; y < 60; ++y)
    for (int x = 10; x < 120; ++x) lit += at(*img, x, y).r > 128;
  EXPECT_GT(lit, 50) << "the text was drawn";
  // A picture of the screen is opaque everywhere, blended text and edges too.
  int seeThrough = 0;
  for (int y = 0; y < img->height; ++y)
    for (int x = 0; x < img->width; ++x) seeThrough += at(*img, x, y).a != 255;
  EXPECT_EQ(seeThrough, 0);
}

// Takes the picture through a saved PNG and back, so the comparisons cover the written file too. A
// failure is recorded with EXPECT, since ASSERT cannot be used in a function that returns a value,
// and the caller then gets an empty picture.
engine::Image pictureOf(const engine::SdlRenderer& r, const std::string& what) {
  const testing_support::TempDir scratch("ironmire-offscreen");
  std::string error;
  EXPECT_TRUE(r.savePng(scratch.path() / "frame.png", error)) << error;
  auto img = engine::SdlImageDecoder().load(scratch.path() / "frame.png", 0, 0, error);
  EXPECT_TRUE(img) << what << ": " << error;
  return img ? *img : engine::Image{};
}

// Every way a sprite is drawn: whole, scaled and framed, a part, and as textured triangles.
void drawEveryWay(engine::Renderer& r, const engine::SpriteBank& bank) {
  // Direct and framed drawing share this one routine, so a difference between their pictures comes
  // from the renderer and not from the scene.
  r.beginFrame(engine::Color::hex(0x203040));
  r.drawSprite(*bank.find("spr_box"), 10, 10, {});
  engine::SpriteDraw big;
  big.xscale = 3;
  big.yscale = 2;
  big.frame = 1;
  r.drawSprite(*bank.find("spr_alpha"), 40, 10, big);
  r.drawSpritePart(*bank.find("spr_strip"), 0, {0, 0, 4, 2}, 80, 10, 2, 2,
                   engine::Color::hex(0xFFFFFF), 1);
  // Two triangles that share the diagonal from (42, 40) to (10, 56) make one rectangle. It spreads
  // an 8 x 4 piece of the picture over 32 x 16 pixels, four times as large each way.
  const engine::Vertex quad[] = {{10, 40, 0, 0}, {42, 40, 8, 0}, {10, 56, 0, 4},
                                 {42, 40, 8, 0}, {42, 56, 8, 4}, {10, 56, 0, 4}};
  r.drawTriangles(bank.find("spr_alpha"), 0, quad);
  r.endFrame();
}

// A quad is two triangles sharing a diagonal: a pixel whose centre lies on it is drawn by one
// of them, as the GPU draws it, not by both (a faint line through every particle and light).
TEST(OffscreenRenderer, TrianglesSharingAnEdgeDrawEachPixelOnce) {
  engine::SdlLibrary sdl(false);
  ASSERT_TRUE(sdl.ok()) << sdl.error();
  engine::SpriteBank bank;
  const engine::Sprite& solid =
      bank.add("solid", {testing_support::makeImage(16, 16, [](int, int) { return true; })}, 0, 0,
               engine::MaskKind::None);
  for (engine::BlendMode blend : {engine::BlendMode::Add, engine::BlendMode::Normal}) {
    auto r = engine::SdlRenderer::offscreen(32, 32, bank, nullptr);
    ASSERT_TRUE(r);
    r->beginFrame(engine::colors::kBlack);
    r->setBlend(blend);
    const engine::Color half{255, 255, 255, 128};
    const engine::Vertex quad[] = {{4, 4, 0, 0, half},     {20, 4, 16, 0, half},
                                   {20, 20, 16, 16, half}, {4, 4, 0, 0, half},
                                   {20, 20, 16, 16, half}, {4, 20, 0, 16, half}};
    r->drawTriangles(&solid, 0, quad);
    r->endFrame();
    engine::Image img;
    ASSERT_TRUE(r->readPixels(img));
    int uneven = 0;
    for (int y = 4; y < 20; ++y)
      for (int x = 4; x < 20; ++x) uneven += at(img, x, y).r != 128;
    EXPECT_EQ(uneven, 0) << (blend == engine::BlendMode::Add ? "added" : "blended");
    EXPECT_EQ(at(img, 3, 10).r, 0);
    EXPECT_EQ(at(img, 20, 10).r, 0);
  }
}

// A sprite is drawn only over the box of its inked pixels: the picture lands where the whole
// frame would put it, mirrored, scaled or turned; a wholly clear frame draws nothing, and a
// multiplying draw, which darkens under clear texels too, is drawn whole.
TEST(OffscreenRenderer, OnlyTheInkedBoxOfASpriteIsDrawnAndItLandsWhereTheWholeFrameWould) {
  engine::SdlLibrary sdl(false);
  ASSERT_TRUE(sdl.ok()) << sdl.error();
  engine::SpriteBank bank;
  // 16 x 12 about (8, 6), inked only over columns 5 to 7 of rows 4 and 5.
  const engine::Sprite& mark =
      bank.add("mark",
               {testing_support::makeImage(
                   16, 12, [](int x, int y) { return x >= 5 && x < 8 && y >= 4 && y < 6; })},
               8, 6, engine::MaskKind::None);
  const engine::Sprite& clear =
      bank.add("clear", {testing_support::makeImage(16, 12, [](int, int) { return false; })}, 8, 6,
               engine::MaskKind::None);
  const engine::SpriteFrame& f = mark.frames[0];
  EXPECT_EQ(f.inkLeft, 5);
  EXPECT_EQ(f.inkRight, 8);
  EXPECT_EQ(f.inkTop, 4);
  EXPECT_EQ(f.inkBottom, 6);
  EXPECT_GE(clear.frames[0].inkLeft, clear.frames[0].inkRight) << "an empty box";
  struct Case {
    const char* what;
    double xscale, yscale, angle;
    int left, top, right, bottom;  // where the ink lands, drawn at (20, 20)
  };
  for (const Case& c : {Case{"as it is", 1, 1, 0, 17, 18, 20, 20},
                        Case{"mirrored across", -1, 1, 0, 20, 18, 23, 20},
                        Case{"mirrored upside down", 1, -1, 0, 17, 20, 20, 22},
                        Case{"twice the size", 2, 2, 0, 14, 16, 20, 20},
                        Case{"turned a quarter", 1, 1, 90, 18, 20, 20, 23}}) {
    auto r = engine::SdlRenderer::offscreen(40, 40, bank, nullptr);
    r->beginFrame(engine::colors::kBlack);
    engine::SpriteDraw how;
    how.xscale = c.xscale;
    how.yscale = c.yscale;
    how.angleDeg = c.angle;
    r->drawSprite(mark, 20, 20, how);
    r->drawSprite(clear, 30, 30, how);
    r->endFrame();
    engine::Image img;
    ASSERT_TRUE(r->readPixels(img));
    int inside = 0, outside = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) {
        const bool inked = at(img, x, y).r > 0;
        const bool in = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
        inside += inked && in;
        outside += inked && !in;
      }
    // A quarter turn may shift an edge by its rounding; the rest are exact.
    const int area = (c.right - c.left) * (c.bottom - c.top);
    if (c.angle == 0) {
      EXPECT_EQ(inside, area) << c.what;
      EXPECT_EQ(outside, 0) << c.what;
    } else {
      EXPECT_GE(inside, area / 2) << c.what;
      EXPECT_LE(outside, area / 2) << c.what;
    }
  }
  // Multiplied over white, the clear texels darken their whole frame.
  auto r = engine::SdlRenderer::offscreen(40, 40, bank, nullptr);
  r->beginFrame(engine::colors::kWhite);
  r->setBlend(engine::BlendMode::Multiply);
  r->drawSprite(mark, 20, 20, {});
  r->endFrame();
  engine::Image img;
  ASSERT_TRUE(r->readPixels(img));
  EXPECT_EQ(at(img, 13, 15).r, 0) << "a corner of the frame, outside the ink";
  EXPECT_EQ(at(img, 11, 20).r, 255) << "beside the frame";
}

TEST(OffscreenRenderer, DrawFrameMakesThePutOffSpritesTogetherAndShowsWhatADirectDrawShows) {
  engine::SdlLibrary sdl(false);
  ASSERT_TRUE(sdl.ok()) << sdl.error();
  testing_support::ArtFolder art;
  std::vector<std::string> errors;
  // One decoder for each bank, so that the count for the framed bank holds no work done for the
  // direct one.
  auto directDecoder = std::make_shared<testing_support::CountingDecoder>();
  auto framedDecoder = std::make_shared<testing_support::CountingDecoder>();
  const auto directBank = engine::SpriteBank::load(art.manifestPath(), directDecoder, errors);
  const auto framedBank = engine::SpriteBank::load(art.manifestPath(), framedDecoder, errors);
  ASSERT_TRUE(errors.empty()) << errors.front();

  auto direct = engine::SdlRenderer::offscreen(120, 64, directBank, nullptr);
  drawEveryWay(*direct, directBank);
  auto framed = engine::SdlRenderer::offscreen(120, 64, framedBank, nullptr);
  int passes = 0;
  // The callback has to draw the same scene each time it runs, because the sprites found in the
  // first pass are the ones made ready for the second.
  framed->drawFrame([&](engine::Renderer& r) {
    ++passes;
    drawEveryWay(r, framedBank);
  });
  EXPECT_EQ(passes, 2) << "a pass to find the sprites, a pass to draw them";
  EXPECT_EQ(framedDecoder->calls.load(), 4) << "each picture made once";
  const engine::Image want = pictureOf(*direct, "direct");
  const engine::Image got = pictureOf(*framed, "framed");
  ASSERT_EQ(got.width, want.width);
  EXPECT_TRUE(got.rgba == want.rgba);
  // Two equally empty pictures would also compare as equal. These probes rule that out: the
  // background's red is only 32.
  EXPECT_EQ(at(got, 12, 12).r, 255) << "the box sprite was drawn";
  EXPECT_EQ(at(got, 15, 45).r, 255) << "the triangles were drawn";

  // The same renderer and bank are used again, so the sprites are already made and the finding
  // pass is not needed.
  passes = 0;
  framed->drawFrame([&](engine::Renderer& r) {
    ++passes;
    drawEveryWay(r, framedBank);
  });
  EXPECT_EQ(passes, 1) << "nothing left to make";
  EXPECT_TRUE(pictureOf(*framed, "again").rgba == want.rgba);
  EXPECT_EQ(framedDecoder->calls.load(), 4);
}

TEST(OffscreenRenderer, WhatLiesOffTheTargetIsMadeOnlyWhenItComesIntoView) {
  engine::SdlLibrary sdl(false);
  ASSERT_TRUE(sdl.ok()) << sdl.error();
  testing_support::ArtFolder art;
  std::vector<std::string> errors;
  auto decoder = std::make_shared<testing_support::CountingDecoder>();
  const auto bank = engine::SpriteBank::load(art.manifestPath(), decoder, errors);
  ASSERT_TRUE(errors.empty()) << errors.front();
  const engine::Sprite* box = bank.find("spr_box");
  auto r = engine::SdlRenderer::offscreen(100, 60, bank, nullptr);
  int passes = 0;
  auto drawAt = [&](double x) {
    passes = 0;
    r->drawFrame([&](engine::Renderer& to) {
      ++passes;
      to.beginFrame(engine::colors::kBlack);
      to.drawSprite(*box, x, 10, {});
      to.endFrame();
    });
  };
  drawAt(-8);  // its 8 columns end at the left edge
  EXPECT_EQ(passes, 1);
  EXPECT_FALSE(bank.hasPixels(*box)) << "a pane beyond the view costs nothing";
  EXPECT_EQ(decoder->calls.load(), 0);
  EXPECT_EQ(r->counts().culled, 1);
  drawAt(-2);
  EXPECT_EQ(passes, 2) << "its inked columns in view: made, and drawn";
  EXPECT_EQ(decoder->calls.load(), 1);
  EXPECT_EQ(r->counts().culled, 0);
}

TEST(OffscreenRenderer, TheFirstBattleFrameThroughDrawFrameIsTheFrameDrawnSpriteBySprite) {
  engine::SdlLibrary sdl(false);
  ASSERT_TRUE(sdl.ok()) << sdl.error();
  testing_support::BattleFixture::Options o;
  o.shippedArt = true;
  std::ifstream maps(std::filesystem::path(IRONMIRE_SOURCE_DIR) / "data" / "maps.json");
  // The iterator pair reads the whole file as it stands; the empty braces are the end-of-stream
  // iterator.
  o.mapsJson.assign(std::istreambuf_iterator<char>(maps), {});
  ASSERT_FALSE(o.mapsJson.empty());
  std::ifstream profiles(std::filesystem::path(IRONMIRE_SOURCE_DIR) / "data" / "ai_types.json");
  o.aiTypesJson.assign(std::istreambuf_iterator<char>(profiles), {});
  // Two battles from the same options, stepped equally often, must reach the same state for the
  // pictures to be comparable. Each has its own sprites, so drawing the first battle makes nothing
  // for the second.
  testing_support::BattleFixture byOne(o), together(o);
  byOne.step(3);
  together.step(3);
  auto direct = engine::SdlRenderer::offscreen(1280, 720, byOne.game().sprites(), nullptr);
  auto framed = engine::SdlRenderer::offscreen(1280, 720, together.game().sprites(), nullptr);
  byOne.game().draw(*direct);
  framed->drawFrame([&](engine::Renderer& r) { together.game().draw(r); });
  const engine::Image want = pictureOf(*direct, "direct");
  const engine::Image got = pictureOf(*framed, "framed");
  ASSERT_EQ(got.width, 1280);
  EXPECT_TRUE(got.rgba == want.rgba);
  EXPECT_NE(at(got, 640, 100).b, at(got, 640, 700).b) << "sky above, ground below: a whole frame";
}

TEST(WindowRenderer, HandsPixelsBackOnceTheyAreOnTheirPageAndMakesThemAgainAfterAReset) {
  engine::SdlLibrary sdl(true);  // the tests' video driver is the dummy one, asked for by name
  // A machine without a video driver or a window skips this test instead of failing it.
  if (!sdl.ok()) GTEST_SKIP() << "no video driver here: " << sdl.error();
  std::string error;
  auto window = engine::SdlWindow::create("test", error, false);
  if (!window) GTEST_SKIP() << "no window here: " << error;
  testing_support::ArtFolder art;
  std::vector<std::string> errors;
  auto decoder = std::make_shared<testing_support::CountingDecoder>();
  const auto bank = engine::SpriteBank::load(art.manifestPath(), decoder, errors);
  const engine::Sprite& alpha = *bank.find("spr_alpha");
  // The address is kept from before the first draw, to show later that handing back the pixels
  // left this mask in place.
  const engine::Mask* mask = alpha.mask(1);
  engine::SdlRenderer r(window->renderer(), bank, nullptr);
  r.drawFrame([&](engine::Renderer& to) { drawEveryWay(to, bank); });
  for (const engine::Sprite* s : bank.sprites())
    EXPECT_FALSE(bank.hasPixels(*s)) << s->name << ": the texture holds them";
  EXPECT_EQ(alpha.mask(1), mask) << "the masks stay";
  // With the pixels gone from the bank, this frame can come only from the textures, so the
  // decoder's count has to stay at 4.
  r.drawFrame([&](engine::Renderer& to) { drawEveryWay(to, bank); });
  EXPECT_EQ(decoder->calls.load(), 4) << "drawn again from the textures";
  // From here the textures count as lost and the bank holds no pixels, so the art is decoded once
  // more: 4 + 4 = 8 calls. Afterwards the pixels are handed back again.
  r.invalidateTextures();
  r.drawFrame([&](engine::Renderer& to) { drawEveryWay(to, bank); });
  EXPECT_EQ(decoder->calls.load(), 8) << "lost textures are filled again";
  EXPECT_FALSE(bank.hasPixels(alpha));
}

// The software renderer in a window keeps the battle's sky, mountains, hills and far clouds
// as one picture: shown again while they draw the same, made again when a cloud or the view
// moves, and each time what drawing them layer by layer shows.
TEST(WindowRenderer, TheKeptBackdropShowsWhatDrawingItLayerByLayerShows) {
  testing_support::BattleFixture::Options o;
  o.shippedArt = true;
  o.lighting = 1;
  std::ifstream maps(std::filesystem::path(IRONMIRE_SOURCE_DIR) / "data" / "maps.json");
  o.mapsJson.assign(std::istreambuf_iterator<char>(maps), {});
  ASSERT_FALSE(o.mapsJson.empty());
  // Made before the window: loading the shipped art starts SDL and shuts it down again.
  testing_support::BattleFixture kept(o), layered(o);
  engine::SdlLibrary sdl(true);
  if (!sdl.ok()) GTEST_SKIP() << "no video driver here: " << sdl.error();
  std::string error;
  auto window = engine::SdlWindow::create("test", error, false);
  if (!window) GTEST_SKIP() << "no window here: " << error;
  layered.scene().backdrop.depth = std::numeric_limits<double>::infinity();  // none to keep
  engine::SdlRenderer keeping(window->renderer(), kept.game().sprites(), nullptr);
  engine::SdlRenderer drawing(window->renderer(), layered.game().sprites(), nullptr);
  auto frame = [](engine::SdlRenderer& r, testing_support::BattleFixture& f) {
    r.drawFrame([&](engine::Renderer& to) { f.game().draw(to); });
    engine::Image img;
    EXPECT_TRUE(r.readPixels(img));
    return img;
  };
  struct Case {
    const char* what;
    int steps;        // battle steps before the frame
    bool shownAgain;  // the frame copies the picture of the frame before
  };
  for (const Case& c : {Case{"the first frame", 3, false}, Case{"the same again", 0, true},
                        Case{"clouds moved", 20, false}, Case{"the view scrolled", 0, false}}) {
    if (std::string(c.what) == "the view scrolled") {
      kept.scene().view.x += 40;
      layered.scene().view.x += 40;
    }
    kept.step(c.steps);
    layered.step(c.steps);
    const engine::Image got = frame(keeping, kept), want = frame(drawing, layered);
    ASSERT_EQ(got.width, want.width) << c.what;
    int apart = 0;
    for (int y = 0; y < got.height; ++y)
      for (int x = 0; x < got.width; ++x) {
        const Pixel a = at(got, x, y), b = at(want, x, y);
        apart += a.r != b.r || a.g != b.g || a.b != b.b;
      }
    EXPECT_EQ(apart, 0) << c.what << ": pixels unlike the layers drawn one by one";
    // Shown again, the backdrop is one picture where its layers and clouds were many; made
    // again, they are drawn into it as they are drawn layer by layer.
    const int pictures = keeping.counts().pictures;
    if (c.shownAgain)
      EXPECT_LT(pictures, drawing.counts().pictures - 10) << c.what;
    else
      EXPECT_GE(pictures, drawing.counts().pictures - 1) << c.what;
    // The kept picture is the backdrop's, covering the whole window; made again, its layers
    // are counted as the backdrop's too.
    const engine::DrawCounts& counts = keeping.counts();
    const double screen = static_cast<double>(got.width) * got.height;
    if (c.shownAgain) {
      EXPECT_EQ(counts.backdrop, 1) << c.what;
      EXPECT_EQ(counts.backdropPixels, screen) << c.what;
    } else {
      EXPECT_GT(counts.backdrop, 1) << c.what;
      EXPECT_GT(counts.backdropPixels, screen) << c.what;
    }
    EXPECT_LT(counts.backdropPixels, counts.pixels) << c.what << ": the battle beyond it";
  }
}

}  // namespace

namespace {

// A solid 10 x 10 sprite named "box" with its origin at (originX, originY).
const engine::Sprite& solidBox(engine::SpriteBank& bank, int originX, int originY) {
  return bank.add("box", {testing_support::makeImage(10, 10, [](int, int) { return true; })},
                  originX, originY, engine::MaskKind::None);
}

// Whether any pixel of the picture differs from the clear black.
bool anythingDrawn(const engine::Image& img) {
  // Steps pixel by pixel and leaves alpha out, because the cleared black is itself opaque and
  // would otherwise count as drawn.
  for (std::size_t i = 0; i < img.rgba.size(); i += 4)
    if (img.rgba[i] || img.rgba[i + 1] || img.rgba[i + 2]) return true;
  return false;
}

TEST(RendererCulling, APictureIsLeftOutOnlyWhenNoPixelOfItCouldReachTheTarget) {
  engine::SdlLibrary sdl(false);
  ASSERT_TRUE(sdl.ok()) << sdl.error();
  engine::SpriteBank bank;
  // 10 x 10, solid, its origin at its centre.
  const auto& box = solidBox(bank, 5, 5);
  struct Case {
    const char* what;
    double x, y;
    engine::SpriteDraw how;
    bool culled;
  };
  engine::SpriteDraw plain, mirrored, doubled, turned;
  mirrored.xscale = -1;
  doubled.xscale = doubled.yscale = 2;
  turned.angleDeg = 45;  // its corners reach 7.07 px from the centre
  const Case cases[] = {
      {"inside", 50, 30, plain, false},
      {"one pixel over the left edge", -4, 30, plain, false},
      {"one pixel over the right edge", 104, 30, plain, false},
      {"one pixel over the top", 50, -4, plain, false},
      {"one pixel over the bottom", 50, 64, plain, false},
      {"wholly left", -5, 30, plain, true},
      {"wholly right", 105, 30, plain, true},
      {"wholly above", 50, -5, plain, true},
      {"wholly below", 50, 65, plain, true},
      {"mirrored, over the left edge", -4, 30, mirrored, false},
      {"doubled, reaching in from the left", -9, 30, doubled, false},
      {"doubled, wholly left", -10, 30, doubled, true},
      {"turned, its corner reaching in", -6.5, 30, turned, false},
      {"turned, wholly beyond its reach", -7.2, 30, turned, true},
  };
  auto r = engine::SdlRenderer::offscreen(100, 60, bank, nullptr);
  ASSERT_TRUE(r);
  for (const Case& c : cases) {
    r->beginFrame(engine::colors::kBlack);
    r->drawSprite(box, c.x, c.y, c.how);
    r->endFrame();
    EXPECT_EQ(r->counts().pictures, 1) << c.what;
    EXPECT_EQ(r->counts().culled, c.culled ? 1 : 0) << c.what;
    engine::Image shot;
    ASSERT_TRUE(r->readPixels(shot));
    if (c.culled) {
      EXPECT_FALSE(anythingDrawn(shot)) << c.what << ": nothing was lost";
    }
    // The turned square's corner may cover no pixel centre: only the plain ones must show.
    if (!c.culled && c.how.angleDeg == 0) {
      EXPECT_TRUE(anythingDrawn(shot)) << c.what;
    }
  }

  // Parts through a layer that moves the world: culled on the surface the same way.
  r->beginFrame(engine::colors::kBlack);
  r->setLayer({200, 0, 1, 1});  // world x 200 lands at surface x 0
  r->drawSpritePart(box, 0, {0, 0, 5, 5}, 195, 10, 1, 1, engine::colors::kWhite, 1);
  r->drawSpritePart(box, 0, {0, 0, 5, 5}, 196, 10, 1, 1, engine::colors::kWhite, 1);
  EXPECT_EQ(r->counts().pictures, 2);
  EXPECT_EQ(r->counts().culled, 1) << "the part at surface x -4..1 is seen, at -5..0 not";
  r->endFrame();
  r->beginFrame(engine::colors::kBlack);
  EXPECT_EQ(r->counts().pictures, 0) << "a new frame counts afresh";
}

// The pixels a frame's pictures cover are what a reference frame is made to fill
// (tools/frame-figures): each picture's inked box as it lies on the target, clipped to it.
TEST(RendererCounts, PixelsAreWhatEachPictureCoversOfTheTarget) {
  engine::SdlLibrary sdl(false);
  ASSERT_TRUE(sdl.ok()) << sdl.error();
  engine::SpriteBank bank;
  // 10 x 10, solid, its origin at its centre; and 20 x 10 inked over its left half only.
  const auto& box = solidBox(bank, 5, 5);
  const auto& half =
      bank.add("half", {testing_support::makeImage(20, 10, [](int x, int) { return x < 10; })}, 0,
               0, engine::MaskKind::None);
  struct Case {
    const char* what;
    const engine::Sprite* sprite;
    double x, y;
    engine::SpriteDraw how;
    double pixels;
  };
  engine::SpriteDraw plain, doubled, turned;
  doubled.xscale = doubled.yscale = 2;
  turned.angleDeg = 45;  // its box is 14.14 px a side; it covers its own 100
  const double reach = std::sqrt(50.0);
  const Case cases[] = {
      {"inside", &box, 50, 30, plain, 100},
      {"one column over the left edge", &box, -4, 30, plain, 10},
      {"three rows over the bottom", &box, 50, 62, plain, 30},
      {"doubled", &box, 50, 30, doubled, 400},
      {"doubled, one column over the left edge", &box, -9, 30, doubled, 20},
      {"wholly off", &box, -5, 30, plain, 0},
      {"turned, inside: its own size, not its box's", &box, 50, 30, turned, 100},
      {"turned, its box reaching in", &box, -6.5, 30, turned, (reach - 6.5) * 2 * reach},
      {"inked on its left half: the ink and a texel round it", &half, 10, 10, plain, 11 * 10},
  };
  auto r = engine::SdlRenderer::offscreen(100, 60, bank, nullptr);
  ASSERT_TRUE(r);
  for (const Case& c : cases) {
    r->beginFrame(engine::colors::kBlack);
    r->drawSprite(*c.sprite, c.x, c.y, c.how);
    EXPECT_NEAR(r->counts().pixels, c.pixels, 0.01) << c.what;
    r->endFrame();
  }

  r->beginFrame(engine::colors::kBlack);
  r->drawSpritePart(box, 0, {0, 0, 5, 5}, 98, 10, 1, 1, engine::colors::kWhite, 1);
  EXPECT_NEAR(r->counts().pixels, 2 * 5, 0.01) << "a part, two columns of it on the target";
  r->endFrame();

  // Triangles: their own area, no more than their box on the target.
  r->beginFrame(engine::colors::kBlack);
  const engine::Vertex inside[] = {{10, 10, 0, 0}, {30, 10, 0, 0}, {10, 30, 0, 0}};
  r->drawTriangles(&box, 0, inside);
  EXPECT_NEAR(r->counts().pixels, 200, 0.01) << "a right triangle inside";
  const engine::Vertex reaching[] = {{-30, 10, 0, 0}, {2, 10, 0, 0}, {-30, 20, 0, 0}};
  r->drawTriangles(&box, 0, reaching);
  EXPECT_NEAR(r->counts().pixels, 200 + 2 * 10, 0.01) << "its box on the target, 2 x 10";
  r->endFrame();
}

// What tools/frame-figures leaves to the references' full-screen pictures: the backdrop's
// pictures and pixels, apart from the rest.
TEST(RendererCounts, TheBackdropsPicturesAreCountedApart) {
  engine::SdlLibrary sdl(false);
  ASSERT_TRUE(sdl.ok()) << sdl.error();
  engine::SpriteBank bank;
  const auto& box = solidBox(bank, 0, 0);
  auto r = engine::SdlRenderer::offscreen(100, 60, bank, nullptr);
  ASSERT_TRUE(r);
  for (int frame = 0; frame < 2; ++frame) {
    r->beginFrame(engine::colors::kBlack);
    r->drawSprite(box, 0, 0, {});  // drawn before the backdrop began: not of it
    r->beginBackdrop();
    r->drawSprite(box, 10, 0, {});
    r->drawSprite(box, 95, 0, {});   // half of it on the target
    r->drawSprite(box, 200, 0, {});  // culled
    r->endBackdrop();
    r->drawSprite(box, 20, 20, {});
    r->endFrame();
    EXPECT_EQ(r->counts().pictures, 5) << "frame " << frame;
    EXPECT_EQ(r->counts().culled, 1) << "frame " << frame;
    EXPECT_EQ(r->counts().backdrop, 2) << "frame " << frame;
    EXPECT_NEAR(r->counts().backdropPixels, 150, 0.01) << "frame " << frame;
    EXPECT_NEAR(r->counts().pixels, 350, 0.01) << "frame " << frame;
  }
}

}  // namespace
