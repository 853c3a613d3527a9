// The battle fixture's stand-in art declares what the shipped manifest declares for the same
// sprite: frame size, frame count, origin and mask kind. A stand-in with a hit area that the
// shipped picture lacked once let a test pass on a control that never answered the pointer.
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "support/battle_fixture.hpp"

namespace {

TEST(StandInArt, MatchesTheShippedManifestSpriteBySprite) {
  std::ifstream file(testing_support::shippedManifest());
  ASSERT_TRUE(file) << testing_support::shippedManifest();
  const nlohmann::json manifest = nlohmann::json::parse(file);
  engine::SpriteBank standIns;
  testing_support::addFieldArt(standIns);
  auto kindOf = [](const std::string& s) {
    return s == "none"    ? engine::MaskKind::None
           : s == "alpha" ? engine::MaskKind::Alpha
                          : engine::MaskKind::Box;
  };
  int compared = 0;
  for (const auto& [name, rec] : manifest.at("sprites").items()) {
    const engine::Sprite* s = standIns.find(name);
    if (!s) continue;
    ++compared;
    EXPECT_EQ(s->width, rec.at("size")[0].get<int>()) << name;
    EXPECT_EQ(s->height, rec.at("size")[1].get<int>()) << name;
    EXPECT_EQ(s->originX, rec.at("origin")[0].get<double>()) << name;
    EXPECT_EQ(s->originY, rec.at("origin")[1].get<double>()) << name;
    EXPECT_EQ(s->frameCount(), static_cast<int>(rec.at("files").size())) << name;
    EXPECT_EQ(s->maskKind, kindOf(rec.value("mask", std::string("box")))) << name;
  }
  EXPECT_GT(compared, 40);
}

}  // namespace
