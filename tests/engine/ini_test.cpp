// IniFile: defaults for missing and malformed files, number parsing and formatting, and the
// atomic save that leaves the old file whole when writing fails.
#include "engine/io/ini.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"

namespace engine {
namespace {
namespace fs = std::filesystem;

class IniFileTest : public ::testing::Test {
 protected:

  fs::path file(const std::string& name = "config.ini") const { return dir_ / name; }

  static void writeText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::set<std::string> entries() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.insert(e.path().filename().string());
    return names;
  }

  testing_support::TempDir temp_{"ironmire-ini"};
  const fs::path& dir_ = temp_.path();
};

TEST_F(IniFileTest, MissingFileReadsDefaultsAndIsNotCreatedByReading) {
  {
    IniFile ini = IniFile::open(file());
    EXPECT_EQ(ini.readReal("resolution", "width", 1280), 1280);
    EXPECT_FALSE(ini.hasKey("resolution", "width"));
    EXPECT_TRUE(ini.close());
  }
  EXPECT_FALSE(fs::exists(file()));
}

TEST_F(IniFileTest, MalformedContentReadsAsDefaults) {
  const std::string junk("\x00\xff\xfe[\x01=\x80\n\x00width=5\xc3", 13);
  const std::vector<std::string> bodies = {
      junk,
      "[[[",
      "[resolution]\nwidth=abc\n",
      "[resolution]\nwidth=\n",
      "[resolution]\nwidth=12abc\n",
      "[resolution]\nwidth=1 2\n",
      "[resolution]\nwidth=inf\n",
      "[resolution]\nwidth=nan\n",
      "[resolution]\nwidth=1e999\n",
      "[resolution]\nwidth=0x10\n",
      "[resolution]\nwidth=\"\"\n",
      "[resolution\nwidth=5\n",
      "width=5\n",  // outside any section
  };
  for (const auto& body : bodies) {
    writeText(file(), body);
    const IniFile ini = IniFile::open(file());
    EXPECT_EQ(ini.readReal("resolution", "width", 1280), 1280) << testing::PrintToString(body);
  }
}

TEST_F(IniFileTest, UnreadablePathsOpenAsEmpty) {
  fs::create_directories(file("a-directory.ini"));
  const IniFile dirIni = IniFile::open(file("a-directory.ini"));
  EXPECT_EQ(dirIni.readReal("s", "k", 3), 3);
  const IniFile badIni = IniFile::open(file("not-a-dir.ini") / "x.ini");
  EXPECT_EQ(badIni.readReal("s", "k", 4), 4);
}

TEST_F(IniFileTest, ReadsTheNumberFormsOtherWritersUse) {
  writeText(file(),
            "; written by hand\n"
            "[Resolution]\n"
            "Width = 1366\n"
            "height=\"768\"\n"
            "full=+1\n"
            "scale=-2.5\n"
            "big=1e3\n"
            "old=1.000000\n"
            "\n[unlock]\n0=3\nlevelUnlock=5\n");
  const IniFile ini = IniFile::open(file());
  struct Case {
    const char* section;
    const char* key;
    double expected;
  };
  for (const Case& c : {Case{"resolution", "width", 1366}, Case{"RESOLUTION", "height", 768},
                        Case{"resolution", "full", 1}, Case{"resolution", "scale", -2.5},
                        Case{"resolution", "big", 1000}, Case{"resolution", "old", 1},
                        Case{"unlock", "0", 3}, Case{"unlock", "levelunlock", 5}}) {
    EXPECT_EQ(ini.readReal(c.section, c.key, -99), c.expected) << c.section << "/" << c.key;
    EXPECT_TRUE(ini.hasKey(c.section, c.key)) << c.key;
  }
  EXPECT_FALSE(ini.hasKey("unlock", "1"));
  EXPECT_FALSE(ini.hasKey("settings", "width"));
}

TEST_F(IniFileTest, RoundTripKeepsExactValuesAndOtherEntries) {
  writeText(file(), "[resolution]\nset=1\n[other]\nname=keep me\n");
  ::chmod(file().c_str(), 0600);
  const std::vector<double> values = {
      0.1, 1.0 / 3.0, -2.5, 1e-300, 123456789012.0, 1e300, -0.0, 5e-324, 0x1.fffffffffffffp+52};
  {
    IniFile ini = IniFile::open(file());
    for (std::size_t i = 0; i < values.size(); ++i) {
      ini.writeReal("numbers", "v" + std::to_string(i), values[i]);
    }
    ini.writeReal("resolution", "set", 0);
    EXPECT_TRUE(ini.close());
  }
  const IniFile again = IniFile::open(file());
  for (std::size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(again.readReal("numbers", "v" + std::to_string(i), 42), values[i]) << i;
  }
  EXPECT_EQ(again.readReal("resolution", "set", 42), 0);
  EXPECT_NE(readText(file()).find("name=keep me"), std::string::npos);
  struct stat st {};
  ASSERT_EQ(::stat(file().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(entries(), (std::set<std::string>{"config.ini"}));
}

TEST_F(IniFileTest, WholeValuesAreWrittenWithoutDecimals) {
  IniFile ini = IniFile::open(file());
  ini.writeReal("resolution", "set", 1);
  ini.writeReal("resolution", "width", 1366);
  ini.writeReal("resolution", "neg", -3);
  ini.writeReal("resolution", "zero", -0.0);
  ini.writeReal("resolution", "scale", 2.5);
  ini.writeReal("resolution", "huge", 1e20);
  ASSERT_TRUE(ini.close());
  std::istringstream lines(readText(file()));
  std::set<std::string> got;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) got.insert(line);
  }
  EXPECT_EQ(got, (std::set<std::string>{"[resolution]", "set=1", "width=1366", "neg=-3", "zero=0",
                                        "scale=2.5", "huge=1e+20"}));
}

TEST_F(IniFileTest, NonFiniteValuesAreNotStored) {
  IniFile ini = IniFile::open(file());
  ini.writeReal("s", "nan", std::numeric_limits<double>::quiet_NaN());
  ini.writeReal("s", "inf", -std::numeric_limits<double>::infinity());
  EXPECT_FALSE(ini.hasKey("s", "nan"));
  EXPECT_FALSE(ini.hasKey("s", "inf"));
  EXPECT_TRUE(ini.close());
  EXPECT_FALSE(fs::exists(file()));
}

TEST_F(IniFileTest, CloseCreatesParentsAndTheDestructorSaves) {
  const fs::path nested = dir_ / "a" / "b" / "ironmire.ini";
  {
    IniFile ini = IniFile::open(nested);
    ini.writeReal("unlock", "2", 4);
  }  // no close(): the destructor saves
  EXPECT_EQ(IniFile::open(nested).readReal("unlock", "2", 0), 4);

  // A moved-to file is saved once, by its new owner.
  IniFile first = IniFile::open(file());
  first.writeReal("flags", "skipIntro", 1);
  IniFile second = std::move(first);
  EXPECT_TRUE(second.close());
  EXPECT_EQ(IniFile::open(file()).readReal("flags", "skipIntro", 0), 1);
}

// After a failed save the target holds exactly its old text and no temporary is left.
class IniFailedSaveTest : public IniFileTest {
 protected:
  const std::string oldText = "[settings]\naudioLevel=1\n";

  void SetUp() override {
    IniFileTest::SetUp();
    writeText(file(), oldText);
  }
  void expectUntouched() {
    EXPECT_EQ(readText(file()), oldText);
    EXPECT_EQ(entries(), (std::set<std::string>{"config.ini"}));
  }
};

TEST_F(IniFailedSaveTest, ReadOnlyDirectory) {
  fs::permissions(dir_, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  if (::access(dir_.c_str(), W_OK) == 0) GTEST_SKIP() << "permissions do not bind this user";
  IniFile ini = IniFile::open(file());
  ini.writeReal("settings", "audioLevel", 0);
  EXPECT_FALSE(ini.close());
  expectUntouched();
}

// The file system refuses the write part-way: the temporary holds half the text.
TEST_F(IniFailedSaveTest, WriteFailsHalfWay) {
  IniFile ini = IniFile::open(file());
  for (int i = 0; i < 200; ++i) ini.writeReal("settings", "key" + std::to_string(i), i + 0.5);

  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit tight = saved;
  tight.rlim_cur = 100;
  auto* const oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
  const bool closed = ini.close();  // nothing else may write files until the limit is back
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_FALSE(closed);
  expectUntouched();
}

TEST_F(IniFailedSaveTest, TargetReplacedByADirectory) {
  IniFile ini = IniFile::open(file());
  ini.writeReal("settings", "audioLevel", 0);
  fs::remove(file());
  fs::create_directory(file());
  EXPECT_FALSE(ini.close());
  EXPECT_TRUE(fs::is_directory(file()));
  EXPECT_EQ(entries(), (std::set<std::string>{"config.ini"}));
}

}  // namespace
}  // namespace engine
