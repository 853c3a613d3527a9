// The built-in player buys every kind its plan names that the level offers, and only those, and
// sends engineers to sites behind its front, two at most.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "battle/auto_player.hpp"
#include "core/unit_types.hpp"
#include "support/battle_fixture.hpp"
#include "units/infantry.hpp"

namespace {

using namespace ironmire;
using testing_support::BattleFixture;

TEST(AutoPlayer, BuysWhatTheLevelOffersAircraftAndVehiclesIncluded) {
  struct Case {
    const char* gates;
    std::set<std::string> bought;
  };
  const Case cases[] = {
      {"",
       {"PSoldier", "PSniper", "PTank", "PArtillary", "PBiplane", "PFlamethrower", "PGunTank",
        "PBomberPlane"}},
      {R"(, "allowElite": 0, "allowTank": 0, "allowArtillary": 0)", {"PSoldier", "PSniper"}},
  };
  for (const Case& c : cases) {
    BattleFixture::Options o;
    o.mapsJson = testing_support::mapsWith(
        std::string(R"([[{"name": "Q", "width": 100, "treeChance": 0.0001, "trenches": [])") +
        c.gates + "}]]");
    o.fieldArt = true;
    BattleFixture f(o);
    f.scene().create<AutoPlayer>(0, 0);
    std::set<std::string> bought;
    for (int i = 0; i < 14 * AutoPlayer::kThinkSteps + 30; ++i) {
      f.battle().PGold = 1000;  // each purchase in its turn
      f.battle().EGold = 0;
      f.step();
      f.scene().each(kPTokenType,
                     [&](engine::Instance& u) { bought.insert(std::string(u.type().name())); });
    }
    EXPECT_EQ(bought, c.bought) << c.gates;
  }
}

TEST(AutoPlayer, BuysEngineersForSitesBehindItsFrontAndTwoAtMost) {
  // The neutral trench at block 30 is the front; sites left of it are behind it.
  struct Case {
    std::string sites;
    double gold;
    std::size_t engineers;
  };
  const Case cases[] = {
      {R"("brokentrenches": [10])", 700, 1},
      {R"("brokentrenches": [40])", 700, 0},  // beyond the front
      {R"("brokentrenches": [6, 12], "gunRoost": [20])", 5000, 2},
  };
  for (const Case& c : cases) {
    const std::string campaign =
        R"([{"name": "Q", "width": 60, "trenches": [30], )" + c.sites + "}]";
    BattleFixture::Options o;
    o.mapsJson = testing_support::mapsWith("[" + campaign + "," + campaign + "," + campaign + "," +
                                           campaign + "]");
    o.campaign = 3;  // engineers join on the fourth campaign
    o.fieldArt = true;
    BattleFixture f(o);
    f.step();
    f.battle().PGold = c.gold;
    f.scene().create<AutoPlayer>(0, 0);
    f.step(10 * AutoPlayer::kThinkSteps);
    EXPECT_EQ(f.scene().count(Engineer::kPlayerType), c.engineers) << c.sites;
  }
}

}  // namespace
