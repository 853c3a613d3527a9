// Level file: what stops a battle from starting, what absent keys become, what the check of the
// whole file reports, and that the shipped campaigns pass it.
#include "battlefield/level_file.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "support/temp_dir.hpp"

namespace ironmire {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// nlohmann::json turns a brace list into an object when every entry is a pair that starts with a
// string, so the outer braces give an object while {14, 24} stays an array. Many expected texts
// below depend on these numbers: width 40 allows positions 0 to 39, and the two-block trenches
// cover blocks 14-15 and 24-25.
json minimalLevel() {
  return {{"name", "Test Field"}, {"width", 40}, {"trenches", {14, 24}}};
}

// Five campaigns of one good level each.
json fiveCampaigns() {
  json doc = {{"default", json::array()}};
  // The braces around minimalLevel() matter: they push an array holding one level. Without them
  // the campaign would be the level object itself, which is the "campaign not an array" fault.
  for (int c = 0; c < kCampaignCount; ++c) doc["default"].push_back({minimalLevel()});
  return doc;
}

// Swaps in the level under test and leaves the other campaigns good, so a fault in the result
// comes from that level. `campaign` must be 0 to 4, because a non-const json array indexed past
// its end grows with nulls and would change the campaign count.
json withLevel(const json& level, int campaign = 0) {
  json doc = fiveCampaigns();
  doc["default"][campaign][0] = level;
  return doc;
}

// Adds the key, or replaces it where minimalLevel already has it, so the same helper serves for
// wrong values, extra keys and misspelt ones.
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

// Ends each fault with a newline, so comparing one string checks the number of faults, their order
// and their wording together. No faults gives "", and a failing comparison prints the whole list.
std::string allTexts(const std::vector<DataFault>& faults) {
  std::string text;
  for (const DataFault& fault : faults) text += fault.text() + "\n";
  return text;
}

using testing_support::TempDir;

// Works on parsed documents, so these faults concern shape, type or range and never JSON syntax.
// Each case expects the complete line, which also fixes the prefix: file, then campaign and level
// where they are known, then the quoted key.
TEST(LoadLevel, FaultsStopTheBattleWithOneLineNamingFileAndFault) {
  json threeLevels = fiveCampaigns();
  // Three objects in braces make an array of three levels. The "level above" case needs more than
  // one level to show the plural "3 levels", where the one-level campaigns read "1 level".
  threeLevels["default"][0] = {minimalLevel(), minimalLevel(), minimalLevel()};
  const std::string at = "maps.json: campaign 0, level 0: ";
  struct Case {
    const char* what;
    json doc;
    int campaign, level;
    std::string expected;
  };
  // The last two numbers of a case are the campaign and level asked for. The "located" case puts
  // its bad level in campaign 3, to show that the place in the message follows the request and is
  // not a constant 0. Flags take 0 or 1 as numbers, so a JSON true is refused, while "tutorial"
  // takes a boolean and refuses 1.
  const Case cases[] = {
      {"campaign above", fiveCampaigns(), 7, 0,
       "maps.json: the file has 5 campaigns, campaign 7 asked"},
      {"campaign below", fiveCampaigns(), -1, 0,
       "maps.json: the file has 5 campaigns, campaign -1 asked"},
      {"level above", threeLevels, 0, 7, "maps.json: campaign 0 has 3 levels, level 7 asked"},
      {"one level", fiveCampaigns(), 2, 1, "maps.json: campaign 2 has 1 level, level 1 asked"},
      {"level below", fiveCampaigns(), 1, -1, "maps.json: campaign 1 has 1 level, level -1 asked"},
      {"no name", withLevel(levelWithout("name")), 0, 0,
       at + "\"name\": missing: every level needs it"},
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
      {"level not an object",
       {{"default", {{5}}}},
       0,
       0,
       "maps.json: campaign 0, level 0: must be an object (one level)"},
      {"campaign not an array",
       {{"default", {minimalLevel()}}},
       0,
       0,
       "maps.json: campaign 0: must be an array of level objects"},
      {"no default",
       {{"levels", json::array()}},
       0,
       0,
       "maps.json: \"default\": missing: it holds the array of campaigns"},
      {"default an object",
       {{"default", json::object()}},
       0,
       0,
       "maps.json: \"default\": must be an array of campaigns"},
      {"top level an array", json::array(), 0, 0,
       "maps.json: must be an object holding \"default\", the array of campaigns"},
  };
  for (const Case& c : cases) {
    const LevelLoad load = levelFromDocument(c.doc, "maps.json", c.campaign, c.level);
    EXPECT_FALSE(load.level) << c.what;
    // A document that was read but is wrong must not look like an absent file: the two outcomes
    // are reported apart, and MissingFileKeepsTheEmptyField below covers the other one.
    EXPECT_FALSE(load.missingFile) << c.what;
    // Has to be an ASSERT, since the next line dereferences the fault.
    ASSERT_TRUE(load.fault) << c.what;
    EXPECT_EQ(load.fault->text(), c.expected) << c.what;
  }
}

// One level of campaign 0 with `member` (raw JSON text, `"key": value`) added.
std::string levelFileWith(const std::string& member) {
  // Builds text, not a json value, so a test can hold what a parsed value could not: a number too
  // large for a double, or extreme nesting. The member lands after the three required keys. If it
  // repeats one of them, the parser keeps the later value, which is how the 100,000 trenches
  // replace [14].
  return R"({"default": [[{"name": "A", "width": 40, "trenches": [14], )" + member + "}]]}";
}

// Puts the separator before every entry but the first: "20" three times gives "[20, 20, 20]", and
// zero times gives "[]".
std::string repeated(const std::string& entry, int times) {
  std::string list = "[";
  for (int i = 0; i < times; ++i) list += (i ? ", " : "") + entry;
  return list + "]";
}

// Files made to hurt: each stops the battle with one short line, and never crashes or hangs.
TEST(LoadLevel, HostileFilesStopTheBattleWithOneShortLine) {
  struct Case {
    const char* what;
    std::string text;
    std::string fault;
  };
  std::string manyTrenches = "[";
  // Even indexes 0, 2, 4 and so on are all distinct and leave each two-block trench its own
  // blocks, so neither duplicates nor overlaps can account for the refusal. The expected message
  // is about the count.
  for (int i = 0; i < 100000; ++i) manyTrenches += (i ? ", " : "") + std::to_string(2 * i);
  manyTrenches += "]";
  const std::string at = "maps.json: campaign 0, level 0: ";
  const std::string beyondBonus = "must be a number from -1000000 to 1000000";
  // 1e400 does not fit a double, so the parser itself refuses it and the fault carries a line and
  // column. 1e300 does fit, gets through parsing, and is refused later by the bonus range with a
  // campaign, level and key.
  const std::string overflow = levelFileWith(R"("pResourceBonus": 1e400)");
  // Brackets are balanced, so depth is the one thing wrong with this text. The limit has to act
  // during parsing, before 30,000 nested values exist.
  const std::string deep =
      levelFileWith("\"farm\": [" + std::string(30000, '[') + std::string(30000, ']') + "]");
  // The farm's list is the fifth level; the 60th bracket inside it opens the 65th.
  const std::size_t farmList = deep.find("\"farm\": [") + 8;
  // Columns count from 1 while find() counts from 0, hence the + 1. The text before the added
  // member is 59 characters long, so the farm's own bracket is at index 67, the 60th bracket
  // inside it at 127, and the fault is expected at column 128.
  const Case cases[] = {
      {"30,000 levels of nesting", deep,
       "maps.json:1:" + std::to_string(farmList + 60 + 1) + ": nested deeper than 64 levels"},
      {"100,000 trenches", levelFileWith("\"water\": [], \"trenches\": " + manyTrenches),
       at +
           "\"trenches\": holds 100000 entries; at most 2000 fit, one a block of the widest field"},
      {"a water block listed 60,000 times", levelFileWith("\"water\": " + repeated("20", 60000)),
       at + "\"water\": holds 60000 entries; at most 2000 fit, one a block of the widest field"},
      {"a bonus of 1e300", levelFileWith(R"("pResourceBonus": 1e300)"),
       at + "\"pResourceBonus\": " + beyondBonus},
      {"a bonus of -1e300", levelFileWith(R"("eResourceBonus": -1e300)"),
       at + "\"eResourceBonus\": " + beyondBonus},
      {"a bonus of 1e400", overflow,
       "maps.json:1:" + std::to_string(overflow.find("1e400") + 1) +
           ": number overflow parsing '1e400'"},
  };
  for (const Case& c : cases) {
    // A new directory for each case lets every file be called maps.json, the name the expected
    // lines start with. The directory itself does not appear in the fault text.
    const TempDir dir;
    const LevelLoad load = loadLevel(dir.write("maps.json", c.text), 0, 0);
    ASSERT_TRUE(load.fault) << c.what;
    EXPECT_FALSE(load.level) << c.what;
    EXPECT_EQ(load.fault->text(), c.fault) << c.what;
  }
}

// Loading and checking treat duplicates differently: the loader drops repeats and starts the
// battle, while the check reports each repeated position once with its count.
TEST(LoadLevel, APositionListedAgainIsBuiltOnce) {
  json level = levelWith("water", json::array());
  // Even i gives 20 and odd i gives 21, so each is listed 750 times. The total of 1500 stays under
  // the limit of 2000 entries, which would otherwise stop the load.
  for (int i = 0; i < 1500; ++i) level["water"].push_back(i % 2 ? 21 : 20);
  level["trenches"] = {24, 14, 24};
  const LevelLoad load = levelFromDocument(withLevel(level), "maps.json", 0, 0);
  // GoogleTest evaluates the streamed text only when the assertion fails, so the fault is
  // dereferenced just when there is no level.
  ASSERT_TRUE(load.level) << load.fault->text();
  EXPECT_EQ(load.level->water, (std::vector<int>{20, 21}));
  // From {24, 14, 24} the first mention of each position is kept in file order. The result is not
  // sorted, which would have given {14, 24}.
  EXPECT_EQ(load.level->trenches, (std::vector<int>{24, 14}));
  EXPECT_EQ(allTexts(checkLevelDocument(withLevel(level), "maps.json")),
            "maps.json: campaign 0, level 0: \"trenches\": 24 is listed twice\n"
            "maps.json: campaign 0, level 0: \"water\": 20 is listed 750 times\n"
            "maps.json: campaign 0, level 0: \"water\": 21 is listed 750 times\n");
}

// Three keys are wrong at once. The json object keeps its keys sorted, so walking the document
// would meet "allowSniper" first. Expecting "name" shows that the loader goes through its own list
// of keys, and that an absent key holds its place in that list.
TEST(LoadLevel, TheFirstFaultIsTheFirstKeyOfTheTableNotOfTheFile) {
  json level = levelWith("trenches", "none");
  level["allowSniper"] = "yes";
  level.erase("name");
  const LevelLoad load = levelFromDocument(withLevel(level), "maps.json", 0, 0);
  ASSERT_TRUE(load.fault);
  EXPECT_EQ(load.fault->key, "name");
  EXPECT_EQ(load.fault->campaign, 0);
  EXPECT_EQ(load.fault->level, 0);
}

TEST(LoadLevel, TextThatIsNotJsonNamesLineAndColumn) {
  const TempDir dir;
  // The stray comma before the closing brace is on the third line of the text, which is the line
  // number expected below.
  const fs::path file =
      dir.write("maps.json", "{\n  \"default\": [\n    [ {\"name\": \"A\", } ]\n  ]\n}\n");
  const LevelLoad load = loadLevel(file, 0, 0);
  ASSERT_TRUE(load.fault);
  EXPECT_FALSE(load.level);
  EXPECT_EQ(load.fault->line, 3);
  // rfind(prefix, 0) == 0 is a starts-with test. It pins the file and line but leaves the column
  // and the parser's wording free.
  EXPECT_EQ(load.fault->text().rfind("maps.json:3:", 0), 0u) << load.fault->text();
  // A parser message could span lines; the fault must still fit on one.
  EXPECT_EQ(load.fault->text().find('\n'), std::string::npos);
}

TEST(LoadLevel, MissingFileKeepsTheEmptyFieldAndUnreadableIsAFault) {
  const TempDir dir;
  // An absent file is neither a level nor a fault: missingFile alone is set, so a caller has to
  // test it separately from the fault.
  const LevelLoad missing = loadLevel(dir.path() / "maps.json", 0, 0);
  EXPECT_TRUE(missing.missingFile);
  EXPECT_FALSE(missing.level);
  EXPECT_FALSE(missing.fault);

  // A directory under the file's name exists but cannot be read as a file. That must come back as
  // a fault, or it would be taken for a missing file and start the empty field.
  fs::create_directory(dir.path() / "maps.json");
  const LevelLoad directory = loadLevel(dir.path() / "maps.json", 0, 0);
  EXPECT_FALSE(directory.missingFile);
  ASSERT_TRUE(directory.fault);
  EXPECT_EQ(directory.fault->text().rfind("maps.json: ", 0), 0u) << directory.fault->text();
}

TEST(LoadLevel, FromAFileOnDisk) {
  const TempDir dir;
  // Goes through text and disk, unlike the tests on documents, and asks for campaign 4, the last
  // valid index.
  const fs::path file = dir.write("maps.json", withLevel(minimalLevel(), 4).dump());
  const LevelLoad load = loadLevel(file, 4, 0);
  ASSERT_TRUE(load.level) << (load.fault ? load.fault->text() : "");
  EXPECT_EQ(load.level->name, "Test Field");
}

// The minimal level has just the three required keys, so every other value here is a default. Rain
// defaults to 0 while the other chances default to 0.5, and the troop flags default to allowed. An
// absent "desc" or "tip" stays unset, which is distinct from an empty string.
TEST(LoadLevel, AbsentKeysTakeTheirDefaults) {
  const LevelLoad load = levelFromDocument(fiveCampaigns(), "maps.json", 0, 0);
  ASSERT_TRUE(load.level);
  const LevelData& level = *load.level;
  EXPECT_EQ(level.name, "Test Field");
  EXPECT_EQ(level.widthBlocks, 40);
  EXPECT_EQ(level.trenches, (std::vector<int>{14, 24}));
  EXPECT_FALSE(level.desc);
  EXPECT_EQ(level.allowSniper, 1);
  EXPECT_EQ(level.allowTank, 1);
  EXPECT_EQ(level.allowArt, 1);
  EXPECT_EQ(level.allowElite, 1);
  EXPECT_DOUBLE_EQ(level.treeChance, 0.5);
  EXPECT_DOUBLE_EQ(level.rockChance, 0.5);
  EXPECT_DOUBLE_EQ(level.flowersChance, 0.5);
  EXPECT_DOUBLE_EQ(level.rainChance, 0);
  EXPECT_EQ(level.aiType, "default");
  EXPECT_FALSE(level.tip);
  EXPECT_FALSE(level.tutorial);
  EXPECT_FALSE(level.pResourceBonus);
  EXPECT_FALSE(level.eResourceBonus);
  for (const auto* blocks :
       {&level.water, &level.bridge, &level.tallGrass, &level.farmhouse, &level.barracks,
        &level.factory, &level.farm, &level.mortarRoost, &level.gunRoost, &level.brokentrenches}) {
    EXPECT_TRUE(blocks->empty());
  }
}

// Some keys and fields differ in name: "width" fills widthBlocks, "allowArtillary" fills allowArt
// and "rain" fills rainChance. Apart from allowTank, the flags and chances given here differ from
// their defaults, so a key left unread would show. The trenches and the water run right to left,
// so sorting them would show too.
TEST(LoadLevel, EveryKeyIsReadAndArraysKeepFileOrder) {
  const json level = json::parse(R"({
    "name": "Kessel", "desc": "A hill.", "description": "Take the hill.", "width": 60, "trenches": [40, 10],
    "allowSniper": 0, "allowTank": 1, "allowArtillary": 0, "allowElite": 0,
    "treeChance": 0.25, "rockChance": 1, "flowersChance": 0.1, "rain": 0.4,
    "aiType": "armour", "tip": "Hold#fast", "tutorial": true,
    "pResourceBonus": 250, "eResourceBonus": -50.5,
    "water": [31, 30], "bridge": [30], "tallGrass": [5], "farmhouse": [20],
    "barracks": [15, 45], "factory": [16], "farm": [25], "mortarRoost": [27],
    "gunRoost": [33], "brokentrenches": [50]
  })");
  const LevelLoad load = levelFromDocument(withLevel(level, 1), "maps.json", 1, 0);
  ASSERT_TRUE(load.level) << load.fault->text();
  const LevelData& parsed = *load.level;
  EXPECT_EQ(parsed.name, "Kessel");
  EXPECT_EQ(parsed.desc, "A hill.");
  EXPECT_EQ(parsed.description, "Take the hill.");
  EXPECT_EQ(parsed.widthBlocks, 60);
  EXPECT_EQ(parsed.trenches, (std::vector<int>{40, 10}));
  EXPECT_EQ(parsed.allowSniper, 0);
  EXPECT_EQ(parsed.allowTank, 1);
  EXPECT_EQ(parsed.allowArt, 0);
  EXPECT_EQ(parsed.allowElite, 0);
  EXPECT_DOUBLE_EQ(parsed.treeChance, 0.25);
  EXPECT_DOUBLE_EQ(parsed.rockChance, 1);
  EXPECT_DOUBLE_EQ(parsed.flowersChance, 0.1);
  EXPECT_DOUBLE_EQ(parsed.rainChance, 0.4);
  EXPECT_EQ(parsed.aiType, "armour");
  EXPECT_EQ(parsed.tip, "Hold#fast");
  EXPECT_TRUE(parsed.tutorial);
  EXPECT_EQ(parsed.pResourceBonus, 250);
  EXPECT_EQ(parsed.eResourceBonus, -50.5);
  EXPECT_EQ(parsed.water, (std::vector<int>{31, 30}));
  EXPECT_EQ(parsed.bridge, (std::vector<int>{30}));
  EXPECT_EQ(parsed.tallGrass, (std::vector<int>{5}));
  EXPECT_EQ(parsed.farmhouse, (std::vector<int>{20}));
  EXPECT_EQ(parsed.barracks, (std::vector<int>{15, 45}));
  EXPECT_EQ(parsed.factory, (std::vector<int>{16}));
  EXPECT_EQ(parsed.farm, (std::vector<int>{25}));
  EXPECT_EQ(parsed.mortarRoost, (std::vector<int>{27}));
  EXPECT_EQ(parsed.gunRoost, (std::vector<int>{33}));
  EXPECT_EQ(parsed.brokentrenches, (std::vector<int>{50}));
}

// What the builder survives is left to the check; the battle still starts.
TEST(LoadLevel, RuleBreaksDoNotStopTheBattle) {
  struct Case {
    const char* what;
    json level;
  };
  // Each of these levels breaks a rule that the check reports, yet must load. For instance, a
  // trench at 39 would need block 40 of a field that ends at 39. A width of 40.0 passes because it
  // is a whole number, whereas 40.5 was refused above.
  const Case cases[] = {
      {"overlapping trenches", levelWith("trenches", {14, 15})},
      {"trench past the edge", levelWith("trenches", {39, -4})},
      {"water on a trench", levelWith("water", {14})},
      {"bridge without water", levelWith("bridge", {3})},
      {"unknown key", levelWith("allowArtilary", 0)},
      {"barracks out of order", levelWith("barracks", {30, 20})},
      {"narrow field", levelWith("width", 5)},
      {"width written as a real", levelWith("width", 40.0)},
      {"chance above 1", levelWith("treeChance", 2)},
      {"empty name", levelWith("name", "")},
  };
  for (const Case& c : cases) {
    const LevelLoad load = levelFromDocument(withLevel(c.level), "maps.json", 0, 0);
    EXPECT_TRUE(load.level) << c.what << ": " << (load.fault ? load.fault->text() : "");
  }

  // Odd but usable numbers are brought to something the battle can use: a flag of 2 becomes 1, a
  // flag of 0.0 becomes 0, and rain of 3 is held to 1. The scenery chances are not capped, so
  // rockChance stays 4.
  json odd = levelWith("allowTank", 2);
  odd["allowSniper"] = 0.0;
  odd["rain"] = 3;
  odd["rockChance"] = 4;
  const LevelLoad load = levelFromDocument(withLevel(odd), "maps.json", 0, 0);
  ASSERT_TRUE(load.level);
  EXPECT_EQ(load.level->allowTank, 1);
  EXPECT_EQ(load.level->allowSniper, 0);
  EXPECT_DOUBLE_EQ(load.level->rainChance, 1);
  EXPECT_DOUBLE_EQ(load.level->rockChance, 4);

  // The lower end of the same clamp: rain of -1 becomes 0.
  const LevelLoad dry = levelFromDocument(withLevel(levelWith("rain", -1)), "maps.json", 0, 0);
  ASSERT_TRUE(dry.level);
  EXPECT_DOUBLE_EQ(dry.level->rainChance, 0);
}

// Pieces here touch without breaking a rule: the trench at 0 covers blocks 0-1, the broken trench
// at 2 covers 2-3, and the river starts at 4. Buildings may stand on a trench's blocks, as the
// barracks at 0 do, and bridges may be listed out of order. A bonus of -500 takes the starting 500
// to exactly 0, which is allowed, and an empty tip or desc is legal though an empty name is not.
TEST(CheckLevelFile, AGoodFileHasNoFaults) {
  // Every piece at its extreme but legal place.
  const json level = json::parse(R"({
    "name": "Edges", "width": 40, "trenches": [0, 37], "brokentrenches": [2],
    "water": [4, 5, 39], "bridge": [39, 4], "tallGrass": [0, 39], "farmhouse": [39],
    "barracks": [0, 10, 39], "factory": [1, 37], "farm": [2], "mortarRoost": [3], "gunRoost": [38],
    "allowSniper": 0, "allowElite": 1, "treeChance": 1, "rain": 1, "tutorial": false,
    "eResourceBonus": -500, "aiType": "air", "tip": "", "desc": ""
  })");
  EXPECT_EQ(allTexts(checkLevelDocument(withLevel(level), "maps.json")), "");
  EXPECT_EQ(allTexts(checkLevelDocument(fiveCampaigns(), "maps.json")), "");
}

TEST(CheckLevelFile, ReportsEachRuleTheDataKeeps) {
  struct Case {
    const char* what;
    json level;
    std::string key;
    std::string message;
  };
  // A trench takes its own block and the next, so the one at 14 reaches the water at 15. In the
  // same way the broken trench at 13 below reaches block 14.
  json trenchOnWater = levelWith("trenches", {14});
  trenchOnWater["water"] = {15};
  json brokenOnTrench = levelWith("trenches", {14});
  brokenOnTrench["brokentrenches"] = {13};
  json farmOnBarracks = levelWith("barracks", {20});
  farmOnBarracks["farm"] = {20};
  // The trenches are reset as well, because the minimal level's trench at 24 would lie outside 19
  // blocks and add a second fault.
  json narrow = levelWith("width", 19);
  narrow["trenches"] = {14};
  // The bridge at 6 has water under it and must stay silent; the fault must name 5 alone.
  json bridgeOffWater = levelWith("water", {6});
  bridgeOffWater["bridge"] = {6, 5};
  // The check is stricter than the loader: a flag of 2 or rain of 1.2 starts a battle but is a
  // fault here. A suggestion appears when a known key is close to the one written, and "colour"
  // has none. The expected spelling "allowArtillary" is the key the loader reads, so correcting it
  // in one place would break level files.
  const Case cases[] = {
      {"trenches overlap", levelWith("trenches", {14, 15}), "trenches",
       "the trench at 15 shares block 15 with the trench at 14"},
      {"trench listed twice", levelWith("trenches", {14, 24, 14}), "trenches",
       "14 is listed twice"},
      {"water in a trench", trenchOnWater, "water",
       "the river block at 15 shares block 15 with the trench at 14"},
      {"broken trench on a trench", brokenOnTrench, "brokentrenches",
       "the broken trench at 13 shares block 14 with the trench at 14"},
      {"trench on the last block", levelWith("trenches", {39}), "trenches",
       "39 lies outside the field: a two-block piece fits at 0 to 38"},
      {"water past the edge", levelWith("water", {40}), "water",
       "40 lies outside the field: positions run from 0 to 39"},
      {"farm left of the field", levelWith("farm", {-1}), "farm",
       "-1 lies outside the field: positions run from 0 to 39"},
      {"misspelt key", levelWith("allowArtilary", 0), "allowArtilary",
       "unknown key (did you mean \"allowArtillary\"?)"},
      {"wrong case", levelWith("tallgrass", {3}), "tallgrass",
       "unknown key (did you mean \"tallGrass\"?)"},
      {"foreign key", levelWith("colour", "red"), "colour", "unknown key"},
      {"barracks out of order", levelWith("barracks", {20, 10}), "barracks",
       "10 comes after 20: list the positions from left to right"},
      {"factory listed twice", levelWith("factory", {10, 10}), "factory", "10 is listed twice"},
      {"bridge off water", bridgeOffWater, "bridge", "the bridge at 5 stands over no water block"},
      {"two buildings on a block", farmOnBarracks, "farm",
       "the farm at 20 stands on the same block as the barracks at 20"},
      {"flag 2", levelWith("allowElite", 2), "allowElite", "must be 0 or 1"},
      {"chance above 1", levelWith("treeChance", 1.5), "treeChance",
       "must be a number above 0 and at most 1"},
      {"rain above 1", levelWith("rain", 1.2), "rain", "must be a number from 0 to 1"},
      {"rain below 0", levelWith("rain", -0.1), "rain", "must be a number from 0 to 1"},
      {"narrow field", narrow, "width",
       "must be at least 20 blocks, or the control points at the two ends overlap"},
      {"tip names no key", levelWith("tip", "Press {advnce} to go"), "tip",
       "{advnce}: unknown key (did you mean \"advance\"?)"},
      {"empty name", levelWith("name", ""), "name", "must not be empty"},
      {"empty profile", levelWith("aiType", ""), "aiType", "must not be empty"},
      {"ruinous bonus", levelWith("pResourceBonus", -600), "pResourceBonus",
       "must not take the starting money of 500 below 0"},
  };
  for (const Case& c : cases) {
    // Campaign 2 is used so that a fault which failed to record its campaign would not pass as 0.
    const std::vector<DataFault> faults = checkLevelDocument(withLevel(c.level, 2), "maps.json");
    // Exactly one fault is required, so each level above must break a single rule. The ASSERT also
    // guards faults[0] below.
    ASSERT_EQ(faults.size(), 1u) << c.what << ":\n" << allTexts(faults);
    EXPECT_EQ(faults[0], (DataFault{"maps.json", 2, 0, c.key, c.message}))
        << c.what << ": " << faults[0].text();
  }
}

// Where a load stops at its first fault, the check carries on. The order is campaign, then level,
// then the key order within a level, so the two faults of campaign 4 come out with the missing
// trenches first.
TEST(CheckLevelFile, ListsEveryFaultWithItsPlace) {
  json doc = fiveCampaigns();
  // Campaign 1 gets a second level, so the fault must be placed at level 1 and the good level
  // before it must not be named.
  doc["default"][1].push_back(levelWith("width", "wide"));
  json second = levelWithout("trenches");
  second["allowTank"] = "no";
  doc["default"][4][0] = second;
  EXPECT_EQ(allTexts(checkLevelDocument(doc, "maps.json")),
            "maps.json: campaign 1, level 1: \"width\": must be a whole number above 0\n"
            "maps.json: campaign 4, level 0: \"trenches\": missing: every level needs it\n"
            "maps.json: campaign 4, level 0: \"allowTank\": must be 0 or 1\n");
}

TEST(CheckLevelFile, TheFileHoldsFiveCampaignsOfLevels) {
  json four = fiveCampaigns();
  // Erases by index, removing the fifth campaign and leaving four.
  four["default"].erase(4);
  EXPECT_EQ(allTexts(checkLevelDocument(four, "maps.json")),
            "maps.json: \"default\": holds 4 campaigns; the game has 5 (0 to 4)\n");
  json six = fiveCampaigns();
  six["default"].push_back({minimalLevel()});
  EXPECT_EQ(allTexts(checkLevelDocument(six, "maps.json")),
            "maps.json: \"default\": holds 6 campaigns; the game has 5 (0 to 4)\n");

  // A badly shaped campaign does not end the check of the others: campaign 1 is empty and campaign
  // 3 is a bare level, and both are reported. Faults of the file's top level come before those of
  // its campaigns.
  json shapes = fiveCampaigns();
  shapes["default"][1] = json::array();
  shapes["default"][3] = minimalLevel();
  shapes["defualt"] = json::array();
  EXPECT_EQ(allTexts(checkLevelDocument(shapes, "maps.json")),
            "maps.json: \"defualt\": unknown key (did you mean \"default\"?)\n"
            "maps.json: campaign 1: holds no levels\n"
            "maps.json: campaign 3: must be an array of level objects\n");

  // A campaign may be shorter than 25 levels (the game uses the real count), not longer.
  json full = fiveCampaigns();
  // Starts at 1 because fiveCampaigns already gave the campaign one level, so 24 more reach the
  // limit of 25. The push after it makes 26. The levels are all identical, which the check
  // accepts.
  for (int i = 1; i < kMaxCampaignLevels; ++i) full["default"][0].push_back(minimalLevel());
  EXPECT_TRUE(checkLevelDocument(full, "maps.json").empty());
  full["default"][0].push_back(minimalLevel());
  EXPECT_EQ(allTexts(checkLevelDocument(full, "maps.json")),
            "maps.json: campaign 0: holds 26 levels; a campaign has 25 at most\n");
}

// The closing words stand on the level whose win ends the campaign: its last, or the 25th of a
// longer one.
TEST(CheckLevelFile, AClosingStandsOnlyOnTheCampaignsLastLevel) {
  // Campaign 1 has levels 0 and 1, so its closing belongs on level 1. Campaign 2 has a single
  // level, whose index 0 is also its last.
  json doc = fiveCampaigns();
  doc["default"][1].push_back(minimalLevel());
  doc["default"][1][1]["closing"] = "The war is over.";
  doc["default"][2][0]["closing"] = "One level: its first is its last.";
  EXPECT_TRUE(checkLevelDocument(doc, "maps.json").empty());
  doc["default"][1][0]["closing"] = "Too soon.";
  // This level is allowed a closing, so the fault it gets is about the type and not the place.
  doc["default"][3][0]["closing"] = 3;
  EXPECT_EQ(allTexts(checkLevelDocument(doc, "maps.json")),
            "maps.json: campaign 1, level 0: \"closing\": only the campaign's last level (1) has "
            "one: it is shown when that level is won\n"
            "maps.json: campaign 3, level 0: \"closing\": must be a string\n");
  // The document still has the two faults set above, one of them in this same campaign. Loading
  // level 1 succeeds because a load looks at the level asked for and not at its neighbours.
  const LevelLoad last = levelFromDocument(doc, "maps.json", 1, 1);
  ASSERT_TRUE(last.level);
  EXPECT_EQ(last.level->closing, "The war is over.");
}

// A file of the player's own holds one campaign, checked by every rule of the shipped file.
TEST(CheckLevelFile, AFileOfOnesOwnHoldsOneCampaign) {
  // The braces nest as campaigns, one campaign, its two levels. One pair fewer would make each
  // level a campaign of its own.
  const json one = {{"default", {{minimalLevel(), minimalLevel()}}}};
  EXPECT_TRUE(checkLevelDocument(one, "mine.json", LevelFileKind::kOwnCampaign).empty());
  EXPECT_EQ(allTexts(checkLevelDocument(fiveCampaigns(), "mine.json", LevelFileKind::kOwnCampaign)),
            "mine.json: \"default\": holds 5 campaigns; a campaign of your own is a file of one\n");
  json bad = one;
  // The trench moves to 4 because 14 and 24 would lie outside 12 blocks and add faults of their
  // own.
  bad["default"][0][1]["width"] = 12;
  bad["default"][0][1]["trenches"] = {4};
  EXPECT_EQ(allTexts(checkLevelDocument(bad, "mine.json", LevelFileKind::kOwnCampaign)),
            "mine.json: campaign 0, level 1: \"width\": must be at least 20 blocks, or the "
            "control points at the two ends overlap\n");
}

TEST(CheckLevelFile, MissingAndMalformedFilesAreOneFaultEach) {
  const TempDir dir;
  // The check reports an absent file as a fault, while loadLevel sets missingFile and gives none.
  EXPECT_EQ(allTexts(checkLevelFile(dir.path() / "maps.json")), "maps.json: no such file\n");
  const fs::path broken = dir.write("maps.json", "{\"default\": [[{\"name\": }]]}");
  const std::vector<DataFault> faults = checkLevelFile(broken);
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_EQ(faults[0].text().rfind("maps.json:1:", 0), 0u) << faults[0].text();
}

// Keys come from the file and may hold anything, so the text escapes them as JSON does: a newline,
// an escape character or a carriage return cannot break the line or act on a terminal.
TEST(DataFault, TextStaysOnOneLineWhateverTheKeyHolds) {
  const DataFault fault{"maps.json", 0, 3, "bad\nkey\"", "unknown key"};
  EXPECT_EQ(fault.text(), "maps.json: campaign 0, level 3: \"bad\\nkey\\\"\": unknown key");
  const DataFault escape{"maps.json", 0, 3, "x\x1b[2K\rironmire: forged", "unknown key"};
  EXPECT_EQ(escape.text(),
            "maps.json: campaign 0, level 3: \"x\\u001b[2K\\rironmire: forged\": unknown key");
  // A key of over a million characters is cut to 40: the first 27, three dots and the last 10,
  // here seven k's and "end".
  const DataFault longKey{"maps.json", 0, 3, std::string(1 << 20, 'k') + "end", "unknown key"};
  EXPECT_EQ(longKey.text(), "maps.json: campaign 0, level 3: \"" + std::string(27, 'k') + "..." +
                                "kkkkkkkend\": unknown key");
  // With -1 for campaign and level the text names no place in the document. The line and column,
  // left out by the faults above, follow the file name instead.
  const DataFault syntax{"maps.json", -1, -1, "", "unexpected '}'", 3, 14};
  EXPECT_EQ(syntax.text(), "maps.json:3:14: unexpected '}'");
}

TEST(CampaignLevelCounts, CountsTheLevelsOfEachCampaign) {
  // The third campaign is the number 5 and the fourth is an empty array. Both count as 0 levels
  // and are not skipped, so an index into the result is still the campaign's number.
  const json doc = {
      {"default", {{minimalLevel(), minimalLevel()}, {minimalLevel()}, 5, json::array()}}};
  EXPECT_EQ(campaignLevelCounts(doc), (std::vector<int>{2, 1, 0, 0}));
  // A document without an array of campaigns gives an empty list and no error. Reading the same
  // kind of document from disk, as below, does give a fault.
  EXPECT_TRUE(campaignLevelCounts(json::array()).empty());
  EXPECT_TRUE(campaignLevelCounts({{"default", 3}}).empty());

  const TempDir dir;
  EXPECT_TRUE(loadCampaignLevelCounts(dir.path() / "maps.json").missingFile);
  const LevelCounts shapeless =
      loadCampaignLevelCounts(dir.write("maps.json", "{\"campaigns\": []}"));
  ASSERT_TRUE(shapeless.fault);
  EXPECT_EQ(shapeless.fault->text(),
            "maps.json: \"default\": missing: it holds the array of campaigns");
  const LevelCounts good = loadCampaignLevelCounts(dir.write("maps.json", fiveCampaigns().dump()));
  EXPECT_FALSE(good.fault);
  EXPECT_EQ(good.levelsPerCampaign, (std::vector<int>{1, 1, 1, 1, 1}));
}

// "armour" is named twice and listed once, ahead of "air", so the order is that of first use and
// not alphabetical. The 7 in campaign 3 is not a string and is passed over, and campaign 4 names
// no profile and adds nothing, not even "default".
TEST(AiTypesNamedByLevels, DistinctNamesInOrderOfFirstUse) {
  json doc = fiveCampaigns();
  doc["default"][0][0]["aiType"] = "armour";
  doc["default"][1][0]["aiType"] = "air";
  doc["default"][2][0]["aiType"] = "armour";
  doc["default"][3][0]["aiType"] = 7;
  EXPECT_EQ(aiTypesNamedByLevels(doc), (std::vector<std::string>{"armour", "air"}));
}

const fs::path kShippedMaps = fs::path(IRONMIRE_SOURCE_DIR) / "data" / "maps.json";

TEST(ShippedLevels, PassTheCheck) {
  EXPECT_EQ(allTexts(checkLevelFile(kShippedMaps)), "");
}

TEST(ShippedLevels, FiveCampaignsOfFieldsThatGrow) {
  const LevelCounts counts = loadCampaignLevelCounts(kShippedMaps);
  ASSERT_FALSE(counts.fault) << counts.fault->text();
  ASSERT_EQ(counts.levelsPerCampaign.size(), static_cast<std::size_t>(kCampaignCount));
  std::ifstream aiFile(fs::path(IRONMIRE_SOURCE_DIR) / "data" / "ai_types.json");
  const json profiles = json::parse(aiFile);
  // Profiles seen in earlier campaigns. The current campaign's are gathered in a set of their own
  // and added at its end, so a profile may serve many levels of one campaign without counting as a
  // repeat.
  std::set<std::string> played;
  int widest = 0;
  for (int c = 0; c < kCampaignCount; ++c) {
    EXPECT_EQ(counts.levelsPerCampaign[c], 25) << "campaign " << c;
    // Reset for each campaign: fields must grow strictly within a campaign, but the next may start
    // narrow again.
    int previousWidth = 0;
    std::set<std::string> campaignProfiles;
    for (int l = 0; l < counts.levelsPerCampaign[c]; ++l) {
      const LevelLoad load = loadLevel(kShippedMaps, c, l);
      ASSERT_TRUE(load.level) << load.fault->text();
      const LevelData& level = *load.level;
      const std::string where = "campaign " + std::to_string(c) + ", level " + std::to_string(l);
      EXPECT_GT(level.widthBlocks, previousWidth) << where;
      previousWidth = level.widthBlocks;
      widest = std::max(widest, level.widthBlocks);
      // A level without an aiType loads as "default", so that name would need a profile in the
      // file too.
      EXPECT_TRUE(profiles.contains(level.aiType)) << where << " plays " << level.aiType;
      campaignProfiles.insert(level.aiType);
      EXPECT_FALSE(level.name.empty()) << where;
      EXPECT_TRUE(level.description && !level.description->empty()) << where;
      // Each campaign's first level is open from the start: it says what is new.
      if (l == 0) {
        EXPECT_TRUE(level.tutorial || level.tip) << where;
      }
      // Roosts and broken trenches wait for engineers, who serve from campaign 3 on.
      if (c < 3 || !level.allowElite) {
        // Applies to every level of campaigns 0 to 2, and in campaigns 3 and 4 to levels that do
        // not allow elite troops.
        EXPECT_TRUE(level.mortarRoost.empty() && level.gunRoost.empty() &&
                    level.brokentrenches.empty())
            << where;
      }
    }
    // Each campaign has an enemy of its own: no profile plays in two campaigns.
    for (const std::string& name : campaignProfiles) {
      // insert().second is false when the name is already there, meaning an earlier campaign used
      // it.
      EXPECT_TRUE(played.insert(name).second) << name << " plays again in campaign " << c;
    }
  }
  const LevelLoad first = loadLevel(kShippedMaps, 0, 0);
  ASSERT_TRUE(first.level);
  EXPECT_TRUE(first.level->tutorial);
  EXPECT_LE(first.level->widthBlocks, 50);
  EXPECT_LE(first.level->trenches.size(), 3u);
  // Each flag loads as 0 or 1, so a sum of 0 means all three are off. Snipers are left out of the
  // rule.
  EXPECT_EQ(first.level->allowTank + first.level->allowArt + first.level->allowElite, 0);
  const LevelLoad last = loadLevel(kShippedMaps, 4, counts.levelsPerCampaign[4] - 1);
  ASSERT_TRUE(last.level);
  // `widest` was taken over all campaigns in the loop above, so no level of the game may be wider
  // than the very last one.
  EXPECT_EQ(last.level->widthBlocks, widest);
}

// A level's layout is everything but its words, its opponent and its money: no two levels of
// the game share one.
TEST(ShippedLevels, NoTwoLevelsShareALayout) {
  std::ifstream file(kShippedMaps);
  const json doc = json::parse(file);
  std::map<std::string, std::string> seen;
  for (std::size_t c = 0; c < doc["default"].size(); ++c) {
    for (std::size_t l = 0; l < doc["default"][c].size(); ++l) {
      json layout = doc["default"][c][l];
      // What is left after these keys go is the layout. The comparison is on the raw document, so
      // a key added to the level format counts as layout unless it is listed here.
      for (const char* words : {"name", "description", "desc", "tip", "closing", "aiType",
                                "pResourceBonus", "eResourceBonus"})
        layout.erase(words);
      const std::string where = std::to_string(c) + ":" + std::to_string(l);
      // Dumping sorts the keys, so their order in the file does not matter. The order inside an
      // array does, and so does writing out a default instead of leaving it absent: such levels
      // count as different. When the layout is already known, emplace leaves the first entry in
      // place and `at` points to it, which lets the message name both levels.
      const auto [at, fresh] = seen.emplace(layout.dump(), where);
      EXPECT_TRUE(fresh) << where << " has the layout of " << at->second;
    }
  }
}

}  // namespace
}  // namespace ironmire
