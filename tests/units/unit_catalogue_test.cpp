// The unit catalogue: its rows agree with the art, the profile file and the statistics; the one
// rule of admission; where each side places a unit; the factories.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "battlefield/ai_profiles_check.hpp"
#include "core/spawn_points.hpp"
#include "engine/io/json.hpp"
#include "support/battle_fixture.hpp"
#include "units/orders.hpp"
#include "units/token.hpp"
#include "units/unit_catalogue.hpp"

namespace {

using namespace ironmire;
using testing_support::BattleFixture;

// The sets show a repeated or skipped value, and the lookups are compared by address: if two rows
// shared a code, hotkey or family, the lookup could return only one of them and the other row
// would fail, even where the sets still came out full.
TEST(UnitCatalogue, EveryCodeHotkeyAndCompactFrontOnce) {
  std::set<int> codes;
  std::set<char> hotkeys;
  std::set<UnitKind> kinds;
  std::set<int> fronts;
  std::set<int> slotsSeen;
  for (const UnitRow& row : kUnitCatalogue) {
    codes.insert(row.code);
    hotkeys.insert(row.hotkey);
    kinds.insert(row.kind);
    EXPECT_EQ(unitRow(row.code), &row);
    EXPECT_EQ(unitRowOf(row.kind), &row);
    EXPECT_EQ(unitRowByHotkey(row.hotkey), &row);
    EXPECT_TRUE(row.compactSlot >= 0 && row.compactSlot < 4) << row.unit;
    // insert reports true only for the first row met with a given slot, so a slot's front is its
    // earliest row in catalogue order. Moving a row ahead of codes 1 to 4 in the same slot would
    // change the fronts expected below.
    if (slotsSeen.insert(row.compactSlot).second) fronts.insert(row.code);
  }
  EXPECT_EQ(codes, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(hotkeys, (std::set<char>{'1', '2', '3', '4', '5', '6', '7', '8', '9'}));
  EXPECT_EQ(kinds.size(), kUnitCodes);
  EXPECT_EQ(fronts, (std::set<int>{1, 2, 3, 4})) << "the compact row's fronts";
  // Codes just outside 1 to 9 and a family without a row must give null, not a neighbouring row.
  EXPECT_EQ(unitRow(0), nullptr);
  EXPECT_EQ(unitRow(10), nullptr);
  EXPECT_EQ(unitRowOf(UnitKind::Roost), nullptr);
}

// Only the picture's name is looked up here; nothing is decoded, so a listed picture whose file is
// unreadable would still pass.
TEST(UnitCatalogue, PicturesAreInTheShippedManifest) {
  const std::filesystem::path manifest =
      std::filesystem::path(IRONMIRE_SOURCE_DIR) / "assets" / "sprites.json";
  const engine::JsonLoad load = engine::loadJsonFile(manifest);
  ASSERT_TRUE(load.value) << manifest;
  const auto& sprites = (*load.value)["sprites"];
  for (const UnitRow& row : kUnitCatalogue)
    EXPECT_TRUE(sprites.contains(std::string(row.picture))) << row.picture;
}

// The profile checker keeps its own list of weight keys; it must be the catalogue's.
TEST(UnitCatalogue, ProfileKeysAreTheOnesTheProfileCheckDemands) {
  // The two keys that are not unit weights go in by hand, and the catalogue supplies the rest. The
  // full profile must draw no complaint, so the check demands nothing the catalogue lacks; then
  // each key is left out in turn and must be missed. Together the two halves hold both lists
  // equal.
  nlohmann::json profile = {{"rallyWait", 20}, {"timeout", 8}};
  for (const UnitRow& row : kUnitCatalogue) profile[std::string(row.profileKey)] = 1;
  EXPECT_TRUE(checkAiProfile(profile, "ai_types.json", "p").empty());
  for (const UnitRow& row : kUnitCatalogue) {
    // A fresh copy for each row, so just one key is absent at a time and the complaint can only be
    // about that one.
    nlohmann::json without = profile;
    without.erase(std::string(row.profileKey));
    EXPECT_FALSE(checkAiProfile(without, "ai_types.json", "p").empty()) << row.profileKey;
  }
}

// What a player reads says "Artillery" and plain words: the misspelling stays only in code
// names and data keys ("allowArtillary", "artillary"), and no text says "AOE". The texts are
// the tooltips and the shipped level file's names, tips and descriptions.
TEST(UnitCatalogue, TextsAPlayerReadsAreSpelledOutInPlainWords) {
  std::vector<std::pair<std::string, std::string>> shown;  // where, text
  for (const UnitRow& row : kUnitCatalogue)
    shown.emplace_back(std::string("tooltip of ") + std::string(row.unit),
                       std::string(row.tooltip));
  const std::filesystem::path maps = std::filesystem::path(IRONMIRE_SOURCE_DIR) / "data/maps.json";
  const engine::JsonLoad load = engine::loadJsonFile(maps);
  ASSERT_TRUE(load.value) << maps;
  // The "default" entry is a list of campaigns, each a list of levels. A level may leave out any
  // of the four texts, and the string test keeps get from throwing on a value of another type.
  for (const auto& campaign : (*load.value)["default"])
    for (const auto& level : campaign)
      for (const char* key : {"name", "tip", "description", "closing"})
        if (level.contains(key) && level[key].is_string())
          shown.emplace_back(std::string("maps.json ") + key, level[key].get<std::string>());
  ASSERT_FALSE(shown.empty());
  bool artillerySaid = false;
  for (const auto& [where, text] : shown) {
    // The search is case-sensitive, so each capitalisation has to be listed by itself.
    for (const char* wrong : {"Artillary", "artillary", "AOE", "AoE"})
      EXPECT_EQ(text.find(wrong), std::string::npos) << where << ": " << text;
    // Without this the test would also pass if the word had vanished from the texts altogether.
    artillerySaid = artillerySaid || text.find("Artillery") != std::string::npos;
  }
  EXPECT_TRUE(artillerySaid) << "the artillery's tooltip names it";
}

TEST(UnitCatalogue, KillRewardIsTheRowsAndFiveForTheRoostCrews) {
  for (const UnitRow& row : kUnitCatalogue) EXPECT_EQ(kill_reward(row.kind), row.scoreReward);
  // The roost family has no row, so its 5 has to come from elsewhere than the catalogue. The
  // soldier's 5 and the sniper's 20 are written out because the loop above would agree with the
  // rows whatever they held.
  EXPECT_EQ(kill_reward(UnitKind::Roost), 5);
  EXPECT_EQ(kill_reward(UnitKind::Soldier), 5);
  EXPECT_EQ(kill_reward(UnitKind::Sniper), 20);
}

// The order of the two rules shows in code 9 in campaign 2: with its flag clear the answer is
// kBarred, with the flag set it is kLater. Swapping the checks would turn the first into kLater.
TEST(Admission, LevelFlagFirstThenTheFirstCampaign) {
  struct Case {
    int code;
    // The one level flag to clear for this case, as a member pointer; null leaves a fresh Battle
    // as it is, with its units allowed.
    int Battle::*barred;
    int campaign;
    Admission expected;
  };
  const Case cases[] = {
      {1, &Battle::allowElite, 0, Admission::kAdmitted},  // the soldier has no flag
      {2, nullptr, 0, Admission::kAdmitted},
      {2, &Battle::allowSniper, 0, Admission::kBarred},
      {3, &Battle::allowTank, 4, Admission::kBarred},
      {4, &Battle::allowArt, 4, Admission::kBarred},
      {4, &Battle::allowTank, 4, Admission::kAdmitted},
      {6, &Battle::allowElite, 4, Admission::kBarred},
      {9, nullptr, 2, Admission::kLater},
      {9, nullptr, 3, Admission::kAdmitted},
      {9, &Battle::allowElite, 2, Admission::kBarred},
      {9, &Battle::allowElite, 3, Admission::kBarred},
  };
  for (const Case& c : cases) {
    Battle battle;
    if (c.barred) battle.*c.barred = 0;
    EXPECT_EQ(admitted(*unitRow(c.code), battle, c.campaign), c.expected)
        << "code " << c.code << " campaign " << c.campaign;
  }
  Battle open;
  EXPECT_TRUE(on_offer(*unitRow(5), open, 4));
  EXPECT_TRUE(on_offer(*unitRow(8), open, 0));
  EXPECT_TRUE(on_offer(*unitRow(3), open, 0));
  EXPECT_TRUE(on_offer(*unitRow(6), open, 0));
  // kLater counts as not on offer, just as kBarred does.
  EXPECT_FALSE(on_offer(*unitRow(9), open, 2));
}

TEST(SpawnPlace, EachSideFromItsOwnPoints) {
  BattleFixture f(BattleFixture::Options{});
  const engine::Scene& s = f.scene();
  // Four different values, so the x that comes back tells which point was used.
  const SpawnPoints points{10, 20, 30, 40};  // start barracks, start factory, barracks, factory
  const double sky = ground_line_y(s.height) - 200;
  struct Case {
    int code;
    int side;
    engine::Vec2 at;
  };
  // The engineer, code 9, leaves from the start barracks at 10 for the player but from the
  // ordinary barracks at 30 for the computer. Aircraft use none of the points: they begin 96 px
  // outside their own side's edge, 200 px above the ground line.
  const Case cases[] = {
      {1, kPlayer, {30, kGroundSpawnY}}, {1, kComputer, {30, kGroundSpawnY}},
      {3, kPlayer, {40, kGroundSpawnY}}, {7, kComputer, {40, kGroundSpawnY}},
      {9, kPlayer, {10, kGroundSpawnY}}, {9, kComputer, {30, kGroundSpawnY}},
      {5, kPlayer, {-96, sky}},          {8, kComputer, {s.width + 96, sky}},
  };
  for (const Case& c : cases) {
    const engine::Vec2 at = spawn_place(s, *unitRow(c.code), c.side, points);
    EXPECT_EQ(at, c.at) << "code " << c.code << " side " << c.side;
  }
}

TEST(UnitFactory, MakesTheRowsFamilyForEitherSideAndNothingForTheUnbuilt) {
  BattleFixture f(BattleFixture::Options{});
  f.step();
  for (const UnitRow& row : kUnitCatalogue) {
    for (int side : {kPlayer, kComputer}) {
      Token* unit = create_unit(f.scene(), row.code, side, 400, kGroundSpawnY);
      // A row without a factory must yield null and is then passed over, so this loop alone would
      // not notice a factory that went missing; the final count does.
      if (!row.factory) {
        EXPECT_EQ(unit, nullptr) << row.unit;
        continue;
      }
      ASSERT_NE(unit, nullptr) << row.unit;
      EXPECT_EQ(unit->player(), side == kPlayer) << row.unit;
      EXPECT_EQ(unit->scoreReward, row.scoreReward) << row.unit;
    }
  }
  // Nine codes for two sides make 18.
  EXPECT_EQ(f.scene().count(kTokenType), 18u) << "every family that can be bought, both sides";
}

}  // namespace
