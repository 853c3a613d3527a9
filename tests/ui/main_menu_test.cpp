// The main menu scene: its theme follows the music setting, from the scene's start to its end
// and through the music toggle.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/ironmire_game.hpp"
#include "engine/audio/sound_bank.hpp"
#include "engine/backend/headless/headless_audio.hpp"
#include "engine/backend/headless/headless_platform.hpp"
#include "engine/gfx/sprite_bank.hpp"
#include "engine/io/ini.hpp"
#include "shell/ironmire.hpp"
#include "shell/sound.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using ironmire::kMenuTheme;
using testing_support::TempDir;

// The shipped music, as the game loads it (recipes only: nothing is synthesised headless).
engine::SoundBank shippedMusic() {
  std::vector<std::string> errors;
  engine::SoundBank bank =
      engine::SoundBank::load(fs::path(IRONMIRE_SOURCE_DIR) / "assets/music.json", errors,
                              engine::SoundBank::Synthesis::kOnDemand);
  EXPECT_TRUE(errors.empty()) << errors.front();
  return bank;
}

// The game from its start, on the menu, with ironmire.ini holding `settings` and a level file
// of one empty level per campaign.
class Menu {
 public:
  explicit Menu(const std::string& settings) : music_(shippedMusic()) {
    if (!settings.empty()) dir_.write("ironmire.ini", settings);
    ironmire::Folders folders = ironmire::defaultFolders(dir_.path(), dir_.path());
    folders.aiTypes = fs::path(IRONMIRE_SOURCE_DIR) / "data/ai_types.json";
    folders.maps =
        dir_.write("maps.json", R"({"default": [[{"name": "a", "width": 40, "trenches": []}],
            [{"name": "b", "width": 40, "trenches": []}], [{"name": "c", "width": 40, "trenches": []}],
            [{"name": "d", "width": 40, "trenches": []}], [{"name": "e", "width": 40, "trenches": []}]]})");
    game_ = std::make_unique<ironmire::IronmireGame>(engine::Services{window_, audio_, sprites_},
                                                     folders);
    game_->start();
  }
  ~Menu() { game_.reset(); }  // before the folder goes

  ironmire::Ironmire& game() { return *game_; }
  engine::HeadlessAudio& audio() { return audio_; }
  int themeStarts() const {
    const auto& played = audio_.played();
    return static_cast<int>(std::count(played.begin(), played.end(), kMenuTheme));
  }
  int savedMusic() const {
    return static_cast<int>(
        engine::IniFile::open(dir_.path() / "ironmire.ini").readReal("settings", "musicOn", -1));
  }

 private:
  TempDir dir_;
  engine::SoundBank music_;
  engine::HeadlessWindow window_{1280, 720};
  engine::HeadlessAudio audio_{&music_};
  engine::SpriteBank sprites_;
  std::unique_ptr<ironmire::Ironmire> game_;
};

TEST(MenuTheme, PlaysLoopingFromTheMenusStartWhenMusicIsOnAndStopsAtItsEnd) {
  struct Case {
    const char* what;
    const char* settings;
    bool plays;
    double masterVolume;
  };
  const Case cases[] = {
      {"a first run", "", true, 1.0},
      {"music on", "[settings]\nmusicOn=1\n", true, 1.0},
      {"music off", "[settings]\nmusicOn=0\n", false, 1.0},
      // Sound off silences the theme through the master volume; switched back on, it is there.
      {"sound off, music on", "[settings]\naudioLevel=0\nmusicOn=1\n", true, 0.0},
  };
  for (const Case& c : cases) {
    Menu m(c.settings);
    ASSERT_EQ(m.game().scene().name(), ironmire::kSceneMainMenu) << c.what;
    EXPECT_EQ(m.audio().isPlaying(kMenuTheme), c.plays) << c.what;
    EXPECT_EQ(m.themeStarts(), c.plays ? 1 : 0) << c.what;
    EXPECT_DOUBLE_EQ(m.audio().masterVolume(), c.masterVolume) << c.what;

    // A looping voice: a long stay in the menu does not end it.
    for (int i = 0; i < 120; ++i) {
      m.game().step();
      m.audio().update(1000);
    }
    EXPECT_EQ(m.audio().isPlaying(kMenuTheme), c.plays) << c.what;

    m.game().gotoScene(ironmire::kSceneBattle);
    m.game().step();
    ASSERT_EQ(m.game().scene().name(), ironmire::kSceneBattle) << c.what;
    EXPECT_FALSE(m.audio().isPlaying(kMenuTheme)) << c.what;

    // Back from the battle, the new menu starts it once more.
    m.game().gotoScene(ironmire::kSceneMainMenu);
    m.game().step();
    EXPECT_EQ(m.audio().isPlaying(kMenuTheme), c.plays) << c.what;
    EXPECT_EQ(m.themeStarts(), c.plays ? 2 : 0) << c.what;
  }
}

TEST(MenuTheme, TheMusicToggleStopsAndStartsItAndWritesTheSettingAtOnce) {
  for (const int startsOn : {1, 0}) {
    Menu m("[settings]\nmusicOn=" + std::to_string(startsOn) + "\n");
    ironmire::GameState& st = m.game().state();
    for (int press = 1; press <= 3; ++press) {
      ironmire::toggle_music(m.game(), kMenuTheme);
      const int on = (startsOn + press) % 2;
      EXPECT_EQ(st.Music, on) << startsOn << " press " << press;
      EXPECT_EQ(m.savedMusic(), on) << startsOn << " press " << press;
      EXPECT_EQ(ironmire::music_playing(m.game(), kMenuTheme), on == 1)
          << startsOn << " press " << press;
    }
    // Started again while it plays, it keeps its one voice.
    if (st.Music == 0) ironmire::toggle_music(m.game(), kMenuTheme);
    const int starts = m.themeStarts();
    EXPECT_EQ(ironmire::play_music(m.game(), kMenuTheme), 0u);
    EXPECT_EQ(m.themeStarts(), starts);
  }
}

}  // namespace
