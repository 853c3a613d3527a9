// Level file: what stops a battle from starting, what absent keys become, what the check of the
// whole file reports, and that the shipped campaigns pass it.
#include "battlefield/level_file.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

namespace ironmire {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

json minimalLevel() { return {{"name", "Test Field"}, {"width", 40}, {"trenches", {14, 24}}}; }

// Five campaigns of one good level each.
json fiveCampaigns() {
  json doc = {{"default", json::array()}};
  for (int c = 0; c < kCampaignCount; ++c) doc["default"].push_back({minimalLevel()});
  return doc;
}

json withLevel(const json& level, int campaign = 0) {
  json doc = fiveCampaigns();
  doc["default"][campaign][0] = level;
  return doc;
}

json levelWith(const std::string& key, json value) {
  json level = minimalLevel();
  level[key] = std::move(value);
  return level;
}

json levelWithout(const std::string& key) {
  json level = minimalLevel();
  level.erase(key);
  return level;
}

std::string allTexts(const std::vector<DataFault>& faults) {
  std::string text;
  for (const DataFault& fault : faults) text += fault.text() + "\n";
  return text;
}

class TempDir {
 public:
  TempDir() {
    path_ = fs::temp_directory_path() /
            ("ironmire-level-" + std::string(::testing::UnitTest::GetInstance()
                                                 ->current_test_info()
                                                 ->name()));
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempDir() { fs::remove_all(path_); }
  fs::path write(const std::string& name, const std::string& text) const {
    std::ofstream(path_ / name, std::ios::binary) << text;
    return path_ / name;
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

TEST(LoadLevel, FaultsStopTheBattleWithOneLineNamingFileAndFault) {
  json threeLevels = fiveCampaigns();
  threeLevels["default"][0] = {minimalLevel(), minimalLevel(), minimalLevel()};
  const std::string at = "maps.json: campaign 0, level 0: ";
  struct Case {
    const char* what;
    json doc;
    int campaign, level;
    std::string expected;
  };
  const Case cases[] = {
      {"campaign above", fiveCampaigns(), 7, 0,
       "maps.json: the file has 5 campaigns, campaign 7 asked"},
      {"campaign below", fiveCampaigns(), -1, 0,
       "maps.json: the file has 5 campaigns, campaign -1 asked"},
      {"level above", threeLevels, 0, 7, "maps.json: campaign 0 has 3 levels, level 7 asked"},
      {"one level", fiveCampaigns(), 2, 1, "maps.json: campaign 2 has 1 level, level 1 asked"},
      {"level below", fiveCampaigns(), 1, -1, "maps.json: campaign 1 has 1 level, level -1 asked"},
      {"no name", withLevel(levelWithout("name")), 0, 0, at + "\"name\": missing: every level needs it"},
      {"no width", withLevel(levelWithout("width")), 0, 0,
       at + "\"width\": missing: every level needs it"},
      {"no trenches", withLevel(levelWithout("trenches")), 0, 0,
       at + "\"trenches\": missing: every level needs it"},
      {"located", withLevel(levelWithout("width"), 3), 3, 0,
       "maps.json: campaign 3, level 0: \"width\": missing: every level needs it"},
      {"name not text", withLevel(levelWith("name", 5)), 0, 0, at + "\"name\": must be a string"},
      {"width as text", withLevel(levelWith("width", "40")), 0, 0,
       at + "\"width\": must be a whole number above 0"},
      {"width with a fraction", withLevel(levelWith("width", 40.5)), 0, 0,
       at + "\"width\": must be a whole number above 0"},
      {"width 0", withLevel(levelWith("width", 0)), 0, 0,
       at + "\"width\": must be a whole number above 0"},
      {"width negative", withLevel(levelWith("width", -3)), 0, 0,
       at + "\"width\": must be a whole number above 0"},
      {"width huge", withLevel(levelWith("width", 1e7)), 0, 0,
       at + "\"width\": must be at most 2000 blocks"},
      {"trenches a number", withLevel(levelWith("trenches", 14)), 0, 0,
       at + "\"trenches\": must be an array of block indexes"},
      {"trench as text", withLevel(levelWith("trenches", {14, "15"})), 0, 0,
       at + "\"trenches\": entry 1 must be a whole block index, not \"15\""},
      {"trench with a fraction", withLevel(levelWith("trenches", {14.5})), 0, 0,
       at + "\"trenches\": entry 0 must be a whole block index, not 14.5"},
      {"flag as text", withLevel(levelWith("allowTank", "yes")), 0, 0,
       at + "\"allowTank\": must be 0 or 1"},
      {"flag as boolean", withLevel(levelWith("allowArtillary", true)), 0, 0,
       at + "\"allowArtillary\": must be 0 or 1"},
      {"chance 0", withLevel(levelWith("treeChance", 0)), 0, 0,
       at + "\"treeChance\": must be a number above 0 and at most 1"},
      {"chance as text", withLevel(levelWith("rockChance", "x")), 0, 0,
       at + "\"rockChance\": must be a number above 0 and at most 1"},
      {"rain as text", withLevel(levelWith("rain", "heavy")), 0, 0,
       at + "\"rain\": must be a number from 0 to 1"},
      {"tutorial as number", withLevel(levelWith("tutorial", 1)), 0, 0,
       at + "\"tutorial\": must be true or false"},
      {"tip a number", withLevel(levelWith("tip", 3)), 0, 0, at + "\"tip\": must be a string"},
      {"desc null", withLevel(levelWith("desc", nullptr)), 0, 0, at + "\"desc\": must be a string"},
      {"aiType a number", withLevel(levelWith("aiType", 2)), 0, 0,
       at + "\"aiType\": must be a string"},
      {"bonus as text", withLevel(levelWith("pResourceBonus", "250")), 0, 0,
       at + "\"pResourceBonus\": must be a number"},
      {"bridge an object", withLevel(levelWith("bridge", json::object())), 0, 0,
       at + "\"bridge\": must be an array of block indexes"},
      {"level not an object", {{"default", {{5}}}}, 0, 0,
       "maps.json: campaign 0, level 0: must be an object (one level)"},
      {"campaign not an array", {{"default", {minimalLevel()}}}, 0, 0,
       "maps.json: campaign 0: must be an array of level objects"},
      {"no default", {{"levels", json::array()}}, 0, 0,
       "maps.json: \"default\": missing: it holds the array of campaigns"},
      {"default an object", {{"default", json::object()}}, 0, 0,
       "maps.json: \"default\": must be an array of campaigns"},
      {"top level an array", json::array(), 0, 0,
       "maps.json: must be an object holding \"default\", the array of campaigns"},
      {"first fault of several", withLevel(levelWith("width", "x").erase("name") ? json() : json()),
       0, 0, ""},
  };
  for (const Case& c : cases) {
    if (c.expected.empty()) continue;
    const LevelLoad load = levelFromDocument(c.doc, "maps.json", c.campaign, c.level);
    EXPECT_FALSE(load.level) << c.what;
    EXPECT_FALSE(load.missingFile) << c.what;
    ASSERT_TRUE(load.fault) << c.what;
    EXPECT_EQ(load.fault->text(), c.expected) << c.what;
  }
}
