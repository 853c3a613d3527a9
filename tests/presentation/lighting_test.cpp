// Lighting and time of day in a battle: nothing at all with the setting off; by day or night
// on an even coin that leaves the battle's random stream alone; the night's sky, clouds and
// camp frames; the lights of the pieces that carry them, where and how long; a failed render
// written once with the frame drawn unlit; the picture made again after the window changed or
// the targets were lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>
#include <string>

#include "battlefield/field_pieces.hpp"
#include "battlefield/scenery.hpp"
#include "core/field_ids.hpp"
#include "core/presentation_flags.hpp"
#include "engine/gfx/sprite.hpp"
#include "presentation/background_battle.hpp"
#include "presentation/lighting.hpp"
#include "presentation/weather_controller.hpp"
#include "support/battle_fixture.hpp"
#include "units/blast.hpp"

namespace {

using namespace ironmire;
using testing_support::BattleFixture;

// Trenches at blocks 10 and 20, barracks at 30, a pond at 40.
BattleFixture::Options opts(int lighting, std::uint64_t seed = 1) {
  BattleFixture::Options o = testing_support::oneLevel(
      R"({"name": "L", "width": 60, "treeChance": 0.0001, "trenches": [10, 20],
          "barracks": [30], "water": [40]})");
  o.lighting = lighting;
  o.seed = seed;
  return o;
}

const LightingController* lighting(BattleFixture& f) {
  return f.scene().get<LightingController>(f.parts().field->lighting);
}

// The lights of the map whose shape's origin is within a pixel of (x, y).
std::vector<engine::Light> lightsAt(BattleFixture& f, double x, double y) {
  std::vector<engine::Light> found;
  if (f.parts().lights)
    f.parts().lights->each([&](const engine::Light& l) {
      if (std::abs(l.x - x) < 1 && std::abs(l.y - y) < 1) found.push_back(l);
    });
  return found;
}

// Seeds whose coin falls on day and on night.
std::uint64_t seedFor(bool night) {
  for (std::uint64_t seed = 1; seed < 100; ++seed) {
    BattleFixture f(opts(1, seed));
    if (f.parts().presentation->night == (night ? 1 : 0)) return seed;
  }
  return 0;
}

TEST(Lighting, OffMakesNoControllerNoMapNoLightAndEveryBattleByDay) {
  for (std::uint64_t seed : {seedFor(false), seedFor(true)}) {
    BattleFixture f(opts(0, seed));
    f.step();
    f.scene().create<BlastRadius>(15 * 32, 580, 1);
    f.step();
    EXPECT_EQ(f.scene().count(LightingController::kType), 0u) << seed;
    EXPECT_EQ(f.parts().lights, nullptr) << seed;
    EXPECT_FALSE(f.parts().field->lighting) << seed;
    EXPECT_EQ(f.parts().presentation->night, 0) << seed;
    engine::RecordingRenderer r;
    f.game().draw(r);
    EXPECT_EQ(r.lightMap().renders, 0) << seed;
    EXPECT_GT(r.spriteDraws(), 0) << seed;
  }
}

// Night is a look: the sky, the clouds' dark frames and the camps' night frames, all at once;
// the ambient is the fifth key colour by night and white by day, and the time never moves.
TEST(Lighting, DayOrNightOnAnEvenCoinWithItsLookFixedForTheBattle) {
  int nights = 0;
  constexpr int kBattles = 60;
  for (std::uint64_t seed = 1; seed <= kBattles; ++seed) {
    BattleFixture f(opts(1, seed));
    const LightingController* lc = lighting(f);
    ASSERT_NE(lc, nullptr);
    const bool night = f.parts().presentation->night == 1;
    nights += night;
    EXPECT_EQ(lc->time, night ? 0.8 : 0.0) << seed;
    EXPECT_EQ(f.parts().lights->ambient(), night ? kMoonlight : engine::colors::kWhite) << seed;
    f.scene().eachOf<Cloud>(Cloud::kType, [&](Cloud& c) {
      EXPECT_EQ(static_cast<int>(c.imageIndex), c.img + (night ? Cloud::kNightOffset : 0)) << seed;
    });
    f.scene().eachOf<Camp>(Camp::kType, [&](Camp& c) {
      EXPECT_EQ(static_cast<int>(c.imageIndex), night ? 1 : 0) << seed;
    });
    f.step(90);
    EXPECT_EQ(lc->time, night ? 0.8 : 0.0) << seed << ": within one battle the time holds";
  }
  EXPECT_GT(nights, kBattles / 4);
  EXPECT_LT(nights, kBattles * 3 / 4);
}

// By night the clouds are moonlit from the start; a shower darkens them, and its end gives
// every cloud its own frame again, or by night its moonlit one.
TEST(Lighting, TheEndOfRainGivesTheCloudsBackTheirFramesOfTheTimeOfDay) {
  for (const bool night : {false, true}) {
    SCOPED_TRACE(night ? "night" : "day");
    BattleFixture f(opts(1, seedFor(night)));
    f.step();
    ASSERT_EQ(f.parts().presentation->night, night ? 1 : 0);
    auto* w = f.scene().get<WeatherController>(f.parts().field->weather);
    ASSERT_NE(w, nullptr);
    const int clear = night ? Cloud::kNightOffset : 0;
    struct Step {
      bool rain;
      int offset;
    };
    for (const Step step :
         {Step{false, clear}, Step{true, Cloud::kDarkOffset}, Step{false, clear}}) {
      if (step.rain || w->raining()) w->toggle_rain(step.rain);
      f.scene().eachOf<Cloud>(Cloud::kType, [&](Cloud& c) {
        EXPECT_EQ(static_cast<int>(c.imageIndex), c.img + step.offset) << "rain " << step.rain;
      });
    }
  }
}

// On the shipped art: the night's sky, and the light pictures the table names, at their sizes.
TEST(Lighting, TheNightSkyAndTheLightPicturesShip) {
  for (bool night : {false, true}) {
    BattleFixture::Options o = opts(1, seedFor(night));
    o.shippedArt = true;
    BattleFixture f(o);
    ASSERT_TRUE(f.artErrors().empty()) << f.artErrors().front();
    ASSERT_EQ(f.parts().presentation->night, night ? 1 : 0);
    const auto* bg = f.scene().get<BackgroundBattle>(f.parts().field->background);
    ASSERT_NE(bg->sky, nullptr);
    EXPECT_EQ(bg->sky->name, night ? "spr_sky_night" : "spr_sky_day");
    std::set<std::string> shapes;
    f.parts().lights->each([&](const engine::Light& l) { shapes.insert(l.shape->name); });
    EXPECT_EQ(shapes,
              (std::set<std::string>{"spr_light_round", "spr_light_bunker", "spr_light_camp"}))
        << night;
  }
  BattleFixture::Options o = opts(1);
  o.shippedArt = true;
  BattleFixture f(o);
  struct Case {
    const char* name;
    int w, h;
  };
  for (const Case& c : {Case{"spr_light_round", 160, 160}, Case{"spr_light_smoke", 192, 160},
                        Case{"spr_light_camp", 192, 192}, Case{"spr_light_bunker", 320, 224}}) {
    const engine::Sprite* s = f.game().sprite(c.name);
    ASSERT_NE(s, nullptr) << c.name;
    EXPECT_EQ(s->width, c.w) << c.name;
    EXPECT_EQ(s->height, c.h) << c.name;
  }
}

// The level line at the top left is read against the sky: black by day, white by night.
TEST(Lighting, TheLevelLineIsWhiteOnTheNightSky) {
  for (bool night : {false, true}) {
    BattleFixture f(opts(1, seedFor(night)));
    engine::RecordingRenderer r;
    f.game().draw(r);
    // The level's name, two spaces, the difficulty: the last drawn is the ink, over its halo.
    const auto line = std::find_if(r.texts().rbegin(), r.texts().rend(),
                                   [](const auto& t) { return t.text.rfind("L  ", 0) == 0; });
    ASSERT_NE(line, r.texts().rend()) << night;
    EXPECT_EQ(line->color, night ? engine::colors::kWhite : engine::colors::kBlack) << night;
  }
}

TEST(Lighting, TheCoinLeavesTheBattlesRandomStreamAlone) {
  for (std::uint64_t seed : {seedFor(false), seedFor(true)}) {
    BattleFixture off(opts(0, seed)), on(opts(1, seed));
    EXPECT_EQ(on.game().random().nextBits(), off.game().random().nextBits()) << seed;
  }
}

// Every piece's light where the table puts it, in its colour, for as long as it lasts.
TEST(Lighting, ThePiecesCarryTheirLights) {
  BattleFixture f(opts(1, seedFor(true)));
  f.step();
  const double ground = ground_line_y(f.scene().height);
  const engine::Color yellow = engine::Color::hex(0xFFFF00);
  f.scene().eachOf<Trench>(Trench::kType, [&](Trench& t) {
    const auto at = lightsAt(f, t.x + 32, t.y + 32);
    ASSERT_EQ(at.size(), 1u) << "trench at " << t.x;
    EXPECT_EQ(at[0].colour, yellow);
    EXPECT_EQ(at[0].xscale, 0.75);
    EXPECT_EQ(at[0].shape->name, "spr_light_round");
  });
  for (engine::InstanceId id : {f.parts().field->leftBunker, f.parts().field->rightBunker}) {
    const auto* bunker = f.scene().get<ObjectiveBuilding>(id);
    const auto at = lightsAt(f, bunker->x + 96, ground - 2 * 128 / 3.0);
    ASSERT_EQ(at.size(), 1u) << "bunker at " << bunker->x;
    EXPECT_EQ(at[0].colour, engine::colors::kWhite);
    EXPECT_EQ(at[0].shape->name, "spr_light_bunker");
  }
  // A camp's lamp over it, and by night a glow at each of its two windows.
  std::size_t camps = 0;
  f.scene().eachOf<Camp>(Camp::kType, [&](Camp& c) {
    ++camps;
    const double lampY = c.y - c.sprite->height + (c.isA(Barracks::kType) ? 64 : 32);
    const auto lamp = lightsAt(f, c.x + 45, lampY);
    ASSERT_EQ(lamp.size(), 1u) << "camp at " << c.x;
    EXPECT_EQ(lamp[0].shape->name, "spr_light_camp");
  });
  ASSERT_GT(camps, 0u) << "the level must hold a camp";
  const std::size_t fieldLights = f.parts().lights->size();
  EXPECT_EQ(fieldLights, f.scene().count(Trench::kType) + 2 + 3 * camps);

  struct Case {
    const char* what;
    double x;
    std::size_t smokeLights;  // a step after the blast: its smoke goes out over water
  };
  for (const Case& c : {Case{"on dry land", 15 * 32, 1}, Case{"over the pond", 40 * 32 + 16, 0}}) {
    f.scene().create<BlastRadius>(c.x, 580, 1);
    const auto blast = lightsAt(f, c.x, 580);
    ASSERT_EQ(blast.size(), 1u) << c.what;
    EXPECT_EQ(blast[0].colour, engine::Color::hex(0xFFA040)) << c.what;
    f.step();
    const auto smoke = lightsAt(f, c.x, ground + 30);
    ASSERT_EQ(smoke.size(), c.smokeLights) << c.what;
    EXPECT_EQ(f.parts().lights->size(), fieldLights + 1 + c.smokeLights) << c.what;
    if (!smoke.empty()) {
      EXPECT_EQ(smoke[0].colour, yellow);
      EXPECT_EQ(smoke[0].angleDeg, -180);
      EXPECT_EQ(smoke[0].shape->name, "spr_light_smoke");
    }
    f.step(12);
    EXPECT_EQ(lightsAt(f, c.x, 580).size(), 1u) << c.what << ": the blast still burns";
    f.step();
    EXPECT_TRUE(lightsAt(f, c.x, 580).empty()) << c.what << ": gone with the blast after 14 steps";
    f.step(30 * 30);
    EXPECT_EQ(f.parts().lights->size(), fieldLights) << c.what << ": the smoke's goes with it";
  }
}

TEST(Lighting, AFlashGoesByItselfAfterItsSteps) {
  for (int on : {0, 1}) {
    BattleFixture f(opts(on));
    f.step();
    const std::size_t before = f.parts().lights ? f.parts().lights->size() : 0;
    auto& blast = f.scene().create<BlastRadius>(15 * 32, 580, 0);
    const std::size_t withBlast = f.parts().lights ? f.parts().lights->size() : 0;
    muzzle_flash_light(blast, 100, 500, 0.35);
    EXPECT_EQ(lightsAt(f, 100, 500).size(), on ? 1u : 0u) << on;
    f.step(2);
    EXPECT_EQ(lightsAt(f, 100, 500).size(), on ? 1u : 0u) << on;
    f.step();
    EXPECT_TRUE(lightsAt(f, 100, 500).empty()) << on;
    EXPECT_EQ(withBlast - before, on ? 2u : 0u) << "the blast's and its smoke's";
  }
}

// A render that fails is written down once, however many frames fail in a row, and each of
// those frames is drawn whole but unlit; once rendering works again, a new failure is news.
TEST(Lighting, AFailedRenderIsWrittenOnceAndTheFrameDrawnUnlit) {
  BattleFixture f(opts(1, seedFor(true)));
  f.step();
  std::ostringstream log;
  const_cast<LightingController*>(lighting(f))->debugLog = &log;
  engine::RecordingRenderer r;
  auto lines = [&] {
    const std::string text = log.str();
    return std::count(text.begin(), text.end(), '\n');
  };
  struct Frame {
    bool refused;
    long linesAfter;
    int composites;
  };
  for (const Frame& frame : {Frame{true, 1, 0}, Frame{true, 1, 0}, Frame{true, 1, 0},
                             Frame{false, 1, 1}, Frame{true, 2, 0}}) {
    r.refuseLightMap(frame.refused);
    f.game().draw(r);
    EXPECT_EQ(lines(), frame.linesAfter) << log.str();
    EXPECT_EQ(r.lightMap().composites, frame.composites);
    EXPECT_GT(r.spriteDraws(), 0) << "the frame itself is drawn";
  }
  EXPECT_NE(log.str().find("light map"), std::string::npos) << log.str();
}

// The clock's once-a-second look at the window refreshes the map when the size changed; lost
// targets make the picture again at the next frame.
TEST(Lighting, ThePictureIsMadeAgainAfterTheWindowChangesOrTheTargetsAreLost) {
  struct Case {
    const char* what;
    bool resize, loseTargets;
    int madeAgain;
  };
  for (const Case& c : {Case{"nothing", false, false, 0}, Case{"resized", true, false, 1},
                        Case{"targets lost", false, true, 1}}) {
    BattleFixture f(opts(1));
    engine::RecordingRenderer r;
    f.game().draw(r);
    const int made = r.lightMap().made;
    EXPECT_EQ(made, 1) << c.what;
    if (c.resize) f.window().setSize(1600, 900);
    if (c.loseTargets) r.loseTargets();
    f.step(f.scene().stepsPerSecond());
    f.game().draw(r);
    EXPECT_EQ(r.lightMap().made - made, c.madeAgain) << c.what;
    EXPECT_EQ(r.lightMap().composites, 1) << c.what;
  }
}

}  // namespace
