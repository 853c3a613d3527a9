// JSON loading: values, errors with line and column, and missing or unreadable files.
#include "engine/io/json.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "support/temp_dir.hpp"

namespace engine {
namespace {
namespace fs = std::filesystem;

// Text goes through parseJson and files through loadJsonFile, and both hand back a JsonLoad. The
// tests that look at all three outcomes expect just one of value, error and missing to be set, so
// a caller can branch on whichever is there.
TEST(Json, GoodTextGivesTheValue) {
  // The text opens with the UTF-8 byte order mark, which must be skipped and not reported as a
  // fault.
  const JsonLoad load =
      parseJson("\xEF\xBB\xBF{\"levels\": [1, 2], \"name\": \"Somme\"}", "maps.json");
  ASSERT_TRUE(load.value);
  EXPECT_FALSE(load.error);
  EXPECT_FALSE(load.missing);
  EXPECT_EQ((*load.value)["levels"][1], 2);
  EXPECT_EQ((*load.value)["name"], "Somme");
}

TEST(Json, ErrorsPointAtTheFault) {
  struct Case {
    const char* what;
    std::string text;
    // Both count from 1. Where the text ends too early, the position is one past its last
    // character: the 11 characters of the truncated case give column 12.
    int line, column;
  };
  // Columns are counted by hand from the start of the line. In the accents case each \xC3\xA9 pair
  // is one character, so the bracket stands at column 8, though it is the tenth byte. In the
  // nesting case the object is level 1 and six characters precede the brackets, so the 64th
  // bracket is at 6 + 64 = 70.
  const Case cases[] = {
      {"value missing on line 3", "{\n  \"a\": 1,\n  \"b\": }\n", 3, 8},
      {"empty text", "", 1, 1},
      {"only blank lines", "  \n\n", 3, 1},
      {"truncated", "{\"a\": [1, 2", 1, 12},
      {"truncated after a newline", "[\n  1,\n", 3, 1},
      {"double comma", "[1,,2]", 1, 4},
      {"trailing text", "{}\n x", 2, 2},
      {"columns count characters", "[\"\xC3\xA9\xC3\xA9\", ]", 1, 8},
      {"CRLF lines", "[\r\n1,\r\n}", 3, 1},
      {"number beyond a double, at its start", "{\n  \"a\": 1e400}", 2, 8},
      // The 64th bracket opens the 65th level.
      {"nesting beyond the bound",
       "{\"a\": " + std::string(30000, '[') + std::string(30000, ']') + "}", 1, 70},
  };
  for (const Case& c : cases) {
    const JsonLoad load = parseJson(c.text, "maps.json");
    EXPECT_FALSE(load.value) << c.what;
    EXPECT_FALSE(load.missing) << c.what;
    // An ASSERT leaves the test here, since the checks below dereference the error.
    ASSERT_TRUE(load.error) << c.what;
    EXPECT_EQ(load.error->file, "maps.json") << c.what;
    EXPECT_EQ(load.error->line, c.line) << c.what;
    EXPECT_EQ(load.error->column, c.column) << c.what;
    EXPECT_FALSE(load.error->message.empty()) << c.what;
    // The message is the fault alone, not nlohmann's own prefix and position.
    EXPECT_EQ(load.error->message.find("json.exception"), std::string::npos) << c.what;
    EXPECT_EQ(load.error->message.find("line"), std::string::npos) << c.what;
  }
}

TEST(Json, ErrorTextNamesFileLineAndColumn) {
  const JsonLoad load = parseJson("{\n  \"a\": 1,\n  \"b\": }\n", "maps.json");
  ASSERT_TRUE(load.error);
  // rfind with position 0 can match only at the start, so this asks whether the text begins with
  // the prefix.
  EXPECT_EQ(load.error->text().rfind("maps.json:3:8: ", 0), 0u) << load.error->text();
  EXPECT_NE(load.error->text().find("'}'"), std::string::npos) << load.error->text();
  EXPECT_EQ((JsonError{"ai_types.json", 0, 0, "cannot read the file"}).text(),
            "ai_types.json: cannot read the file");
}

TEST(Json, NestingUpToTheBoundReadsAndBeyondItIsOneFault) {
  const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  EXPECT_TRUE(parseJson(nested(kMaxJsonDepth), "maps.json").value);
  const JsonLoad deep = parseJson(nested(kMaxJsonDepth + 1), "maps.json");
  ASSERT_TRUE(deep.error);
  // The text is brackets alone, so the 65th one is at column 65. The 64 is written out here and
  // must change along with kMaxJsonDepth.
  EXPECT_EQ(deep.error->text(), "maps.json:1:65: nested deeper than 64 levels");
  // A fault of the text before the deep part is the one reported.
  const JsonLoad earlier = parseJson("[1,,2, " + nested(100000) + "]", "maps.json");
  ASSERT_TRUE(earlier.error);
  // Column 4 is the second comma; the deep part starts only at column 8.
  EXPECT_EQ(earlier.error->column, 4);
}

TEST(Json, FaultsQuoteTheFileShortAndOnOneLine) {
  // An unterminated string of a megabyte is the token nlohmann quotes back.
  const JsonLoad load = parseJson("[\"" + std::string(1 << 20, 'x'), "maps.json");
  ASSERT_TRUE(load.error);
  // A failure prints just the first 300 characters, so that a megabyte never lands in the log.
  EXPECT_LT(load.error->text().size(), 200u) << load.error->text().substr(0, 300);
  EXPECT_NE(load.error->text().find("xxx...xxx"), std::string::npos) << load.error->text();
}

TEST(Json, MessagesQuoteTextEscapedAndShortened) {
  struct Case {
    const char* what;
    std::string text;
    std::string quoted;
  };
  // Some literals are split because a hex escape takes in every hex digit that follows: \x9B
  // directly before 2J would swallow the 2. Each byte that is not UTF-8 becomes the replacement
  // character, EF BF BD. The long case cuts 140 characters to 27 + 3 + 10 = 40 between the quotes.
  const Case cases[] = {
      {"plain", "armour", "\"armour\""},
      {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
      {"escape codes and a forged line", "x\x1b[2K\nironmire: forged",
       "\"x\\u001b[2K\\nironmire: forged\""},
      {"C1 control, as UTF-8",
       "a\xC2\x9B"
       "2J",
       "\"a\\u009b2J\""},
      {"direction override",
       "a\xE2\x80\xAE"
       "b",
       "\"a\\u202eb\""},
      {"not UTF-8",
       "a\xFF"
       "b\xC3",
       "\"a\xEF\xBF\xBD"
       "b\xEF\xBF\xBD\""},
      {"accents stay", "Verd\xC3\xBAn", "\"Verd\xC3\xBAn\""},
      {"long: both ends kept", std::string(30, 'a') + std::string(100, 'b') + std::string(10, 'z'),
       "\"" + std::string(27, 'a') + "..." + std::string(10, 'z') + "\""},
  };
  for (const Case& c : cases) EXPECT_EQ(quotedForMessage(c.text), c.quoted) << c.what;

  // Counted in characters, so a cut never splits one.
  std::string accents;
  // Each character is two bytes, so a cut after 27 bytes would fall inside the fourteenth.
  for (int i = 0; i < 100; ++i) accents += "\xC3\xA9";
  std::string shortened;
  for (int i = 0; i < 27; ++i) shortened += "\xC3\xA9";
  shortened += "...";
  for (int i = 0; i < 10; ++i) shortened += "\xC3\xA9";
  EXPECT_EQ(quotedForMessage(accents), "\"" + shortened + "\"");
}

// A file name at the head of a message is left as it is while it is plain, and quoted in the
// form above as soon as anything in it would be escaped or cut.
TEST(Json, FileNamesShownPlainOrQuoted) {
  struct Case {
    const char* what;
    std::string name;
    std::string shown;
  };
  // File names get more room than other quoted text: the last case cuts 311 characters to 177 + 3
  // + 60 = 240 between the quotes.
  const Case cases[] = {
      {"plain", "maps.json", "maps.json"},
      {"a path with spaces and accents", "/home/ana/Verd\xC3\xBAn levels/maps.json",
       "/home/ana/Verd\xC3\xBAn levels/maps.json"},
      {"escape codes and a forged line", "a\x1b[2J\nironmire: forged.json",
       "\"a\\u001b[2J\\nironmire: forged.json\""},
      {"a quote", "a\"b.json", "\"a\\\"b.json\""},
      {"not UTF-8", "a\xFF.json", "\"a\xEF\xBF\xBD.json\""},
      {"empty", "", "\"\""},
      {"longer than a path is shown", "/" + std::string(300, 'd') + "/maps.json",
       "\"/" + std::string(176, 'd') + "..." + std::string(50, 'd') + "/maps.json\""},
  };
  for (const Case& c : cases) EXPECT_EQ(shownFileName(c.name), c.shown) << c.what;
}

TEST(Json, ValuesShownShortWithoutWalkingTheirDepth) {
  nlohmann::json deep = nlohmann::json::array();
  nlohmann::json* inner = &deep;
  for (int i = 0; i < 200000; ++i) {
    inner->push_back(nlohmann::json::array());
    // The pointer stays valid because each array gets only this one element, so its storage never
    // moves afterwards.
    inner = &inner->back();
  }
  // 37 brackets and the dots make 40 characters, however deep the value goes.
  EXPECT_EQ(shownForMessage(deep), std::string(37, '[') + "...");
  EXPECT_EQ(shownForMessage(nlohmann::json{{"k\n", "v\x1b"}, {"n", {1, 2.5, nullptr, true}}}),
            "{\"k\\n\":\"v\\u001b\",\"n\":[1,2.5,null,true]}");
  // A string keeps its quotes, which tells it from the number 15.
  EXPECT_EQ(shownForMessage(nlohmann::json("15")), "\"15\"");
}

class JsonFileTest : public ::testing::Test {
 protected:
  // temp_ must be declared before dir_, which is a reference to its path: members are initialised
  // in order of declaration.
  testing_support::TempDir temp_{"ironmire-json"};
  const fs::path& dir_ = temp_.path();
};

TEST_F(JsonFileTest, FilesLoadAndReportByBaseName) {
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before it is loaded.
  std::ofstream(dir_ / "good.json") << "[1, 2, 3]";
  const JsonLoad good = loadJsonFile(dir_ / "good.json");
  ASSERT_TRUE(good.value);
  EXPECT_EQ(good.value->size(), 3u);

  std::ofstream(dir_ / "maps.json") << "{\n\"a\": tru\n}";
  const JsonLoad bad = loadJsonFile(dir_ / "maps.json");
  ASSERT_TRUE(bad.error);
  // The full path was passed in, but the error carries only the last part of it.
  EXPECT_EQ(bad.error->file, "maps.json");
  EXPECT_EQ(bad.error->line, 2);
}

TEST_F(JsonFileTest, MissingFileIsNotAnError) {
  const JsonLoad load = loadJsonFile(dir_ / "ai_types.json");
  EXPECT_TRUE(load.missing);
  EXPECT_FALSE(load.error);
  EXPECT_FALSE(load.value);
}

TEST_F(JsonFileTest, UnreadableFileIsAnError) {
  // A directory under the file's name exists yet cannot be read as text, so the load must report
  // an error and not a missing file. Unlike permission bits, this also holds when the tests run as
  // root.
  fs::create_directory(dir_ / "maps.json");
  const JsonLoad load = loadJsonFile(dir_ / "maps.json");
  EXPECT_FALSE(load.missing);
  EXPECT_FALSE(load.value);
  ASSERT_TRUE(load.error);
  EXPECT_EQ(load.error->file, "maps.json");
  EXPECT_EQ(load.error->line, 0);
  EXPECT_EQ(load.error->text().rfind("maps.json: ", 0), 0u) << load.error->text();
}

}  // namespace
}  // namespace engine
