// Ending a battle: a win's progress is saved whichever button is used, a loss saves nothing,
// "Continue" opens the next level, and the last level of a campaign leads to the menu.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "battle/battle_hud.hpp"
#include "battlefield/level_file.hpp"
#include "core/control_ids.hpp"
#include "engine/io/ini.hpp"
#include "shell/settings.hpp"
#include "support/battle_fixture.hpp"
#include "support/full_campaigns.hpp"

namespace {

using namespace ironmire;
using testing_support::BattleFixture;

BattleFixture::Options opts(int level) {
  const std::string l = R"({"name": "L", "width": 60, "trenches": [30]})";
  BattleFixture::Options o;
  o.mapsJson = testing_support::mapsWith("[[" + l + "," + l + "," + l + "]]");
  o.level = level;
  return o;
}

TEST(EndOfBattle, AWinSavesProgressWithEitherButtonALossNever) {
  struct Case {
    int winner;
    bool toMenu;
    int level;
    int stored;
    const char* scene;
  };
  const Case cases[] = {
      {kPlayer, false, 0, 1, kSceneBattle},
      {kPlayer, true, 0, 1, kSceneMainMenu},
      {kComputer, true, 0, 0, kSceneMainMenu},
      {kPlayer, false, 2, 3, kSceneMainMenu},
  };
  for (const Case& c : cases) {
    BattleFixture f(opts(c.level));
    f.step();
    BattleController& ctl = f.controller();
    f.battle().flow.winner = c.winner;
    f.battle().flow.gameOver = 1;
    ctl.finish_level(c.toMenu);
    f.step();
    EXPECT_EQ(load_progress(f.game().folders().save)[0], c.stored) << c.level;
    EXPECT_EQ(f.scene().name(), c.scene);
    if (c.scene == std::string(kSceneBattle)) {
      EXPECT_EQ(f.game().state().Map, c.level + 1);
    }
  }
}

TEST(EndOfBattle, RestartKeepsTheLevelAndSavesNothing) {
  BattleFixture f(opts(1));
  f.step();
  f.battle().flow.winner = kComputer;
  f.controller().restart_level();
  f.step();
  EXPECT_EQ(f.game().state().Map, 1);
  EXPECT_EQ(f.scene().name(), kSceneBattle);
  EXPECT_EQ(load_progress(f.game().folders().save)[0], 0);
}

// A campaign of 25 levels made of the shipped ones: "Continue" after a win on levels 0 to 23,
// only "Menu" after the 25th, and a 26th level in a file is never reached; a loss always offers
// "Restart". The won 25th shows the campaign's closing words.
TEST(EndOfBattle, TwentyFiveLevelsContinueUpToTheLastWhichClosesTheCampaign) {
  nlohmann::json doc = testing_support::fullCampaignsFromShipped();
  ASSERT_EQ(doc["default"].size(), 5u);
  EXPECT_TRUE(checkLevelDocument(doc, "maps.json").empty())
      << checkLevelDocument(doc, "maps.json").front().text();
  nlohmann::json longer = doc;
  longer["default"][1].push_back(longer["default"][1][0]);  // a 26th, past the campaign's end
  struct Case {
    int campaign, level;
    int winner;
    bool next;  // "Continue" or "Restart" shown
  };
  for (const Case& c :
       {Case{0, 0, kPlayer, true}, Case{0, 23, kPlayer, true}, Case{0, 24, kPlayer, false},
        Case{0, 24, kComputer, true}, Case{1, 24, kPlayer, false}}) {
    SCOPED_TRACE("campaign " + std::to_string(c.campaign) + " level " + std::to_string(c.level));
    BattleFixture::Options o;
    o.mapsJson = (c.campaign == 1 ? longer : doc).dump();
    o.campaign = c.campaign;
    o.level = c.level;
    BattleFixture f(o);
    f.step();
    BattleController& ctl = f.controller();
    ASSERT_EQ(ctl.level.lastLevel, 24);
    f.battle().flow.winner = c.winner;
    f.battle().flow.gameOver = 1;
    ctl.show_end_buttons();
    EXPECT_NE(f.scene().find(ctl.controls.finishBtn), nullptr);
    EXPECT_EQ(f.scene().find(ctl.controls.nextLvlBtn) != nullptr, c.next);
    const bool closes = campaign_won(f.battle().flow, ctl.level, f.game().state().Map);
    EXPECT_EQ(closes, c.winner == kPlayer && c.level == 24);
    if (closes) {
      EXPECT_EQ(closing_words(ctl.level),
                doc["default"][c.campaign][24]["closing"].get<std::string>());
    }
  }
}

// A campaign of the player's own is fought from its file, and its win is kept under the file's
// name, never in the shipped campaigns' progress.
TEST(EndOfBattle, AnOwnCampaignsWinIsKeptUnderItsFilesName) {
  const std::string l = R"({"name": "Mine", "width": 60, "trenches": [30]})";
  BattleFixture::Options o;
  o.mapsJson = testing_support::mapsWith("[[" + l + "," + l + "]]");
  o.ownCampaign = "My War.json";
  o.campaign = kOwnCampaignRules;
  BattleFixture f(o);
  f.step();
  ASSERT_EQ(f.controller().level.levelName, "Mine");
  ASSERT_EQ(f.controller().level.lastLevel, 1);
  f.battle().flow.winner = kPlayer;
  f.battle().flow.gameOver = 1;
  f.controller().finish_level(false);
  f.step();
  EXPECT_EQ(f.game().state().Map, 1) << "\"Continue\" goes on in the same file";
  EXPECT_EQ(load_own_progress(f.game().folders().save, "My War.json"), 1);
  EXPECT_EQ(load_own_progress(f.game().folders().save, "my war.json"), 0) << "case counts";
  EXPECT_EQ(load_progress(f.game().folders().save), (std::array<int, kProgressSlots>{}));
  const auto ini = engine::IniFile::open(f.game().folders().save / kSettingsFile);
  EXPECT_EQ(ini.readReal("ownUnlock", "%4dy%20%57ar%2ejson", -1), 1);
  EXPECT_TRUE(ini.hasKey("ownRecords", "%4dy%20%57ar%2ejson.0.seconds"));
}

// The example campaign the documentation gives, dropped into levels/, plays every level from
// its own file, and its last level carries its closing words.
TEST(EndOfBattle, TheDocumentedExampleCampaignPlaysFromLevels) {
  const auto read = [](const char* name) {
    std::ifstream in(std::filesystem::path(IRONMIRE_SOURCE_DIR) / name);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const std::string text = read("docs/example-campaign.json");
  const nlohmann::json doc = nlohmann::json::parse(text);
  const auto& levels = doc["default"][0];
  for (std::size_t l = 0; l < levels.size(); ++l) {
    BattleFixture::Options o;
    o.mapsJson = text;
    o.ownCampaign = "example.json";
    o.campaign = kOwnCampaignRules;
    o.level = static_cast<int>(l);
    o.aiTypesJson = read("data/ai_types.json");
    BattleFixture f(o);
    f.step(300);
    ASSERT_EQ(f.scene().name(), kSceneBattle) << f.game().state().lastError;
    EXPECT_EQ(f.controller().level.levelName, levels[l]["name"].get<std::string>());
    EXPECT_EQ(f.controller().level.lastLevel, static_cast<int>(levels.size()) - 1);
    EXPECT_EQ(f.controller().level.closingText, levels[l].value("closing", ""));
  }
}

}  // namespace
