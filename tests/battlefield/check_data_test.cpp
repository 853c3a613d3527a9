// check-data and the profile file check: what each file kind reports, the exit codes, and that
// the shipped data is clean.
#include "battlefield/check_data.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "battlefield/ai_profiles_check.hpp"
#include "battlefield/level_file.hpp"
#include "support/temp_dir.hpp"

namespace ironmire {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// A profile with no faults: the eleven required numbers and no firstRally, which is optional. The
// key "artillary" is spelt as the checker expects it.
json profile() {
  return json::parse(R"({"rallyWait": 30, "timeout": 10, "soldier": 5, "sniper": 1, "tank": 1,
    "artillary": 1, "biplane": 0, "flamethrower": 0, "bomberplane": 0, "guntank": 0,
    "engineer": 0})");
}

// Two good profiles, so that a test can spoil "armour" and leave "default" whole, and a fault
// found can be traced to the one change.
json profiles() {
  return {{"default", profile()}, {"armour", profile()}};
}

// The smallest level document without faults: the full number of campaigns with one level in each.
// Each level names aiType, so a profile of that name must be present wherever the two kinds of
// file are checked together.
json levels(const std::string& aiType = "armour") {
  json doc = {{"default", json::array()}};
  for (int c = 0; c < kCampaignCount; ++c) {
    // The outer braces make the campaign, an array of one level, and the inner ones the level
    // itself, so a test reaches a level as ["default"][campaign][level].
    doc["default"].push_back(
        {{{"name", "Field"}, {"width", 40}, {"trenches", {14, 24}}, {"aiType", aiType}}});
  }
  return doc;
}

// Puts each fault on a line of its own. No faults give an empty string, which is what the clean
// cases compare against.
std::string allTexts(const std::vector<DataFault>& faults) {
  std::string text;
  for (const DataFault& fault : faults) text += fault.text() + "\n";
  return text;
}

TEST(CheckAiProfiles, ReportsEachFaultOfTheDataModel) {
  struct Case {
    const char* what;
    json doc;
    // The profile names that levels ask for; each of them must exist in the document.
    std::vector<std::string> named;
    std::string expected;
  };
  // Changes or adds a single key of "armour" in a fresh copy, so cases cannot affect one another.
  const auto with = [](const std::string& key, json value) {
    json doc = profiles();
    doc["armour"][key] = std::move(value);
    return doc;
  };
  json lacking = profiles();
  lacking["armour"].erase("guntank");
  json noDefault = profiles();
  noDefault.erase("default");
  // The limits are inclusive: a timeout of 1 passes and 0.5 does not, and a weight may be 0 while
  // 1001 is one too many. In the misspelt case all eleven keys are still there, so the extra one
  // is the sole fault.
  const Case cases[] = {
      {"clean", profiles(), {"armour", "default"}, ""},
      {"key missing",
       lacking,
       {},
       "ai_types.json: \"armour.guntank\": missing: every profile needs all eleven numbers\n"},
      {"rally wait 0",
       with("rallyWait", 0),
       {},
       "ai_types.json: \"armour.rallyWait\": must be a number of seconds from 1 to 3600\n"},
      {"rally wait beyond an hour",
       with("rallyWait", 4e7),
       {},
       "ai_types.json: \"armour.rallyWait\": must be a number of seconds from 1 to 3600\n"},
      {"timeout under a second",
       with("timeout", 0.5),
       {},
       "ai_types.json: \"armour.timeout\": must be a number of seconds from 1 to 3600\n"},
      {"timeout as text",
       with("timeout", "10"),
       {},
       "ai_types.json: \"armour.timeout\": must be a number of seconds from 1 to 3600\n"},
      {"seconds at their bounds", with("timeout", 1), {}, ""},
      // The first rally's seconds may be left out (every other case does) or given.
      {"first rally given", with("firstRally", 60), {}, ""},
      {"first rally under a second",
       with("firstRally", 0.2),
       {},
       "ai_types.json: \"armour.firstRally\": must be a number of seconds from 1 to 3600\n"},
      {"first rally as text",
       with("firstRally", "soon"),
       {},
       "ai_types.json: \"armour.firstRally\": must be a number of seconds from 1 to 3600\n"},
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
      {"no soldiers", with("soldier", 0), {}, ""},
      {"no soldiers and a weight too many",
       with("soldier", 1001),
       {},
       "ai_types.json: \"armour.soldier\": must be a whole number from 0 to 1000\n"},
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
    // The whole text is compared, not searched, so a second fault reported beside the expected one
    // fails the case too.
    EXPECT_EQ(allTexts(checkAiProfileDocument(c.doc, "ai_types.json", c.named)), c.expected)
        << c.what;
  }
}

class CheckData : public ::testing::Test {
 protected:
  // The temporary folder stands in for the source tree, and the checker looks for its default
  // files in the data folder below it.
  void SetUp() override { fs::create_directories(dir_ / "data"); }

  // Returns the full path, which is both what a test hands to run and what the fault lines are
  // expected to begin with.
  std::string write(const std::string& name, const std::string& text) const {
    return temp_.write(name, text).string();
  }
  // Clears the output first, so output() holds the last run alone. The result is the exit code: 0
  // without faults, 1 with faults, 2 when a file could not be read.
  int run(const std::vector<std::string>& files) {
    out_.str("");
    return runCheckData(files, dir_, out_);
  }
  std::string output() const { return out_.str(); }

  testing_support::TempDir temp_{"ironmire-check"};
  // A reference into temp_, so temp_ must stay declared above it: members are built in the order
  // of their declaration.
  const fs::path& dir_ = temp_.path();
  std::ostringstream out_;
};

TEST_F(CheckData, WithoutFilesChecksTheDataFolder) {
  write("data/maps.json", levels().dump());
  write("data/ai_types.json", profiles().dump());
  EXPECT_EQ(run({}), 0);
  EXPECT_EQ(output(), "no faults\n");

  // The levels still name "armour" while the new profile file lacks it, so the fault comes from
  // checking the two files against each other. Files found by default are reported by bare name,
  // without a path.
  write("data/ai_types.json", json{{"default", profile()}}.dump());
  EXPECT_EQ(run({}), 1);
  EXPECT_EQ(output(),
            "ai_types.json: \"armour\": missing: a level names it in \"aiType\"\n"
            "1 fault\n");
}

TEST_F(CheckData, EveryFaultOnItsOwnLineThenTheCount) {
  json bad = levels();
  // A trench at 14 also covers block 15, so one starting at 15 overlaps it.
  bad["default"][1][0]["trenches"] = {14, 15};
  bad["default"][3][0]["allowArtilary"] = 0;
  const std::string maps = write("maps.json", bad.dump());
  // The levels name "armour" and the temporary folder holds no profile file, yet no fault is
  // expected for that: the two below are all.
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
  // The missing file comes first, to show that the run goes on after it. The second file has a
  // fault, which alone would give 1, so 2 outranks 1.
  EXPECT_EQ(run({missing, profilesFile}), 2);
  EXPECT_EQ(output(), missing + ": no such file\n" + profilesFile +
                          ": \"default\": must be an object holding the profile's eleven "
                          "numbers (checked as a profile file: its name holds \"ai_type\")\n"
                          "2 faults\n");

  // A path that exists but is a folder counts as unreadable too, and gives the same exit code as a
  // missing file.
  fs::create_directory(dir_ / "folder.json");
  EXPECT_EQ(run({(dir_ / "folder.json").string()}), 2);
}

TEST_F(CheckData, TextThatIsNotJsonIsAFaultWithItsLine) {
  const std::string maps = write("maps.json", "{\n\"default\": [,]\n}");
  EXPECT_EQ(run({maps}), 1);
  // rfind with position 0 asks whether the output starts with this text. The stray comma is on the
  // second line of the file, hence the 2; the rest of the message is left open.
  EXPECT_EQ(output().rfind(maps + ":2:", 0), 0u) << output();
}

TEST_F(CheckData, TheContentTellsLevelsFromProfiles) {
  // Every level here names "default", which the profile file below has, so the missing name is the
  // one fault in the level file.
  json noName = levels("default");
  noName["default"][0][0].erase("name");
  const std::string levelFile = write("campaign.json", noName.dump());
  const std::string profileFile = write("opponents.json", profiles().dump());
  const std::string neither = write("notes.json", "[1, 2]");
  // None of these file names hints at a kind, so the shape has to decide: "default" as an array
  // means levels, an object of objects means profiles, and a plain array is neither.
  EXPECT_EQ(run({levelFile, profileFile, neither}), 1);
  EXPECT_EQ(output(), levelFile +
                          ": campaign 0, level 0: \"name\": missing: every level needs it\n" +
                          neither +
                          ": neither a level file (\"default\" an array of campaigns) nor a "
                          "profile file (an object of profiles)\n2 faults\n");

  // Only the name is left to tell a broken file by, and the fault says so.
  const std::string mapsByName = write("old_maps.json", "{\"default\": 3}");
  // A number under "default" fits neither kind, so the checker falls back on the "map" in the file
  // name.
  EXPECT_EQ(run({mapsByName}), 1);
  EXPECT_EQ(output(), mapsByName +
                          ": \"default\": must be an array of campaigns (checked as a level "
                          "file: its name holds \"map\")\n1 fault\n");

  // One level written where the campaigns go is an object of objects, as profiles are.
  const std::string oneLevel =
      write("levels.json", R"({"default": {"name": "A", "width": 40, "trenches": []}})");
  // The name "levels.json" holds no hint either. The keys inside "default" decide, or the file
  // would be reported as a profile lacking its eleven numbers.
  EXPECT_EQ(run({oneLevel}), 1);
  EXPECT_EQ(output(), oneLevel +
                          ": \"default\": must be an array of campaigns (checked as a level "
                          "file: its \"default\" holds a level's keys, not a profile's)\n"
                          "1 fault\n");
}

// Files made to hurt: check-data names each fault on one short line of plain text, and never
// crashes or hangs.
TEST_F(CheckData, HostileFilesGiveShortPlainLines) {
  struct Case {
    const char* what;
    std::string text;
    // Has to appear somewhere in the output; the limits on length and characters below apply to
    // every line.
    std::string fragment;
  };
  // Builds the text by hand, because a json value could not hold some of these cases, such as
  // 1e400 or the same key twice.
  const auto level = [](const std::string& member) {
    return R"({"default": [[{"name": "A", "width": 40, "trenches": [14], )" + member + "}]]}";
  };
  std::string manyTrenches = "[0";
  // Together with the leading 0 this makes 100,000 entries. The closing bracket is added in the
  // case itself, where this second "trenches" replaces the [14] that level() wrote before it.
  for (int i = 1; i < 100000; ++i) manyTrenches += ", " + std::to_string(2 * i);
  // 1e300 still fits a double, so it gets as far as the range check, while 1e400 overflows and is
  // refused by the parser at column 78, right after the 77 characters before it. The key of
  // 1,048,576 letters is cut to 27 + 3 + 10 = 40 characters.
  const Case cases[] = {
      {"deep nesting", level("\"farm\": " + std::string(30000, '[') + std::string(30000, ']')),
       "nested deeper than 64 levels"},
      {"100,000 trenches", level("\"water\": [], \"trenches\": " + manyTrenches + "]"),
       "\"trenches\": holds 100000 entries"},
      {"a bonus of 1e300", level(R"("pResourceBonus": 1e300)"),
       "\"pResourceBonus\": must be a number from -1000000 to 1000000"},
      {"a bonus of 1e400", level(R"("pResourceBonus": 1e400)"),
       ":1:78: number overflow parsing '1e400'"},
      {"a key of a megabyte", level("\"" + std::string(1 << 20, 'k') + "\": 1"),
       ": \"" + std::string(27, 'k') + "..." + std::string(10, 'k') + "\": unknown key"},
      {"escape codes in a key", level("\"x\\u001b[2K\\nironmire: forged\": 1"),
       ": \"x\\u001b[2K\\nironmire: forged\": unknown key"},
      {"escape codes in a value", level("\"farm\": [\"\\u009b2J\"]"),
       "\"farm\": entry 0 must be a whole block index, not \"\\u009b2J\""},
  };
  for (const Case& c : cases) {
    const std::string maps = write("maps.json", c.text);
    EXPECT_EQ(run({maps}), 1) << c.what;
    EXPECT_NE(output().find(c.fragment), std::string::npos) << c.what << ":\n"
                                                            << output().substr(0, 500);
    std::istringstream lines(output());
    for (std::string line; std::getline(lines, line);) {
      // The path's length depends on the machine, so it is allowed for, and the fault itself gets
      // fewer than 140 characters.
      EXPECT_LT(line.size(), maps.size() + 140) << c.what << ": " << line.substr(0, 300);
      // The cast matters where char is signed: bytes of 0x80 and above would be negative there and
      // would count as control characters.
      EXPECT_TRUE(std::none_of(line.begin(), line.end(),
                               [](char ch) { return static_cast<unsigned char>(ch) < 0x20; }))
          << c.what << ": " << line.substr(0, 300);
    }
  }
}

// A file of many faults lists the first hundred, across the files, and counts the rest.
TEST_F(CheckData, ListsAHundredFaultsAndCountsTheRest) {
  json bad = levels();
  bad["default"][0][0]["farm"] = json::array();
  // Each entry that is not a block index is a fault of its own, so this file alone passes the
  // limit of 100.
  for (int i = 0; i < 150; ++i) bad["default"][0][0]["farm"].push_back("x");
  const std::string many = write("maps.json", bad.dump());
  const std::string few = write("ai_types.json", json{{"default", 5}, {"armour", 6}}.dump());
  EXPECT_EQ(run({many, few}), 1);
  std::vector<std::string> lines;
  std::istringstream text(output());
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  // 100 faults, then the line for the rest, then the total. With 150 faults in the first file and
  // 2 in the second the total is 152, which leaves 52 unlisted, the two profile faults among them.
  ASSERT_EQ(lines.size(), 102u) << output().substr(0, 500);
  EXPECT_EQ(lines[0], many + ": campaign 0, level 0: \"farm\": entry 0 must be a whole block " +
                          "index, not \"x\"");
  // The text before "entry" must be equally long in both lines, which shows that the hundredth
  // line still belongs to the same level's farm list.
  EXPECT_EQ(lines[99].find("entry 99 must be"), lines[0].find("entry 0 must be"));
  EXPECT_EQ(lines[100], "and 52 more");
  EXPECT_EQ(lines[101], "152 faults");

  // At the limit nothing is left to count.
  json& farm = bad["default"][0][0]["farm"];
  // Keeps entries 0 to 99, exactly the limit. farm refers into bad, so the document written next
  // is already shortened.
  farm.erase(farm.begin() + 100, farm.end());
  write("maps.json", bad.dump());
  EXPECT_EQ(run({many}), 1);
  EXPECT_EQ(output().find("more"), std::string::npos);
  // The leading newline makes sure that the count stands at the start of its own line.
  EXPECT_NE(output().find("\n100 faults\n"), std::string::npos);
}

// A file named with control characters is shown escaped and quoted; a plain name as it is.
// The name still tells the kind of a broken file.
TEST_F(CheckData, AFileNameIsShownEscaped) {
  // The file really is created under this name, with an escape character and a line break in it.
  // Printed raw, the break would split the fault over two lines.
  const std::string name = write("old\x1b[2J\nmaps.json", "{\"default\": 3}");
  EXPECT_EQ(run({name}), 1);
  EXPECT_EQ(output(), "\"" + dir_.string() +
                          "/old\\u001b[2J\\nmaps.json\": \"default\": must be an array of "
                          "campaigns (checked as a level file: its name holds \"map\")\n1 fault\n");
  // This file is never written, so the escaping is also checked for a name that can only be
  // reported as missing.
  const std::string missing = dir_.string() + "/gone\r.json";
  EXPECT_EQ(run({missing}), 2);
  EXPECT_EQ(output(), "\"" + dir_.string() + "/gone\\r.json\": no such file\n1 fault\n");
}

TEST_F(CheckData, AProfileFileAloneAnswersToTheShippedLevels) {
  // profiles() has no "air", and no level file is passed to the first run, so the fault can come
  // only from the levels in the data folder.
  write("data/maps.json", levels("air").dump());
  const std::string profileFile = write("ai_types.json", profiles().dump());
  EXPECT_EQ(run({profileFile}), 1);
  EXPECT_EQ(output(),
            profileFile + ": \"air\": missing: a level names it in \"aiType\"\n1 fault\n");

  const std::string levelFile = write("maps.json", levels("armour").dump());
  // The data folder still names "air", yet this run passes: a level file given along with the
  // profiles takes the place of the one in the folder.
  EXPECT_EQ(run({levelFile, profileFile}), 0) << output();
}

// A file of one campaign is a campaign of one's own, checked by the same rules; the example
// the documentation gives passes, with the shipped profiles.
TEST_F(CheckData, AFileOfOneCampaignIsCheckedAsACampaignOfOnesOwn) {
  json one = levels();
  // json::array says outright that the one campaign is to be wrapped in a list; the assertion
  // after it makes sure that the list has one entry and was not flattened.
  one["default"] = json::array({one["default"][0]});
  ASSERT_EQ(one["default"].size(), 1u);
  const std::string own = write("mine.json", one.dump());
  const std::string profileFile = write("ai_types.json", profiles().dump());
  EXPECT_EQ(run({own, profileFile}), 0) << output();
  // The same text as mine.json under the name of the game's own level file, which must hold all
  // five campaigns. The file name alone makes the difference.
  const std::string asShipped = write("maps.json", one.dump());
  EXPECT_EQ(run({asShipped}), 1);
  EXPECT_EQ(output(), asShipped +
                          ": \"default\": holds 1 campaign; the game has 5 (0 to 4)\n"
                          "1 fault\n");

  std::ostringstream out;
  const fs::path src = IRONMIRE_SOURCE_DIR;
  // Runs with the source tree as its root and a stream of its own, so nothing from the temporary
  // folder takes part.
  EXPECT_EQ(runCheckData({(src / "docs/example-campaign.json").string(),
                          (src / "data/ai_types.json").string()},
                         src, out),
            0)
      << out.str();
}

TEST(ShippedData, PassesCheckData) {
  std::ostringstream out;
  // Reads the real data folder, so a fault brought in by editing a level or a profile fails here,
  // and the message compared below then shows it.
  EXPECT_EQ(runCheckData({}, IRONMIRE_SOURCE_DIR, out), 0);
  EXPECT_EQ(out.str(), "no faults\n");
}

}  // namespace
}  // namespace ironmire
