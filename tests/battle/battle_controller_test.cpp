// The battle's set-up from a level, its clock and income, and the camera's scrolling rules.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "battle/auto_player.hpp"
#include "battle/computer_controller.hpp"
#include "battle/left_controller.hpp"
#include "battle/state_dump.hpp"
#include "battlefield/field_pieces.hpp"
#include "battlefield/scenery.hpp"
#include "support/battle_fixture.hpp"
#include "support/layout_probe.hpp"
#include "ui/battle_controls.hpp"
#include "units/orders.hpp"

namespace {

using ironmire::Barrier;
using ironmire::River;
using testing_support::BattleFixture;
using testing_support::mapsWith;

// Makes a campaign list of one campaign with one level, 60 cells wide. `extra` is a bare run of
// JSON fields with no comma before or after it: the comma is added here, and left out when `extra`
// is empty, since JSON allows no trailing comma.
std::string level(const std::string& extra) {
  return mapsWith(R"([[{"name": "Test Field", "width": 60, "trenches": [40, 10])" +
                  (extra.empty() ? "" : ", " + extra) + "}]]");
}

// TrenchList holds ids, so each one is looked up in the scene for its x, and the result keeps the
// list's order. The lookup must find inactive trenches too, because its result is dereferenced
// without a check.
std::vector<double> trenchXs(BattleFixture& f) {
  std::vector<double> xs;
  for (auto id : f.battle().TrenchList) xs.push_back(f.scene().findEvenInactive(id)->x);
  return xs;
}

TEST(BattleSetup, FieldFromALevel) {
  BattleFixture f({level("")});
  EXPECT_EQ(f.scene().width, 1920);
  EXPECT_EQ(trenchXs(f), (std::vector<double>{-132, 320, 1280, 1920}));
  EXPECT_EQ(f.scene().count(Barrier::kType), 56u);
  EXPECT_EQ(f.controller().level.levelName, "Test Field");
  EXPECT_EQ(f.controller().groundY(), 600);
  EXPECT_EQ(f.battle().player.gold, 500);
  EXPECT_EQ(f.battle().computer.gold, 500);
  EXPECT_EQ(f.battle().aiType, "default");
  ASSERT_TRUE(f.battle().unitCosts.has_value());
  EXPECT_EQ(f.battle().unitCosts->size(), 9u);
  EXPECT_EQ(f.battle().unitCosts->at(3), 200);
}

TEST(BattleSetup, EmptyTrenchListHoldsOnlyTheEdgeTrenchesAndBonusesAdd) {
  BattleFixture f(
      {mapsWith(R"([[{"name": "Open", "width": 40, "trenches": [], "pResourceBonus": 250}]])")});
  EXPECT_EQ(trenchXs(f), (std::vector<double>{-132, 1280}));
  EXPECT_EQ(f.battle().player.gold, 750);
  EXPECT_EQ(f.battle().computer.gold, 500);
}

TEST(BattleSetup, RiversTakeTheirBankShapesAndBridgesRemoveNothing) {
  BattleFixture f({level(R"("water": [20, 21, 22, 30], "bridge": [21])")});
  std::map<double, int> shapes;
  f.scene().eachOf<River>(River::kType, [&](River& r) { shapes[r.x] = r.shape; });
  // Cells 20, 21 and 22 touch, so they become left bank, middle and right bank at 640, 672 and
  // 704. Cell 30 has no neighbour and becomes a pond at 960.
  EXPECT_EQ(shapes, (std::map<double, int>{{640, River::kLeftBank},
                                           {672, River::kMiddle},
                                           {704, River::kRightBank},
                                           {960, River::kPond}}));
  // Each of the four water cells costs one barrier. The bridge lies on cell 21, which has already
  // lost its barrier, so it must not cost a fifth; the river piece at 672 also stays under it.
  EXPECT_EQ(f.scene().count(Barrier::kType), 56u - 4u);
  EXPECT_EQ(f.scene().count(ironmire::Bridge::kType), 1u);
}

TEST(BattleSetup, NoLevelFileLeavesAnEmptyField) {
  BattleFixture f({});
  EXPECT_EQ(f.controller().level.levelName, "NULL");
  EXPECT_EQ(f.scene().count(Barrier::kType), 0u);
  EXPECT_TRUE(f.battle().TrenchList.empty());
  // Even with no level to read, both control points are still created.
  EXPECT_EQ(f.scene().count(ironmire::ControlPoint::kType), 2u);
}

TEST(BattleSetup, BiomeFollowsTheCampaign) {
  const std::string five = mapsWith(
      R"([[{"name":"a","width":40,"trenches":[]}],[{"name":"b","width":40,"trenches":[]}],
          [{"name":"c","width":40,"trenches":[]}],[{"name":"d","width":40,"trenches":[]}],
          [{"name":"e","width":40,"trenches":[]}]])");
  // The campaign index counts from zero, so 3 is the fourth campaign of the five and 4 the last.
  EXPECT_EQ(BattleFixture({five, 3}).battle().biome, "swamp");
  EXPECT_EQ(BattleFixture({five, 4}).battle().biome, "snow");
}

TEST(BattleSetup, AnUnusableLevelSendsThePlayerBackWithTheFault) {
  // Level index 7 in a campaign that has one level. The fixture needs no step here: the main menu
  // is already the current scene once it is built.
  BattleFixture f({mapsWith(R"([[{"name": "Only", "width": 40, "trenches": []}]])"), 0, 7});
  EXPECT_EQ(f.scene().name(), ironmire::kSceneMainMenu);
  EXPECT_NE(f.game().state().lastError.find("maps.json"), std::string::npos);
}

TEST(BattleParts, PublishedForTheBattleAndWithdrawnWhenItEnds) {
  BattleFixture f({level("")});
  ironmire::BattleParts* parts = f.game().state().battleParts;
  ASSERT_NE(parts, nullptr);
  EXPECT_EQ(ironmire::battle_parts(f.scene()), parts);
  EXPECT_EQ(parts->battle, &f.battle());
  EXPECT_EQ(parts->flow, &f.battle().flow);
  EXPECT_NE(parts->effects, nullptr);
  ASSERT_NE(parts->left, nullptr);
  ASSERT_NE(parts->computer, nullptr);
  EXPECT_EQ(f.battle().player.spawn.barracksX, 96) << "set by the player's commander";
  EXPECT_EQ(f.battle().computer.spawn.barracksX, f.scene().width - 96);
  f.game().gotoScene(ironmire::kSceneMainMenu);
  f.step();
  EXPECT_EQ(f.game().state().battleParts, nullptr);
}

TEST(BattleClock, ReadsOneOhFiveAfterSixtyFiveSecondsAndStopsWhilePaused) {
  BattleFixture f({level("")});
  f.step(65 * 30);
  EXPECT_EQ(f.battle().flow.clockText(), "1:05");
  f.battle().flow.paused = 1;
  f.step(10 * 30);
  EXPECT_EQ(f.battle().flow.clockText(), "1:05");
  f.battle().flow.paused = 0;
  f.step(30);
  EXPECT_EQ(f.battle().flow.clockText(), "1:06");
}

TEST(BattleClock, StopsAtTheDecisionAndAgreesWithTheEndPanel) {
  BattleFixture::Options o{level("")};
  o.fieldArt = true;  // the control point needs its box
  BattleFixture f(o);
  f.step(45 * 30);
  auto* mine = f.scene().get<ironmire::ControlPoint>(f.controller().field.playerControlPoint);
  ASSERT_NE(mine, nullptr);
  mine->countdown = 1;
  ironmire::create_unit(f.scene(), 1, ironmire::kComputer, 100, 448);
  f.step();
  ASSERT_EQ(f.battle().flow.gameOver, 1);
  EXPECT_EQ(f.battle().Time, "0:45");
  f.step(20 * 30);
  EXPECT_EQ(f.battle().flow.clockText(), "0:45");
  f.controller().finish_level(true);
  EXPECT_EQ(f.battle().Time, "0:45");
}

TEST(BattleIncome, OnlyWhileLiveAndByDifficultyForTheComputer) {
  for (int difficulty : {0, 1, 2, 3}) {
    BattleFixture f({level(""), 0, 0, difficulty});
    // The income alone: no commander spends it.
    f.scene().destroy(*f.scene().first(ironmire::ComputerController::kType));
    f.step(300);
    // 500 to start and 200 from each side's edge trench, taken on the first step.
    EXPECT_EQ(f.battle().player.gold, 700) << "no income before the battle is live";
    f.battle().CanSpawn = 1;
    f.step(150);
    EXPECT_EQ(f.battle().player.gold, 775);
    EXPECT_EQ(f.battle().computer.gold,
              700 + ironmire::BattleController::computerIncome(difficulty));
    f.battle().flow.paused = 1;
    f.step(600);
    EXPECT_EQ(f.battle().player.gold, 775) << "no income while paused";
  }
  EXPECT_EQ(ironmire::BattleController::computerIncome(0), 15);
  EXPECT_EQ(ironmire::BattleController::computerIncome(3), 150);
}

TEST(BattleCamera, KeysStayStrictlyInsideTheSceneTheWheelMayReachTheEdges) {
  // 1920 - 1270 = 650: a whole number of wheel notches, so the wheel can land on the edges.
  BattleFixture f({level(""), 0, 0, 1, 1270, 720});
  auto& view = f.scene().view;
  auto& in = f.game().input();
  in.keyDown(engine::Key::Right);
  in.keyDown(engine::Key::Shift);
  f.step(200);
  // The keys keep the view 10 pixels inside either edge: x stops at 640 on the right, where 650
  // would touch the edge, and at 10 on the left.
  EXPECT_EQ(view.x + view.width, f.scene().width - 10) << "the keys stop short of the edge";
  in.keyUp(engine::Key::Shift);
  in.keyUp(engine::Key::Right);
  in.keyDown(engine::Key::A);
  f.step(200);
  EXPECT_EQ(view.x, 10);
  in.keyUp(engine::Key::A);
  // The keys left the view at 10. Starting from 0 makes the way to the right edge the full 650.
  view.x = 0;
  for (int i = 0; i < 40; ++i) {
    // One notch for each step, 40 in all. The exact comparison after the loop also fails if the
    // view runs past the edge.
    in.wheel(-1);
    f.step();
  }
  EXPECT_EQ(view.x + view.width, f.scene().width) << "the wheel reaches the right edge";
  for (int i = 0; i < 40; ++i) {
    in.wheel(1);
    f.step();
  }
  EXPECT_EQ(view.x, 0) << "and the left edge";
}

// What a player sees of the view: drawn 1:1 over the whole surface, whose shape is the
// window's, so the window's scaling fills it without bars.
void expectFillsTheWindow(BattleFixture& f, const char* what) {
  const engine::View& v = f.scene().view;
  const auto& w = f.window();
  EXPECT_EQ(v.portX, 0) << what;
  EXPECT_EQ(v.portY, 0) << what;
  EXPECT_EQ(v.portWidth, w.surfaceWidth()) << what;
  EXPECT_EQ(v.portHeight, w.surfaceHeight()) << what;
  EXPECT_EQ(v.width, w.surfaceWidth()) << what;
  EXPECT_EQ(v.height, w.surfaceHeight()) << what;
  // Rounded down to whole pixels: the bars left are under one pixel of the view.
  EXPECT_NEAR(static_cast<double>(w.surfaceWidth()) / w.surfaceHeight(),
              static_cast<double>(w.width()) / w.height(), 1.0 / w.surfaceHeight())
      << what;
}

TEST(BattleView, APhoneViewFillsTheWholeWindowWithTheSpawnRowAndMoneyOnIt) {
  BattleFixture::Options o{level("")};
  o.phone = true;
  o.displayW = 1920;
  o.displayH = 1080;
  o.viewW = 1366;  // the window, smaller than the display
  o.viewH = 768;
  BattleFixture f(o);
  f.step();
  const engine::View& v = f.scene().view;
  // The width follows the window's shape, not the display's: 600 * 1366 / 768 = 1067.2, rounded
  // down to 1067. The display's 16:9 would give 1066.
  EXPECT_EQ(v.width, 1067);
  EXPECT_EQ(v.height, 600);
  expectFillsTheWindow(f, "phone");
  EXPECT_TRUE(f.controller().controls.compactLayout);
  f.scene().each(ironmire::BtnSpawnUnit::kType, [&](engine::Instance& b) {
    const engine::Rect r = b.bounds();
    EXPECT_GE(r.left, 0);
    EXPECT_LE(r.right, v.width);
    EXPECT_LE(r.bottom, v.height);
  });
}

std::string shippedLevels() {
  std::ifstream shipped(std::filesystem::path(IRONMIRE_SOURCE_DIR) / "data" / "maps.json");
  return std::string(std::istreambuf_iterator<char>(shipped), {});
}

// The width of the spawn row's first button as drawn: the zoom a player sees.
double spawnButtonWidth(BattleFixture& f) {
  double w = 0;
  f.scene().each(ironmire::BtnSpawnUnit::kType, [&](engine::Instance& b) {
    if (w == 0) w = b.bounds().width();
  });
  return w;
}

// The first level and the widest of the shipped file, under "auto" and at 1:1: one window
// shows both at one zoom, and the menu after a battle has the window's view again.
TEST(BattleView, EveryShippedLevelOfAWindowShowsTheSameZoom) {
  struct Case {
    int w, h, scale;
    int vw, vh;
  };
  for (const Case c : {Case{1920, 1080, 0, 1280, 720}, Case{2560, 1440, 0, 1280, 720},
                       Case{1366, 768, 0, 1366, 768}, Case{1920, 1080, 1, 1920, 1080}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + (c.scale ? " 1:1" : ""));
    std::vector<double> widths;
    for (const auto& [campaign, map] : {std::pair{0, 0}, std::pair{4, 4}}) {
      BattleFixture::Options o{shippedLevels(), campaign, map};
      o.viewW = c.w, o.viewH = c.h, o.viewScale = c.scale;
      BattleFixture f(o);
      f.step();
      const engine::Scene& s = f.scene();
      EXPECT_EQ(s.view.width, c.vw);
      EXPECT_EQ(s.view.height, c.vh);
      EXPECT_EQ(f.controller().groundY(), c.vh - ironmire::kGroundFromBottomPx);
      expectFillsTheWindow(f, "shipped level");
      widths.push_back(spawnButtonWidth(f));
      if (campaign == 0) {
        f.controller().finish_level(true);
        f.step();
        ASSERT_EQ(f.scene().name(), ironmire::kSceneMainMenu);
        EXPECT_EQ(f.window().surfaceWidth(), c.vw);
        EXPECT_EQ(f.window().surfaceHeight(), c.vh);
      }
    }
    EXPECT_EQ(widths[0], widths[1]);
  }
}

// At 1:1 a 1920 px window is wider than the first level: the field stands in the middle, and
// beyond its ends the backdrop, the grass and the earth go on under the whole view.
TEST(BattleView, AFieldNarrowerThanTheViewStandsInItsMiddleWithNoVoidBeyondItsEnds) {
  BattleFixture::Options o{shippedLevels()};
  o.viewW = 1920, o.viewH = 1080, o.viewScale = 1;
  o.shippedArt = true;
  BattleFixture f(o);
  ASSERT_TRUE(f.artErrors().empty()) << f.artErrors().front();
  f.step();
  const engine::Scene& s = f.scene();
  ASSERT_EQ(s.width, 44 * 32);
  EXPECT_EQ(s.view.width, 1920);
  EXPECT_EQ(s.view.x, -256);
  testing_support::LayoutProbe probe;
  ASSERT_EQ(probe.error(), "");
  f.game().draw(probe);
  const double ground = f.controller().groundY();
  // Each row a backdrop layer or the ground's art must cover, across the whole view (the
  // grass beyond the field's ends, where the field has no ground pieces of its own).
  struct Row {
    double y;
    std::vector<std::string> art;
    bool beyondOnly = false;
  };
  const Row rows[] = {{10, {"spr_sky_day", "spr_sky_night", "spr_sky_rain"}},
                      {ground - 40, {"spr_hills_swamp1", "spr_hills_swamp2"}},
                      {ground + 16, {"spr_ground_swamp"}, true},
                      {s.height - 8, {"spr_earth_swamp"}}};
  for (const Row& row : rows)
    for (double x = s.view.x + 0.5; x < s.view.x + s.view.width; x += 8) {
      if (row.beyondOnly && x >= 0 && x < s.width) continue;
      bool covered = false;
      for (const auto& name : row.art)
        for (const auto& drawn : probe.spritesNamed(name))
          covered = covered || drawn.box.contains(x, row.y);
      ASSERT_TRUE(covered) << row.art.front() << " at " << x << "," << row.y;
    }
  // The view cannot scroll: the whole field is in it.
  auto& in = f.game().input();
  in.wheel(-1);
  f.step();
  in.keyDown(engine::Key::Right);
  f.step(5);
  EXPECT_EQ(s.view.x, -256);
}

// At 1:1 a 2560 px window is wider than the far layers slide: scrolled to the widest level's
// right end, the mountains and hills still cover the whole view.
TEST(BattleView, AViewWiderThanTheLayersSlideIsCoveredAtTheFieldsRightEnd) {
  BattleFixture::Options o{shippedLevels(), 4, 4};
  o.viewW = 2560, o.viewH = 1440, o.viewScale = 1;
  o.shippedArt = true;
  BattleFixture f(o);
  ASSERT_TRUE(f.artErrors().empty()) << f.artErrors().front();
  f.step();
  engine::Scene& s = f.scene();
  ASSERT_EQ(s.view.width, 2560);
  s.view.x = s.width - s.view.width;
  testing_support::LayoutProbe probe;
  ASSERT_EQ(probe.error(), "");
  f.game().draw(probe);
  const double ground = f.controller().groundY();
  for (const auto& [y, names] :
       {std::pair{ground - 120,
                  std::vector<std::string>{"spr_mountains", "spr_hills_snow1", "spr_hills_snow2"}},
        std::pair{ground - 20, std::vector<std::string>{"spr_hills_snow1", "spr_hills_snow2"}}})
    for (double x = s.view.x + 0.5; x < s.view.x + s.view.width; x += 8) {
      bool covered = false;
      for (const auto& name : names)
        for (const auto& drawn : probe.spritesNamed(name))
          covered = covered || drawn.box.contains(x, y);
      ASSERT_TRUE(covered) << names.front() << " at " << x << "," << y;
    }
}

// The view scale and the view's width are presentation: a narrow field played in the rain by
// the built-in player ends the same in a view as wide as the field and in one far wider, where
// it stands centred. Only the view and the controls' screen places differ.
TEST(BattleView, ANarrowFieldPlaysTheSameAtAnyViewWidth) {
  auto run = [](int viewW) {
    BattleFixture::Options o{
        mapsWith(R"([[{"name": "Narrow", "width": 44, "rain": 1, "trenches": [12, 30]}]])")};
    o.viewW = viewW, o.viewH = 720, o.viewScale = 1;
    o.fieldArt = true;
    BattleFixture f(o);
    f.scene().create<ironmire::AutoPlayer>(0, 0);
    f.step(3000);
    auto state = ironmire::dumpState(f.game(), 3000, {});
    EXPECT_EQ(state["isRaining"], 1) << viewW;
    for (const char* presentation : {"view", "viewX", "buttons", "messages"})
      state.erase(presentation);
    return state.dump();
  };
  EXPECT_EQ(run(1408), run(2200));
}

TEST(BattleDump, SameSeedSameState) {
  // Each run builds a whole new game, so state left over from an earlier battle would show as a
  // difference between the two dumps.
  auto run = [](std::uint64_t seed) {
    BattleFixture f({level(R"("water": [20], "tallGrass": [25])"), 0, 0, 1, 1280, 720, seed});
    f.step(100);
    return ironmire::dumpState(f.game(), 100, {}).dump();
  };
  EXPECT_EQ(run(7), run(7));
}

}  // namespace
