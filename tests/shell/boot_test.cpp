// Start-up sizing from config.ini, the resolution list and the phone view rule.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/ironmire_game.hpp"
#include "engine/backend/headless/headless_audio.hpp"
#include "engine/backend/headless/headless_platform.hpp"
#include "engine/gfx/sprite_bank.hpp"
#include "engine/io/ini.hpp"
#include "shell/display.hpp"
#include "shell/ironmire.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using ironmire::GameState;

using testing_support::TempDir;

// Members are built in the order they are declared, so the window, audio and sprites must stay
// above the game that receives them; they are also destroyed after it.
struct Booted {
  engine::HeadlessWindow window;
  engine::HeadlessAudio audio{nullptr};
  engine::SpriteBank sprites;
  ironmire::IronmireGame game;

  // The constructor also starts the game, so config.ini and ironmire.ini must be written to the
  // save folder before a Booted is made. Once it returns, the sizes are applied and the main menu
  // is the current scene.
  Booted(const fs::path& save, int displayW, int displayH, bool phone = false)
      : window(displayW, displayH, phone),
        game({window, audio, sprites}, ironmire::defaultFolders(fs::path("."), save)) {
    game.start();
  }
};

TEST(Boot, FirstStartTakesTheDisplayAndWritesOnlyTheSetFlag) {
  // The folder is empty, and the missing config.ini is what makes this a first start.
  TempDir dir;
  Booted b(dir.path(), 1366, 768);
  EXPECT_EQ(b.window.width(), 1366);
  EXPECT_EQ(b.window.height(), 768);
  EXPECT_EQ(b.window.surfaceWidth(), 1366);
  EXPECT_EQ(b.game.state().resolutionText, "1366x768");
  EXPECT_EQ(b.game.scene().name(), ironmire::kSceneMainMenu);
  EXPECT_EQ(b.game.scene().view.width, 1366);
  // Read back from disk while the game is still running, so the flag must have been written during
  // the start and not on leaving.
  auto ini = engine::IniFile::open(dir.path() / "config.ini");
  EXPECT_EQ(ini.readReal("resolution", "set", 0), 1);
  for (const char* key : {"width", "height", "index", "full"})
    EXPECT_FALSE(ini.hasKey("resolution", key)) << key;
}

TEST(Boot, FirstStartOnAHugeDisplayIsCappedAndKeepsTheDefaultIndex) {
  TempDir dir;
  Booted b(dir.path(), 3840, 2160);
  EXPECT_EQ(b.window.width(), 2560);
  EXPECT_EQ(b.window.height(), 1440);
  EXPECT_EQ(b.game.state().resolutionText, "2560x1440");
  // The index came from the default 1280 x 720, so the next press selects 1366 x 768.
  GameState& st = b.game.state();
  // The window is 2560 wide, yet the index stands at 2, the entry for 1280 x 720.
  EXPECT_EQ(st.resolutionIndex, 2);
  // The caller moves the index and pick_resolution applies the entry it finds there: 2 becomes 3,
  // which is 1366 x 768.
  ++st.resolutionIndex;
  ASSERT_TRUE(ironmire::pick_resolution(st, dir.path()));
  EXPECT_EQ(st.resolutionText, "1366x768");
}

TEST(Boot, StoredSizeAndFullScreenAreApplied) {
  TempDir dir;
  dir.write("config.ini", "[resolution]\nset=1\nwidth=1920\nheight=1200\nfull=1\n");
  Booted b(dir.path(), 2560, 1440);
  // Even in full screen the window reports the stored size and not the 2560 x 1440 of the display.
  EXPECT_EQ(b.window.width(), 1920);
  EXPECT_EQ(b.window.height(), 1200);
  EXPECT_TRUE(b.window.fullscreen());
  // 1920 x 1200 is entry 8, the last of the list.
  EXPECT_EQ(b.game.state().resolutionIndex, 8);
}

TEST(Boot, MalformedConfigFallsBackToDefaults) {
  struct Case {
    const char* text;
    int width, height;
  };
  // Text that cannot be parsed, zero, negative and far too large sizes all end at 1280 x 720. The
  // last row shows that one bad side falls back alone: the width 1024.5 becomes 1280 while the
  // height 768 is kept.
  const Case cases[] = {
      {"\x01\x02garbage\xff[[[", 1280, 720},
      {"[resolution]\nset=1\nwidth=0\nheight=720\n", 1280, 720},
      {"[resolution]\nset=1\nwidth=99999\nheight=99999\n", 1280, 720},
      {"[resolution]\nset=1\nwidth=abc\nheight=-5\nindex=42\nfull=7\n", 1280, 720},
      {"[resolution]\nset=1\nwidth=1024.5\nheight=768\n", 1280, 768},
  };
  for (const Case& c : cases) {
    // A new folder for each case, so nothing stored by one start reaches the next.
    TempDir dir;
    dir.write("config.ini", c.text);
    // The player's setting would decide the mode over config.ini's flag; with it off, the
    // flag's fallback (windowed) shows.
    dir.write("ironmire.ini", "[settings]\nfullscreen=0\n");
    // A garbage "set" counts as a first run; give the display the default size so the
    // outcome is the same either way.
    Booted b(dir.path(), 1280, 720);
    EXPECT_EQ(b.window.width(), c.width) << c.text;
    EXPECT_EQ(b.window.height(), c.height) << c.text;
    EXPECT_FALSE(b.window.fullscreen()) << c.text;
    // Whatever the file says, such as index=42, the index must stay within the list's 0 to 8.
    EXPECT_GE(b.game.state().resolutionIndex, 0);
    EXPECT_LE(b.game.state().resolutionIndex, 8);
  }
}

TEST(Resolution, IndexOfStoredSizes) {
  struct Case {
    int w, h, index;
  };
  // A size that is not in the list, such as 1234 x 567, gives 0, the same as 800 x 600, so a
  // result of 0 does not prove a match.
  for (const Case c :
       {Case{1920, 1200, 8}, Case{1920, 1080, 7}, Case{1280, 720, 2}, Case{800, 600, 0},
        Case{1366, 768, 3}, Case{1680, 1050, 6}, Case{1234, 567, 0}})
    EXPECT_EQ(ironmire::get_resolution_index(c.w, c.h), c.index) << c.w << "x" << c.h;
}

TEST(Resolution, StepsWrapAndAreWrittenToConfig) {
  TempDir dir;
  GameState st;
  st.resolutionIndex = 9;  // one past the last, as the options button leaves it
  ASSERT_TRUE(ironmire::pick_resolution(st, dir.path()));
  EXPECT_EQ(st.resolutionIndex, 0);
  EXPECT_EQ(st.resolutionText, "800x600");
  auto ini = engine::IniFile::open(dir.path() / "config.ini");
  EXPECT_EQ(ini.readReal("resolution", "width", 0), 800);
  EXPECT_EQ(ini.readReal("resolution", "height", 0), 600);
  // The fallback is -1 because the stored index is 0; a missing key would otherwise pass.
  EXPECT_EQ(ini.readReal("resolution", "index", -1), 0);
}

TEST(PhoneView, FitsTheBaseToTheDisplay) {
  struct Case {
    int dw, dh, vw, vh;
  };
  // The view is the display divided by the smaller of width / 800 and height / 600, but never by
  // less than 1, with fractions dropped. 2400 x 1080 is divided by 1.8, giving 1333 x 600; 1080 x
  // 2400 by 1.35, giving 800 x 1777; 800 x 480 is already smaller and stays as it is.
  for (const Case c :
       {Case{1200, 600, 1200, 600}, Case{2400, 1080, 1333, 600}, Case{800, 480, 800, 480},
        Case{1080, 2400, 800, 1777}, Case{1920, 1080, 1066, 600}})
    EXPECT_EQ(ironmire::phone_view(c.dw, c.dh).width, c.vw) << c.dw << "x" << c.dh;
  EXPECT_EQ(ironmire::phone_view(800, 480).height, 480);
  EXPECT_EQ(ironmire::phone_view(1080, 2400).height, 1777);
}

TEST(FieldView, AFieldNarrowerThanTheViewStandsInItsMiddleAndKeepsTheZoom) {
  struct Case {
    double viewW, field, left;
  };
  // Half of the spare width lies to the left: (1408 - 1920) / 2 = -256. A field of 1409 gives
  // -255.5, which goes down to the whole pixel -256. A field as wide as the view or wider starts
  // at 0, and so does a field of width 0.
  for (const Case c : {Case{1920, 1408, -256}, Case{1920, 1409, -256}, Case{1280, 1408, 0},
                       Case{1280, 1280, 0}, Case{1280, 0, 0}, Case{1366, 1000, -183}})
    EXPECT_EQ(ironmire::field_view_left(c.viewW, c.field), c.left) << c.viewW << " on " << c.field;
}

TEST(ViewScale, AutoKeepsTheViewAtLeast720HighInHalfSteps) {
  struct Case {
    int w, h;
    double scale;
    int vw, vh;
  };
  // The scale is the largest half step that leaves 720 rows or more, and at least 1. 1050 / 720 is
  // 1.46, so the scale stays 1; 1200 / 720 is 1.67, so it is 1.5 and the view 800 high. 1279 x
  // 1081 at 1.5 drops its fractions to 852 x 720.
  for (const Case c : {Case{800, 600, 1, 800, 600}, Case{1366, 768, 1, 1366, 768},
                       Case{1600, 900, 1, 1600, 900}, Case{1680, 1050, 1, 1680, 1050},
                       Case{1920, 1080, 1.5, 1280, 720}, Case{1920, 1200, 1.5, 1280, 800},
                       Case{2560, 1440, 2, 1280, 720}, Case{3440, 1440, 2, 1720, 720},
                       Case{3840, 2160, 3, 1280, 720}, Case{1279, 1081, 1.5, 852, 720}}) {
    const ironmire::ScaledView auto_ =
        ironmire::view_for_screen({c.w, c.h}, ironmire::kViewScaleAuto);
    EXPECT_EQ(auto_.scale, c.scale) << c.w << "x" << c.h;
    EXPECT_EQ(auto_.view, (ironmire::ViewSize{c.vw, c.vh})) << c.w << "x" << c.h;
    // A screen lower than the minimum, such as 800 x 600, cannot reach it and is held to its own
    // height instead.
    EXPECT_GE(auto_.view.height, std::min(c.h, ironmire::kAutoViewMinHeightPx));
    const ironmire::ScaledView one = ironmire::view_for_screen({c.w, c.h}, 1);
    EXPECT_EQ(one.scale, 1);
    EXPECT_EQ(one.view, (ironmire::ViewSize{c.w, c.h}));
  }
}

// The setting is read from config.ini at start, damage reading as "auto"; the view every scene
// gets is the screen the game fills over the scale: the display in full screen, else the window.
TEST(ViewScale, TheSettingOfConfigIniGivesEveryScreenItsView) {
  struct Case {
    const char* scale;
    bool full;
    int vw, vh;
  };
  for (const Case c :
       {Case{"", false, 1280, 720}, Case{"viewScale=0\n", false, 1280, 720},
        Case{"viewScale=1\n", false, 1920, 1080}, Case{"viewScale=7\n", false, 1280, 720},
        Case{"viewScale=auto\n", false, 1280, 720}, Case{"", true, 1280, 720},
        Case{"viewScale=1\n", true, 1920, 1080}}) {
    SCOPED_TRACE(std::string(c.scale) + (c.full ? " full screen" : " windowed"));
    TempDir dir;
    // The scale line comes last so that it still falls in the [resolution] section; an empty one
    // leaves the key out, which reads as auto.
    dir.write("config.ini",
              std::string("[resolution]\nset=1\nwidth=1920\nheight=1080\n") + c.scale);
    dir.write("ironmire.ini", std::string("[settings]\nfullscreen=") + (c.full ? "1" : "0") + "\n");
    // In a window, viewScale=1 tells which screen is measured: the view is the window's 1920 x
    // 1080 and not the display's 3840 x 2160. Auto cannot tell them apart, since 1.5 for the one
    // and 3 for the other both give 1280 x 720.
    Booted b(dir.path(), c.full ? 2560 : 3840, c.full ? 1440 : 2160);
    const engine::View& v = b.game.scene().view;
    EXPECT_EQ(v.width, c.vw);
    EXPECT_EQ(v.height, c.vh);
    EXPECT_EQ(b.window.surfaceWidth(), c.vw);
    EXPECT_EQ(b.window.width(), 1920) << "the window keeps the size chosen";
  }
}

TEST(ViewScale, TheOptionsButtonTakesTurnsAndIsWrittenToConfigIni) {
  TempDir dir;
  GameState st;
  // A fresh state stands at auto, so the first step leads to 1:1 and the second back to auto.
  ASSERT_TRUE(ironmire::step_view_scale(st, dir.path()));
  EXPECT_EQ(st.viewScaleSetting, ironmire::kViewScaleOneToOne);
  EXPECT_STREQ(ironmire::view_scale_text(st.viewScaleSetting), "1:1");
  EXPECT_EQ(
      engine::IniFile::open(dir.path() / "config.ini").readReal("resolution", "viewScale", -1), 1);
  ASSERT_TRUE(ironmire::step_view_scale(st, dir.path()));
  EXPECT_EQ(st.viewScaleSetting, ironmire::kViewScaleAuto);
  EXPECT_STREQ(ironmire::view_scale_text(st.viewScaleSetting), "auto");
  // Auto is stored as 0, so the fallback of -1 keeps a missing key from passing for it.
  EXPECT_EQ(
      engine::IniFile::open(dir.path() / "config.ini").readReal("resolution", "viewScale", -1), 0);
}

TEST(PhoneView, FitsTheWindowUnlessItFillsTheDisplay) {
  engine::HeadlessWindow window(1920, 1080, true);
  window.setSize(1366, 768);
  EXPECT_EQ(ironmire::phone_screen(window).width, 1366);
  // The window's size counts until full screen is set, then the display's.
  EXPECT_EQ(ironmire::phone_screen(window).height, 768);
  window.setFullscreen(true);
  EXPECT_EQ(ironmire::phone_screen(window).width, 1920);
  EXPECT_EQ(ironmire::phone_screen(window).height, 1080);
}

TEST(PhoneView, TheMenuOfAPhoneWindowDrawsItsViewOverTheWholeSurface) {
  // A 1366 x 768 window on a larger display, as a desktop playing as a phone.
  TempDir dir;
  dir.write("config.ini", "[resolution]\nset=1\nwidth=1366\nheight=768\n");
  Booted b(dir.path(), 1920, 1080, true);
  ASSERT_EQ(b.game.scene().name(), ironmire::kSceneMainMenu);
  const engine::View& v = b.game.scene().view;
  // 768 / 600 is 1.28, and 1366 / 1.28 is 1067.2, so the view is 1067 x 600.
  EXPECT_EQ(v.width, 1067);
  EXPECT_EQ(v.height, 600);
  EXPECT_EQ(v.portWidth, v.width) << "drawn 1:1; the window does the scaling";
  EXPECT_EQ(v.portHeight, v.height);
  EXPECT_EQ(b.window.surfaceWidth(), 1067);
  EXPECT_EQ(b.window.surfaceHeight(), 600);
}

}  // namespace
