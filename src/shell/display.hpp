// Window sizing: the list of selectable resolutions, writing a chosen size to config.ini, the
// index of a size in the list, and the phone view rule.
#pragma once

#include <array>
#include <filesystem>

#include "core/game_state.hpp"

namespace engine {
class Window;
}

namespace ironmire {

class Ironmire;

struct Resolution {
  int width, height;
};

// The options screen steps through these (index 0 to 8).
inline constexpr std::array<Resolution, 9> kResolutions = {{{800, 600},
                                                            {1024, 768},
                                                            {1280, 1024},
                                                            {1366, 768},
                                                            {1440, 900},
                                                            {1600, 900},
                                                            {1680, 1050},
                                                            {1920, 1080},
                                                            {1920, 1200}}};

inline constexpr char kConfigFile[] = "config.ini";
inline constexpr char kResolutionSection[] = "resolution";

// The list index of a window size: by width, and for 1920 by height too; unknown widths give 0.
int get_resolution_index(int width, int height);

// Writes "width", "height" and "index" to config.ini and sets resolutionText. The window keeps
// its size until the game starts again. Returns false when the file could not be written.
bool set_resolution(GameState& state, const std::filesystem::path& saveDir, int width, int height,
                    int index);

// Wraps resolutionIndex past the end of the list to 0 and applies the entry at it.
bool pick_resolution(GameState& state, const std::filesystem::path& saveDir);

// The options screen's "resolution" button: the next size of the list (after the last comes
// the first) is written to config.ini and shown in resolutionText; it takes effect after the
// restart. Returns false when the file could not be written.
bool step_resolution(GameState& state, const std::filesystem::path& saveDir);

// The options screen's "Back" ("confirmSettings"): writes the full-screen choice (Fullscreen)
// and the restart marker to ironmire.ini, then restarts the whole game at the end of this step,
// so the chosen size and full screen take effect. Returns whether the choice was saved; the
// game restarts either way.
bool confirm_settings(Ironmire& game);

// F11 and Alt+Enter: switches the window in or out of full screen at once, sets Fullscreen to
// match and writes "fullscreen". Phones are always full screen: nothing happens there.
// Returns the new state (true: full screen).
bool toggle_fullscreen(Ironmire& game);

// The "fullscreen" setting applied to the window as the game starts (over config.ini's own
// flag), before the window is sized. Phones are left as they are.
void apply_fullscreen_setting(Ironmire& game);

// "1280x720".
std::string resolution_text(int width, int height);

struct ViewSize {
  int width, height;
};

// The view a phone derives from its display: a base of 800 x 600 (or 4/3 of a display lower
// than 600 px by its height) fitted to the display's aspect, rounded down.
ViewSize phone_view(int displayWidth, int displayHeight);

// The screen the phone view rule fits: the display while the window fills it (full screen, as
// a phone's always does), else the window itself (a desktop window playing as a phone). The
// view is drawn 1:1 onto a drawing surface of its own size, which the window scales to fill
// itself; so a view of the screen's aspect fills the whole screen.
ViewSize phone_screen(const engine::Window& window);

// The view of a battle on a field `fieldWidthPx` wide. A view wider than the field is narrowed
// to the field's width and lowered in the same proportion (rounded down), so the field always
// covers it: the window scales the smaller view up to fill itself, and no void shows beside
// the field. A field at least as wide as the view, or none (0), leaves the view as it is.
ViewSize fit_view_to_field(ViewSize view, double fieldWidthPx);

}  // namespace ironmire
