// Window sizing rules and the resolution list.
#include "shell/display.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/window.hpp"
#include "engine/io/ini.hpp"
#include "shell/ironmire.hpp"
#include "shell/settings.hpp"

namespace ironmire {

// The numbers are positions in kResolutions, so the two must change together. The height counts
// only at 1920: Boot's default of 1280 x 720 gives 2, the entry for 1280 x 1024.
int get_resolution_index(int width, int height) {
  switch (width) {
    case 800:
      return 0;
    case 1024:
      return 1;
    case 1280:
      return 2;
    case 1366:
      return 3;
    case 1440:
      return 4;
    case 1600:
      return 5;
    case 1680:
      return 6;
    case 1920:
      return height == 1080 ? 7 : 8;
    default:
      return 0;
  }
}

std::string resolution_text(int width, int height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

bool set_resolution(GameState& state, const std::filesystem::path& saveDir, int width, int height,
                    int index) {
  auto ini = open_save_file(saveDir / kConfigFile);
  ini.writeReal(kResolutionSection, "width", width);
  ini.writeReal(kResolutionSection, "height", height);
  ini.writeReal(kResolutionSection, "index", index);
  const bool saved = close_save_file(ini);
  // The text follows the choice even when saving fails; only the return value tells the caller.
  state.resolutionText = resolution_text(width, height);
  return saved;
}

bool pick_resolution(GameState& state, const std::filesystem::path& saveDir) {
  // Must come before the cast and lookup below, as the index may be one past the end from
  // step_resolution: 8 becomes 9, then 0, which is 800 x 600.
  if (state.resolutionIndex >= static_cast<int>(kResolutions.size()) || state.resolutionIndex < 0)
    state.resolutionIndex = 0;
  const Resolution r = kResolutions[static_cast<std::size_t>(state.resolutionIndex)];
  return set_resolution(state, saveDir, r.width, r.height, state.resolutionIndex);
}

bool step_resolution(GameState& state, const std::filesystem::path& saveDir) {
  state.resolutionIndex += 1;
  return pick_resolution(state, saveDir);
}

bool confirm_settings(Ironmire& game) {
  // Saved before the restart is asked for, because onRestartGame resets the game state and Boot
  // then reads the choice back from the save folder.
  const bool saved = save_fullscreen_choice(game.folders().save, game.state().Fullscreen);
  game.restartGame();
  return saved;
}

bool toggle_fullscreen(Ironmire& game) {
  engine::Window& window = game.window();
  if (window.isPhone()) return window.fullscreen();
  // From the window itself: the options toggle may have flipped Fullscreen without applying it.
  const bool on = !window.fullscreen();
  window.setFullscreen(on);
  // Kept in step with the window so that a later confirm_settings saves what the player sees.
  game.state().Fullscreen = on ? 1 : 0;
  save_setting(game.folders().save, "fullscreen", game.state().Fullscreen);
  return on;
}

void apply_fullscreen_setting(Ironmire& game) {
  engine::Window& window = game.window();
  if (window.isPhone()) return;
  game.state().Fullscreen = load_fullscreen_setting(game.folders().save);
  // Only a stored 1 means full screen; other values give a window.
  window.setFullscreen(game.state().Fullscreen == 1);
}

ViewSize phone_view(int displayWidth, int displayHeight) {
  // Also keeps the aspect below from dividing by zero.
  if (displayWidth <= 0 || displayHeight <= 0) return {800, 600};
  double baseW = 800, baseH = 600;
  if (displayHeight < 600) {
    baseH = displayHeight;
    baseW = 4.0 / 3.0 * displayHeight;
  }
  const double aspect = static_cast<double>(displayWidth) / displayHeight;
  double w, h;
  // The shorter side is fitted to the base and the longer follows from the aspect. A 2400 x 1080
  // display gives 1333 x 600, and the same display upright gives 800 x 1777.
  if (displayHeight > displayWidth) {
    w = std::min(baseW, static_cast<double>(displayWidth));
    h = w / aspect;
  } else {
    h = std::min(baseH, static_cast<double>(displayHeight));
    w = h * aspect;
  }
  // A tiny epsilon keeps 599.9999999 from flooring to 599.
  return {static_cast<int>(std::floor(w + 1e-9)), static_cast<int>(std::floor(h + 1e-9))};
}

ViewSize phone_screen(const engine::Window& window) {
  if (window.fullscreen()) return {window.displayWidth(), window.displayHeight()};
  return {window.width(), window.height()};
}

double field_view_left(double viewWidth, double fieldWidthPx) {
  if (!(fieldWidthPx > 0) || fieldWidthPx >= viewWidth) return 0;
  // A 1000 px field in a 1280 px view starts at -140, leaving 140 px on each side. Flooring keeps
  // the edge on a whole pixel.
  return std::floor((fieldWidthPx - viewWidth) / 2);
}

const char* view_scale_text(int setting) {
  // Values other than 1:1 read as "auto", just as view_for_screen treats them.
  return setting == kViewScaleOneToOne ? "1:1" : "auto";
}

double auto_view_scale(int screenHeight) {
  if (screenHeight <= kAutoViewMinHeightPx) return 1;
  // Half steps: twice the scale is the whole number of half-heights that fit.
  const int halves = (2 * screenHeight) / kAutoViewMinHeightPx;
  return std::max(1.0, halves / 2.0);
}

ViewSize scaled_view(ViewSize screen, double scale) {
  // The negated test also returns the screen unchanged for NaN.
  if (!(scale >= 1)) return screen;
  // A tiny epsilon keeps 1279.9999999 from flooring to 1279.
  return {std::max(1, static_cast<int>(std::floor(screen.width / scale + 1e-9))),
          std::max(1, static_cast<int>(std::floor(screen.height / scale + 1e-9)))};
}

ScaledView view_for_screen(ViewSize screen, int setting) {
  if (setting == kViewScaleOneToOne) return {screen, 1};
  // The height alone sets the scale and the width follows, so 2560 x 1440 becomes a 1280 x 720
  // view at scale 2.
  const double scale = auto_view_scale(screen.height);
  return {scaled_view(screen, scale), scale};
}

bool step_view_scale(GameState& state, const std::filesystem::path& saveDir) {
  // Changes only the setting. The view size and scale in the state stay as they are until Boot
  // works them out again.
  state.viewScaleSetting =
      state.viewScaleSetting == kViewScaleAuto ? kViewScaleOneToOne : kViewScaleAuto;
  auto ini = open_save_file(saveDir / kConfigFile);
  ini.writeReal(kResolutionSection, kViewScaleKey, state.viewScaleSetting);
  return close_save_file(ini);
}

}  // namespace ironmire
