// The weather: its roll and the pause, rain and snowfall starting and stopping with the water,
// the sky and the clouds, the frozen rivers and their ice, the shower's drops and sounds, and
// the one owner of whether it rains.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "battle/state_dump.hpp"
#include "battlefield/field_pieces.hpp"
#include "battlefield/scenery.hpp"
#include "core/field_ids.hpp"
#include "core/presentation_flags.hpp"
#include "presentation/background_battle.hpp"
#include "presentation/rain.hpp"
#include "presentation/weather_controller.hpp"
#include "support/battle_fixture.hpp"
#include "units/orders.hpp"
#include "units/token.hpp"

namespace {

using namespace ironmire;
using testing_support::BattleFixture;
using testing_support::mapsWith;

// 450 steps: 15 seconds at 30 steps a second, the same rate the shower test uses for its wait of
// two seconds.
constexpr int kPeriod = 15 * 30;  // a weather period in steps
constexpr int kSnowCampaign = 4, kSwampCampaign = 3;

// The same level in all five campaigns (the last one snowy), with the given rain chance and a
// river of three blocks at 30 to 32.
std::string field(double rain, const std::string& extra = "") {
  // The level object stays open after the rain chance so that extra can add fields before the
  // closing brace; extra must therefore begin with a comma.
  const std::string level =
      R"([{"name": "Field", "width": 100, "treeChance": 0.0001, "trenches": [],
           "water": [30, 31, 32], "rain": )" +
      std::to_string(rain) + extra + "}]";
  // One level list for each campaign index from 0 to 4, so the snowy campaign 4 and the swamp
  // campaign 3 play the same ground and differ only in what their campaign brings.
  return mapsWith("[" + level + "," + level + "," + level + "," + level + "," + level + "]");
}

// A chance of 0 or 1 settles the weather for good, which lets a test call toggle_rain by hand or
// count on a shower from the first step.
BattleFixture::Options opts(double rain, int campaign, std::uint64_t seed = 1) {
  BattleFixture::Options o;
  o.mapsJson = field(rain);
  o.campaign = campaign;
  o.seed = seed;
  o.shippedArt = true;  // the rivers' own beds and the shipped skies
  o.lighting = 0;       // by day: the night's sky has its own case
  return o;
}

// Looks the controller up through the field's handle and dereferences it unchecked, so the field
// must have one. The reference points into the scene and must not outlive the fixture.
WeatherController& weather(BattleFixture& f) {
  return *f.scene().get<WeatherController>(f.parts().field->weather);
}

int raining(BattleFixture& f) {
  return f.battle().raining;
}

const engine::Sprite* sky(BattleFixture& f) {
  return f.scene().get<BackgroundBattle>(f.parts().field->background)->sky;
}

// The pointers are borrowed from the scene. Callers ask for a fresh list after each change of
// weather instead of keeping an old one.
std::vector<River*> rivers(BattleFixture& f) {
  std::vector<River*> all;
  f.scene().eachOf<River>(River::kType, [&](River& r) { all.push_back(&r); });
  return all;
}

// Every cloud shows its dark frame (true), or its own.
bool cloudsDark(BattleFixture& f, bool dark) {
  // Starts true, so a scene without clouds passes for either value of dark.
  bool all = true;
  f.scene().eachOf<Cloud>(Cloud::kType, [&](Cloud& c) {
    all = all && static_cast<int>(c.imageIndex) == c.img + (dark ? Cloud::kDarkOffset : 0);
  });
  return all;
}

TEST(Weather, ShippedArtLoads) {
  BattleFixture f(opts(0, kSwampCampaign));
  // The streamed message is evaluated only when the expectation fails, so front() is not called on
  // an empty list.
  EXPECT_TRUE(f.artErrors().empty()) << f.artErrors().front();
  for (const char* name : {"spr_raindrop", "spr_snowflake", "spr_ice_wall", "spr_pt_splash",
                           "spr_sky_rain", "spr_sky_day", "spr_sky_night"})
    EXPECT_NE(f.game().sprite(name), nullptr) << name;
}

TEST(Weather, RainStartsAndStopsWithTheWaterSkyCloudsAndRivers) {
  struct Case {
    int campaign;
    double dryWater;  // the water's offset in dry weather
    bool freezes;
  };
  for (const Case c : {Case{kSwampCampaign, 5, false}, Case{kSnowCampaign, 0, true}}) {
    SCOPED_TRACE("campaign " + std::to_string(c.campaign));
    // With a chance of 0 the roll brings no shower, so each change below comes from toggle_rain.
    BattleFixture f(opts(0, c.campaign));
    f.step();
    WeatherController& w = weather(f);
    const engine::Sprite* daySky = f.game().sprite("spr_sky_day");
    EXPECT_EQ(w.waterLevel, c.dryWater);
    EXPECT_EQ(w.startWaterLevel, c.dryWater);
    EXPECT_EQ(raining(f), 0);
    EXPECT_EQ(sky(f), daySky);

    w.waterMod = 2;  // the ice lies on the water as it stood when the snow began
    w.toggle_rain(true);
    EXPECT_EQ(raining(f), 1);
    EXPECT_EQ(f.scene().count(Rain::kType), 1u);
    EXPECT_EQ(w.waterLevel, 0);
    // The dry level is kept apart while waterLevel drops to 0, and waterLevel is back at it after
    // the stop. Only the swamp shows the move, 5 to 0 and back to 5; in the snow both are 0.
    EXPECT_EQ(w.startWaterLevel, c.dryWater);
    EXPECT_EQ(sky(f), f.game().sprite("spr_sky_rain"));
    EXPECT_TRUE(cloudsDark(f, true));
    // Fatal on a wrong count, since the loop below would pass without checking anything if there
    // were no rivers.
    ASSERT_EQ(rivers(f).size(), 3u);
    for (River* r : rivers(f)) {
      EXPECT_EQ(r->frozen(), c.freezes);
      const auto* wall = f.scene().get<InvisibleWall>(r->wall);
      // A wall must exist exactly when the river freezes. This is fatal so that the checks on the
      // wall run only in the case that expects one.
      ASSERT_EQ(wall != nullptr, c.freezes);
      if (wall) {
        EXPECT_EQ(wall->x, r->x);
        // 0 is the water level during the snow, 2 the waterMod set above and 5 a fixed depth, so
        // the wall lies 7 px below the river's y.
        EXPECT_EQ(wall->y, r->y + 0 + 2 + 5);
        EXPECT_FALSE(wall->visible);
      }
    }

    w.toggle_rain(true);  // a second start changes nothing
    EXPECT_EQ(f.scene().count(Rain::kType), 1u);
    // One wall for each of the three river blocks; a second start that built them again would
    // leave six.
    EXPECT_EQ(f.scene().count(InvisibleWall::kType), c.freezes ? 3u : 0u);

    w.toggle_rain(false);
    EXPECT_EQ(raining(f), 0);
    EXPECT_EQ(f.scene().count(Rain::kType), 0u);
    EXPECT_EQ(w.waterLevel, c.dryWater);
    EXPECT_EQ(sky(f), daySky);
    EXPECT_TRUE(cloudsDark(f, false));
    EXPECT_EQ(f.scene().count(InvisibleWall::kType), 0u);
    for (River* r : rivers(f)) EXPECT_FALSE(r->frozen());
  }
}

TEST(Weather, ByNightTheSkyIsTheNightSkyInRainOrNot) {
  BattleFixture f(opts(0, kSwampCampaign));
  f.step();
  // Set after the first step, so the sky is checked only once toggle_rain has had to choose it.
  // The last pass of the loop stops a rain that has already stopped.
  f.parts().presentation->night = 1;
  const engine::Sprite* night = f.game().sprite("spr_sky_night");
  for (bool on : {true, false, false}) {
    weather(f).toggle_rain(on);
    EXPECT_EQ(sky(f), night) << "rain " << on;
  }
}

TEST(Weather, TheRollComesInWholePeriodsAndTheRainFlagFollowsTheShowerAlone) {
  struct Case {
    double chance;
    bool everRains, everDry;
  };
  // The middle chance needs a seed that yields both kinds of weather within the run; seed 7 is
  // passed for all three cases.
  for (const Case c : {Case{0, false, true}, Case{1, true, false}, Case{0.5, true, true}}) {
    SCOPED_TRACE("chance " + std::to_string(c.chance));
    BattleFixture f(opts(c.chance, kSwampCampaign, 7));
    bool rained = false, dry = false;
    int last = -1;
    // Runs to step 5401, so the weather may change on steps 1, 451, 901 and so on up to 5401:
    // thirteen chances, the extra step taking in the last one.
    for (int step = 1; step <= 12 * kPeriod + 1; ++step) {
      f.step();
      const int now = raining(f);
      EXPECT_EQ(now, f.scene().count(Rain::kType) == 1 ? 1 : 0) << "step " << step;
      // The first step has nothing to compare with, which last = -1 marks.
      if (last != -1 && now != last) {
        EXPECT_EQ((step - 1) % kPeriod, 0) << "a change at step " << step;
      }
      last = now;
      (now ? rained : dry) = true;
    }
    // Each step sets one of the two flags, so a chance of 1 must rain from the very first step and
    // a chance of 0 must stay dry to the end.
    EXPECT_EQ(rained, c.everRains);
    EXPECT_EQ(dry, c.everDry);
  }
}

TEST(Weather, APauseHoldsTheRollAndTheRipple) {
  BattleFixture f(opts(0.5, kSwampCampaign));
  f.step();
  WeatherController& w = weather(f);
  const int roll = w.timer(WeatherController::kRoll);
  const int ripple = w.timer(WeatherController::kRipple);
  f.battle().flow.paused = 1;
  // 550 steps are more than a whole period, so a roll timer that kept running would have passed
  // its end. The single step after the pause must then take off exactly one.
  f.step(kPeriod + 100);
  EXPECT_EQ(w.timer(WeatherController::kRoll), roll);
  EXPECT_EQ(w.timer(WeatherController::kRipple), ripple);
  f.battle().flow.paused = 0;
  f.step();
  EXPECT_EQ(w.timer(WeatherController::kRoll), roll - 1);
}

TEST(Weather, TheWaterRipplesUpToTwoInDryWeatherAndStandsInRain) {
  for (const bool rain : {false, true}) {
    BattleFixture f(opts(0, kSwampCampaign));
    f.step();
    WeatherController& w = weather(f);
    if (rain) w.toggle_rain(true);
    const int start = w.waterMod;
    std::vector<int> seen;
    // With the first step this makes 301, short of step 451 where the weather may next change, so
    // the weather set above holds throughout.
    for (int i = 0; i < 300; ++i) {
      f.step();
      seen.push_back(w.waterMod);
    }
    const auto [lo, hi] = std::minmax_element(seen.begin(), seen.end());
    if (rain) {
      EXPECT_EQ(*lo, start);
      EXPECT_EQ(*hi, start);
    } else {
      EXPECT_EQ(*lo, 0);
      EXPECT_EQ(*hi, 2);
    }
  }
}

// A player's soldier sent over the river; the lowest its feet go on the way, in px below the
// ground line, and the steps it takes.
struct Crossing {
  // Starting from 0 means that a unit standing above the ground line counts as 0 and not as a
  // negative depth.
  double deepest = 0;
  int steps = 0;
};
Crossing crossRiver(BattleFixture& f) {
  // From x = 896, two blocks before the river, to 1088, one block past its far edge at 1056. The
  // limit of 3000 steps ends the loop if the soldier never gets across.
  Token* t = create_unit(f.scene(), 1, kPlayer, 28 * 32, 448);
  t->rally = 1;
  const double groundY = f.controller().groundY();
  Crossing c;
  while (t->x < 34 * 32 && c.steps < 3000) {
    f.step();
    ++c.steps;
    // Refilled on every step so that damage does not add up on the way; the loop relies on the
    // soldier staying in the scene.
    t->tokenHealth = t->startHealth;
    c.deepest = std::max(c.deepest, t->y - groundY);
  }
  return c;
}

TEST(FrozenRiver, UnitsWalkOverTheIceAndWadeThroughTheWater) {
  struct Case {
    int campaign;
    bool snowing;
    bool wades;  // down into the river bed
  };
  std::vector<int> steps;
  for (const Case c : {Case{kSnowCampaign, true, false}, Case{kSnowCampaign, false, true},
                       Case{kSwampCampaign, true, true}}) {
    SCOPED_TRACE("campaign " + std::to_string(c.campaign) + " snowing " +
                 std::to_string(c.snowing));
    // A chance of 1 keeps the snow falling through later rolls too, as a crossing may outlast one
    // period.
    BattleFixture f(opts(c.snowing ? 1 : 0, c.campaign));
    f.step();
    ASSERT_EQ(raining(f), c.snowing ? 1 : 0);
    const Crossing crossing = crossRiver(f);
    if (c.wades)
      EXPECT_GT(crossing.deepest, 10);
    else
      EXPECT_LE(crossing.deepest, WeatherController::kWallBelowWater + 2);
    steps.push_back(crossing.steps);
  }
  // Relies on the order of the cases: steps[0] is the snowy campaign in snow, steps[1] the same
  // campaign when dry.
  EXPECT_LT(steps[0], steps[1]) << "over the ice at full speed, through the water at a third";
}

TEST(FrozenRiver, WhenTheSnowStopsAUnitOnTheRiverDropsToAThirdOfItsSpeed) {
  BattleFixture f(opts(0, kSnowCampaign));
  f.step();
  f.battle().flow.paused = 1;
  weather(f).toggle_rain(true);
  // x = 1008, the middle of block 31 and so of the whole river.
  Token* t = create_unit(f.scene(), 1, kPlayer, 31 * 32 + 16, 448);
  f.step();
  EXPECT_DOUBLE_EQ(t->moveSpeed, t->startSpeed);
  weather(f).toggle_rain(false);
  f.step();
  // The third is taken of startSpeed and not of the current speed, so it cannot compound from step
  // to step.
  EXPECT_DOUBLE_EQ(t->moveSpeed, t->startSpeed * 0.33);
}

TEST(Shower, RainInTheSwampSnowInTheSnow) {
  struct Case {
    int campaign;
    bool snow;
    std::size_t drops;
    double speed;
    bool loops;  // the rain loop starts after two seconds
  };
  for (const Case c :
       {Case{kSwampCampaign, false, 150, 20, true}, Case{kSnowCampaign, true, 300, 3, false}}) {
    SCOPED_TRACE("campaign " + std::to_string(c.campaign));
    BattleFixture f(opts(1, c.campaign));
    // Called only to discard what was played during set-up, so the thunder counted below comes
    // from the first step.
    f.audio().takePlayed();
    f.step();
    const auto* shower = static_cast<Rain*>(f.scene().first(Rain::kType));
    ASSERT_NE(shower, nullptr);
    EXPECT_EQ(shower->snow(), c.snow);
    EXPECT_EQ(shower->drops().size(), c.drops);
    EXPECT_EQ(shower->speedPx(), c.speed);
    if (c.snow) {
      // Snow may slant up to 30 degrees to either side of the 270 that rain keeps to.
      EXPECT_GE(shower->directionDeg(), 240);
      EXPECT_LE(shower->directionDeg(), 300);
    } else {
      EXPECT_EQ(shower->directionDeg(), 270);
    }
    for (const Rain::Drop& d : shower->drops()) {
      EXPECT_GE(d.x, shower->spreadLeft());
      EXPECT_LE(d.x, shower->spreadRight());
      // Drops start spread over one scene height above the top edge, from -height to 0.
      EXPECT_LE(d.y, 0);
      EXPECT_GE(d.y, -f.scene().height);
    }
    const auto played = f.audio().takePlayed();
    EXPECT_EQ(std::count(played.begin(), played.end(), kThunderSound), c.snow ? 0 : 1);

    // A copy, because the positions are compared after more steps have run.
    const std::vector<Rain::Drop> before = shower->drops();
    // 59 steps, one short of the two seconds; the 60th starts the fall.
    f.step(2 * 30 - 1);
    EXPECT_FALSE(shower->falling());
    EXPECT_EQ(shower->drops()[0].y, before[0].y) << "the drops wait two seconds";
    f.step();
    EXPECT_TRUE(shower->falling());
    EXPECT_EQ(f.audio().isPlaying(kRainSound), c.loops);

    // Within a fall's length every drop has landed on the field or left the scene once.
    f.step(static_cast<int>(2 * f.scene().height / c.speed));
    // The run above covers twice the scene height at the shower's speed: for a height of 600, 60
    // steps for rain at 20 and 400 for snow at 3.
    EXPECT_GT(shower->splashes().size(), 0u) << "drops splash on the ground";

    weather(f).toggle_rain(false);
    EXPECT_FALSE(f.audio().isPlaying(kRainSound));
  }
}

TEST(Shower, TheDumpCarriesTheRainTheWaterAndTheIce) {
  for (const int campaign : {kSwampCampaign, kSnowCampaign}) {
    BattleFixture f(opts(1, campaign));
    f.step();
    const nlohmann::json state = dumpState(f.game(), 1, {});
    EXPECT_EQ(state.at("isRaining"), 1);
    // In the swamp this differs from the dry level of 5, so it shows that the dump carries the
    // current level.
    EXPECT_EQ(state.at("waterLevel"), 0);
    ASSERT_EQ(state.at("rivers").size(), 3u);
    for (const auto& r : state.at("rivers"))
      EXPECT_EQ(r.at("frozen"), campaign == kSnowCampaign ? 1 : 0);
  }
}

}  // namespace
