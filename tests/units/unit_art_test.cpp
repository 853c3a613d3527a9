// The vehicles' and aircraft's shipped art: every sprite the armour and aircraft code draws is in
// the manifest with the size, origin and frames that code places it by, both sides alike; every
// frame rasterises to something visible; and the art meets the game's offsets: a vehicle stands
// on its origin's row, and a gun's muzzle point lies on the drawn barrel in every frame (the
// damaged one too, since a damaged vehicle still fires).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/backend/sdl/sdl_system.hpp"
#include "engine/gfx/image.hpp"
#include "support/shipped_sprites.hpp"
#include "units/unit_stats.hpp"

namespace {

struct UnitArt {
  const char* name;  // without the side: "tank" stands for spr_p_tank and spr_e_tank
  int width, height, originX, originY, frames;
  bool standsOnOrigin;  // a ground vehicle: its lowest drawn row is the origin's
  // The family whose statistics row names the muzzle the code fires from, or none.
  std::optional<ironmire::UnitKind> gun;
};

using ironmire::UnitKind;
// clang-format off
const UnitArt kUnitArt[] = {
    {"tank",        128, 64, 64, 64, 2, true,  UnitKind::Tank},
    {"guntank",     128, 64, 64, 64, 2, true,  UnitKind::GunTank},
    {"artillery",    72, 48,  0, 48, 4, true,  UnitKind::Artillery},
    {"biplane",      96, 48, 48, 24, 3, false, std::nullopt},
    {"biplane_die",  96, 48, 48, 24, 6, false, std::nullopt},
    {"bomber",      128, 56, 64, 28, 3, false, std::nullopt},
    {"bomber_die",  128, 56, 64, 28, 6, false, std::nullopt},
};
// clang-format on

struct Shell {
  const char* name;
  int width, height, originX, originY;
};
const Shell kShells[] = {{"spr_tank_shell", 16, 6, 8, 3}, {"spr_artillery_shell", 14, 6, 7, 3}};

class UnitArtTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::ifstream in(testing_support::shippedManifest());
    manifest_ = nlohmann::json::parse(in, nullptr, false);
  }
  static std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const UnitArt& a : kUnitArt)
      for (const char* side : {"spr_p_", "spr_e_"}) out.push_back(side + std::string(a.name));
    return out;
  }
  static nlohmann::json manifest_;
};

nlohmann::json UnitArtTest::manifest_;

TEST_F(UnitArtTest, EachSideHasTheAgreedSizeOriginFramesAndABoxMask) {
  ASSERT_TRUE(manifest_.is_object()) << testing_support::shippedManifest();
  const auto& sprites = manifest_["sprites"];
  auto expectRecord = [&](const std::string& name, int w, int h, int ox, int oy, int frames) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(sprites.contains(name)) << "not in the manifest";
    const auto& r = sprites[name];
    EXPECT_EQ(r["size"][0].get<int>(), w);
    EXPECT_EQ(r["size"][1].get<int>(), h);
    EXPECT_EQ(r["origin"][0].get<int>(), ox);
    EXPECT_EQ(r["origin"][1].get<int>(), oy);
    ASSERT_TRUE(r.contains("files"));
    EXPECT_EQ(r["files"].size(), static_cast<std::size_t>(frames));
    EXPECT_EQ(r.value("mask", std::string("box")), "box");
  };
  for (const UnitArt& a : kUnitArt)
    for (const char* side : {"spr_p_", "spr_e_"})
      expectRecord(side + std::string(a.name), a.width, a.height, a.originX, a.originY, a.frames);
  for (const Shell& s : kShells) expectRecord(s.name, s.width, s.height, s.originX, s.originY, 1);
}

TEST_F(UnitArtTest, TheBankLoadsThemAll) {
  std::vector<std::string> errors;
  const engine::SpriteBank bank = testing_support::loadShippedSprites(errors);
  for (const std::string& e : errors) ADD_FAILURE() << e;
  for (const std::string& name : names()) EXPECT_NE(bank.find(name), nullptr) << name;
  for (const Shell& s : kShells) EXPECT_NE(bank.find(s.name), nullptr) << s.name;
}

// Each frame's file rasterised at the manifest's size, as the game does.
class UnitArtPixels : public UnitArtTest {
 protected:
  UnitArtPixels() : sdl_(false) {}
  std::vector<engine::Image> frames(const std::string& name, int w, int h) {
    std::vector<engine::Image> out;
    const auto dir = testing_support::shippedManifest().parent_path() / "sprites";
    for (const auto& file : manifest_["sprites"][name]["files"]) {
      std::string error;
      auto img = decoder_.load(dir / file.get<std::string>(), w, h, error);
      EXPECT_TRUE(img) << file << ": " << error;
      if (img) out.push_back(std::move(*img));
    }
    return out;
  }
  engine::SdlLibrary sdl_;
  engine::SdlImageDecoder decoder_;
};

TEST_F(UnitArtPixels, EveryFrameShowsTheUnit) {
  ASSERT_TRUE(sdl_.ok()) << sdl_.error();
  for (const UnitArt& a : kUnitArt)
    for (const char* side : {"spr_p_", "spr_e_"}) {
      const std::string name = side + std::string(a.name);
      for (const engine::Image& img : frames(name, a.width, a.height)) {
        int opaque = 0;
        for (int y = 0; y < img.height; ++y)
          for (int x = 0; x < img.width; ++x) opaque += img.alphaAt(x, y) >= 128;
        EXPECT_GT(opaque, a.width * a.height / 5) << name << " shows too little";
      }
    }
  for (const Shell& s : kShells)
    for (const engine::Image& img : frames(s.name, s.width, s.height))
      EXPECT_GE(img.alphaAt(s.originX, s.originY), 128) << s.name << ": the origin is on the shell";
}

TEST_F(UnitArtPixels, VehiclesStandOnTheirOriginAndFireFromTheirMuzzle) {
  ASSERT_TRUE(sdl_.ok()) << sdl_.error();
  for (const UnitArt& a : kUnitArt) {
    if (!a.standsOnOrigin) continue;
    for (const char* side : {"spr_p_", "spr_e_"}) {
      const std::string name = side + std::string(a.name);
      const auto all = frames(name, a.width, a.height);
      for (std::size_t f = 0; f < all.size(); ++f) {
        SCOPED_TRACE(name + " frame " + std::to_string(f));
        const engine::Image& img = all[f];
        int lowest = -1;
        for (int y = 0; y < img.height; ++y)
          for (int x = 0; x < img.width; ++x)
            if (img.alphaAt(x, y) >= 128) lowest = y;
        // the origin's y names the ground: the last drawn row is the one just above it
        EXPECT_GE(lowest, a.originY - 2) << "floats above the ground";
        // the muzzle of the statistics row, within a pixel: the shot and the flash leave from
        // the end of the drawn barrel
        ASSERT_TRUE(a.gun);
        const ironmire::MuzzleOffset muzzle = ironmire::statsOf(*a.gun).muzzle;
        ASSERT_GT(muzzle.aheadPx, 0) << "the row names no muzzle";
        const int mx = a.originX + static_cast<int>(muzzle.aheadPx);
        const int my = a.originY - static_cast<int>(muzzle.upPx);
        int near = 0;
        for (int y = my - 1; y <= my + 1; ++y)
          for (int x = mx - 1; x <= mx + 1; ++x) near += img.alphaAt(x, y) >= 128;
        EXPECT_GE(near, 3) << "no barrel at the muzzle (" << mx << ", " << my << ")";
      }
    }
  }
  // and every muzzle the statistics name is held to its art here
  for (const ironmire::UnitStats& row : ironmire::kUnitStats) {
    if (row.muzzle.aheadPx == 0 && row.muzzle.upPx == 0) continue;
    EXPECT_TRUE(std::any_of(std::begin(kUnitArt), std::end(kUnitArt),
                            [&](const UnitArt& a) { return a.gun == row.kind; }))
        << "family " << static_cast<int>(row.kind) << ": a muzzle no art is checked against";
  }
}

}  // namespace
