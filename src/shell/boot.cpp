// Boot: the start-up sizing of the window from config.ini.
#include "shell/boot.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio.hpp"
#include "engine/core/window.hpp"
#include "engine/io/ini.hpp"
#include "shell/display.hpp"
#include "shell/ironmire.hpp"
#include "shell/key_bindings.hpp"
#include "shell/settings.hpp"

namespace ironmire {
namespace {

// Sizes outside these bounds are damage in config.ini, not a choice: they fall back.
constexpr int kMinSidePx = 200;
constexpr int kMaxSidePx = 16384;

int wholeIn(double v, int lo, int hi, int fallback) {
  if (!std::isfinite(v) || v != std::floor(v) || v < lo || v > hi) return fallback;
  return static_cast<int>(v);
}

}  // namespace

void Boot::onCreate() {
  Ironmire& game = ironmire(*this);
  GameState& st = game.state();
  engine::Window& window = game.window();
  const auto configPath = game.folders().save / kConfigFile;

  // Saves killed part-way (a crash, a kill) leave their temporaries beside the files.
  tidy_save_folder(game.folders().save);
  auto ini = open_save_file(configPath);
  const int set = wholeIn(ini.readReal(kResolutionSection, "set", 0), 0, 1, 0);
  st.window_width =
      wholeIn(ini.readReal(kResolutionSection, "width", 1280), kMinSidePx, kMaxSidePx, 1280);
  st.window_height =
      wholeIn(ini.readReal(kResolutionSection, "height", 720), kMinSidePx, kMaxSidePx, 720);
  const int indexDefault = get_resolution_index(st.window_width, st.window_height);
  st.resolutionIndex = wholeIn(ini.readReal(kResolutionSection, "index", indexDefault), 0,
                               static_cast<int>(kResolutions.size()) - 1, indexDefault);
  const int full = wholeIn(ini.readReal(kResolutionSection, "full", 0), 0, 1, 0);
  st.viewScaleSetting = wholeIn(ini.readReal(kResolutionSection, kViewScaleKey, kViewScaleAuto),
                                kViewScaleAuto, kViewScaleOneToOne, kViewScaleAuto);

  if (set == 0) {
    st.window_height = std::min(kFirstRunMaxHeight, window.displayHeight());
    st.window_width = std::min(kFirstRunMaxWidth, window.displayWidth());
    ini.writeReal(kResolutionSection, "set", 1);
  }
  close_save_file(ini);

  // The player's keys, and the pad's pointer for when a pad moves it.
  std::vector<std::string> keyFaults;
  load_key_bindings(game.folders().save, game.input().keyMap(), window, keyFaults);
  for (const std::string& fault : keyFaults) std::fprintf(stderr, "ironmire: %s\n", fault.c_str());
  game.setPadPointer(game.sprite("spr_pad_pointer"));

  if (auto forced = game.forcedView()) {
    st.window_width = forced->first;
    st.window_height = forced->second;
  }
  // The mode once, then the size. The player's "fullscreen" setting decides over config.ini's
  // flag (a phone keeps the flag's). A window sized while still full screen keeps that size
  // only as a note, and on leaving full screen the window manager may put back the place and
  // size the window had before: out of full screen first, the new size and the centring are
  // a window's own.
  if (!game.windowKept()) {
    if (window.isPhone())
      window.setFullscreen(full == 1);
    else
      apply_fullscreen_setting(game);
    window.setSize(st.window_width, st.window_height);
  }
  st.resolutionText = resolution_text(st.window_width, st.window_height);
  // The view: under "auto" the screen the game fills (the display in full screen, else the
  // window; a forced view stands for the screen) divided by its scale; phones derive theirs
  // in the menu and the battle.
  ViewSize screen{st.window_width, st.window_height};
  if (!game.forcedView() && !window.isPhone() && st.viewScaleSetting == kViewScaleAuto &&
      window.fullscreen() && window.displayWidth() > 0 && window.displayHeight() > 0)
    screen = {window.displayWidth(), window.displayHeight()};
  const int scaleSetting = game.forcedViewExact() ? kViewScaleOneToOne : st.viewScaleSetting;
  const ScaledView scaled =
      window.isPhone() ? ScaledView{screen, 1} : view_for_screen(screen, scaleSetting);
  st.viewWidth = scaled.view.width;
  st.viewHeight = scaled.view.height;
  st.viewScale = scaled.scale;
  window.setSurfaceSize(st.viewWidth, st.viewHeight);

  // A direct start skips the menu, which would otherwise read the settings.
  if (std::string_view(game.firstSceneAfterBoot()) == kSceneBattle) {
    const int audioLevel =
        load_settings(game.folders().save, game.state(), game.window().isPhone());
    if (auto lighting = game.forcedLighting()) game.state().LightingOn = *lighting;
    game.audio().setMasterVolume(audioLevel == 1 ? 1 : 0);
  }
  game.gotoScene(game.firstSceneAfterBoot());
}

}  // namespace ironmire
