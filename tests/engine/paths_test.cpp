// Data, save and cache directory lookup: the order of the places tried and what qualifies.
#include "engine/io/paths.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "support/temp_dir.hpp"

namespace engine {
namespace {
namespace fs = std::filesystem;

// Saves and restores the variables the lookups read.
class PathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name :
         {"IRONMIRE_DATA", "IRONMIRE_HOME", "IRONMIRE_CACHE", "XDG_CACHE_HOME", "HOME"}) {
      const char* v = std::getenv(name);
      saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
      ::unsetenv(name);
    }
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }

  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The four places of the lookup, laid out as an install would be: prefix/bin holds the game,
// prefix/share/ironmire its data, and the folders named by the flag and the variable lie
// elsewhere; the prefix itself is no place to look. A place "holds" the data when it has
// assets/sprites.json.
enum Place { kFlag, kEnv, kBeside, kShare, kPrefix, kNone };

struct Layout {
  explicit Layout(const fs::path& root)
      : places{root / "flag", root / "env", root / "prefix" / "bin",
               root / "prefix" / "share" / "ironmire", root / "prefix"} {
    for (const fs::path& dir : places) fs::create_directories(dir);
  }
  const fs::path& at(Place p) const { return places[p]; }
  void fill(Place p) const {
    fs::create_directories(at(p) / "assets");
    std::ofstream(at(p) / "assets" / "sprites.json") << "{}";
  }
  std::array<fs::path, kNone> places;
};

const fs::path kShareFromBin = "../share/ironmire";

TEST_F(PathsTest, DataLookupTriesFlagEnvironmentBesideTheGameThenTheShareFolder) {
  enum class Flag { kNone, kGiven, kMissing };  // no flag; the flag folder; a folder not there
  enum class Env { kUnset, kSet, kEmpty, kMissing };
  struct Case {
    const char* what;
    Flag flag;
    Env env;
    std::vector<Place> holding;  // the places that hold the data
    Place found;                 // kNone: nothing found
  };
  // A named folder is taken even bare (the caller reports what it lacks); one not there ends
  // the search. A variable naming no folder, or one without the data, is passed over.
  const Case cases[] = {
      {"the flag first", Flag::kGiven, Env::kSet, {kFlag, kEnv, kBeside, kShare}, kFlag},
      {"a bare named folder", Flag::kGiven, Env::kSet, {kEnv, kBeside, kShare}, kFlag},
      {"a named folder not there", Flag::kMissing, Env::kSet, {kEnv, kBeside, kShare}, kNone},
      {"then the variable", Flag::kNone, Env::kSet, {kEnv, kBeside, kShare}, kEnv},
      {"a variable without the data", Flag::kNone, Env::kSet, {kBeside, kShare}, kBeside},
      {"an empty variable", Flag::kNone, Env::kEmpty, {kBeside, kShare}, kBeside},
      {"a variable naming nothing", Flag::kNone, Env::kMissing, {kShare}, kShare},
      {"then beside the game", Flag::kNone, Env::kUnset, {kBeside, kShare}, kBeside},
      {"then the share folder", Flag::kNone, Env::kUnset, {kShare}, kShare},
      {"the variable before the share", Flag::kNone, Env::kSet, {kEnv, kShare}, kEnv},
      {"never the folder above the game", Flag::kNone, Env::kUnset, {kPrefix}, kNone},
      {"nowhere", Flag::kNone, Env::kSet, {}, kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const testing_support::TempDir root{"ironmire-paths"};
    const Layout layout(root.path());
    for (Place p : c.holding) layout.fill(p);

    std::optional<fs::path> cli;
    if (c.flag == Flag::kGiven) cli = layout.at(kFlag);
    if (c.flag == Flag::kMissing) cli = root.path() / "nowhere";
    switch (c.env) {
      case Env::kUnset:
        ::unsetenv("IRONMIRE_DATA");
        break;
      case Env::kSet:
        ::setenv("IRONMIRE_DATA", layout.at(kEnv).c_str(), 1);
        break;
      case Env::kEmpty:
        ::setenv("IRONMIRE_DATA", "", 1);
        break;
      case Env::kMissing:
        ::setenv("IRONMIRE_DATA", (root.path() / "gone").c_str(), 1);
        break;
    }

    const std::optional<fs::path> found = findDataDir(cli, layout.at(kBeside), kShareFromBin);
    if (c.found == kNone) {
      EXPECT_EQ(found, std::nullopt);
    } else {
      EXPECT_EQ(found, layout.at(c.found));
    }
  }
}

TEST_F(PathsTest, CandidatesAreTheEnvironmentThenPlacesTakenFromTheGamesFolder) {
  const fs::path bin = "/opt/moved/bin";
  EXPECT_EQ(dataDirCandidates(bin, kShareFromBin),
            (std::vector<fs::path>{bin, "/opt/moved/share/ironmire"}));
  ::setenv("IRONMIRE_DATA", "/srv/ironmire-data", 1);
  EXPECT_EQ(dataDirCandidates(bin, kShareFromBin),
            (std::vector<fs::path>{"/srv/ironmire-data", bin, "/opt/moved/share/ironmire"}));
  ::setenv("IRONMIRE_DATA", "", 1);
  EXPECT_EQ(dataDirCandidates(bin, kShareFromBin).size(), 2u);
}

TEST_F(PathsTest, OnlyTheSpriteManifestMakesADataFolder) {
  const testing_support::TempDir root{"ironmire-paths"};
  fs::create_directories(root.path() / "a" / "assets" / "sprites.json");  // a folder, not a file
  fs::create_directories(root.path() / "b" / "data");
  std::ofstream(root.path() / "b" / "data" / "maps.json") << "{}";
  fs::create_directories(root.path() / "c" / "assets");
  std::ofstream(root.path() / "c" / "assets" / "sprites.json") << "";
  EXPECT_FALSE(holdsData(root.path() / "a"));
  EXPECT_FALSE(holdsData(root.path() / "b"));
  EXPECT_TRUE(holdsData(root.path() / "c"));  // its faults are the loader's to report
  EXPECT_FALSE(holdsData(root.path() / "none"));
}

TEST_F(PathsTest, ExecutableDirHoldsTheRunningBinary) {
  const fs::path dir = executableDir();
  EXPECT_TRUE(dir.is_absolute());
  EXPECT_TRUE(fs::is_regular_file(dir / "ironmire_tests"));
}

TEST_F(PathsTest, SaveDirPrefersCommandLineThenEnvironment) {
  const fs::path platform = "/home/someone/.local/share/ironmire";
  EXPECT_EQ(findSaveDir(std::nullopt, platform), platform);
  ::setenv("IRONMIRE_HOME", "", 1);
  EXPECT_EQ(findSaveDir(std::nullopt, platform), platform);
  ::setenv("IRONMIRE_HOME", "/tmp/ironmire-home", 1);
  EXPECT_EQ(findSaveDir(std::nullopt, platform), fs::path("/tmp/ironmire-home"));
  EXPECT_EQ(findSaveDir(fs::path("saves"), platform), fs::path("saves"));
}

TEST_F(PathsTest, CacheDirIsTheGamesVariableThenXdgThenTheHomeFolder) {
  struct Case {
    const char* game;  // IRONMIRE_CACHE; null: unset
    const char* xdg;   // XDG_CACHE_HOME
    const char* home;  // HOME
    const char* found;
  };
  const Case cases[] = {
      {"/scratch/c", "/xdg", "/home/p", "/scratch/c"},
      {"", "/xdg", "/home/p", "/xdg/ironmire"},
      {nullptr, "/xdg", "/home/p", "/xdg/ironmire"},
      {nullptr, "relative/xdg", "/home/p", "/home/p/.cache/ironmire"},
      {nullptr, "", "/home/p", "/home/p/.cache/ironmire"},
      {nullptr, nullptr, "/home/p", "/home/p/.cache/ironmire"},
      {nullptr, nullptr, "relative-home", ""},
      {nullptr, nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    const std::pair<const char*, const char*> vars[] = {
        {"IRONMIRE_CACHE", c.game}, {"XDG_CACHE_HOME", c.xdg}, {"HOME", c.home}};
    for (const auto& [name, value] : vars) {
      if (value) {
        ::setenv(name, value, 1);
      } else {
        ::unsetenv(name);
      }
    }
    EXPECT_EQ(findCacheDir(), fs::path(c.found))
        << (c.game ? c.game : "-") << " " << (c.xdg ? c.xdg : "-") << " "
        << (c.home ? c.home : "-");
  }
}

}  // namespace
}  // namespace engine
