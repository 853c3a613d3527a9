// The main menu's shipped art: every picture the menu draws is in the manifest with its size and
// frames, rasterises to something visible, and a pressable one has a hit area on every frame.
// The overlays match the options they are drawn over, and the Missions pane built from these
// sizes fits the smallest window.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/backend/sdl/sdl_system.hpp"
#include "engine/gfx/sprite_bank.hpp"
#include "support/shipped_sprites.hpp"

namespace {

struct MenuArt {
  const char* name;
  int width, height, frames;
  bool pressable;  // a widget's own image: box mask, so its whole frame takes the pointer
  std::set<int> blankFrames;  // frames left clear on purpose
};

// clang-format off
const MenuArt kMenuArt[] = {
    {"spr_menu_background",    1920, 1080,  1, false, {}},
    {"spr_title_logo",          900,  220,  1, false, {}},
    {"spr_menu_panel",          680,  544,  1, false, {}},
    {"spr_menu_header",         320,   40,  1, false, {}},
    {"spr_menu_button_large",   280,   64,  3, true,  {}},
    {"spr_radio_difficulty",    128,   48,  3, true,  {}},
    {"spr_radio_tab",           160,   56,  3, true,  {}},
    // frame 8 is the lock; 3 to 7 stay clear so that it keeps its place
    {"spr_radio_square",         48,   48,  9, true,  {3, 4, 5, 6, 7}},
    {"spr_difficulty_picture",  128,   48,  4, false, {}},  // easy, normal, hard, extreme
    {"spr_campaign_picture",    160,   56,  5, false, {}},  // one per campaign
    {"spr_level_picture",        48,   48,  5, false, {}},  // one per campaign
    {"spr_menu_toggle",          96,   56,  3, true,  {}},
    {"spr_menu_toggle_state",    96,   56,  2, false, {}},  // on, off
    {"spr_menu_icons",           96,   96, 10, true,  {}},  // 1 Facebook, 2 Twitter, ...
    {"spr_studio_logo",         400,  320,  1, false, {}},
};
// clang-format on

class MenuArtTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::ifstream in(testing_support::shippedManifest());
    manifest_ = nlohmann::json::parse(in, nullptr, false);
    bank_ = testing_support::loadShippedSprites(errors_);
  }
  static void TearDownTestSuite() { bank_ = {}; }

  static nlohmann::json manifest_;
  static engine::SpriteBank bank_;
  static std::vector<std::string> errors_;
};

nlohmann::json MenuArtTest::manifest_;
engine::SpriteBank MenuArtTest::bank_;
std::vector<std::string> MenuArtTest::errors_;

TEST_F(MenuArtTest, EveryMenuPictureLoadsWithItsSizeFramesAndHitArea) {
  for (const std::string& e : errors_) ADD_FAILURE() << e;
  for (const MenuArt& art : kMenuArt) {
    SCOPED_TRACE(art.name);
    const engine::Sprite* s = bank_.find(art.name);
    ASSERT_NE(s, nullptr) << "not in the manifest, or it failed to load";
    EXPECT_EQ(s->width, art.width);
    EXPECT_EQ(s->height, art.height);
    EXPECT_EQ(s->frameCount(), art.frames);
    if (!art.pressable) continue;
    EXPECT_EQ(s->maskKind, engine::MaskKind::Box);
    for (int f = 0; f < s->frameCount(); ++f) {
      const engine::Mask* m = s->mask(f);
      ASSERT_NE(m, nullptr) << "frame " << f;
      EXPECT_TRUE(m->full()) << "frame " << f << ": the whole button must take the pointer";
    }
  }
}

// Each frame's file on its own, rasterised at the manifest's size: a frame that comes out empty
// (art outside the view box, a shape the rasteriser drops) would draw nothing in the game.
TEST_F(MenuArtTest, EveryFrameRasterisesToVisiblePixels) {
  ASSERT_TRUE(manifest_.is_object()) << testing_support::shippedManifest();
  engine::SdlLibrary sdl(false);
  ASSERT_TRUE(sdl.ok()) << sdl.error();
  engine::SdlImageDecoder decoder;
  const auto dir = testing_support::shippedManifest().parent_path() / "sprites";
  for (const MenuArt& art : kMenuArt) {
    SCOPED_TRACE(art.name);
    const auto& entry = manifest_["sprites"][art.name];
    ASSERT_TRUE(entry.contains("files"));
    ASSERT_EQ(entry["files"].size(), static_cast<std::size_t>(art.frames));
    for (int f = 0; f < art.frames; ++f) {
      const std::string file = entry["files"][f];
      std::string error;
      const auto img = decoder.load(dir / file, art.width, art.height, error);
      ASSERT_TRUE(img) << file << ": " << error;
      ASSERT_EQ(img->width, art.width) << file;
      ASSERT_EQ(img->height, art.height) << file;
      int opaque = 0;
      for (int y = 0; y < img->height; ++y)
        for (int x = 0; x < img->width; ++x) opaque += img->alphaAt(x, y) >= 128;
      if (art.blankFrames.count(f))
        EXPECT_EQ(opaque, 0) << file << " is meant to be clear";
      else
        EXPECT_GT(opaque, art.width * art.height / 50) << file << " shows almost nothing";
    }
  }
}

// The pictures drawn over a widget have the widget's size, so they land on it.
TEST_F(MenuArtTest, OverlaysMatchTheWidgetsTheyCover) {
  const std::pair<const char*, const char*> kPairs[] = {
      {"spr_difficulty_picture", "spr_radio_difficulty"},
      {"spr_campaign_picture", "spr_radio_tab"},
      {"spr_level_picture", "spr_radio_square"},
      {"spr_menu_toggle_state", "spr_menu_toggle"},
  };
  for (const auto& [over, under] : kPairs) {
    SCOPED_TRACE(over);
    const engine::Sprite* a = bank_.find(over);
    const engine::Sprite* b = bank_.find(under);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->width, b->width);
    EXPECT_EQ(a->height, b->height);
    EXPECT_EQ(a->originX, b->originX);
    EXPECT_EQ(a->originY, b->originY);
  }
}

// A pane is 1.25 x its width wide and its width tall, the width being eight level buttons and a
// campaign tab; with the header above, the panel art is that size and fits an 800 x 600 view.
TEST_F(MenuArtTest, PanelArtHasThePaneSizeAndFitsTheSmallestWindow) {
  const engine::Sprite* square = bank_.find("spr_radio_square");
  const engine::Sprite* tab = bank_.find("spr_radio_tab");
  const engine::Sprite* panel = bank_.find("spr_menu_panel");
  const engine::Sprite* header = bank_.find("spr_menu_header");
  ASSERT_TRUE(square && tab && panel && header);
  const int paneWidth = 8 * square->width + tab->width;
  EXPECT_EQ(panel->width, paneWidth * 5 / 4);
  EXPECT_EQ(panel->height, paneWidth);
  EXPECT_LE(panel->width, 800);
  EXPECT_LE(header->height + panel->height, 600);
  EXPECT_LE(header->width, panel->width);
}

}  // namespace
