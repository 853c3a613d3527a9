// IniFile: defaults for missing and malformed files, damaged files read line by line, files
// not read whole moved aside before a save, number parsing and formatting, saves through links
// only to regular files, and the atomic save that leaves the old file whole when writing fails
// and tidies what killed saves left.
#include "engine/io/ini.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdint>
#include <fstream>
#include <limits>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"
#include "support/unprivileged.hpp"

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

// A damaged file is read line by line: what parses is kept, the damaged lines are skipped and
// fault() says which. The first save moves the file aside untouched, under a new name beside
// it, and writes what was read with the new value in its place.
TEST_F(IniFileTest, DamagedFilesKeepEveryLineThatParses) {
  const std::string overlong = "; " + std::string(IniFile::kMaxLineBytes, 'x') + "\n";
  struct Case {
    const char* name;
    std::string bytes;
    const char* fault;  // a phrase of fault(); "" when the file reads whole
  };
  const Case cases[] = {
      {"a NUL byte", "[settings]\naudioLevel=0\n\0[x]\n[unlock]\n0=5\n"s,
       "line 3 holds a NUL byte"},
      {"bytes that are not UTF-8", "[settings]\n; caf\xe9\naudioLevel=0\n[unlock]\n0=5\xff\n0=5\n",
       "2 lines that cannot be read (line 2 holds bytes that are not UTF-8)"},
      {"an overlong line", "[settings]\naudioLevel=0\n" + overlong + "[unlock]\n0=5\n",
       "line 3 is longer"},
      {"a cut-short character", "[settings]\naudioLevel=0\n[unlock]\n0=5\n\xc3", "line 5"},
      {"UTF-16 little-endian",
       utf16("\xff\xfe", "[settings]\naudioLevel=0\n[unlock]\n0=5\n", false), "is UTF-16 text"},
      {"UTF-16 big-endian",
       utf16("\xfe\xff", "[settings]\r\naudioLevel=0\r\n[unlock]\r\n0=5\r\n", true),
       "is UTF-16 text"},
      {"UTF-16 without its mark", utf16("", "[settings]\naudioLevel=0\n[unlock]\n0=5\n", false),
       "is UTF-16 text"},
      {"UTF-32",
       "\xff\xfe\0\0"s +
           [] {
             std::string out;
             for (const char c : "[settings]\naudioLevel=0\n[unlock]\n0=5\n"s) out += c + "\0\0\0"s;
             return out;
           }(),
       "is UTF-32 text"},
      {"byte-order marks", "\xef\xbb\xbf[settings]\naudioLevel=0\n\xef\xbb\xbf[unlock]\n0=5\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = file(std::string(c.name) + ".ini");
    writeText(path, c.bytes);
    ::chmod(path.c_str(), 0640);
    const bool damaged = *c.fault != '\0';
    {
      IniFile ini = IniFile::open(path);
      EXPECT_EQ(ini.reading(), damaged ? IniFile::Reading::Damaged : IniFile::Reading::Whole);
      EXPECT_NE(ini.fault().find(c.fault), std::string::npos) << ini.fault();
      EXPECT_EQ(ini.readReal("settings", "audioLevel", 1), 0);
      EXPECT_EQ(ini.readReal("unlock", "0", 0), 5);
      ini.writeReal("unlock", "1", 2);
      ASSERT_TRUE(ini.close()) << ini.saveFault();
      EXPECT_EQ(ini.keptAs().empty(), !damaged);
    }
    fs::path kept = path;
    kept += ".damaged-1";
    EXPECT_EQ(fs::exists(kept), damaged);
    if (damaged) {
      EXPECT_EQ(readText(kept), c.bytes) << "kept byte for byte";
    }
    const IniFile again = IniFile::open(path);
    EXPECT_EQ(again.reading(), IniFile::Reading::Whole) << again.fault();
    EXPECT_EQ(again.readReal("settings", "audioLevel", 1), 0);
    EXPECT_EQ(again.readReal("unlock", "0", 0), 5);
    EXPECT_EQ(again.readReal("unlock", "1", 0), 2);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the new file keeps the old one's permissions";
  }
}

// A file that cannot be read at all opens as empty and says why; the first save moves it aside
// to a name of its own (never over an older one kept before) and writes a new file.
TEST_F(IniFileTest, UnreadableFilesAreMovedAsideNeverReplaced) {
  struct Case {
    const char* name;
    std::string bytes;  // written as the file; empty for the rows that make something else
    const char* fault;  // a phrase of fault()
  };
  const Case cases[] = {
      {"too large", "[s]\nk=5\n" + std::string(IniFile::kMaxBytes, ';'), "larger"},
      {"no read permission", "[s]\nk=5\n", "Permission denied"},
      {"a folder", "", "is a folder"},
      {"a FIFO", "", "is a FIFO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path sub = dir_ / c.name;
    fs::create_directories(sub);
    const fs::path path = sub / "ironmire.ini";
    const std::string name = c.name;
    // An older copy kept aside is never replaced: the new one takes the next name.
    writeText(sub / "ironmire.ini.unreadable-1", "older");
    const auto make = [&] {
      if (name == "a folder") {
        fs::create_directory(path);
        writeText(path / "inside", "x");
      } else if (name == "a FIFO") {
        ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
      } else {
        writeText(path, c.bytes);
      }
    };
    make();
    const auto session = [&] {
      IniFile ini = IniFile::open(path);
      bool ok = ini.reading() == IniFile::Reading::Unreadable &&
                ini.fault().find(c.fault) != std::string::npos && ini.readReal("s", "k", 7) == 7;
      ini.writeReal("s", "k", 1);
      ok = ini.close() && ok;
      ok = ok && ini.keptAs() == sub / "ironmire.ini.unreadable-2";
      const IniFile again = IniFile::open(path);
      return ok && again.reading() == IniFile::Reading::Whole && again.readReal("s", "k", 7) == 1;
    };
    if (name == "no read permission") {
      ::chmod(path.c_str(), 0);
      const auto ran = testing_support::runUnableToRead(path, session);
      if (!ran) {
        std::printf("row \"%s\" not run: this user cannot be kept from reading a file\n", c.name);
        continue;
      }
      EXPECT_TRUE(*ran);
    } else {
      EXPECT_TRUE(session());
    }
    const fs::path kept = sub / "ironmire.ini.unreadable-2";
    EXPECT_EQ(readText(sub / "ironmire.ini.unreadable-1"), "older");
    if (name == "a folder") {
      EXPECT_EQ(readText(kept / "inside"), "x");
    } else if (name == "a FIFO") {
      struct stat st {};
      ASSERT_EQ(::lstat(kept.c_str(), &st), 0);
      EXPECT_TRUE(S_ISFIFO(st.st_mode));
    } else {
      ::chmod(kept.c_str(), 0600);
      EXPECT_EQ(readText(kept), c.bytes);
    }
    EXPECT_EQ(IniFile::open(path).readReal("s", "k", 7), 1);
  }
}

// A save folder where nothing can be moved aside: the file is left as it was and the save
// says why.
TEST_F(IniFileTest, AFileThatCannotBeMovedAsideIsLeftAsItWas) {
  const std::string bytes = "[s]\nk=5\n\0"s;
  writeText(file(), bytes);
  const auto session = [&] {
    IniFile ini = IniFile::open(file());
    ini.writeReal("s", "k", 1);
    return !ini.close() && ini.saveFault().find("moved aside") != std::string::npos;
  };
  fs::permissions(dir_, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  std::optional<bool> ran;
  if (::access(dir_.c_str(), W_OK) != 0) {
    ran = session();
  } else {
    // As root: the folder binds only a user without root.
    ::chmod(file().c_str(), 0644);
    const pid_t child = ::fork();
    if (child == 0) ::_exit(::setgid(65534) == 0 && ::setuid(65534) == 0 && session() ? 0 : 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    ran = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  fs::permissions(dir_, fs::perms::owner_write, fs::perm_options::add);
  EXPECT_TRUE(*ran);
  EXPECT_EQ(readText(file()), bytes);
  EXPECT_EQ(entries(), (std::set<std::string>{"config.ini"}));
}

// A link is written through only to a regular file. One to a device, a FIFO, a folder, to
// nothing or in a loop reads as empty, and no save touches the link or what it names.
TEST_F(IniFileTest, LinksToAnythingButAFileAreNeverWritten) {
  const fs::path elsewhere = dir_ / "elsewhere";
  fs::create_directories(elsewhere);
  struct Case {
    const char* name;
    const char* fault;
  };
  const Case cases[] = {
      {"fifo", "link to a FIFO"},     {"folder", "link to a folder"},
      {"device", "link to a device"}, {"dangling", "link to nothing"},
      {"loop", "symbolic links"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = c.name;
    const fs::path target = elsewhere / name;
    const fs::path link = file(name + ".ini");
    if (name == "fifo") {
      ASSERT_EQ(::mkfifo(target.c_str(), 0644), 0);
    } else if (name == "folder") {
      fs::create_directory(target);
    } else if (name == "device") {
      // A null device of our own, so that a fault here could harm only the test's folder.
      if (::mknod(target.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0) {
        std::printf("row \"device\" not run: this user cannot make a device node\n");
        continue;
      }
    }
    fs::create_symlink(name == "loop" ? fs::path(link.filename()) : target, link);
    struct stat before {};
    const bool targetExists = ::lstat(target.c_str(), &before) == 0;
    {
      IniFile ini = IniFile::open(link);
      EXPECT_EQ(ini.reading(), IniFile::Reading::Refused);
      EXPECT_NE(ini.fault().find(c.fault), std::string::npos) << ini.fault();
      ini.writeReal("s", "k", 1);
      EXPECT_FALSE(ini.close());
      EXPECT_NE(ini.saveFault().find(c.fault), std::string::npos) << ini.saveFault();
      ini.writeReal("s", "k", 2);
    }  // nor the destructor's save
    EXPECT_TRUE(fs::is_symlink(link));
    struct stat after {};
    EXPECT_EQ(::lstat(target.c_str(), &after) == 0, targetExists);
    if (targetExists) {
      EXPECT_EQ(after.st_mode, before.st_mode);
      EXPECT_EQ(after.st_ino, before.st_ino) << "what the link names was replaced";
      EXPECT_EQ(after.st_rdev, before.st_rdev);
    }
    EXPECT_EQ(IniFile::removeStaleTemporaries(link), 0);
  }
  for (const auto& folder : {dir_, elsewhere}) {
    for (const auto& e : fs::directory_iterator(folder)) {
      EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
    }
  }
}

// A save replaces the regular file a link names, however it names it; the link stays as it
// was.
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
      // (bytes that are not UTF-8 are damage the first save leaves behind)
      if (i > 0 || body.find('\xfe') == std::string::npos) {
        EXPECT_EQ(ini.fault(), "");
      }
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
  writeText(dir_ / "real" / "linked.ini", "[s]\n");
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
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "real"), fs::directory_iterator{}), 1);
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
