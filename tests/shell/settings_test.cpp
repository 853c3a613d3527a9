// ironmire.ini: defaults of a fresh install, the settings and the options-restart marker, the
// progress that only grows, malformed files, files that cannot be read and writes that fail.
#include "shell/settings.hpp"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "engine/io/ini.hpp"
#include "support/temp_dir.hpp"
#include "support/unprivileged.hpp"

namespace ironmire {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using Progress = std::array<int, kProgressSlots>;

class SettingsTest : public ::testing::Test {
 protected:
  fs::path file() const { return dir_ / kSettingsFile; }
  void writeFile(const std::string& text) const { temp_.write(kSettingsFile, text); }
  std::string readFile() const { return temp_.read(kSettingsFile); }
  double stored(const char* section, const char* key, double fallback = -99) const {
    return engine::IniFile::open(file()).readReal(section, key, fallback);
  }

  // A state whose settings all differ from the defaults, so a load that skips one shows.
  static GameState offState() {
    GameState st;
    st.Sound = st.Music = st.Fullscreen = st.LightingOn = 0;
    return st;
  }

  testing_support::TempDir temp_{"ironmire-settings"};
  const fs::path& dir_ = temp_.path();
};

TEST_F(SettingsTest, FreshInstallGivesDefaultsAndOnlyLevelZeroOpen) {
  for (const bool phone : {false, true}) {
    fs::remove(file());
    GameState st = offState();
    EXPECT_EQ(load_settings(dir_, st, phone), 1) << phone;
    EXPECT_EQ(st.Sound, 1) << phone;
    EXPECT_EQ(st.Music, 1) << phone;
    EXPECT_EQ(st.Fullscreen, 1) << phone;
    EXPECT_EQ(st.LightingOn, phone ? 0 : 1) << phone;
    EXPECT_EQ(load_progress(dir_), Progress{}) << phone;
  }
}

TEST_F(SettingsTest, EachSettingIsWrittenAtOnceAndReadBack) {
  struct Case {
    const char* key;
    int GameState::*field;
  };
  for (const Case c :
       {Case{"audioLevel", &GameState::Sound}, Case{"musicOn", &GameState::Music},
        Case{"fullscreen", &GameState::Fullscreen}, Case{"lighting", &GameState::LightingOn}}) {
    fs::remove(file());
    ASSERT_TRUE(save_setting(dir_, c.key, 0)) << c.key;
    GameState st;
    const int audioLevel = load_settings(dir_, st, /*phone=*/false);
    EXPECT_EQ(st.*c.field, 0) << c.key;
    EXPECT_EQ(audioLevel, st.Sound) << c.key;
    // Turning it back on overwrites the same key; the others keep their defaults.
    ASSERT_TRUE(save_setting(dir_, c.key, 1)) << c.key;
    load_settings(dir_, st, /*phone=*/true);
    EXPECT_EQ(st.*c.field, 1) << c.key;
    EXPECT_EQ(stored("settings", c.key), 1) << c.key;
  }
  // Lighting switched on by hand stays on even on a phone.
  GameState st = offState();
  load_settings(dir_, st, /*phone=*/true);
  EXPECT_EQ(st.LightingOn, 1);
}

TEST_F(SettingsTest, UnknownKeysAreRefusedAndNothingIsWritten) {
  for (const char* key : {"", "skipIntro", "sound", "audioLevelX", "0"}) {
    EXPECT_FALSE(save_setting(dir_, key, 1)) << key;
  }
  EXPECT_FALSE(fs::exists(file()));
}

TEST_F(SettingsTest, OptionsConfirmMarksTheRestartAndTheMenuClearsIt) {
  ASSERT_TRUE(save_fullscreen_choice(dir_, 0));
  EXPECT_EQ(stored("flags", "skipIntro"), 1);
  EXPECT_EQ(stored("settings", "fullscreen"), 0);

  GameState st;
  load_settings(dir_, st, /*phone=*/false);
  EXPECT_EQ(st.Fullscreen, 0);
  EXPECT_EQ(stored("flags", "skipIntro"), 0);
}

TEST_F(SettingsTest, WinsRaiseProgressButNeverLowerIt) {
  struct Case {
    const char* before;  // the "unlock" section's body, or nullptr for no file
    int campaign, map;
    int expected;  // the campaign's progress afterwards
  };
  const Case cases[] = {
      {"2=7\n", 2, 3, 7},                 // an earlier level keeps the higher value
      {"2=2\n", 2, 3, 4},                 // the next level opens
      {nullptr, 2, 3, 4},                 // the first win creates the file
      {"2=3\n", 2, 3, 4},                 // winning the newest level
      {"0=3\nlevelUnlock=5\n", 0, 0, 5},  // the older key still counts
      {"5=999\n", 5, 2000, kMaxProgress},
  };
  for (const Case& c : cases) {
    fs::remove(file());
    if (c.before != nullptr) writeFile(std::string("[unlock]\n") + c.before);
    ASSERT_TRUE(save_progress(dir_, c.campaign, c.map)) << c.before;
    Progress expected{};
    expected[static_cast<std::size_t>(c.campaign)] = c.expected;
    EXPECT_EQ(load_progress(dir_), expected) << (c.before ? c.before : "no file");
  }

  // Campaigns without a progress entry are refused and nothing is written.
  fs::remove(file());
  for (const int campaign : {-1, kProgressSlots}) EXPECT_FALSE(save_progress(dir_, campaign, 1));
  EXPECT_FALSE(fs::exists(file()));
}

TEST_F(SettingsTest, OlderLevelUnlockAndEveryCampaignAreRead) {
  writeFile("[unlock]\n0=3\nlevelUnlock=5\n1=1\n2=2\n3=3\n4=4\n5=24\n");
  EXPECT_EQ(load_progress(dir_), (Progress{5, 1, 2, 3, 4, 24}));
  writeFile("[unlock]\n0=6\nlevelUnlock=2\n");
  EXPECT_EQ(load_progress(dir_)[0], 6);
}

TEST_F(SettingsTest, SilentStartReadsBackAsSoundOff) {
  writeFile("[settings]\naudioLevel=0\n");
  GameState st;
  EXPECT_EQ(load_settings(dir_, st, /*phone=*/false), 0);
  EXPECT_EQ(st.Sound, 0);
  EXPECT_EQ(st.Music, 1);
}

TEST_F(SettingsTest, MalformedFilesGiveDefaults) {
  struct Case {
    std::string text;
    Progress progress;
  };
  const Case cases[] = {
      {std::string("\x00\xff[[\x01=\x80\nunlock\n\xc3", 14), {}},
      {"[settings]\naudioLevel=abc\nmusicOn=\nfullscreen=\"x\"\nlighting=1 1\n"
       "[unlock]\n0=abc\n1=\n",
       {}},
      {"[settings]\naudioLevel=-1\nmusicOn=7\nfullscreen=0.5\nlighting=1e300\n"
       "[unlock]\n0=-4\nlevelUnlock=-9\n1=1e300\n2=3.7\n3=-0.5\n",
       {0, kMaxProgress, 3, 0, 0, 0}},
      {"audioLevel=0\n0=5\n", {}},  // outside any section
  };
  for (const Case& c : cases) {
    writeFile(c.text);
    GameState st = offState();
    EXPECT_EQ(load_settings(dir_, st, /*phone=*/false), 1) << testing::PrintToString(c.text);
    EXPECT_EQ(st.Sound, 1);
    EXPECT_EQ(st.Music, 1);
    EXPECT_EQ(st.Fullscreen, 1);
    EXPECT_EQ(st.LightingOn, 1);
    writeFile(c.text);  // load_settings rewrote the file
    EXPECT_EQ(load_progress(dir_), c.progress) << testing::PrintToString(c.text);
  }

  // A folder where the file should be: defaults, and the first write (the menu's marker) moves
  // the folder aside, whole, before it writes the file.
  fs::remove(file());
  fs::create_directories(file() / "inside");
  GameState st = offState();
  testing::internal::CaptureStderr();
  EXPECT_EQ(load_settings(dir_, st, /*phone=*/true), 1);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(st.LightingOn, 0);
  EXPECT_EQ(load_progress(dir_), Progress{});
  EXPECT_TRUE(save_setting(dir_, "musicOn", 0));
  EXPECT_TRUE(save_progress(dir_, 1, 1));
  EXPECT_TRUE(fs::is_directory(dir_ / (std::string(kSettingsFile) + ".unreadable-1") / "inside"));
  EXPECT_EQ(load_progress(dir_)[1], 2);
}

// A write that cannot be made reports false and leaves the old file exactly as it was.
class SettingsFailedWriteTest : public SettingsTest {
 protected:
  const std::string oldText = "[settings]\naudioLevel=1\n[unlock]\n2=3\n";

  void expectEveryWriteFails(const fs::path& saveDir) {
    EXPECT_FALSE(save_setting(saveDir, "audioLevel", 0));
    EXPECT_FALSE(save_fullscreen_choice(saveDir, 0));
    EXPECT_FALSE(save_progress(saveDir, 2, 9));
  }
};

TEST_F(SettingsFailedWriteTest, ReadOnlyFolderKeepsTheOldFile) {
  writeFile(oldText);
  fs::permissions(dir_, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  if (::access(dir_.c_str(), W_OK) == 0) GTEST_SKIP() << "permissions do not bind this user";
  expectEveryWriteFails(dir_);
  EXPECT_EQ(readFile(), oldText);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 1);
  // Loading still applies the old settings even though clearing the marker fails.
  GameState st = offState();
  EXPECT_EQ(load_settings(dir_, st, /*phone=*/false), 1);
  EXPECT_EQ(load_progress(dir_)[2], 3);
}

TEST_F(SettingsFailedWriteTest, SaveFolderThatCannotBeCreated) {
  writeFile(oldText);
  const fs::path saveDir = file() / "save";  // below a regular file
  expectEveryWriteFails(saveDir);
  EXPECT_EQ(readFile(), oldText);
  GameState st = offState();
  EXPECT_EQ(load_settings(saveDir, st, /*phone=*/false), 1);
  EXPECT_EQ(st.Music, 1);
}

// Every start of the game as far as the save folder goes, with a toggle and a win on the way:
// Boot tidies the folder, the menu reads the settings and the progress (and clears the restart
// marker), the sound is switched off, level 4 of the first campaign is won.
void playASession(const fs::path& saveDir) {
  tidy_save_folder(saveDir);
  GameState st;
  load_settings(saveDir, st, /*phone=*/false);
  load_progress(saveDir);
  save_setting(saveDir, "audioLevel", 0);
  save_progress(saveDir, 0, 4);
  save_record(saveDir, 0, 4, {60, 3, 1});
}

std::string readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A pid that ran and no longer does.
pid_t finishedPid() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return pid;
}

std::string asUtf16le(const std::string& text) {
  std::string out = "\xff\xfe";
  for (const char c : text) {
    out += c;
    out += '\0';
  }
  return out;
}

// A file with the player's progress in it, damaged or placed in every way seen in the field.
// What can be read keeps its progress and takes the toggle and the win; a file not read whole
// is first kept aside byte for byte under a new name (said once, with its fault said once);
// and no later start changes the file again.
TEST_F(SettingsTest, ProgressSurvivesEveryBadFile) {
  const std::string progress = "[settings]\nmusicOn=0\n[unlock]\n0=4\n2=7\n";
  enum class Placed { Plain, Unreadable, ThroughLink, WithStaleTemporaries };
  struct Case {
    const char* name;
    std::string bytes;
    Placed placed;
    const char* fault;  // the fault standard error names; nullptr: read whole, nothing said
    const char* kept;   // the name the file is kept under
  };
  const std::string overlong = std::string(engine::IniFile::kMaxLineBytes + 1, ';') + "\n";
  const Case cases[] = {
      {"no read permission", progress, Placed::Unreadable, "Permission denied", ".unreadable-1"},
      {"a NUL byte", "[settings]\nmusicOn=0\n[unlock]\n0=4\n\0\n2=7\n"s, Placed::Plain, "NUL",
       ".damaged-1"},
      {"UTF-16", asUtf16le(progress), Placed::Plain, "UTF-16", ".damaged-1"},
      {"a byte-order mark", "\xef\xbb\xbf" + progress, Placed::Plain, nullptr, nullptr},
      {"an overlong line", overlong + progress, Placed::Plain, "longer", ".damaged-1"},
      {"text that is not UTF-8", "[settings]\nmusicOn=0\n; caf\xe9 \xff\n[unlock]\n0=4\n2=7\n",
       Placed::Plain, "not UTF-8", ".damaged-1"},
      {"a symbolic link", progress, Placed::ThroughLink, nullptr, nullptr},
      {"an unterminated section header", "[unlock]\n0=4\n2=7\n[settings\nmusicOn=0\n",
       Placed::Plain, nullptr, nullptr},
      {"temporaries of killed saves", progress, Placed::WithStaleTemporaries, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string& bytes = c.bytes;
    const fs::path saveDir = dir_ / c.name;
    fs::create_directories(saveDir);
    const fs::path settings = saveDir / kSettingsFile;
    fs::path real = settings;  // where the bytes are
    if (c.placed == Placed::ThroughLink) {
      fs::create_directories(saveDir / "elsewhere");
      real = saveDir / "elsewhere" / kSettingsFile;
      fs::create_symlink(fs::path("elsewhere") / kSettingsFile, settings);
    }
    std::ofstream(real, std::ios::binary) << bytes;
    std::vector<fs::path> stale;
    if (c.placed == Placed::WithStaleTemporaries) {
      const std::string pid = std::to_string(finishedPid());
      stale = {saveDir / (".ironmire.ini.tmp-" + pid + "-0"),
               saveDir / (".config.ini.tmp-" + pid + "-3-0123456789abcdef")};
      for (const auto& t : stale) std::ofstream(t, std::ios::binary) << "[unlock]\n0=";
    }

    // Three starts; then the progress must read as the row expects, as the same user: the
    // file's own, with the win, or for a file that could not be read, the win alone.
    const Progress expected =
        c.placed == Placed::Unreadable ? Progress{5, 0, 0, 0, 0, 0} : Progress{5, 0, 7, 0, 0, 0};
    std::string afterFirst;
    const auto sessions = [&] {
      for (int i = 0; i < 3; ++i) {
        playASession(saveDir);
        if (i == 0) afterFirst = readBytes(real);
      }
      GameState st;
      load_settings(saveDir, st, /*phone=*/false);
      // (a header without its "]" is dropped: the line under it falls into "unlock")
      const bool musicLost =
          c.placed == Placed::Unreadable || std::string(c.name) == "an unterminated section header";
      return load_progress(saveDir) == expected && st.Sound == 0 &&
             st.Music == (musicLost ? 1 : 0) && load_record(saveDir, 0, 4) == LevelRecord{60, 3, 1};
    };
    testing::internal::CaptureStderr();
    if (c.placed == Placed::Unreadable) {
      ::chmod(real.c_str(), 0);
      const auto ran = testing_support::runUnableToRead(real, sessions);
      if (!ran) {
        testing::internal::GetCapturedStderr();
        std::printf("row \"%s\" not run: this user cannot be kept from reading a file\n", c.name);
        continue;
      }
      EXPECT_TRUE(*ran) << "the settings or the progress did not read as expected";
    } else {
      EXPECT_TRUE(sessions()) << "the progress read "
                              << testing::PrintToString(load_progress(saveDir));
    }
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string now = readBytes(real);

    // (the unreadable row's sessions ran in a child that could not read the file anyway)
    if (c.placed != Placed::Unreadable) {
      EXPECT_EQ(now, afterFirst) << "a later start changed it";
    }
    if (c.fault != nullptr) {
      const fs::path kept = settings.string() + c.kept;
      ::chmod(kept.c_str(), 0600);
      EXPECT_EQ(readBytes(kept), bytes) << "the file was not kept as it was";
      std::istringstream lines(err);
      std::string faultLine, keptLine, more;
      std::getline(lines, faultLine);
      std::getline(lines, keptLine);
      EXPECT_FALSE(std::getline(lines, more)) << err;
      EXPECT_NE(faultLine.find(settings.string()), std::string::npos) << err;
      EXPECT_NE(faultLine.find(c.fault), std::string::npos) << err;
      EXPECT_NE(keptLine.find(kept.string()), std::string::npos) << err;
    } else {
      EXPECT_EQ(err, "");
    }
    if (c.placed == Placed::ThroughLink) {
      EXPECT_TRUE(fs::is_symlink(settings));
    }
    for (const auto& t : stale) EXPECT_FALSE(fs::exists(t)) << t;
  }
}

// Whichever write comes first after a damaged file was read (the menu's marker, a toggle, the
// options' confirm, a win or its record), the progress read from it is written back and the
// file itself kept aside.
TEST_F(SettingsTest, AnyFirstWriteKeepsTheProgressOfADamagedFile) {
  const std::string bytes =
      "[unlock]\n0=4\n\0junk\n2=7\n[records]\n2.1.seconds=80\n"
      "2.1.kills=4\n2.1.deaths=0\n"s;
  const std::function<bool()> writes[] = {
      [&] {
        GameState st;
        load_settings(dir_, st, false);
        return true;
      },
      [&] { return save_setting(dir_, "musicOn", 0); },
      [&] { return save_fullscreen_choice(dir_, 0); },
      [&] { return save_progress(dir_, 0, 1); },
      [&] {
        return save_record(dir_, 3, 0, {10, 1, 1});
      },
  };
  int row = 0;
  for (const auto& write : writes) {
    SCOPED_TRACE(row++);
    for (const auto& e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
    writeFile(bytes);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(write());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(load_progress(dir_), (Progress{4, 0, 7, 0, 0, 0}));
    EXPECT_EQ(load_record(dir_, 2, 1), (LevelRecord{80, 4, 0}));
    EXPECT_EQ(temp_.read(std::string(kSettingsFile) + ".damaged-1"), bytes);
  }
}

// A save that cannot be made says so once on standard error, however many fail, and keeps the
// reason for the screen; a link to a FIFO, a device or a folder is left as it was.
TEST_F(SettingsTest, ASaveThatCannotBeMadeIsToldOnce) {
  struct Case {
    const char* name;
    const char* why;  // a phrase of the reason
  };
  const Case cases[] = {
      {"read-only folder", "cannot be saved in its folder (Permission denied)"},
      {"link to a FIFO", "link to a FIFO"},
      {"link to a device", "link to a device"},
      {"link to a folder", "link to a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = c.name;
    const fs::path saveDir = dir_ / c.name;
    const fs::path elsewhere = dir_ / (name + " target");
    fs::create_directories(saveDir);
    const fs::path settings = saveDir / kSettingsFile;
    if (name == "read-only folder") {
      std::ofstream(settings) << "[unlock]\n0=4\n";
    } else if (name == "link to a FIFO") {
      ASSERT_EQ(::mkfifo(elsewhere.c_str(), 0644), 0);
    } else if (name == "link to a device") {
      if (::mknod(elsewhere.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0) {
        std::printf("row \"%s\" not run: this user cannot make a device node\n", c.name);
        continue;
      }
    } else {
      fs::create_directory(elsewhere);
    }
    if (name != "read-only folder") fs::create_symlink(elsewhere, settings);
    struct stat before {};
    ::lstat(elsewhere.c_str(), &before);

    const auto session = [&] {
      GameState st;
      load_settings(saveDir, st, false);
      bool ok = !save_setting(saveDir, "audioLevel", 0);
      ok = !save_progress(saveDir, 0, 6) && ok;
      ok = !save_record(saveDir, 0, 6, {1, 1, 1}) && ok;
      const std::string fault = save_fault(saveDir);
      return ok && fault.find(settings.string()) != std::string::npos &&
             fault.find(c.why) != std::string::npos;
    };
    testing::internal::CaptureStderr();
    std::optional<bool> ran;
    if (name == "read-only folder") {
      fs::permissions(saveDir, fs::perms::owner_write, fs::perm_options::remove);
      ran = testing_support::runUnableToWrite(saveDir, session);
      fs::permissions(saveDir, fs::perms::owner_write, fs::perm_options::add);
    } else {
      ran = session();
    }
    const std::string err = testing::internal::GetCapturedStderr();
    if (!ran) {
      std::printf("row \"%s\" not run: this user cannot be kept from writing\n", c.name);
      continue;
    }
    EXPECT_TRUE(*ran) << err;
    const auto told = [&err](const std::string& what) {
      std::size_t n = 0;
      for (auto at = err.find(what); at != std::string::npos; at = err.find(what, at + 1)) ++n;
      return n;
    };
    EXPECT_EQ(told("progress cannot be saved"), 1u) << err;
    if (name == "read-only folder") {
      EXPECT_EQ(readBytes(settings), "[unlock]\n0=4\n");
    } else {
      EXPECT_TRUE(fs::is_symlink(settings));
      struct stat after {};
      ASSERT_EQ(::lstat(elsewhere.c_str(), &after), 0);
      EXPECT_EQ(after.st_mode, before.st_mode);
      EXPECT_EQ(after.st_ino, before.st_ino);
    }
  }
  EXPECT_EQ(save_fault(dir_), "") << "a folder where every save succeeded";
}

}  // namespace
}  // namespace ironmire
