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

TEST(Json, GoodTextGivesTheValue) {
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
    int line, column;
  };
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
  };
  for (const Case& c : cases) {
    const JsonLoad load = parseJson(c.text, "maps.json");
    EXPECT_FALSE(load.value) << c.what;
    EXPECT_FALSE(load.missing) << c.what;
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
  EXPECT_EQ(load.error->text().rfind("maps.json:3:8: ", 0), 0u) << load.error->text();
  EXPECT_NE(load.error->text().find("'}'"), std::string::npos) << load.error->text();
  EXPECT_EQ((JsonError{"ai_types.json", 0, 0, "cannot read the file"}).text(),
            "ai_types.json: cannot read the file");
}

class JsonFileTest : public ::testing::Test {
 protected:
  testing_support::TempDir temp_{"ironmire-json"};
  const fs::path& dir_ = temp_.path();
};

TEST_F(JsonFileTest, FilesLoadAndReportByBaseName) {
  std::ofstream(dir_ / "good.json") << "[1, 2, 3]";
  const JsonLoad good = loadJsonFile(dir_ / "good.json");
  ASSERT_TRUE(good.value);
  EXPECT_EQ(good.value->size(), 3u);

  std::ofstream(dir_ / "maps.json") << "{\n\"a\": tru\n}";
  const JsonLoad bad = loadJsonFile(dir_ / "maps.json");
  ASSERT_TRUE(bad.error);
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
