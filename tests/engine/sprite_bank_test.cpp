// The sprite bank: the manifest's faults, pixels made only when first needed and the same as
// made at once, parallel making equal to serial, and the raster cache between runs (hits, and
// every kind of damaged, stale or foreign file refused and made again).
#include "engine/gfx/sprite_bank.hpp"

#include <gtest/gtest.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/backend/sdl/sdl_renderer.hpp"
#include "engine/backend/sdl/sdl_system.hpp"
#include "engine/gfx/raster_cache.hpp"
#include "support/art_folder.hpp"
#include "support/shipped_sprites.hpp"
#include "support/temp_dir.hpp"
#include "support/test_game.hpp"

namespace {

using engine::Image;
using engine::MaskKind;
using engine::Sprite;
using engine::SpriteBank;
using testing_support::ArtFolder;
using testing_support::CountingDecoder;
using testing_support::svg;
namespace fs = std::filesystem;

// What one load leaves for a test to check. `errors` is filled while the manifest is read, whereas
// `told` grows later, as pixels are made and art turns out to be faulty. The decoder is shared
// with the bank, so its call count shows how often art was really rasterised.
struct Loaded {
  std::shared_ptr<CountingDecoder> decoder;
  SpriteBank bank;
  std::vector<std::string> errors;
  std::vector<std::string> told;  // what onFault heard
};

// (a pointer: the fault callback keeps the address of `told`)
std::unique_ptr<Loaded> load(const fs::path& manifest, engine::SpriteBankOptions options = {},
                             std::string versionSuffix = "") {
  // The object lives on the heap, so returning the owner moves a pointer and `self` stays valid
  // inside the callback. A Loaded returned by value could be moved and leave the callback writing
  // to an old address.
  auto out = std::make_unique<Loaded>();
  out->decoder = std::make_shared<CountingDecoder>(versionSuffix);
  Loaded* self = out.get();
  // This replaces any onFault the caller had set, so tests read `told` instead of passing a
  // callback of their own.
  options.onFault = [self](const std::string& line) { self->told.push_back(line); };
  out->bank = SpriteBank::load(manifest, out->decoder, out->errors, std::move(options));
  return out;
}

// Options with a cache folder and otherwise the defaults. A load without it has no cache, which is
// how tests get pixels that surely come from the art.
engine::SpriteBankOptions cacheAt(const fs::path& dir) {
  engine::SpriteBankOptions o;
  o.cacheDir = dir;
  return o;
}

// An ASSERT here leaves this helper and not the calling test, so a mismatch ends the comparison of
// one mask while the caller goes on with the next.
void expectSameMask(const engine::Mask* a, const engine::Mask* b, const std::string& what) {
  ASSERT_TRUE(a && b) << what;
  // The sizes must agree before the loop, which takes its bounds from `a` and uses them on both
  // masks.
  ASSERT_EQ(a->width(), b->width()) << what;
  ASSERT_EQ(a->height(), b->height()) << what;
  // The count is checked as well as the single pixels, so a mask whose stored total disagrees with
  // its bits is noticed.
  ASSERT_EQ(a->solidCount(), b->solidCount()) << what;
  for (int y = 0; y < a->height(); ++y)
    for (int x = 0; x < a->width(); ++x)
      ASSERT_EQ(a->solidAt(x, y), b->solidAt(x, y)) << what << " at " << x << "," << y;
}

// Every sprite of `a` has the same pixels and masks in `b`.
void expectSameBanks(const SpriteBank& a, const SpriteBank& b) {
  // The loop walks the sprites of `a` alone; equal sizes are what rule out extra sprites in `b`.
  ASSERT_EQ(a.size(), b.size());
  for (const Sprite* s : a.sprites()) {
    const Sprite* t = b.find(s->name);
    ASSERT_TRUE(t) << s->name;
    // Asking for pixels makes them if they are not there yet, by reading the cache or by
    // rasterising. A test that counts decoder calls therefore has to check the count before it
    // compares banks.
    const auto& pa = a.pixels(*s);
    const auto& pb = b.pixels(*t);
    ASSERT_EQ(pa.size(), pb.size()) << s->name;
    for (std::size_t i = 0; i < pa.size(); ++i) {
      // The height needs no check of its own: with equal widths, buffers of equal length and
      // content have equally many rows.
      EXPECT_EQ(pa[i].width, pb[i].width) << s->name;
      EXPECT_TRUE(pa[i].rgba == pb[i].rgba) << s->name << " frame " << i;
    }
    // Alpha masks are made from pixels and could differ with them. A box mask is the whole frame
    // whatever the picture shows.
    if (s->maskKind == MaskKind::Alpha)
      for (int f = 0; f < s->frameCount(); ++f)
        expectSameMask(s->mask(f), t->mask(f), s->name + " frame " + std::to_string(f));
  }
}

// ---- The manifest ------------------------------------------------------------------------

TEST(SpriteManifest, EachFaultySpriteIsSkippedWithOneLineAndTheRestLoads) {
  // One faulty record, put in as the value of spr_bad, and a part of the line it must cause.
  struct Case {
    const char* record;
    const char* says;
  };
  // A mask, speed or frame count of the wrong type once threw out of the loader and ended
  // the game; it is now one line like every other fault of a record.
  const Case cases[] = {
      {R"("x")", "expected an object"},
      {R"({"files": ["half.svg"]})", "\"size\" must be [width, height]"},
      {R"({"size": [0, 4], "files": ["half.svg"]})", "\"size\" must be [width, height]"},
      {R"({"size": [8, 4.5], "files": ["half.svg"]})", "\"size\" must be [width, height]"},
      {R"({"size": [9000, 4], "files": ["half.svg"]})", "from 1 to 8192"},
      {R"({"size": [8, 4], "origin": [1], "files": ["half.svg"]})", "\"origin\" must be [x, y]"},
      {R"({"size": [8, 4], "mask": "round", "files": ["half.svg"]})", "\"mask\" must be"},
      {R"({"size": [8, 4], "mask": 1, "files": ["half.svg"]})", "\"mask\" must be"},
      {R"({"size": [8, 4], "speed": "fast", "files": ["half.svg"]})", "\"speed\" must be a number"},
      {R"({"size": [8, 4]})", "needs \"files\" or \"strip\""},
      {R"({"size": [8, 4], "files": []})", "needs \"files\" or \"strip\""},
      {R"({"size": [8, 4], "files": ["half.svg", 3]})", "\"files\" must list file names"},
      {R"({"size": [4, 4], "strip": "half.svg", "frames": 0})", "\"frames\" must be"},
      {R"({"size": [4, 4], "strip": "half.svg", "frames": "two"})", "\"frames\" must be"},
      {R"({"size": [4, 4], "strip": "half.svg", "frames": 20000})", "\"frames\" must be"},
      {R"({"size": [8, 4], "files": ["absent.svg"]})", "absent.svg: cannot be read"},
      {R"({"size": [8, 4], "files": ["folder.svg"]})", "folder.svg: cannot be read"},
  };
  ArtFolder art;
  // A folder with the name of an art file: the path exists but cannot be read as a file, so it has
  // to be reported just like an absent one.
  fs::create_directories(art.path() / "sprites" / "folder.svg");
  for (const Case& c : cases) {
    // The good sprite stands in the same manifest as the faulty one, so each case also shows that
    // the fault does not stop the rest from loading.
    art.manifest(
        std::string(R"({"sprites": {"spr_good": {"size": [8, 4], "files": ["half.svg"]},)") +
        R"("spr_bad": )" + c.record + "}}");
    auto l = load(art.manifestPath());
    ASSERT_EQ(l->errors.size(), 1u) << c.record;
    // A search that may match only at position 0 is a test for a prefix: the line has to begin
    // with the manifest's name and the sprite's.
    EXPECT_EQ(l->errors[0].rfind("sprites.json: sprite 'spr_bad': ", 0), 0u) << l->errors[0];
    EXPECT_NE(l->errors[0].find(c.says), std::string::npos) << l->errors[0];
    EXPECT_EQ(l->bank.find("spr_bad"), nullptr) << c.record;
    ASSERT_NE(l->bank.find("spr_good"), nullptr) << c.record;
  }
}

// A fault of the whole manifest, unlike that of one record, leaves no sprites, yet the load still
// returns a bank that can be asked for its size.
TEST(SpriteManifest, AMissingOrBrokenManifestLeavesAnEmptyBankWithOneLine) {
  ArtFolder art;
  const struct {
    const char* text;  // null: no file at all
    const char* says;
  } cases[] = {
      {nullptr, "sprites.json: file not found"},
      {"{\"sprites\": {", "sprites.json:1:"},
      {"[1, 2]", "expected an object \"sprites\""},
      {"{\"sprites\": []}", "expected an object \"sprites\""},
  };
  for (const auto& c : cases) {
    // The art folder comes with a manifest of its own, so it is removed first; otherwise the null
    // case would load that one. Removing a file that is not there is no error.
    fs::remove(art.manifestPath());
    if (c.text) art.manifest(c.text);
    auto l = load(art.manifestPath());
    ASSERT_EQ(l->errors.size(), 1u);
    EXPECT_NE(l->errors[0].find(c.says), std::string::npos) << l->errors[0];
    EXPECT_EQ(l->bank.size(), 0u);
  }
}

// ---- Pixels when first needed ---------------------------------------------------------------

TEST(SpriteBankOnDemand, LoadingRasterisesNothingYetEverySpriteIsThere) {
  // The default art folder holds three sprites: spr_box with one picture, spr_alpha with two and
  // spr_strip with one picture cut in two. The decoder counts below come from these four pictures.
  ArtFolder art;
  auto l = load(art.manifestPath());
  // The text after << is evaluated only when the check fails, so front() is not called on an empty
  // list.
  ASSERT_TRUE(l->errors.empty()) << l->errors.front();
  ASSERT_EQ(l->bank.size(), 3u);
  const Sprite* a = l->bank.find("spr_alpha");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->width, 8);
  EXPECT_EQ(a->height, 4);
  EXPECT_EQ(a->frameCount(), 2);
  EXPECT_EQ(a->originX, 1);
  EXPECT_EQ(a->originY, 2);
  EXPECT_EQ(l->bank.find("spr_strip")->frameCount(), 2);
  EXPECT_EQ(l->bank.find("spr_strip")->speed, 0.5);
  // This has to come before any question about an alpha mask, since such a question would make the
  // pixels.
  for (const Sprite* s : l->bank.sprites()) EXPECT_FALSE(l->bank.hasPixels(*s)) << s->name;
  // A box mask is the frame itself: asking for it rasterises nothing.
  const Sprite* box = l->bank.find("spr_box");
  ASSERT_TRUE(box->mask(0));
  EXPECT_TRUE(box->mask(0)->full());
  // The right edge is exclusive and counted from the frame's left side, so a frame 8 wide gives 8.
  EXPECT_EQ(box->localBox(0).right, 8);
  // Sizes, origins, frame counts, speed and box masks have all been asked for by now, and none of
  // them needed a picture.
  EXPECT_EQ(l->decoder->calls.load(), 0);
}

// The first question about any frame's mask makes the whole sprite, so its cost falls on that
// first query and later ones are free.
TEST(SpriteBankOnDemand, AnAlphaMaskRasterisesItsSpriteOnceAndMatchesThePicture) {
  ArtFolder art;
  auto l = load(art.manifestPath());
  const Sprite* a = l->bank.find("spr_alpha");
  // Frame 1 is asked for before frame 0 to show that the order of the questions does not matter.
  const engine::Mask* m1 = a->mask(1);
  ASSERT_TRUE(m1);
  EXPECT_EQ(l->decoder->calls.load(), 2) << "both frames at once";
  EXPECT_TRUE(l->bank.hasPixels(*a));
  a->mask(0);
  a->localBox(1);
  EXPECT_EQ(l->decoder->calls.load(), 2) << "asked again, made once";

  // The masks are those of the pictures as the decoder draws them, frame by frame.
  engine::SdlImageDecoder direct;
  std::string error;
  const char* files[] = {"half.svg", "quarter.svg"};
  for (int f = 0; f < 2; ++f) {
    auto img = direct.load(art.path() / "sprites" / files[f], 8, 4, error);
    ASSERT_TRUE(img) << error;
    // The expected mask comes from a separate decode of the same file, so the bank is not compared
    // with its own work.
    const engine::Mask expected = engine::Mask::fromAlpha(8, 4, img->rgba.data());
    expectSameMask(a->mask(f), &expected, files[f]);
    EXPECT_TRUE(l->bank.pixels(*a)[static_cast<std::size_t>(f)].rgba == img->rgba);
  }
  // In a frame 8 wide, half.svg fills columns 0 to 3 and quarter.svg columns 0 and 1, so the
  // exclusive right edges are 4 and 2. The sprite's originX of 1 is not subtracted.
  EXPECT_EQ(a->localBox(0).right, 4);
  EXPECT_EQ(a->localBox(1).right, 2);
}

// One picture 8 wide gives two frames 4 wide. The left half is solid and the right half clear, so
// a wrong cut or swapped frames would show in the corner pixels and in the masks.
TEST(SpriteBankOnDemand, AStripIsCutIntoItsFrames) {
  ArtFolder art;
  auto l = load(art.manifestPath());
  const Sprite* s = l->bank.find("spr_strip");
  const auto& frames = l->bank.pixels(*s);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].width, 4);
  EXPECT_EQ(frames[0].alphaAt(0, 0), 255);
  EXPECT_EQ(frames[0].alphaAt(3, 3), 255);
  EXPECT_EQ(frames[1].alphaAt(0, 0), 0) << "the strip's clear half";
  EXPECT_TRUE(s->mask(0)->full());
  EXPECT_TRUE(s->mask(1)->empty());
}

// Pixels and masks have separate lives: releasing the pixels frees what can be made again, while
// masks already handed out must stay valid.
TEST(SpriteBankOnDemand, PixelsLetGoAreMadeAgainTheSameAndTheMasksStay) {
  ArtFolder art;
  auto l = load(art.manifestPath());
  const Sprite* a = l->bank.find("spr_alpha");
  // A copy, not a reference, because the bank's own pixels are gone after the release.
  const std::vector<Image> first = l->bank.pixels(*a);
  const engine::Mask* mask = a->mask(0);
  l->bank.releasePixels(*a);
  EXPECT_FALSE(l->bank.hasPixels(*a));
  // The same address is expected and not merely an equal mask, since callers may still hold the
  // pointer they got before the release.
  EXPECT_EQ(a->mask(0), mask) << "a query after the release needs no pixels";
  // Still the two calls of the first making: neither the release nor the mask query rasterised
  // anything.
  EXPECT_EQ(l->decoder->calls.load(), 2);
  // There is no cache folder here, so these pixels come from rasterising the art a second time.
  const auto& again = l->bank.pixels(*a);
  ASSERT_EQ(again.size(), first.size());
  for (std::size_t i = 0; i < first.size(); ++i) EXPECT_TRUE(again[i].rgba == first[i].rgba);

  // Pixels given by hand cannot be made again, so they stay.
  SpriteBank bank;
  const Sprite& made =
      bank.add("spr_made", {testing_support::makeImage(3, 3, [](int, int) { return true; })}, 0, 0,
               MaskKind::Alpha);
  // This has no effect on a sprite added from images, as the bank has no art file to make it from
  // again.
  bank.releasePixels(made);
  EXPECT_TRUE(bank.hasPixels(made));
  EXPECT_TRUE(made.mask(0)->full());
}

TEST(SpriteBankOnDemand, ArtThatFailsIsToldOnceAndLeavesAClearSprite) {
  ArtFolder art;
  art.art("broken.svg", "not a picture at all");
  art.manifest(R"({"sprites": {
    "spr_broken": {"size": [8, 4], "mask": "alpha", "files": ["broken.svg"]},
    "spr_box": {"size": [8, 4], "files": ["half.svg"]}}})");
  // Loading checks that the file can be read but does not draw it, so art that is no picture
  // passes here and fails at its first use.
  auto l = load(art.manifestPath());
  EXPECT_TRUE(l->errors.empty()) << "found only when used";
  const Sprite* s = l->bank.find("spr_broken");
  ASSERT_TRUE(s);
  const engine::Mask* m = s->mask(0);
  ASSERT_TRUE(m) << "an empty mask, not none: no query tries again";
  EXPECT_TRUE(m->empty());
  ASSERT_EQ(l->told.size(), 1u);
  EXPECT_EQ(l->told[0].rfind("sprites.json: sprite 'spr_broken': broken.svg: ", 0), 0u)
      << l->told[0];
  // The bank keeps the same lines it passes to the callback, so late faults can also be asked for
  // afterwards.
  EXPECT_EQ(l->bank.lateFaults(), l->told);
  const auto& frames = l->bank.pixels(*s);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].width, 8);
  for (std::uint8_t b : frames[0].rgba) ASSERT_EQ(b, 0);
  // Releasing and asking again would normally rasterise once more. The failure is remembered, so
  // neither the decoder nor the callback is called a second time.
  l->bank.releasePixels(*s);
  l->bank.pixels(*s);
  EXPECT_EQ(l->decoder->calls.load(), 1) << "not tried again";
  EXPECT_EQ(l->told.size(), 1u);
}

TEST(SpriteBankOnDemand, AFrameOfAnotherSizeIsNamedAndFitted) {
  // A PNG keeps its own size, which the manifest may not share.
  ArtFolder art;
  // SDL has to be running before the offscreen renderer can be made, and this object keeps it
  // running until the test ends.
  engine::SdlLibrary sdl(false);
  ASSERT_TRUE(sdl.ok()) << sdl.error();
  const SpriteBank none;
  auto shot = engine::SdlRenderer::offscreen(12, 3, none, nullptr);
  ASSERT_TRUE(shot);
  // Clearing the frame paints the whole 12 x 3 picture in opaque blue, so every pixel it covers
  // has alpha 255.
  shot->beginFrame(engine::Color::hex(0x0000FF));
  std::string error;
  ASSERT_TRUE(shot->savePng(art.path() / "sprites" / "wide.png", error)) << error;
  art.manifest(R"({"sprites": {"spr_wide": {"size": [8, 4], "files": ["wide.png"]}}})");
  // The cache is switched on only for the last check, that a misfit leaves no entry behind.
  auto l = load(art.manifestPath(), cacheAt(art.cache()));
  const auto& frames = l->bank.pixels(*l->bank.find("spr_wide"));
  ASSERT_EQ(l->told.size(), 1u);
  EXPECT_NE(l->told[0].find("wide.png is 12 x 3, not 8 x 4"), std::string::npos) << l->told[0];
  ASSERT_EQ(frames[0].width, 8);
  ASSERT_EQ(frames[0].height, 4);
  // The picture keeps its scale and its top left corner: columns 8 to 11 are cut off and row 3,
  // below its three rows, stays clear. A stretched picture would have filled that row.
  EXPECT_EQ(frames[0].alphaAt(7, 2), 255);
  EXPECT_EQ(frames[0].alphaAt(7, 3), 0) << "below the picture: clear";
  EXPECT_FALSE(fs::exists(art.cache() / "spr_wide.px")) << "a misfit is not kept";
}

// ---- Several at once ------------------------------------------------------------------------

// A page's texture is as large as the page: a page is no taller than its lowest frame and the
// padding under it, every frame lies on its page, and a sprite added after load still does.
TEST(SpriteBankPages, EachPageIsOnlyAsTallAsTheFramesItHolds) {
  ArtFolder art;
  // The small test art gives simple pages, and the shipped art gives many sizes packed together.
  for (const fs::path& manifest : {art.manifestPath(), testing_support::shippedManifest()}) {
    auto l = load(manifest);
    ASSERT_TRUE(l->errors.empty()) << l->errors.front();
    // Taken before the sprite is added, to tell pages finished at load from a page that may be
    // opened afterwards.
    const int atLoad = l->bank.pageCount();
    // Three opaque white frames, 6 x 5 with four bytes a pixel.
    const std::vector<Image> added(3, Image{6, 5, std::vector<std::uint8_t>(6 * 5 * 4, 255)});
    l->bank.add("spr_added_after_load", added, 0, 0, MaskKind::Box);
    // Sized after the add, so that a page opened by the added sprite has a slot too.
    std::vector<int> lowest(static_cast<std::size_t>(l->bank.pageCount()), 0);
    for (const Sprite* s : l->bank.sprites()) {
      for (const engine::SpriteFrame& f : s->frames) {
        ASSERT_LT(f.page, l->bank.pageCount()) << s->name;
        EXPECT_LE(f.x + s->width, l->bank.pageWidth(f.page)) << s->name;
        EXPECT_LE(f.y + s->height, l->bank.pageHeight(f.page)) << s->name;
        int& low = lowest[static_cast<std::size_t>(f.page)];
        // A frame's lowest row is its y plus the sprite's height, as frames carry only a position
        // and share the sprite's size.
        low = std::max(low, f.y + s->height);
      }
    }
    // If the lowest frame of a page ends at row 100, the page may be at most 102 high. An added
    // sprite that landed on an older page has been counted in `lowest` as well.
    for (int p = 0; p < atLoad; ++p)  // a page opened after load is whole: more may come
      EXPECT_LE(l->bank.pageHeight(p), lowest[static_cast<std::size_t>(p)] + 2)
          << manifest << " page " << p;
  }
}

// Each art folder fills pages of its own, so a scene that draws from one folder holds only its
// pages: no page mixes two folders, and the shipped menu's small sprites share one page. The
// bank names a folder's sprites, as the window asks for the menu's to make them ahead.
TEST(SpriteBankPages, EachArtFolderFillsPagesOfItsOwn) {
  std::vector<std::string> errors;
  const SpriteBank bank = testing_support::loadShippedSprites(errors);
  ASSERT_TRUE(errors.empty()) << errors.front();
  // The manifest is parsed here a second time, so the expected folders do not depend on what the
  // bank itself says about them.
  nlohmann::json manifest;
  std::ifstream(testing_support::shippedManifest()) >> manifest;
  std::map<int, std::string> folderOf;
  std::set<int> menuShelfPages;
  std::vector<const Sprite*> menu;
  for (const Sprite* s : bank.sprites()) {
    const auto& rec = manifest["sprites"][s->name];
    // The first file decides a sprite's folder; a strip has just the one.
    const std::string file = rec.contains("files") ? rec["files"][0].get<std::string>()
                                                   : rec["strip"].get<std::string>();
    const std::string folder = fs::path(file).parent_path().string();
    if (folder == "menu") menu.push_back(s);
    for (const engine::SpriteFrame& f : s->frames) {
      // The first frame seen on a page sets the page's folder, as emplace leaves an existing entry
      // alone. Each later frame on that page is compared with it.
      auto [it, fresh] = folderOf.emplace(f.page, folder);
      EXPECT_EQ(it->second, folder) << s->name << " on page " << f.page;
      // Menu sprites wider or higher than 512 are left out of the count; their pages must still
      // hold menu art only, as the check above applies to them too.
      if (folder == "menu" && s->width <= 512 && s->height <= 512) menuShelfPages.insert(f.page);
    }
  }
  EXPECT_EQ(menuShelfPages.size(), 1u);
  // The vectors are compared in order, so spritesIn has to list a folder's sprites in the same
  // order as sprites() does.
  EXPECT_EQ(bank.spritesIn("menu"), menu) << "what the window prepares for the menu";
  EXPECT_TRUE(bank.spritesIn("no such folder").empty());
}

// The work may finish in any order when several threads share it, so this compares every pixel and
// alpha mask with those made by a single thread.
TEST(SpriteBankParallel, TheShippedArtMadeTogetherEqualsItMadeOneByOne) {
  engine::SpriteBankOptions one, many;
  one.threads = 1;
  many.threads = SpriteBank::kMaxThreads;
  auto serial = load(testing_support::shippedManifest(), one);
  auto parallel = load(testing_support::shippedManifest(), many);
  ASSERT_TRUE(serial->errors.empty()) << serial->errors.front();
  serial->bank.prepareAll();
  parallel->bank.prepareAll();
  EXPECT_TRUE(serial->bank.lateFaults().empty()) << serial->bank.lateFaults().front();
  EXPECT_TRUE(parallel->bank.lateFaults().empty());
  // Checked before the banks are compared, because the comparison would make missing pixels itself
  // and hide that prepareAll had skipped a sprite.
  for (const Sprite* s : parallel->bank.sprites())
    EXPECT_TRUE(parallel->bank.hasPixels(*s)) << s->name;
  expectSameBanks(serial->bank, parallel->bank);
}

TEST(SpriteBankParallel, FaultsAreToldInTheListsOrder) {
  ArtFolder art;
  art.art("a.svg", "broken");
  art.art("b.svg", "broken too");
  art.manifest(R"({"sprites": {
    "spr_a": {"size": [8, 4], "files": ["a.svg"]},
    "spr_b": {"size": [8, 4], "files": ["b.svg"]},
    "spr_c": {"size": [8, 4], "files": ["half.svg"]}}})");
  auto l = load(art.manifestPath());
  // The list's order differs from the manifest's and names spr_b twice, so lines told in manifest
  // order or in duplicate would be noticed.
  const Sprite* list[] = {l->bank.find("spr_b"), l->bank.find("spr_c"), l->bank.find("spr_a"),
                          l->bank.find("spr_b")};
  l->bank.prepare(list);
  // The two broken sprites give one line each, spr_b first as in the list, whichever of them was
  // finished first.
  ASSERT_EQ(l->told.size(), 2u);
  EXPECT_NE(l->told[0].find("'spr_b'"), std::string::npos);
  EXPECT_NE(l->told[1].find("'spr_a'"), std::string::npos);
  EXPECT_EQ(l->decoder->calls.load(), 3) << "a sprite listed twice is made once";
}

// ---- The raster cache ---------------------------------------------------------------------

TEST(SpriteBankCache, ASecondStartReadsThePixelsInsteadOfRasterising) {
  ArtFolder art;
  auto first = load(art.manifestPath(), cacheAt(art.cache()));
  first->bank.prepareAll();
  // One picture for spr_box, two for spr_alpha and one for spr_strip. half.svg is drawn for both
  // of the first two, since each sprite makes its own pixels.
  EXPECT_EQ(first->decoder->calls.load(), 4) << "one a file";
  for (const char* name : {"spr_box", "spr_alpha", "spr_strip"})
    EXPECT_TRUE(fs::is_regular_file(art.cache() / (std::string(name) + ".px"))) << name;

  auto second = load(art.manifestPath(), cacheAt(art.cache()));
  second->bank.prepareAll();
  EXPECT_EQ(second->decoder->calls.load(), 0);
  // A bank without a cache draws the art itself, so the cached pixels are measured against the art
  // and not against another read of the cache.
  auto fresh = load(art.manifestPath());
  expectSameBanks(fresh->bank, second->bank);
}

TEST(SpriteBankCache, SpritesMadeAheadGoToTheCacheAloneAndAreReadFromIt) {
  ArtFolder art;
  std::vector<const engine::Sprite*> list;
  {
    auto l = load(art.manifestPath(), cacheAt(art.cache()));
    const auto box = l->bank.find("spr_box"), alpha = l->bank.find("spr_alpha");
    // spr_box is prepared and so already has its entry, while spr_alpha is left for makeAhead to
    // make.
    l->bank.prepare(std::vector{box});
    l->bank.makeAhead(std::vector{box, alpha});
    // Made on a thread of its own; the bank waits for it as it goes.
    EXPECT_FALSE(l->bank.hasPixels(*alpha)) << "the bank is left as it was";
  }
  // Looked for only after the scope has closed: destroying the bank waits for its thread, so the
  // entry is complete by now.
  EXPECT_TRUE(fs::is_regular_file(art.cache() / "spr_alpha.px"));
  EXPECT_FALSE(fs::exists(art.cache() / "spr_strip.px")) << "only what was listed";
  auto later = load(art.manifestPath(), cacheAt(art.cache()));
  later->bank.prepareAll();
  // spr_box and spr_alpha are read from their entries, which leaves the one picture of the strip
  // to draw.
  EXPECT_EQ(later->decoder->calls.load(), 1) << "the strip alone is rasterised";
  expectSameBanks(load(art.manifestPath())->bank, later->bank);
  // Without a cache folder there is nowhere to make them to.
  auto none = load(art.manifestPath());
  none->bank.makeAhead(none->bank.sprites());
  // Replacing the bank destroys its old state and so waits for any thread it started; the count
  // read next is therefore final.
  none->bank = {};
  EXPECT_EQ(none->decoder->calls.load(), 0);
}

TEST(SpriteBankCache, ChangedArtOrAnotherRasteriserIsRasterisedAgain) {
  ArtFolder art;
  load(art.manifestPath(), cacheAt(art.cache()))->bank.prepareAll();

  // The suffix makes the decoder report another version, which alone is enough to turn down
  // entries that are otherwise whole.
  auto other = load(art.manifestPath(), cacheAt(art.cache()), " (another build)");
  other->bank.pixels(*other->bank.find("spr_box"));
  EXPECT_EQ(other->decoder->calls.load(), 1) << "pixels of another rasteriser are not taken";

  // The new picture is blue and fills six columns where the old one filled four. Column 5 is
  // therefore clear in the old picture and solid in the new one.
  art.art("half.svg", svg(8, 4, 6, "#0000ff"));
  auto changed = load(art.manifestPath(), cacheAt(art.cache()));
  const auto& px = changed->bank.pixels(*changed->bank.find("spr_box"));
  EXPECT_EQ(changed->decoder->calls.load(), 1);
  EXPECT_EQ(px[0].alphaAt(5, 0), 255) << "the new picture, not the kept one";
  // The third byte of the first pixel is its blue value.
  EXPECT_EQ(px[0].rgba[2], 255);

  // The art is unchanged and only the size in the manifest differs, so this shows that the size
  // too decides whether an entry is taken.
  art.manifest(R"({"sprites": {"spr_box": {"size": [16, 8], "files": ["half.svg"]}}})");
  auto resized = load(art.manifestPath(), cacheAt(art.cache()));
  EXPECT_EQ(resized->bank.pixels(*resized->bank.find("spr_box"))[0].width, 16);
  EXPECT_EQ(resized->decoder->calls.load(), 1);
}

// A zoomed bank: the same sprites at the same indices, rasterised from their art at the scale
// (sizes rounded up), with its own pages and cache entries; what it measures reaches the bank
// it zooms, whose masks stay its own.
TEST(SpriteBankZoomed, TheArtIsRasterisedAtTheScaleAndItsMeasuresReachTheBank) {
  ArtFolder art;
  auto l = load(art.manifestPath(), cacheAt(art.cache()));
  // The zoomed bank shares the decoder of the bank it comes from, so the call counts below cover
  // both.
  const SpriteBank zoomed = l->bank.zoomed(1.5);
  EXPECT_EQ(zoomed.scale(), 1.5);
  const Sprite* a = l->bank.find("spr_alpha");
  // Looking up by index is what callers rely on to go from a sprite to its zoomed twin without a
  // search by name.
  const Sprite* za = zoomed.atIndex(l->bank.indexOf(*a));
  ASSERT_TRUE(za);
  EXPECT_EQ(za->name, "spr_alpha");
  // At 1.5 the 8 x 4 frame becomes 12 x 6 and the origin (1, 2) becomes (1.5, 3). Origins are not
  // rounded, so the sprite stays in place when zoomed.
  EXPECT_EQ(za->width, 12);
  EXPECT_EQ(za->height, 6);
  EXPECT_EQ(za->originX, 1.5);
  EXPECT_EQ(za->originY, 3);
  // A zoomed sprite has no masks at all, so collision questions have to go to the bank it was
  // zoomed from.
  EXPECT_EQ(za->maskKind, MaskKind::None);
  const Sprite* strip = zoomed.atIndex(l->bank.indexOf(*l->bank.find("spr_strip")));
  ASSERT_EQ(strip->frameCount(), 2);
  EXPECT_EQ(strip->width, 6);

  // This draws the four pictures at the new scale, and their measures are passed back to
  // `l->bank`.
  zoomed.prepareAll();
  const auto& frames = zoomed.pixels(*za);
  ASSERT_EQ(frames.size(), 2u);
  engine::SdlImageDecoder direct;
  std::string error;
  auto wide = direct.load(art.path() / "sprites" / "half.svg", 12, 6, error);
  ASSERT_TRUE(wide) << error;
  EXPECT_TRUE(frames[0].rgba == wide->rgba) << "the art drawn at 12 x 6, not stretched";
  const auto& strips = zoomed.pixels(*strip);
  EXPECT_EQ(strips[0].alphaAt(5, 5), 255);
  EXPECT_EQ(strips[1].alphaAt(0, 0), 0) << "the strip's clear half";

  // The bank it zooms made no pixels, yet knows each frame's inked box and opaque rows.
  EXPECT_FALSE(l->bank.hasPixels(*a));
  // The measures arrive in the original's units: half.svg is inked for 6 of 12 columns at this
  // scale, and 6 / 1.5 gives the 4 expected here. The quarter picture gives 3 / 1.5 = 2.
  EXPECT_EQ(a->frames[0].inkLeft, 0);
  EXPECT_EQ(a->frames[0].inkRight, 4);
  EXPECT_EQ(a->frames[1].inkRight, 2);
  // The frame's height stands for "no opaque rows": the right half of each row is clear, so the
  // value is 4 in a frame 4 high.
  EXPECT_EQ(a->frames[0].opaqueTop, 4) << "no row wholly opaque";
  // Its alpha masks are made from its own pixels, as before.
  EXPECT_EQ(a->localBox(0).right, 4);
  EXPECT_EQ(a->mask(0)->width(), 8);

  // Each scale keeps its own entries: a second start reads every one of them again.
  const int made = l->decoder->calls.load();
  auto again = load(art.manifestPath(), cacheAt(art.cache()));
  // Both scales were cached by the first start, so the zoomed sprites and then spr_alpha at its
  // own size are read without a decoder call.
  again->bank.zoomed(1.5).prepareAll();
  again->bank.pixels(*again->bank.find("spr_alpha"));
  EXPECT_EQ(again->decoder->calls.load(), 0);
  // Scale 2 has no entries yet, so the four pictures are drawn again.
  again->bank.zoomed(2).prepareAll();
  EXPECT_EQ(again->decoder->calls.load(), 4) << "another scale is rasterised, not read";
  EXPECT_EQ(made, 6) << "4 files at 1.5, the alpha sprite's 2 at 1 for its masks";
}

// Damage done to a kept file, as a crash, a full disk, another program or another build
// might leave it.
struct Damage {
  const char* what;
  // Changes the file at this path in place. Each case begins with a good entry, so the damage is
  // the only reason for a refusal.
  void (*apply)(const fs::path& file);
};

// Reads the file byte for byte; the stream buffer iterator does not skip white space as reading
// with >> would.
std::string slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
// The stream is a temporary that closes at the end of the statement, so the bytes are written out
// before the caller reads the file again.
void spit(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Used by the test of the cache file itself, which expects a miss, and by the bank's test, which
// expects the right pixels nevertheless. A new kind of damage added here is tried on both.
const Damage kDamages[] = {
    {"cut short", [](const fs::path& f) { fs::resize_file(f, fs::file_size(f) - 1); }},
    {"cut to its header", [](const fs::path& f) { fs::resize_file(f, 48); }},
    {"empty", [](const fs::path& f) { fs::resize_file(f, 0); }},
    {"one byte longer", [](const fs::path& f) { spit(f, slurp(f) + "x"); }},
    {"a pixel changed",
     [](const fs::path& f) {
       std::string b = slurp(f);
       // The length and the header stay right, so only a check of the content can find this.
       // Flipping a bit, unlike storing a fixed value, is sure to change the byte.
       b[b.size() - 5] = static_cast<char>(b[b.size() - 5] ^ 0x10);
       spit(f, b);
     }},
    {"another magic",
     [](const fs::path& f) {
       std::string b = slurp(f);
       b[0] = 'X';
       spit(f, b);
     }},
    {"another key",
     [](const fs::path& f) {
       std::string b = slurp(f);
       // One bit of the stored key is flipped, which makes the entry look like one for different
       // art.
       b[24] = static_cast<char>(b[24] ^ 1);
       spit(f, b);
     }},
    {"a header claiming another size",
     [](const fs::path& f) {
       std::string b = slurp(f);
       // The claimed size no longer fits the pixels that follow, so a reader that trusted the
       // header would take the wrong number of bytes.
       b[8] = static_cast<char>(b[8] + 1);
       spit(f, b);
     }},
    {"text of the right length",
     [](const fs::path& f) { spit(f, std::string(fs::file_size(f), 'a')); }},
    {"a folder in its place",
     [](const fs::path& f) {
       // The file must go first, as a folder cannot be created over it. A read has to miss here,
       // and a write cannot simply replace the folder.
       fs::remove(f);
       fs::create_directories(f);
     }},
};

TEST(RasterCacheFile, ReadsBackWhatItWroteAndRefusesEveryDamagedFile) {
  testing_support::TempDir dir("ironmire-raster-cache");
  // Neither of the two folders exists yet, so the first write has to create the whole path.
  engine::RasterCache cache(dir.path() / "made" / "here");
  std::vector<Image> frames = {testing_support::makeImage(5, 3, [](int x, int) { return x < 2; }),
                               testing_support::makeImage(5, 3, [](int, int y) { return y == 1; })};
  // Byte 7 is the alpha of the second pixel. A value between clear and solid shows that bytes are
  // kept exactly and not reduced to a mask.
  frames[1].rgba[7] = 42;
  for (const Damage& d : kDamages) {
    // Written anew for every damage, since the pass before removed the entry at its end.
    ASSERT_TRUE(cache.write("spr_x", 77, frames)) << "the folder is made when first written";
    auto back = cache.read("spr_x", 77, 5, 3, 2);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), 2u);
    EXPECT_TRUE((*back)[1].rgba == frames[1].rgba);
    EXPECT_FALSE(cache.read("spr_x", 78, 5, 3, 2)) << "another key";
    // An entry with two frames is refused when one is asked for, instead of giving back the first.
    EXPECT_FALSE(cache.read("spr_x", 77, 5, 3, 1)) << "another frame count";
    // 3 x 5 has as many pixels as 5 x 3, so the byte count would match; width and height have to
    // be compared separately.
    EXPECT_FALSE(cache.read("spr_x", 77, 3, 5, 2)) << "another size";
    EXPECT_FALSE(cache.read("spr_y", 77, 5, 3, 2)) << "another sprite";
    d.apply(cache.fileFor("spr_x"));
    EXPECT_FALSE(cache.read("spr_x", 77, 5, 3, 2)) << d.what;
    // remove_all and not remove, as one of the damages leaves a folder here.
    fs::remove_all(cache.fileFor("spr_x"));
  }
  // With the entries removed the folder must be empty, so anything found is a temporary that a
  // write did not clear away.
  for (const auto& entry : fs::directory_iterator(cache.dir()))
    ADD_FAILURE() << "left behind: " << entry.path();
}

TEST(RasterCacheFile, NoSpriteNameReachesOutsideItsFolder) {
  engine::RasterCache cache("/somewhere/cache");
  // Letters, digits, underscores, hyphens and inner dots are kept, so ordinary entries can be
  // recognised by their sprite's name.
  EXPECT_EQ(cache.fileFor("spr_tree-2.big"), fs::path("/somewhere/cache/spr_tree-2.big.px"));
  // Names with a separator, a leading dot, a space, a letter outside ASCII or nothing at all get a
  // made-up name that begins with "sprite-".
  for (const char* name : {"../../etc/passwd", "a/b", "..", ".hidden", "", "sp ace", "naïve"}) {
    const fs::path f = cache.fileFor(name);
    EXPECT_EQ(f.parent_path(), cache.dir()) << name;
    EXPECT_EQ(f.filename().string().rfind("sprite-", 0), 0u) << name;
  }
  // Replaced names must still differ from each other, or two sprites would keep overwriting one
  // entry.
  EXPECT_NE(cache.fileFor("a/b"), cache.fileFor("a/c"));
}

TEST(RasterCacheFile, NoFolderToWriteInIsNoFault) {
  testing_support::TempDir dir("ironmire-raster-cache");
  // A plain file stands where a parent folder is needed, so creating the cache folder fails.
  // Unlike a folder without write permission, this stops the root user too.
  const fs::path blocked = dir.write("a-file", "not a folder");
  const std::vector<Image> frames = {testing_support::makeImage(2, 2, [](int, int) { return 1; })};
  EXPECT_FALSE(engine::RasterCache(blocked / "cache").write("spr_x", 1, frames));
  EXPECT_FALSE(engine::RasterCache(blocked / "cache").read("spr_x", 1, 2, 2, 1));
  // A cache made without a folder misses every read and declines every write, so callers need not
  // ask first whether there is one.
  EXPECT_FALSE(engine::RasterCache().write("spr_x", 1, frames)) << "no folder at all";
  EXPECT_FALSE(engine::RasterCache().read("spr_x", 1, 2, 2, 1));
}

// Links planted in the cache, at an entry's name or at any name a write's temporary might take,
// never lead a write outside the folder: the file a link names is left as it was, and a link
// at the entry is read as a miss and replaced by a file of the folder.
TEST(RasterCacheFile, ALinkInTheCacheIsNeverWrittenThrough) {
  testing_support::TempDir dir("ironmire-raster-cache");
  engine::RasterCache cache(dir.path() / "cache");
  fs::create_directories(cache.dir());
  // It lies outside the cache folder, and its text tells at the end whether any write followed a
  // link to it.
  const fs::path victim = dir.write("victim", "keep me");
  const fs::path entry = cache.fileFor("spr_x");
  fs::create_symlink(victim, entry);
  // The names the writes of this process took before: the entry's, a marker, pid and count.
  for (int n = 0; n < 100; ++n) {
    fs::path temp = entry;
    temp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(n);
    // A write that opened one of these names without refusing links would overwrite the victim.
    fs::create_symlink(victim, temp);
  }
  const std::vector<Image> frames = {
      testing_support::makeImage(4, 4, [](int x, int) { return x > 1; })};
  EXPECT_FALSE(cache.read("spr_x", 5, 4, 4, 1)) << "a link is no entry";
  ASSERT_TRUE(cache.write("spr_x", 5, frames));
  EXPECT_EQ(dir.read("victim"), "keep me");
  // The write has put a file of its own in the link's place, and the read below accepts it.
  EXPECT_FALSE(fs::is_symlink(entry));
  EXPECT_TRUE(cache.read("spr_x", 5, 4, 4, 1));

  // A link to a cache file elsewhere, good in every way, is still not read.
  const fs::path other = dir.path() / "other";
  // The key and size are the same as in the read below, so the link is the only thing that can
  // make it miss.
  engine::RasterCache(other).write("spr_y", 6, frames);
  fs::create_symlink(engine::RasterCache(other).fileFor("spr_y"), cache.fileFor("spr_y"));
  EXPECT_FALSE(cache.read("spr_y", 6, 4, 4, 1));
}

// What writes killed part-way left is removed when the bank loads: temporaries of processes
// gone and any over an hour old; a running write's, other files and links are left.
TEST(SpriteBankCache, TemporariesOfKilledWritesAreRemovedAtStart) {
  ArtFolder art;
  // The id of a process known to have ended. waitpid is needed because a child that has exited but
  // was not waited for still holds its id.
  const pid_t gone = [] {
    const pid_t pid = ::fork();
    // _exit ends the child at once, without running exit handlers or flushing buffers copied from
    // the test process.
    if (pid == 0) ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
  }();
  const std::string dead = std::to_string(gone), alive = std::to_string(::getpid());
  const fs::path dir = art.cache();
  fs::create_directories(dir);
  const std::vector<std::string> removed = {
      "spr_alpha.px.tmp-" + dead + "-0",                      // as writes named them before
      "spr_alpha.px.tmp-" + dead + "-3-0123456789abcdef",     // as they name them now
      "sprite-00ff00ff00ff00ff.px.tmp-" + alive + "-9-0a0b",  // made two hours old below
  };
  const std::vector<std::string> kept = {
      "spr_alpha.px.tmp-" + alive + "-4-0123456789abcdef",  // a write running now
      "spr_alpha.px.tmp-x-0",                               // not a name writes make
      "notes.txt.tmp-" + dead + "-0",                       // not an entry's
      "spr_alpha.tmp-" + dead + "-0",
  };
  for (const auto& name : removed) spit(dir / name, "half");
  for (const auto& name : kept) spit(dir / name, "half");
  const fs::path victim = art.path() / "victim";
  spit(victim, "keep me");
  // Its name alone would mark it for removal, as the process is gone. It is left because it is a
  // link.
  fs::create_symlink(victim, dir / ("spr_beta.px.tmp-" + dead + "-1"));
  // Access time and modification time, both 7200 seconds back and so past the limit of one hour.
  const timeval twoHoursAgo[2] = {{::time(nullptr) - 7200, 0}, {::time(nullptr) - 7200, 0}};
  // This name carries the id of the running test, so its age is the only ground for removing it.
  ASSERT_EQ(::utimes((dir / removed[2]).c_str(), twoHoursAgo), 0);

  // The bank is dropped at once and no pixels are asked for: the clearing is part of loading.
  load(art.manifestPath(), cacheAt(dir));
  for (const auto& name : removed) EXPECT_FALSE(fs::exists(dir / name)) << name;
  for (const auto& name : kept) EXPECT_TRUE(fs::exists(dir / name)) << name;
  // is_symlink looks at the link itself, while exists would follow it and report on the victim.
  EXPECT_TRUE(fs::is_symlink(dir / ("spr_beta.px.tmp-" + dead + "-1")));
  EXPECT_TRUE(fs::exists(victim));
}

TEST(SpriteBankCache, ADamagedFileIsRasterisedAgainAndMendedWithTheSamePixels) {
  ArtFolder art;
  auto fresh = load(art.manifestPath());
  for (const Damage& d : kDamages) {
    // Fills the cache before the damage. After an earlier pass this reads the mended entries, or
    // writes spr_alpha again where a folder had been in its place.
    load(art.manifestPath(), cacheAt(art.cache()))->bank.prepareAll();
    const fs::path file = engine::RasterCache(art.cache()).fileFor("spr_alpha");
    d.apply(file);
    auto l = load(art.manifestPath(), cacheAt(art.cache()));
    l->bank.prepareAll();
    // The two calls are the two pictures of spr_alpha; the other sprites are still read from the
    // cache.
    EXPECT_EQ(l->decoder->calls.load(), 2) << d.what << ": only the damaged sprite is made again";
    // A bad cache entry costs time but is no fault of the art, so nobody is told.
    EXPECT_TRUE(l->told.empty()) << d.what;
    expectSameBanks(fresh->bank, l->bank);
    if (fs::is_directory(file)) {
      fs::remove_all(file);  // not the bank's to remove; a later start writes it again
      continue;
    }
    // A third start shows that the second one wrote the entry back, since right pixels alone could
    // also come from drawing the art each time.
    auto mended = load(art.manifestPath(), cacheAt(art.cache()));
    mended->bank.prepareAll();
    EXPECT_EQ(mended->decoder->calls.load(), 0) << d.what << ": written again whole";
  }
}

TEST(SpriteBankCache, WithNoWritableCacheFolderTheGameStillHasItsPictures) {
  ArtFolder art;
  const fs::path blocked = art.path() / "a-file";
  spit(blocked, "in the way");
  // The cache folder would have to lie inside a plain file, so reads and writes both fail and the
  // art is drawn each time.
  auto l = load(art.manifestPath(), cacheAt(blocked / "sprites"));
  l->bank.prepareAll();
  EXPECT_TRUE(l->told.empty());
  expectSameBanks(load(art.manifestPath())->bank, l->bank);
}

// The masks that decide battles, read from the cache, equal those rasterised.
TEST(SpriteBankCache, TheShippedAlphaMasksFromTheCacheEqualTheRasterisedOnes) {
  testing_support::TempDir cache("ironmire-shipped-cache");
  auto rasterised = load(testing_support::shippedManifest(), cacheAt(cache.path()));
  std::vector<const Sprite*> alpha;
  for (const Sprite* s : rasterised->bank.sprites())
    if (s->maskKind == MaskKind::Alpha) alpha.push_back(s);
  // Keeps the test from passing with little or nothing to compare, should the shipped art lose its
  // alpha sprites.
  ASSERT_GE(alpha.size(), 5u);
  // Making the pixels also writes the entries, so this must come before the second bank asks for
  // its masks.
  rasterised->bank.prepare(alpha);
  auto kept = load(testing_support::shippedManifest(), cacheAt(cache.path()));
  for (const Sprite* s : alpha) {
    const Sprite* t = kept->bank.find(s->name);
    // Asking the second bank for a mask loads the sprite from the cache, which the count of zero
    // below confirms.
    for (int f = 0; f < s->frameCount(); ++f) expectSameMask(s->mask(f), t->mask(f), s->name);
  }
  EXPECT_EQ(kept->decoder->calls.load(), 0);
}

}  // namespace

namespace {

TEST(SpriteBankOpaqueRows, EachFrameKnowsTheRowsFromWhichItHidesWhatLiesBehind) {
  struct Case {
    const char* what;
    std::function<bool(int, int)> solid;
    // The first row from which every row down to the bottom is wholly opaque, or the frame's
    // height if there is none. With one clear pixel in row 5 of 8 the answer is 6; with a clear
    // bottom row it is 8, however solid the rows above are.
    int opaqueTop;
  };
  const Case cases[] = {
      {"wholly solid", [](int, int) { return true; }, 0},
      {"the lower half solid", [](int, int y) { return y >= 4; }, 4},
      {"a gap in the middle row", [](int x, int y) { return y >= 2 && !(y == 5 && x == 3); }, 6},
      {"a clear bottom row", [](int, int y) { return y < 7; }, 8},
      {"wholly clear", [](int, int) { return false; }, 8},
  };
  SpriteBank bank;
  for (const Case& c : cases) {
    // Images given by hand are measured when they are added, so no prepare is needed before the
    // value is read.
    const Sprite& s =
        bank.add(c.what, {testing_support::makeImage(6, 8, c.solid)}, 0, 0, engine::MaskKind::None);
    EXPECT_EQ(s.frames[0].opaqueTop, c.opaqueTop) << c.what;
  }
  // A half-clear pixel is not opaque.
  engine::Image faint = testing_support::makeImage(2, 2, [](int, int) { return true; });
  // Alpha 254 in the first pixel is enough to spoil row 0, so the opaque part begins at row 1.
  faint.rgba[3] = 254;
  EXPECT_EQ(bank.add("faint", {faint}, 0, 0, engine::MaskKind::None).frames[0].opaqueTop, 1);
}

TEST(SpriteBankOpaqueRows, TheShippedBackdropHidesWhatItsLayersCover) {
  // The battle's backdrop leaves out what its layers hide: the skies wholly, the mountains and
  // hills from a row above their bottom.
  auto shipped = load(testing_support::shippedManifest(), {});
  ASSERT_TRUE(shipped->errors.empty()) << shipped->errors.front();
  const SpriteBank& bank = shipped->bank;
  const char* skies[] = {"spr_sky_day", "spr_sky_rain", "spr_sky_night"};
  const char* layers[] = {"spr_mountains", "spr_hills_swamp1", "spr_hills_swamp2",
                          "spr_hills_snow1", "spr_hills_snow2"};
  std::vector<const Sprite*> all;
  for (const char* n : skies) all.push_back(bank.find(n));
  for (const char* n : layers) all.push_back(bank.find(n));
  // A renamed or missing sprite stops the test here, before the pointers are used.
  for (const Sprite* s : all) ASSERT_NE(s, nullptr);
  // -1 means not measured, which differs from 0, wholly opaque. Code that leaves out hidden layers
  // must not take it for a row.
  for (const Sprite* s : all) EXPECT_EQ(s->frames[0].opaqueTop, -1) << s->name << ": not made yet";
  bank.prepare(all);
  for (const char* n : skies) EXPECT_EQ(bank.find(n)->frames[0].opaqueTop, 0) << n;
  for (const char* n : layers) {
    const Sprite& s = *bank.find(n);
    EXPECT_GT(s.frames[0].opaqueTop, 0) << n << ": its top is a silhouette";
    // The opaque part has to begin above three quarters of the height: with a height of 400,
    // before row 300, which leaves more than 100 rows that hide what is behind.
    EXPECT_LT(s.frames[0].opaqueTop, s.height * 3 / 4) << n << ": it hides a band behind it";
  }
}

}  // namespace
