// check-data and the profile file check: what each file kind reports, the exit codes, and that
// the shipped data is clean.
#include "battlefield/check_data.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "battlefield/ai_profiles_check.hpp"
#include "battlefield/level_file.hpp"
#include "support/temp_dir.hpp"

namespace ironmire {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

json profile() {
  return json::parse(R"({"rallyWait": 30, "timeout": 10, "soldier": 5, "sniper": 1, "tank": 1,
    "artillary": 1, "biplane": 0, "flamethrower": 0, "bomberplane": 0, "guntank": 0,
    "engineer": 0})");
}

json profiles() {
  return {{"default", profile()}, {"armour", profile()}};
}

json levels(const std::string& aiType = "armour") {
  json doc = {{"default", json::array()}};
  for (int c = 0; c < kCampaignCount; ++c) {
    doc["default"].push_back(
        {{{"name", "Field"}, {"width", 40}, {"trenches", {14, 24}}, {"aiType", aiType}}});
  }
  return doc;
}

std::string allTexts(const std::vector<DataFault>& faults) {
  std::string text;
  for (const DataFault& fault : faults) text += fault.text() + "\n";
  return text;
}

TEST(CheckAiProfiles, ReportsEachFaultOfTheDataModel) {
  struct Case {
    const char* what;
    json doc;
    std::vector<std::string> named;
    std::string expected;
  };
  const auto with = [](const std::string& key, json value) {
    json doc = profiles();
    doc["armour"][key] = std::move(value);
    return doc;
  };
  json lacking = profiles();
  lacking["armour"].erase("guntank");
  json noDefault = profiles();
  noDefault.erase("default");
  const Case cases[] = {
      {"clean", profiles(), {"armour", "default"}, ""},
      {"key missing",
       lacking,
       {},
       "ai_types.json: \"armour.guntank\": missing: every profile needs all eleven numbers\n"},
      {"rally wait 0",
       with("rallyWait", 0),
       {},
       "ai_types.json: \"armour.rallyWait\": must be a number of seconds above 0\n"},
      {"timeout as text",
       with("timeout", "10"),
       {},
       "ai_types.json: \"armour.timeout\": must be a number of seconds above 0\n"},
      {"negative weight",
       with("sniper", -1),
       {},
       "ai_types.json: \"armour.sniper\": must be a whole number from 0 to 1000\n"},
      {"fractional weight",
       with("tank", 1.5),
       {},
       "ai_types.json: \"armour.tank\": must be a whole number from 0 to 1000\n"},
      {"huge weight",
       with("biplane", 5000),
       {},
       "ai_types.json: \"armour.biplane\": must be a whole number from 0 to 1000\n"},
      {"no soldiers",
       with("soldier", 0),
       {},
       "ai_types.json: \"armour.soldier\": must be a whole number from 1 to 1000: a level that "
       "bars every other unit leaves only soldiers to buy\n"},
      {"misspelt key",
       with("artillery", 2),
       {},
       "ai_types.json: \"armour.artillery\": unknown key (did you mean \"artillary\"?)\n"},
      {"profile not an object",
       {{"default", profile()}, {"armour", 3}},
       {},
       "ai_types.json: \"armour\": must be an object holding the profile's eleven numbers\n"},
      {"no default",
       noDefault,
       {},
       "ai_types.json: \"default\": missing: levels that name no \"aiType\" play it\n"},
      {"named profile missing",
       profiles(),
       {"air", "armour"},
       "ai_types.json: \"air\": missing: a level names it in \"aiType\"\n"},
      {"not an object",
       json::array(),
       {},
       "ai_types.json: must be an object of profiles, keyed by profile name\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(allTexts(checkAiProfileDocument(c.doc, "ai_types.json", c.named)), c.expected)
        << c.what;
  }
}

class CheckData : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(dir_ / "data"); }

  std::string write(const std::string& name, const std::string& text) const {
    return temp_.write(name, text).string();
  }
  int run(const std::vector<std::string>& files) {
    out_.str("");
    return runCheckData(files, dir_, out_);
  }
  std::string output() const { return out_.str(); }

  testing_support::TempDir temp_{"ironmire-check"};
  const fs::path& dir_ = temp_.path();
  std::ostringstream out_;
};

TEST_F(CheckData, WithoutFilesChecksTheDataFolder) {
  write("data/maps.json", levels().dump());
  write("data/ai_types.json", profiles().dump());
  EXPECT_EQ(run({}), 0);
  EXPECT_EQ(output(), "no faults\n");

  write("data/ai_types.json", json{{"default", profile()}}.dump());
  EXPECT_EQ(run({}), 1);
  EXPECT_EQ(output(),
            "ai_types.json: \"armour\": missing: a level names it in \"aiType\"\n"
            "1 fault\n");
}

TEST_F(CheckData, EveryFaultOnItsOwnLineThenTheCount) {
  json bad = levels();
  bad["default"][1][0]["trenches"] = {14, 15};
  bad["default"][3][0]["allowArtilary"] = 0;
  const std::string maps = write("maps.json", bad.dump());
  EXPECT_EQ(run({maps}), 1);
  EXPECT_EQ(output(),
            maps + ": campaign 1, level 0: \"trenches\": the trench at 15 shares block 15 with " +
                "the trench at 14\n" + maps +
                ": campaign 3, level 0: \"allowArtilary\": unknown key (did you mean " +
                "\"allowArtillary\"?)\n2 faults\n");
}

TEST_F(CheckData, AFileThatCannotBeReadExitsTwoAndTheRestIsStillChecked) {
  const std::string profilesFile = write("ai_types.json", json{{"default", 5}}.dump());
  const std::string missing = (dir_ / "nowhere.json").string();
  EXPECT_EQ(run({missing, profilesFile}), 2);
  EXPECT_EQ(output(), missing + ": no such file\n" + profilesFile +
                          ": \"default\": must be an object holding the profile's eleven "
                          "numbers\n2 faults\n");

  fs::create_directory(dir_ / "folder.json");
  EXPECT_EQ(run({(dir_ / "folder.json").string()}), 2);
}

TEST_F(CheckData, TextThatIsNotJsonIsAFaultWithItsLine) {
  const std::string maps = write("maps.json", "{\n\"default\": [,]\n}");
  EXPECT_EQ(run({maps}), 1);
  EXPECT_EQ(output().rfind(maps + ":2:", 0), 0u) << output();
}

TEST_F(CheckData, TheContentTellsLevelsFromProfiles) {
  json noName = levels("default");
  noName["default"][0][0].erase("name");
  const std::string levelFile = write("campaign.json", noName.dump());
  const std::string profileFile = write("opponents.json", profiles().dump());
  const std::string neither = write("notes.json", "[1, 2]");
  EXPECT_EQ(run({levelFile, profileFile, neither}), 1);
  EXPECT_EQ(output(), levelFile +
                          ": campaign 0, level 0: \"name\": missing: every level needs it\n" +
                          neither +
                          ": neither a level file (\"default\" an array of campaigns) nor a "
                          "profile file (an object of profiles)\n2 faults\n");

  // Only the name is left to tell a broken file by.
  const std::string mapsByName = write("old_maps.json", "{\"default\": 3}");
  EXPECT_EQ(run({mapsByName}), 1);
  EXPECT_EQ(output(), mapsByName + ": \"default\": must be an array of campaigns\n1 fault\n");
}

TEST_F(CheckData, AProfileFileAloneAnswersToTheShippedLevels) {
  write("data/maps.json", levels("air").dump());
  const std::string profileFile = write("ai_types.json", profiles().dump());
  EXPECT_EQ(run({profileFile}), 1);
  EXPECT_EQ(output(),
            profileFile + ": \"air\": missing: a level names it in \"aiType\"\n1 fault\n");

  const std::string levelFile = write("maps.json", levels("armour").dump());
  EXPECT_EQ(run({levelFile, profileFile}), 0) << output();
}

TEST(ShippedData, PassesCheckData) {
  std::ostringstream out;
  EXPECT_EQ(runCheckData({}, IRONMIRE_SOURCE_DIR, out), 0);
  EXPECT_EQ(out.str(), "no faults\n");
}

}  // namespace
}  // namespace ironmire
