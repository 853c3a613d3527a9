// Window sizing: the list of selectable resolutions, writing a chosen size to config.ini, the
// index of a size in the list, the view scale, and the phone view rule.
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
// so the chosen size, view scale and full screen take effect. Returns whether the choice was saved;
// the game restarts either way.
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
  bool operator==(const ViewSize&) const = default;
};

// The view scale of config.ini ("viewScale" in [resolution]): how many screen pixels a pixel of
// the view covers. "auto" zooms the whole scene (field, HUD, panels, texts) so that every window
// of one size shows the battle alike and a tall screen does not show the field as a strip; "1:1"
// gives the view the window's own size. Phones keep the phone view rule under either.
enum ViewScaleSetting : int { kViewScaleAuto = 0, kViewScaleOneToOne = 1 };
inline constexpr char kViewScaleKey[] = "viewScale";
// "auto" keeps the view at least this high: the battle's layout was made for it.
inline constexpr int kAutoViewMinHeightPx = 720;

// The Options pane's words for a setting: "auto" or "1:1".
const char* view_scale_text(int setting);

// Under "auto": the largest scale in steps of 0.5 that keeps a screen `screenHeight` px high at
// least kAutoViewMinHeightPx high in view pixels, and never below 1 (1 at 768, 1.5 at 1080, 2 at
// 1440, 3 at 2160).
double auto_view_scale(int screenHeight);

// The view a screen shows at `scale`: its size divided by the scale, rounded down (the window
// fits the drawing surface to itself, keeping its shape).
ViewSize scaled_view(ViewSize screen, double scale);

// The view and its scale on a desktop screen under `setting`: "1:1" the screen itself at scale
// 1; "auto" the screen at auto_view_scale.
struct ScaledView {
  ViewSize view;
  double scale;
};
ScaledView view_for_screen(ViewSize screen, int setting);

// The Options pane's view-scale button: "auto" and "1:1" in turn, written to config.ini and
// shown at once; it takes effect after the restart, as the resolution does. Returns false when
// the file could not be written.
bool step_view_scale(GameState& state, const std::filesystem::path& saveDir);

// The view a phone derives from its display: a base of 800 x 600 (or 4/3 of a display lower
// than 600 px by its height) fitted to the display's aspect, rounded down.
ViewSize phone_view(int displayWidth, int displayHeight);

// The screen the phone view rule fits: the display while the window fills it (full screen, as
// a phone's always does), else the window itself (a desktop window playing as a phone). The
// view is drawn 1:1 onto a drawing surface of its own size, which the window scales to fill
// itself; so a view of the screen's aspect fills the whole screen.
ViewSize phone_screen(const engine::Window& window);

// Where the camera of a battle on a field `fieldWidthPx` wide starts, as the left edge of a view
// `viewWidth` wide: at the field's left end, or, on a field narrower than the view, so that the
// field stands in the middle (a negative edge; the backdrop goes on beyond the field's ends).
// The view keeps its size, so every level of one window shows the same zoom.
double field_view_left(double viewWidth, double fieldWidthPx);

}  // namespace ironmire
