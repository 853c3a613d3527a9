// The player's records in ironmire.ini: a win writes its level's best time with that battle's
// kills and deaths, a slower win keeps the best, files from before records still read, a
// broken record reads as none, and a damaged file keeps what could be read of it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/io/ini.hpp"
#include "shell/settings.hpp"
#include "support/battle_fixture.hpp"
#include "support/temp_dir.hpp"

namespace ironmire {
namespace {

using testing_support::BattleFixture;
using testing_support::TempDir;

// Ends fixture battles by force or calls the save and load functions directly, then reads the
// outcome back from ironmire.ini. A record belongs to a campaign and a level, both counted from 0,
// and holds seconds, kills and deaths; one that is absent or broken loads as nullopt. load_score
// joins the records with the unlock progress, from which wins without times are known.
BattleFixture::Options twoLevels(int level) {
  const std::string l = R"({"name": "L", "width": 60, "trenches": [30]})";
  BattleFixture::Options o;
  o.mapsJson = testing_support::mapsWith("[[" + l + "," + l + "]]");
  o.level = level;
  return o;
}

// A decided battle at the clock `m:ss` with the kills and deaths given, ended by "Menu".
void endBattle(BattleFixture& f, int winner, int minutes, int tens, int seconds, int kills,
               int deaths) {
  f.step();
  BattleController& ctl = f.controller();
  f.battle().flow.cntMinutes = minutes;
  f.battle().flow.cntTens = tens;
  f.battle().flow.cntSeconds = seconds;
  f.game().battle().kills = kills;
  f.game().battle().deaths = deaths;
  f.battle().flow.winner = winner;
  f.battle().flow.gameOver = 1;
  ctl.finish_level(true);
  f.step();
}

TEST(Records, AWinWritesItsTimeKillsAndDeathsALossNothing) {
  BattleFixture f(twoLevels(1));
  endBattle(f, kPlayer, 2, 1, 5, 17, 4);
  const auto save = f.game().folders().save;
  EXPECT_EQ(load_record(save, 0, 1), (LevelRecord{135, 17, 4}));
  EXPECT_EQ(load_record(save, 0, 0), std::nullopt);
  EXPECT_EQ(engine::IniFile::open(save / kSettingsFile).readReal("records", "0.1.seconds", -1), 135)
      << "the file keeps the time in plain seconds";

  BattleFixture lost(twoLevels(0));
  endBattle(lost, kComputer, 0, 3, 0, 2, 9);
  EXPECT_EQ(load_record(lost.game().folders().save, 0, 0), std::nullopt);
}

TEST(Records, OnlyAFasterWinReplacesTheRecord) {
  struct Case {
    LevelRecord second;
    LevelRecord kept;
  };
  const LevelRecord first{100, 10, 2};
  // A slower win and an equal time both keep the first record, even with more kills. The 60 second
  // win replaces all three values, though its kills and deaths are worse.
  for (const Case& c :
       {Case{{140, 30, 0}, first}, Case{{100, 30, 0}, first}, Case{{60, 3, 8}, {60, 3, 8}}}) {
    TempDir dir;
    ASSERT_TRUE(save_record(dir.path(), 2, 3, first));
    // True also when a slower win leaves the record as it was: the result tells that nothing
    // failed, not that there is a new best.
    EXPECT_TRUE(save_record(dir.path(), 2, 3, c.second));
    EXPECT_EQ(load_record(dir.path(), 2, 3), c.kept) << c.second.seconds;
  }
}

TEST(Records, ABrokenRecordReadsAsNoneAndTheNextWinReplacesIt) {
  // One bad value spoils the whole record: not a number, negative, a fraction, far too large, or
  // absent.
  const char* broken[] = {
      "[records]\n0.0.seconds=abc\n0.0.kills=1\n0.0.deaths=1\n",
      "[records]\n0.0.seconds=-5\n0.0.kills=1\n0.0.deaths=1\n",
      "[records]\n0.0.seconds=12.5\n0.0.kills=1\n0.0.deaths=1\n",
      "[records]\n0.0.seconds=12\n0.0.kills=1e12\n0.0.deaths=1\n",
      "[records]\n0.0.seconds=12\n0.0.kills=1\n",  // a value missing
  };
  for (const char* text : broken) {
    TempDir dir;
    dir.write(kSettingsFile, text);
    EXPECT_EQ(load_record(dir.path(), 0, 0), std::nullopt) << text;
    const auto score = load_score(dir.path(), {2});
    EXPECT_EQ(score[0].won, 0) << text;
    // The last two rows hold a time of 12, which would keep 500 out if the broken record still
    // counted.
    EXPECT_TRUE(save_record(dir.path(), 0, 0, {500, 1, 1}));
    EXPECT_EQ(load_record(dir.path(), 0, 0), (LevelRecord{500, 1, 1})) << text;
  }
}

TEST(Records, AFileFromBeforeRecordsReadsItsWinsWithoutTimes) {
  TempDir dir;
  dir.write(kSettingsFile, "[settings]\nmusicOn=0\n[unlock]\nlevelUnlock=2\n2=1\n");
  const auto score = load_score(dir.path(), {4, 3, 3});
  ASSERT_EQ(score.size(), 3u);
  EXPECT_EQ(score[0].levels, 4);
  EXPECT_EQ(score[0].won, 2);
  EXPECT_EQ(score[0].wonLevels, (std::vector<bool>{true, true, false, false}));
  EXPECT_EQ(score[1].won, 0);
  EXPECT_EQ(score[2].won, 1);
  for (const auto& campaign : score)
    for (const auto& record : campaign.records) EXPECT_EQ(record, std::nullopt);
}

TEST(Records, TheScoreCountsEachCampaignsWinsOfItsLevels) {
  TempDir dir;
  ASSERT_TRUE(save_progress(dir.path(), 1, 0));
  ASSERT_TRUE(save_record(dir.path(), 1, 0, {75, 20, 3}));
  // Campaign 1 is scored below with 2 levels, so this record of level 4 does not add to its wins.
  ASSERT_TRUE(save_record(dir.path(), 1, 4, {90, 5, 5}));  // beyond the file's levels
  const auto score = load_score(dir.path(), {3, 2});
  EXPECT_EQ(score[0].won, 0);
  EXPECT_EQ(score[1].levels, 2);
  EXPECT_EQ(score[1].won, 1);
  EXPECT_EQ(score[1].records[0], (LevelRecord{75, 20, 3}));
  EXPECT_EQ(score[1].records[1], std::nullopt);
  EXPECT_TRUE(load_score(dir.path(), {}).empty());
}

TEST(Records, OutOfRangeWinsAreRefused) {
  TempDir dir;
  EXPECT_FALSE(save_record(dir.path(), 6, 0, {1, 1, 1}));
  EXPECT_FALSE(save_record(dir.path(), -1, 0, {1, 1, 1}));
  EXPECT_FALSE(save_record(dir.path(), 0, -1, {1, 1, 1}));
  EXPECT_FALSE(save_record(dir.path(), 0, 0, {-1, 1, 1}));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / kSettingsFile));
}

// A win's record in a damaged file: the progress and the records that can be read stay, the
// win joins them, and the damaged file is kept aside as it was.
TEST(Records, AWinInADamagedFileKeepsWhatCouldBeRead) {
  TempDir dir;
  const std::string damaged = std::string(
      "[unlock]\n0=7\n\0garbage\n[records]\n0.1.seconds=50\n0.1.kills=2\n"
      "0.1.deaths=1\n",
      72);
  dir.write(kSettingsFile, damaged);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(save_record(dir.path(), 0, 0, {10, 1, 1}));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(load_record(dir.path(), 0, 0), (LevelRecord{10, 1, 1}));
  EXPECT_EQ(load_record(dir.path(), 0, 1), (LevelRecord{50, 2, 1}));
  EXPECT_EQ(load_progress(dir.path())[0], 7);
  EXPECT_EQ(dir.read(std::string(kSettingsFile) + ".damaged-1"), damaged);
}

// A campaign of one's own is kept under its file's name made a key: whatever the name holds
// (brackets, "=", line breaks, another section's name, a case of its own), it writes its own
// two keys and nothing else, and reads back its own progress and records only.
TEST(OwnRecords, AFilesNameNeverReachesAnotherKeyOrSection) {
  TempDir dir;
  const std::string hostile = "x]\n[unlock]\n0=99\n[records\n;#=.json";
  const std::vector<std::string> names = {hostile, "A.json", "a.json", "a%2ejson", "0"};
  for (std::size_t i = 0; i < names.size(); ++i) {
    ASSERT_TRUE(save_own_progress(dir.path(), names[i], static_cast<int>(i)));
    ASSERT_TRUE(save_own_record(dir.path(), names[i], 0, {60 + static_cast<int>(i), 1, 2}));
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(load_own_progress(dir.path(), names[i]), static_cast<int>(i) + 1) << names[i];
    const CampaignScore score = load_own_score(dir.path(), names[i], 2);
    ASSERT_TRUE(score.records[0]) << names[i];
    EXPECT_EQ(score.records[0]->seconds, 60 + static_cast<int>(i)) << names[i];
    EXPECT_FALSE(score.records[1]);
  }
  EXPECT_EQ(load_progress(dir.path()), (std::array<int, kProgressSlots>{}));
  EXPECT_FALSE(load_record(dir.path(), 0, 0));
  const std::string text = dir.read(kSettingsFile);
  EXPECT_EQ(text.find("[unlock]"), std::string::npos) << text;
  EXPECT_EQ(text.find("[records]"), std::string::npos) << text;
  EXPECT_EQ(own_campaign_key("My War.json"), "%4dy%20%57ar%2ejson");
  EXPECT_FALSE(save_own_progress(dir.path(), "", 1));
}

}  // namespace
}  // namespace ironmire
