// IniFile: defaults for missing and malformed files, files that cannot be read and are kept,
// number parsing and formatting, saves through symbolic links, and the atomic save that leaves
// the old file whole when writing fails and tidies what killed saves left.
#include "engine/io/ini.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdint>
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
using namespace std::string_literals;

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

// ASCII `text` as UTF-16 after the byte-order mark `mark`.
std::string utf16(const std::string& mark, const std::string& text, bool bigEndian) {
  std::string out = mark;
  for (const char c : text) {
    out += bigEndian ? '\0' : c;
    out += bigEndian ? c : '\0';
  }
  return out;
}

// A file that exists but cannot be read whole reads as empty, says why, and survives every
// save until the caller allows replacing it.
TEST_F(IniFileTest, UnreadableFilesAreKeptUntilReplacingIsAllowed) {
  struct Case {
    const char* name;
    std::string bytes;  // written as the file; empty for the rows that make something else
    const char* fault;  // a word of fault()
  };
  const Case cases[] = {
      {"a NUL byte", "[settings]\naudioLevel=0\n\0[unlock]\n0=5\n"s, "NUL byte at offset 24"},
      {"UTF-16 little-endian", utf16("\xff\xfe", "[s]\nk=5\n", false), "UTF-16"},
      {"UTF-16 big-endian", utf16("\xfe\xff", "[s]\nk=5\n", true), "UTF-16"},
      {"UTF-16 without its mark", utf16("", "[s]\nk=5\n", false), "NUL byte at offset 1"},
      {"UTF-32", "\xff\xfe\0\0[\0\0\0"s, "UTF-32"},
      {"too large", "[s]\nk=5\n" + std::string(IniFile::kMaxBytes, ';'), "larger"},
      {"no read permission", "[s]\nk=5\n", "Permission denied"},
      {"a folder", "", "folder"},
      {"a FIFO", "", "not a regular file"},
      {"a loop of links", "", "symbolic links"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = file(std::string(c.name) + ".ini");
    const std::string name = c.name;
    if (name == "a folder") {
      fs::create_directory(path);
    } else if (name == "a FIFO") {
      ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    } else if (name == "a loop of links") {
      fs::create_symlink(path.filename(), path);
    } else {
      writeText(path, c.bytes);
    }
    if (name == "no read permission") {
      ::chmod(path.c_str(), 0);
      if (::access(path.c_str(), R_OK) == 0) {
        std::printf("row \"%s\" not run: permissions do not bind this user\n", c.name);
        fs::remove(path);
        continue;
      }
    }
    const auto before = entries();
    {
      IniFile ini = IniFile::open(path);
      EXPECT_NE(ini.fault().find(c.fault), std::string::npos) << ini.fault();
      EXPECT_EQ(ini.readReal("s", "k", 7), 7);
      ini.writeReal("s", "k", 1);
      EXPECT_FALSE(ini.close());
      ini.writeReal("s", "k", 2);
    }  // nor does the destructor's save replace it
    EXPECT_EQ(entries(), before);
    if (!c.bytes.empty()) {
      ::chmod(path.c_str(), 0600);
      EXPECT_EQ(readText(path), c.bytes);
      ::chmod(path.c_str(), 0);
    }

    IniFile ini = IniFile::open(path);
    ini.replaceUnreadable();
    ini.writeReal("s", "k", 3);
    if (c.bytes.empty()) {
      // A folder is never replaced by a file; the loop has no end to replace; a FIFO may be.
      EXPECT_EQ(ini.close(), name == "a FIFO");
    } else {
      EXPECT_TRUE(ini.close());
      EXPECT_EQ(ini.fault(), "");
      const IniFile again = IniFile::open(path);
      EXPECT_EQ(again.fault(), "");
      EXPECT_EQ(again.readReal("s", "k", 7), 3);
    }
  }
}

// Whoever replaces a file may read it again: the owner's read permission is added.
TEST_F(IniFileTest, ASaveLeavesTheFileReadableByItsOwner) {
  writeText(file(), "[s]\nk=1\n");
  ::chmod(file().c_str(), 0220);
  IniFile ini = IniFile::open(file());
  ini.replaceUnreadable();
  ini.writeReal("s", "k", 2);
  ASSERT_TRUE(ini.close());
  struct stat st {};
  ASSERT_EQ(::stat(file().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0620u);
}

// A save replaces the file a link names, however it names it; the link stays as it was.
TEST_F(IniFileTest, SymbolicLinksAreWrittenThrough) {
  struct Case {
    const char* name;
    fs::path link;    // what the save is given
    fs::path target;  // the file that takes the text
    bool exists;      // the target is there before the save
  };
  fs::create_directories(dir_ / "real");
  const Case cases[] = {
      {"a relative link", file("rel.ini"), dir_ / "real" / "rel.ini", true},
      {"an absolute link", file("abs.ini"), dir_ / "real" / "abs.ini", true},
      {"a chain of two", file("chain.ini"), dir_ / "real" / "chain.ini", true},
      {"a dangling link", file("dangling.ini"), dir_ / "real" / "dangling.ini", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = c.name;
    if (c.exists) {
      writeText(c.target, "[keep]\nname=mine\n");
      ::chmod(c.target.c_str(), 0600);
    }
    if (name == "an absolute link") {
      fs::create_symlink(c.target, c.link);
    } else if (name == "a chain of two") {
      fs::create_symlink(fs::path("real") / "chain.ini", file("middle.ini"));
      fs::create_symlink("middle.ini", c.link);
    } else {
      fs::create_symlink(fs::path("real") / c.target.filename(), c.link);
    }
    const fs::path linkTarget = fs::read_symlink(c.link);
    {
      IniFile ini = IniFile::open(c.link);
      EXPECT_EQ(ini.fault(), "");
      ini.writeReal("s", "k", 4);
      EXPECT_TRUE(ini.close());
    }
    EXPECT_TRUE(fs::is_symlink(c.link));
    EXPECT_EQ(fs::read_symlink(c.link), linkTarget);
    EXPECT_EQ(IniFile::open(c.target).readReal("s", "k", 0), 4);
    if (c.exists) {
      EXPECT_NE(readText(c.target).find("name=mine"), std::string::npos);
      struct stat st {};
      ASSERT_EQ(::stat(c.target.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
  }
  for (const auto& folder : {dir_, dir_ / "real"}) {
    for (const auto& e : fs::directory_iterator(folder)) {
      EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
    }
  }
}

// A malformed line is kept or dropped by a save, and later saves change nothing more: the file
// never grows from saving the same values.
TEST_F(IniFileTest, MalformedLinesAreNeverMultiplied) {
  std::vector<std::string> bodies = {
      "[unlock]\n0=5\n[settings\naudioLevel=0\n",
      "[settings\n",
      "[unlock]\n0=5\n  [ settings \r\naudioLevel=0\r\n",
      "[unlock]\r0=5\r[flags\rskipIntro=1\r",
      "[\n]\n[unlock]\n0=5\n",
      "[a]]\nk=1\n[b] [c\nk=2\n",
      "; head\n[x\n; note\n[unlock]\n0=5\n",
      "junk line\n=5\n[unlock]\n0=5\n0=6\nkey only\n",
      "\xef\xbb\xbf[unlock]\n0=5\n",
      // Found by fuzzing: a comment above the first section gained blank lines at a save, and
      // a key saved first whose name begins with a UTF-16 byte-order mark made the file
      // unreadable to the next start.
      "# note\n[settings]\n0=5\n[unlock]\n0=5\n",
      "[settings\n\xfe\xffk=1\n[unlock]\n0=5\n",
      "\xef\xbb\xbf[sng\n\xef\xbb\xbf[sng\nOn=0\nOn=0\n",  // a broken header behind a second mark
      // Broken headers behind marks that take SimpleIni several saves to take apart.
      "\xef\xbb\xbf[ttingingscON0\n\xef\xbb\xbf[ttingingscON0\n\xef\xbb\xbf[ttingingscON0\n"
      "sctingingsngingscON0\n\xef\xbb\xbf[ttinging\xef\xbb\xbf[ttingingscON0\n"
      "sctingingsngingscON0\n\xef\xbb\xbf[ttingingscONcOn=\x1a"
      "3\nOscOn=\x1a"
      "3\n",
  };
  // A mark before each of many broken headers: each one comes first once those before it are
  // dropped (found by fuzzing).
  std::string marked;
  for (int i = 0; i < 40; ++i) marked += "\xef\xbb\xbf[see\n";
  bodies.push_back(marked + "[unlock]\n0=5\n");
  for (const auto& body : bodies) {
    SCOPED_TRACE(testing::PrintToString(body));
    writeText(file(), body);
    std::vector<std::string> saved;
    for (int i = 0; i < 3; ++i) {
      IniFile ini = IniFile::open(file());
      EXPECT_EQ(ini.fault(), "");
      ini.writeReal("flags", "skipIntro", 0);
      ASSERT_TRUE(ini.close());
      saved.push_back(readText(file()));
    }
    EXPECT_EQ(saved[1], saved[0]);
    EXPECT_EQ(saved[2], saved[0]);
    if (body.find("0=5") != std::string::npos) {
      EXPECT_EQ(IniFile::open(file()).readReal("unlock", "0", 0),
                body.find("0=6") != std::string::npos ? 6 : 5);
    }
  }

  // The same over many generated texts made of the characters that matter to the reader: the
  // first save writes what every later save writes.
  const std::string alphabet = "[]=;#\n\r \t\"a0<\\";
  std::uint32_t state = 12345;
  const auto next = [&state] { return (state = state * 1664525u + 1013904223u) >> 8; };
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    for (std::uint32_t n = next() % 30; n > 0; --n) text += alphabet[next() % alphabet.size()];
    IniFile ini = IniFile::fromText(text);
    if (i % 2 == 0) ini.writeReal("a", "0", 1);
    const std::string once = ini.text();
    ASSERT_EQ(IniFile::fromText(once).text(), once) << testing::PrintToString(text);
  }
}

TEST_F(IniFileTest, TextInMemoryReadsAsAFileDoes) {
  const IniFile good = IniFile::fromText("[Unlock]\n0 = 5\n[s\nk=1\n");
  EXPECT_EQ(good.fault(), "");
  EXPECT_EQ(good.readReal("unlock", "0", 0), 5);
  EXPECT_FALSE(good.hasKey("s", "k"));
  EXPECT_EQ(good.text(), "[Unlock]\n0=5\nk=1\n");

  IniFile bad = IniFile::fromText("[unlock]\n0=5\0"s);
  EXPECT_NE(bad.fault().find("NUL"), std::string::npos);
  EXPECT_EQ(bad.readReal("unlock", "0", 0), 0);
  bad.writeReal("unlock", "0", 2);
  EXPECT_EQ(bad.text(), "[unlock]\n0=2\n");
  EXPECT_FALSE(bad.close());  // nowhere to save
  EXPECT_EQ(entries(), std::set<std::string>{});
}

// Finished saves leave nothing; killed ones leave a temporary named for their process. Those
// of processes that are gone are removed, and any too old to be a running save.
TEST_F(IniFileTest, StaleTemporariesOfKilledSavesAreRemoved) {
  const pid_t gone = [] {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
  }();
  const std::string dead = std::to_string(gone);
  const std::string alive = std::to_string(::getpid());
  fs::create_directories(dir_ / "real");
  writeText(file(), "[s]\nk=1\n");
  fs::create_symlink(fs::path("real") / "linked.ini", file("link.ini"));
  const std::string oldTemp = ".config.ini.tmp-" + alive + "-7-0123456789abcdef";
  const std::set<std::string> removed = {".config.ini.tmp-" + dead + "-0",
                                         ".config.ini.tmp-" + dead + "-12-00ff00ff00ff00ff",
                                         oldTemp};  // made two hours old below
  const std::set<std::string> kept = {
      "config.ini",
      ".config.ini.tmp-" + alive + "-8-0123456789abcdef",  // a save running now
      ".ironmire.ini.tmp-" + dead + "-0",                  // another file's
      ".config.ini.tmp-x-0",                               // not a name saves make
      ".config.ini.tmp-" + dead,
      "config.ini.tmp-" + dead + "-0",
      "link.ini",
      "real",
  };
  for (const auto& name : removed) writeText(file(name), "[s]\nk=");
  for (const auto& name : kept) {
    if (!fs::exists(file(name)) && !fs::is_symlink(file(name))) writeText(file(name), "[s]\n");
  }
  fs::create_directory(file(".config.ini.tmp-" + dead + "-9"));  // not a file
  const timeval twoHoursAgo[2] = {{::time(nullptr) - 7200, 0}, {::time(nullptr) - 7200, 0}};
  ASSERT_EQ(::utimes(file(oldTemp).c_str(), twoHoursAgo), 0);
  writeText(dir_ / "real" / (".linked.ini.tmp-" + dead + "-0"), "[s]\n");

  EXPECT_EQ(IniFile::removeStaleTemporaries(file()), 3);
  auto expected = kept;
  expected.insert(".config.ini.tmp-" + dead + "-9");
  EXPECT_EQ(entries(), expected);
  EXPECT_EQ(readText(file()), "[s]\nk=1\n");

  // Through a link, beside its target.
  EXPECT_EQ(IniFile::removeStaleTemporaries(file("link.ini")), 1);
  EXPECT_TRUE(fs::is_empty(dir_ / "real"));
}

// A leftover with the very name this process would use next, as a killed process of the same
// pid leaves, does not stop a save.
TEST_F(IniFileTest, ALeftoverOfTheSamePidDoesNotBlockASave) {
  const std::string pid = std::to_string(::getpid());
  for (int n = 0; n < 1000; ++n) {
    writeText(file(".config.ini.tmp-" + pid + "-" + std::to_string(n)), "");
  }
  IniFile ini = IniFile::open(file());
  ini.writeReal("s", "k", 1);
  EXPECT_TRUE(ini.close());
  EXPECT_EQ(IniFile::open(file()).readReal("s", "k", 0), 1);
}

}  // namespace
}  // namespace engine
