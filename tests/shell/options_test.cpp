// The options screen's services: the resolution button's steps, "Back" saving the full-screen
// choice and restarting into the chosen size and mode, F11 / Alt+Enter, and the "fullscreen"
// setting deciding over config.ini's flag at start.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/ironmire_game.hpp"
#include "engine/backend/headless/headless_audio.hpp"
#include "engine/backend/headless/headless_platform.hpp"
#include "engine/gfx/sprite_bank.hpp"
#include "engine/io/ini.hpp"
#include "shell/display.hpp"
#include "shell/ironmire.hpp"
#include "shell/settings.hpp"
#include "support/temp_dir.hpp"

namespace ironmire {
namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

// Runs the options functions, the first on a bare state and the rest on a game with a headless
// window and a temporary save folder, then compares the window, the state and the ini files on
// disk. The constructor calls start(), so a test writes its config.ini and ironmire.ini before
// building this struct. A choice reaches the window in two ways: confirm_settings stores it and
// the next step restarts into it, while toggle_fullscreen acts at once.
struct Started {
  engine::HeadlessWindow window;
  engine::HeadlessAudio audio{nullptr};
  engine::SpriteBank sprites;
  // Declared last because it is built from the three members above, and members are built in the
  // order they are declared.
  IronmireGame game;

  Started(const fs::path& save, bool phone = false)
      : window(1920, 1080, phone), game({window, audio, sprites}, defaultFolders(".", save)) {
    game.start();
  }
  double stored(const char* file, const char* section, const char* key) const {
    // Opens the file anew on each call, so the answer is what is on disk; -1 stands for a value
    // that cannot be read.
    return engine::IniFile::open(game.folders().save / file).readReal(section, key, -1);
  }
};

TEST(Options, TheResolutionButtonStepsThroughTheListAndWrapsAfterTheLast) {
  TempDir dir;
  GameState st;
  // Index 8 is the last entry: from 7 one step gives 8, and the next wraps to 0.
  st.resolutionIndex = 7;
  ASSERT_TRUE(step_resolution(st, dir.path()));
  EXPECT_EQ(st.resolutionIndex, 8);
  EXPECT_EQ(st.resolutionText, "1920x1200");
  ASSERT_TRUE(step_resolution(st, dir.path()));
  EXPECT_EQ(st.resolutionIndex, 0);
  EXPECT_EQ(st.resolutionText, "800x600");
  auto ini = engine::IniFile::open(dir.path() / kConfigFile);
  EXPECT_EQ(ini.readReal(kResolutionSection, "width", 0), 800);
  EXPECT_EQ(ini.readReal(kResolutionSection, "height", 0), 600);
  EXPECT_EQ(ini.readReal(kResolutionSection, "index", -1), 0);
}

TEST(Options, BackSavesTheChoiceAndRestartsIntoTheNewSizeAndMode) {
  TempDir dir;
  dir.write(kConfigFile, "[resolution]\nset=1\nwidth=1280\nheight=720\n");
  Started s(dir.path());
  ASSERT_TRUE(s.window.fullscreen()) << "the setting's default is full screen";
  GameState& st = s.game.state();
  // One step on from 2 gives entry 3, 1366x768, while the window keeps its width of 1280.
  st.resolutionIndex = 2;
  ASSERT_TRUE(step_resolution(st, dir.path()));  // 1366 x 768
  EXPECT_EQ(s.window.width(), 1280) << "the size waits for the restart";
  st.Fullscreen = 0;  // the options toggle only flips the choice
  EXPECT_TRUE(s.window.fullscreen());
  EXPECT_TRUE(confirm_settings(s.game));
  // Checked before the step, since loading the settings during the restart puts the marker back to
  // 0.
  EXPECT_EQ(s.stored(kSettingsFile, "flags", "skipIntro"), 1);
  s.game.step();  // the restart: boot, then the menu
  EXPECT_EQ(s.game.scene().name(), kSceneMainMenu);
  EXPECT_EQ(s.window.width(), 1366);
  EXPECT_EQ(s.window.height(), 768);
  EXPECT_FALSE(s.window.fullscreen());
  EXPECT_EQ(s.stored(kSettingsFile, "settings", "fullscreen"), 0);
  EXPECT_EQ(s.game.state().resolutionText, "1366x768");
}

// Leaving full screen for a new size: the window leaves full screen once, and only then is
// sized (and centred) as a window; sized while still full screen, the window manager would put
// back the old window's place and size. Entering asks for full screen once as well.
TEST(Options, TheRestartLeavesOrEntersFullScreenOnceBeforeTheWindowIsSized) {
  struct Case {
    const char* settings;
    int choice;
    const char* mode;
  };
  for (const Case c :
       {Case{"fullscreen=1", 0, "fullscreen 0"}, Case{"fullscreen=0", 1, "fullscreen 1"}}) {
    SCOPED_TRACE(c.settings);
    TempDir dir;
    dir.write(kConfigFile, "[resolution]\nset=1\nwidth=1280\nheight=720\n");
    dir.write(kSettingsFile, std::string("[settings]\n") + c.settings + "\n");
    Started s(dir.path());
    GameState& st = s.game.state();
    st.resolutionIndex = 2;
    ASSERT_TRUE(step_resolution(st, dir.path()));  // 1366 x 768
    st.Fullscreen = c.choice;
    s.window.takeRequests();
    ASSERT_TRUE(confirm_settings(s.game));
    s.game.step();
    EXPECT_EQ(s.window.takeRequests(), (std::vector<std::string>{c.mode, "size 1366x768"}));
    EXPECT_EQ(s.window.fullscreen(), c.choice == 1);
  }
}

TEST(Options, F11SwitchesTheWindowAndWritesTheSetting) {
  TempDir dir;
  dir.write(kSettingsFile, "[settings]\nfullscreen=0\n");
  Started s(dir.path());
  ASSERT_FALSE(s.window.fullscreen());
  // A flipped but unsaved options toggle does not confuse the key: it follows the window.
  s.game.state().Fullscreen = 1;
  // The result is the mode after the switch, not success: true for full screen here, false for the
  // window below.
  EXPECT_TRUE(toggle_fullscreen(s.game));
  EXPECT_TRUE(s.window.fullscreen());
  EXPECT_EQ(s.game.state().Fullscreen, 1);
  EXPECT_EQ(s.stored(kSettingsFile, "settings", "fullscreen"), 1);
  EXPECT_FALSE(toggle_fullscreen(s.game));
  EXPECT_FALSE(s.window.fullscreen());
  EXPECT_EQ(s.game.state().Fullscreen, 0);
  EXPECT_EQ(s.stored(kSettingsFile, "settings", "fullscreen"), 0);
}

TEST(Options, APhoneStaysAsItIs) {
  TempDir dir;
  dir.write(kSettingsFile, "[settings]\nfullscreen=1\n");
  Started s(dir.path(), true);
  EXPECT_FALSE(s.window.fullscreen());
  // On a phone false again means not full screen; the press changes neither the window nor the
  // stored 1.
  EXPECT_FALSE(toggle_fullscreen(s.game));
  EXPECT_FALSE(s.window.fullscreen());
  EXPECT_EQ(s.stored(kSettingsFile, "settings", "fullscreen"), 1);
}

TEST(Options, TheFullscreenSettingDecidesOverConfigsFlagAtStart) {
  struct Case {
    const char* config;
    const char* settings;  // null: no ironmire.ini
    bool full;
  };
  // Without ironmire.ini the setting counts as 1, so full=0 in config.ini still gives full screen.
  // A 7 is neither 0 nor 1 and also reads as 1.
  const Case cases[] = {
      {"full=0", nullptr, true},         {"full=1", nullptr, true},
      {"full=1", "fullscreen=0", false}, {"full=0", "fullscreen=1", true},
      {"full=0", "fullscreen=7", true},  {"full=1", "fullscreen=0\n[x]", false},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.write(kConfigFile, std::string("[resolution]\nset=1\n") + c.config + "\n");
    if (c.settings) dir.write(kSettingsFile, std::string("[settings]\n") + c.settings + "\n");
    Started s(dir.path());
    EXPECT_EQ(s.window.fullscreen(), c.full) << c.config << " / " << (c.settings ? c.settings : "");
    EXPECT_EQ(s.game.state().Fullscreen, c.full ? 1 : 0);
  }
}

}  // namespace
}  // namespace ironmire
