// The player's commander: hotkeys on release, power-ups from banked bonus points, the
// multiplier's step and decay.
#include <gtest/gtest.h>

#include <algorithm>

#include "battle/ai_profile.hpp"
#include "battle/computer_controller.hpp"
#include "battle/left_controller.hpp"
#include "presentation/messages.hpp"
#include "support/battle_fixture.hpp"
#include "units/infantry.hpp"
#include "units/orders.hpp"

namespace {

using namespace ironmire;
using testing_support::BattleFixture;

// Steps a real battle in the fixture after planting gold, points, keys or timers in it, then reads
// back unit counts, timers and what was spent. What shapes the commander (level, campaign, AI
// profile) goes into the fixture's options before it is built, because the computer's weight list
// and first rally timer are already set when the constructor returns. The first player unit makes
// the battle live and lets the computer buy, so tests of its purchases spawn one and then step.
// Times are in steps, 30 to the second.
BattleFixture::Options opts() {
  return testing_support::oneLevel(R"({"name": "Q", "width": 60, "trenches": [30]})");
}

// The 20 steps with the key down show that holding buys nothing, and the 20 after the release that
// one release does not repeat.
TEST(PlayerCommander, HoldingOneAndReleasingItBuysExactlyOneSoldier) {
  BattleFixture f(opts());
  f.step();
  f.game().input().keyDown(engine::Key::Num1);
  f.step(20);
  EXPECT_EQ(f.scene().count(Soldier::kPlayerType), 0u);
  f.game().input().keyUp(engine::Key::Num1);
  f.step(20);
  EXPECT_EQ(f.scene().count(Soldier::kPlayerType), 1u);
  // Down and up with no step between them: a tap that begins and ends within one step must still
  // count as a release.
  f.game().input().keyDown(engine::Key::Num8);
  f.game().input().keyUp(engine::Key::Num8);
  f.step();
  EXPECT_EQ(f.scene().count(Flamethrower::kPlayerType), 1u) << "key 8: the wide row's flamethrower";
  f.game().input().keyDown(engine::Key::Num9);
  f.game().input().keyUp(engine::Key::Num9);
  f.step();
  EXPECT_EQ(f.scene().count(Engineer::kPlayerType), 0u)
      << "no engineers before the fourth campaign";
}

// A power-up costs 250, so 520 points go to 270 and then to 20, which is too little for a third.
TEST(PlayerCommander, BankedPointsBuyOnePowerUpAtATimeAndTheSurplusWaits) {
  BattleFixture f(opts());
  f.step();
  f.battle().player.bonusPoints = 520;
  f.step();
  EXPECT_EQ(f.battle().player.bonusPoints, 270);
  // Either kind may be granted, so the sum is tested: exactly one of the two is active.
  EXPECT_EQ(f.battle().player.immunity + f.battle().player.speedBoost, 1);
  EXPECT_TRUE(f.scene().exists(TextGrow::kType));
  f.step(148);  // 5 s in all, less the step that granted it
  EXPECT_EQ(f.battle().player.bonusPoints, 270);
  // The granting step, the 148 and these 2 make 151 steps: the power-up fills 150 (5 s) and the
  // next is bought in the 151st.
  f.step(2);
  EXPECT_EQ(f.battle().player.bonusPoints, 20)
      << "the next one starts in the step after the first ends";
}

// Seven points pay five for the step from 1 to 2 and carry the other two over; the counter is not
// cleared.
TEST(PlayerCommander, TheMultiplierStepsUpAtFivePointsAndDecaysEveryThreeSeconds) {
  BattleFixture f(opts());
  f.step();
  f.battle().player.multiplierPoints = 7;
  f.step();
  EXPECT_EQ(f.battle().player.multiplier, 2);
  EXPECT_EQ(f.battle().player.multiplierPoints, 2);
  f.battle().player.multiplier = 3;
  f.battle().player.multiplierPoints = 0;
  auto* left = static_cast<LeftController*>(f.scene().first(LeftController::kType));
  // A timer at 1 fires in the next step, which fixes when the decay starts instead of leaving it
  // to the steps already run.
  left->setTimer(LeftController::kDecay, 1);
  f.step();
  EXPECT_EQ(f.battle().player.multiplier, 2);
  EXPECT_EQ(f.battle().player.multiplierPoints, 4);
  // Four periods of 90 steps take the refilled counter from 4 to 0 with the multiplier still at 2;
  // the fifth period finds it empty and costs the step.
  f.step(4 * 90);
  EXPECT_EQ(f.battle().player.multiplier, 2);
  f.step(90);
  EXPECT_EQ(f.battle().player.multiplier, 1) << "15 s after the counter ran out";
}

}  // namespace

namespace {

using namespace ironmire;
using ironmire::ComputerController;
using testing_support::BattleFixture;

// The weights are pasted in as raw JSON members, so they need commas between them and no braces or
// trailing comma. The profile is named "default", the one a level without an "aiType" plays.
std::string profileWith(const std::string& weights, int timeoutSeconds = 10) {
  return std::string(R"({"default": {"rallyWait": 30, "timeout": )") +
         std::to_string(timeoutSeconds) + ", " + weights + "}}";
}
constexpr const char* kAllWeights =
    R"("soldier": 1, "sniper": 1, "tank": 1, "artillary": 1, "biplane": 1, "flamethrower": 1,
       "bomberplane": 1, "guntank": 1, "engineer": 1)";

TEST(ComputerCommander, BuysNothingBeforeThePlayersFirstUnitThenAtOnce) {
  BattleFixture::Options o = opts();
  BattleFixture f(o);
  // Plenty of gold, so that a lack of money cannot be why nothing is bought in the 300 steps.
  f.battle().computer.gold = 5000;
  f.step(300);
  EXPECT_EQ(f.scene().count(ironmire::kETokenType), 0u);
  ASSERT_TRUE(ironmire::spawn_unit(f.scene(), 1));
  f.step(2);
  EXPECT_EQ(f.scene().count(ironmire::kETokenType), 1u) << "in the step after the battle is live";
}

// Weights of 1000 to 1 make the sniper the near-certain choice, and the level's gold covers a
// soldier but not a sniper. The commander has to hold on to its choice until the timeout, then
// settle for what it can pay for.
TEST(ComputerCommander, FallsBackToASoldierWhenTheChoiceStaysOutOfReach) {
  BattleFixture::Options o = opts();
  o.aiTypesJson = profileWith(R"("soldier": 1, "sniper": 1000, "tank": 0, "artillary": 0,
      "biplane": 0, "flamethrower": 0, "bomberplane": 0, "guntank": 0, "engineer": 0)",
                              2);
  BattleFixture f(o);
  f.step();
  auto* cc = static_cast<ComputerController*>(f.scene().first(ComputerController::kType));
  ironmire::spawn_unit(f.scene(), 1);
  f.battle().computer.gold = 60;  // a sniper costs 75
  f.step(2);
  EXPECT_EQ(cc->nextUnit, 2);
  f.step(50);  // a sniper chosen, retried every second, out of reach
  EXPECT_EQ(f.scene().count(ironmire::kETokenType), 0u);
  f.step(40);  // after the 2 s timeout: a soldier at the next try
  EXPECT_EQ(f.scene().count(ironmire::Soldier::kComputerType), 1u);
  // 60 less a soldier's 50, so exactly one purchase was made and at the soldier's own price.
  EXPECT_EQ(f.battle().computer.gold, 10);
}

TEST(ComputerCommander, WeightListFollowsTheLevelsGatesAndFallsBackOnBadProfiles) {
  struct Case {
    std::string file;
    // Extra members for the level's JSON object, or an empty string for none.
    const char* level;
    std::vector<int> codes;
  };
  // Codes follow the order of the weight keys: 1 is the soldier, 2 the sniper, 6 the flamethrower,
  // 9 the engineer. In the first case the two gates together take out 2 and 5 to 9, which leaves
  // 1, 3 and 4. A profile that cannot be used gives the soldier alone.
  const Case cases[] = {
      {profileWith(kAllWeights), R"("allowElite": 0, "allowSniper": 0)", {1, 3, 4}},
      {profileWith(kAllWeights), "", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"{not json", "", {1}},
      {profileWith(R"("soldier": 1)"), "", {1}},
      // A weight of 0 is valid for every code, the soldier's included.
      {profileWith(R"("soldier": 0, "sniper": 2, "tank": 0, "artillary": 0, "biplane": 0,
          "flamethrower": 1, "bomberplane": 0, "guntank": 0, "engineer": 0)"),
       "",
       {2, 6}},
      // An unknown key is the check's business; the game plays the profile as written.
      {profileWith(std::string(kAllWeights) + R"(, "colour": "grey")"),
       "",
       {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      // Refused only when the level admits none of its units.
      {profileWith(R"("soldier": 0, "sniper": 3, "tank": 0, "artillary": 0, "biplane": 0,
          "flamethrower": 0, "bomberplane": 0, "guntank": 0, "engineer": 0)"),
       R"("allowSniper": 0)",
       {1}},
  };
  for (const Case& c : cases) {
    BattleFixture::Options o;
    // The comma is added only with a member to follow it, since a trailing one would make the
    // level's JSON invalid.
    o.mapsJson =
        testing_support::mapsWith(std::string(R"([[{"name": "Q", "width": 60, "trenches": [30])") +
                                  (*c.level ? std::string(", ") + c.level : "") + "}]]");
    o.aiTypesJson = c.file;
    BattleFixture f(o);
    auto* cc = static_cast<ComputerController*>(f.scene().first(ComputerController::kType));
    // A copy, so that sorting leaves the commander's own list as it was. Only the set of codes is
    // compared, and std::unique drops just adjacent repeats, so the sort has to come first.
    std::vector<int> codes = cc->unitWeights;
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    EXPECT_EQ(codes, c.codes) << c.file << " " << c.level;
  }
}

TEST(ComputerCommander, TimersStayArmedWhateverTheProfilesSeconds) {
  // At 30 steps a second, 0.001 s is 0.03 of a step and would truncate to a timer of 0. 4e7 s is
  // 1.2e9 steps, which fits a 32-bit int but not once doubled, and 1e12 s does not fit at all.
  for (const double seconds : {0.001, 4e7, 1e12}) {
    BattleFixture::Options o = opts();
    const std::string text = std::to_string(seconds);
    o.aiTypesJson = R"({"default": {"rallyWait": )" + text + R"(, "timeout": )" + text +
                    R"(, "soldier": 1, "sniper": 1, "tank": 0, "artillary": 0, "biplane": 0,
                        "flamethrower": 0, "bomberplane": 0, "guntank": 0, "engineer": 0}})";
    BattleFixture f(o);
    auto* cc = static_cast<ComputerController*>(f.scene().first(ComputerController::kType));
    ASSERT_TRUE(cc);
    const int hour = 3600 * f.scene().stepsPerSecond();
    // The first rally comes by step 1200 and its window closes 300 steps later.
    f.step(1501);
    const int rally = cc->timer(ComputerController::kRally);
    const int window = cc->timer(ComputerController::kRallyWindow);
    // One of the two must be counting down: with both at rest, nothing would be left to start
    // another rally.
    EXPECT_TRUE(rally > 0 || window > 0) << seconds << ": the rallies stopped";
    EXPECT_LE(rally, 2 * hour) << seconds;

    f.battle().computer.gold = 0;  // the choice stays out of reach, so the fallback is armed
    ASSERT_TRUE(ironmire::spawn_unit(f.scene(), 1));
    f.step(2);
    // A nonzero nextUnit is a choice still waiting for gold. It is checked first because the
    // fallback timer is tied to such a choice.
    ASSERT_NE(cc->nextUnit, 0) << seconds;
    const int fallback = cc->timer(ComputerController::kFallback);
    EXPECT_GT(fallback, 0) << seconds << ": the fallback to a soldier never comes";
    EXPECT_LE(fallback, hour) << seconds;
  }
}

// The first rally comes 700 steps after the battle's creation and up to 500 more, unless the
// profile names its own seconds ("firstRally"), which take the 700's place; a profile's seconds
// out of range are clamped as the others are, and one that cannot be read plays "default".
TEST(ComputerCommander, TheFirstRallyComesWhenTheProfileSays) {
  struct Case {
    const char* firstRally;  // the profile's member, or none
    int earliest, latest;    // steps after creation
  };
  // A rally's range is its base in steps and 500 more: 60 s is 1800, so 1800 to 2300. 0.01 s would
  // be under one step and is raised to one second, so 30 to 530.
  const Case cases[] = {
      {nullptr, 700, 1200},
      {"60", 1800, 2300},
      {"0.01", 30, 530},
      {"\"soon\"", 700, 1200},  // the named profile refused: "default" has none
  };
  for (const Case& c : cases) {
    BattleFixture::Options o = opts();
    const std::string member =
        c.firstRally ? std::string(R"("firstRally": )") + c.firstRally + ", " : "";
    o.mapsJson = testing_support::mapsWith(
        R"([[{"name": "Q", "width": 60, "trenches": [30], "aiType": "late"}]])");
    // "default" carries no "firstRally", so a refused "late" shows itself by falling back to the
    // 700 to 1200 range.
    o.aiTypesJson = std::string(R"({"late": {"rallyWait": 30, "timeout": 10, )") + member +
                    R"("soldier": 1, "sniper": 0, "tank": 0, "artillary": 0, "biplane": 0,
                        "flamethrower": 0, "bomberplane": 0, "guntank": 0, "engineer": 0},
                        "default": {"rallyWait": 30, "timeout": 10, "soldier": 1, "sniper": 0,
                        "tank": 0, "artillary": 0, "biplane": 0, "flamethrower": 0,
                        "bomberplane": 0, "guntank": 0, "engineer": 0}})";
    BattleFixture f(o);
    auto* cc = static_cast<ComputerController*>(f.scene().first(ComputerController::kType));
    ASSERT_TRUE(cc);
    // Read before any step, so the timer still holds the whole count from creation.
    const int due = cc->timer(ComputerController::kRally);
    const std::string label = c.firstRally ? c.firstRally : "none";
    EXPECT_GE(due, c.earliest) << label;
    EXPECT_LE(due, c.latest) << label;
  }
}

// Neither name is in the file, so each call falls back to the soldiers' profile and has to report
// the name. One name holds an escape sequence and a line break, the other is 1,048,576 characters
// long.
TEST(ComputerCommander, NotesQuoteNamesFromTheFilesOnOneShortLine) {
  testing_support::TempDir dir;
  const auto file = dir.write("ai_types.json", BattleFixture::kSoldiersProfile);
  for (const std::string& name :
       {std::string("x\x1b[2K\nironmire: forged"), std::string(1 << 20, 'n')}) {
    std::vector<std::string> notes;
    const AiProfile played = choose_ai_profile(file, name, Battle{}, 0, notes);
    EXPECT_EQ(played.unitWeights, std::vector<int>{1});
    // Without a note the loop below would pass having checked nothing.
    ASSERT_FALSE(notes.empty());
    for (const std::string& note : notes) {
      EXPECT_LT(note.size(), 120u) << note.substr(0, 200);
      EXPECT_TRUE(std::none_of(note.begin(), note.end(), [](char c) {
        // char may be signed, and then bytes from 0x80 up would be negative and count as control
        // characters; the cast prevents that.
        return static_cast<unsigned char>(c) < 0x20;
      })) << note;
    }
  }
}

}  // namespace

namespace {

TEST(ComputerCommander, AnEngineerBeforeItsCampaignOrWithNothingToBuildIsASoldier) {
  struct Case {
    int campaign;
    bool water;
    bool engineer;
    double left;
  };
  // Campaigns count from 0, so 3 is the fourth. From 300 gold, 0 left means the engineer's price
  // was charged and 250 left means a soldier's 50. Too early a campaign changes the unit but not
  // the price; a level without water changes both.
  const Case cases[] = {
      {2, true, false, 0},  // a soldier at the engineer's price
      {3, true, true, 0},
      {3, false, false, 250},  // a soldier at a soldier's price
  };
  for (const Case& c : cases) {
    const std::string level = std::string(R"({"name": "Q", "width": 60, "trenches": [30])") +
                              (c.water ? R"(, "water": [40])" : "") + "}";
    const std::string campaign = "[" + level + "]";
    BattleFixture::Options o;
    o.mapsJson = testing_support::mapsWith("[" + campaign + "," + campaign + "," + campaign + "," +
                                           campaign + "]");
    o.campaign = c.campaign;
    o.fieldArt = true;
    BattleFixture f(o);
    f.step();
    ASSERT_TRUE(spawn_unit(f.scene(), 1));
    ComputerController* cc = f.parts().computer;
    ASSERT_NE(cc, nullptr);
    // Overrides the commander's own pick before it has stepped in the live battle, so the purchase
    // under test does not depend on the random choice.
    cc->nextUnit = 9;
    f.battle().computer.gold = 300;
    f.step(2);
    EXPECT_EQ(f.scene().count(Engineer::kComputerType), c.engineer ? 1u : 0u) << c.campaign;
    EXPECT_EQ(f.scene().count(Soldier::kComputerType), c.engineer ? 0u : 1u) << c.campaign;
    EXPECT_EQ(f.battle().computer.gold, c.left) << c.campaign << " water " << c.water;
  }
}

TEST(Commanders, OneTakenOutOfARunningBattleLeavesNoPointerInTheParts) {
  BattleFixture f(opts());
  f.step();
  // The pointers are checked with no step in between, so destroying a commander must clear its
  // entry at once and not at the next update.
  f.scene().destroy(*f.scene().first(ComputerController::kType));
  f.scene().destroy(*f.scene().first(LeftController::kType));
  EXPECT_EQ(f.parts().computer, nullptr);
  EXPECT_EQ(f.parts().left, nullptr);
  // The first player unit starts the battle, with no computer left to wake.
  ASSERT_NE(create_unit(f.scene(), 1, kPlayer, 300, f.controller().groundY()), nullptr);
  EXPECT_EQ(f.battle().CanSpawn, 1);
  // Stepping on shows that the live battle runs with both commanders gone.
  f.step(2);
  EXPECT_EQ(f.scene().count(kETokenType), 0u);
}

}  // namespace
