// Data and save directory lookup: the order of the places tried and what qualifies.
#include "engine/io/paths.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "support/temp_dir.hpp"

namespace engine {
namespace {
namespace fs = std::filesystem;

// Saves and restores the two variables the lookups read.
class PathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"IRONMIRE_DATA", "IRONMIRE_HOME"}) {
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

  fs::path dataDir(const std::string& name) {
    const fs::path dir = root_ / name;
    fs::create_directories(dir / "assets");
    std::ofstream(dir / "assets" / "sprites.json") << "{}";
    return dir;
  }
  fs::path plainDir(const std::string& name) {
    fs::create_directories(root_ / name);
    return root_ / name;
  }
  // What the lookup finds near the test binary, if anything; tried before the extras.
  static std::optional<fs::path> besideBinary() {
    const fs::path exe = executableDir();
    for (const fs::path& dir : {exe, exe.parent_path()}) {
      if (fs::is_regular_file(dir / "assets" / "sprites.json")) return dir;
    }
    return std::nullopt;
  }

  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
  testing_support::TempDir temp_{"ironmire-paths"};
  const fs::path& root_ = temp_.path();
};

TEST_F(PathsTest, ExecutableDirHoldsTheRunningBinary) {
  const fs::path dir = executableDir();
  EXPECT_TRUE(dir.is_absolute());
  EXPECT_TRUE(fs::is_directory(dir));
}

TEST_F(PathsTest, CommandLineDirWinsWhenItExistsAndIsFinalWhenGiven) {
  const fs::path good = dataDir("good");
  ::setenv("IRONMIRE_DATA", good.c_str(), 1);
  const fs::path bare = plainDir("bare");  // no assets: the caller reports that
  EXPECT_EQ(findDataDir(bare, {good}), bare);
  EXPECT_EQ(findDataDir(root_ / "nowhere", {good}), std::nullopt);
}

TEST_F(PathsTest, EnvironmentComesBeforeTheBinaryAndTheExtras) {
  const fs::path fromEnv = dataDir("env");
  const fs::path extra = dataDir("extra");
  ::setenv("IRONMIRE_DATA", fromEnv.c_str(), 1);
  EXPECT_EQ(findDataDir(std::nullopt, {extra}), fromEnv);

  // A variable naming a directory without the data is passed over, as is an empty one.
  for (const std::string& value : {plainDir("empty").string(), std::string()}) {
    ::setenv("IRONMIRE_DATA", value.c_str(), 1);
    EXPECT_EQ(findDataDir(std::nullopt, {extra}), besideBinary().value_or(extra)) << value;
  }
}

TEST_F(PathsTest, ExtrasAreTriedInOrderAndMustHoldTheData) {
  const fs::path first = dataDir("first");
  const fs::path second = dataDir("second");
  const fs::path bare = plainDir("bare");
  EXPECT_EQ(findDataDir(std::nullopt, {bare, root_ / "nowhere", first, second}),
            besideBinary().value_or(first));
  EXPECT_EQ(findDataDir(std::nullopt, {second, first}), besideBinary().value_or(second));
  EXPECT_EQ(findDataDir(std::nullopt, {bare}), besideBinary());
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

}  // namespace
}  // namespace engine
