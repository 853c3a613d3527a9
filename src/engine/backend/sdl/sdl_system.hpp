// The SDL side of the platform: library start-up, the game's window, the event pump that feeds
// Input, and SVG/PNG decoding. The only place besides the SDL renderer and mixer that sees SDL.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/core/gamepad.hpp"
#include "engine/core/input.hpp"
#include "engine/core/window.hpp"
#include "engine/gfx/image_decoder.hpp"

struct SDL_Window;
struct SDL_Renderer;
struct _SDL_GameController;
union SDL_Event;

namespace engine {

// Starts SDL's video (when `video`) and image subsystems; stops them on destruction.
class SdlLibrary {
 public:
  // On failure `ok()` is false and `error()` says why in one line.
  explicit SdlLibrary(bool video);
  ~SdlLibrary();
  SdlLibrary(const SdlLibrary&) = delete;
  SdlLibrary& operator=(const SdlLibrary&) = delete;
  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }
  // The per-user folder for saves (~/.local/share/ironmire on Linux); empty when unknown.
  static std::string prefPath();

 private:
  bool ok_ = false;
  bool video_ = false;
  std::string error_;
};

// The SVG text of rows [top, top + rows) of `svg` rasterised at width x height: the same
// picture with its root's size and viewBox cut to those rows. Nothing when the root does not
// give its size in pixels and a viewBox of the same proportions, or the picture would not be
// drawn at one scale both ways: the band would then not be the whole picture's rows.
std::optional<std::string> svgBand(std::string_view svg, int width, int height, int top, int rows);

// Holds only its settings, so one decoder serves every thread. A large SVG is rasterised in
// horizontal bands side by side (see svgBand), each on a thread of its own: rows drawn alone
// equal the whole picture's but for the antialiasing of a slanted edge, by a level or a few
// where the band begins. How a picture is cut depends on its size alone, never on the cores.
class SdlImageDecoder final : public ImageDecoder {
 public:
  static constexpr int kMaxBands = 8;
  // `maxBands` 1: every picture whole (tests compare the two).
  explicit SdlImageDecoder(int maxBands = kMaxBands) : maxBands_(maxBands) {}
  std::optional<Image> decode(std::span<const std::uint8_t> bytes,
                              const std::filesystem::path& file, int width, int height,
                              std::string& error) const override;
  std::string version() const override;
  // SDL keeps its error text for each thread and frees it only for threads SDL made.
  void threadEnds() const override;
  // How many bands a width x height picture is cut into (1: whole).
  int bandsFor(int width, int height) const;

 private:
  std::optional<Image> decodeSvgInBands(std::span<const std::uint8_t> bytes, int width, int height,
                                        int bands) const;
  int maxBands_;
};

class SdlWindow final : public Window {
 public:
  // Creates a hidden window; it is shown at the first frame.
  static std::unique_ptr<SdlWindow> create(const std::string& title, std::string& error,
                                           bool phone);
  ~SdlWindow() override;

  int displayWidth() const override;
  int displayHeight() const override;
  int width() const override;
  int height() const override;
  void setSize(int width, int height) override;
  bool fullscreen() const override { return fullscreen_; }
  void setFullscreen(bool on) override;
  int surfaceWidth() const override { return surfaceW_; }
  int surfaceHeight() const override { return surfaceH_; }
  void setSurfaceSize(int width, int height) override;
  bool isPhone() const override { return phone_; }
  bool knowsKeyName(std::string_view name) const override;

  void setIcon(const Image& icon);
  SDL_Renderer* renderer() const { return renderer_; }
  void show();

  // Pumps pending events into `input`: keys through its key map, the mouse, and every game
  // pad connected (pads come and go at any time; all of them drive one pointer). Returns false
  // when the player closed the window. `targetsReset` is set when the renderer lost its
  // textures.
  bool pumpEvents(Input& input, bool& targetsReset);
  // Whether F11 or Alt+Enter was pressed since the last call (those presses reach no scene).
  bool takeFullscreenRequest() { return std::exchange(fullscreenRequested_, false); }

 private:
  SdlWindow() = default;
  void padEvent(const SDL_Event& e, Input& input);
  void tickPad(Input& input);  // the sticks' pointer, for the time since the last pump
  void openPad(int deviceIndex);
  void closePad(int instanceId, Input& input);
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  int surfaceW_ = 1280, surfaceH_ = 720;
  bool fullscreen_ = false;
  bool phone_ = false;
  bool shown_ = false;
  bool fullscreenRequested_ = false;
  std::map<std::int32_t, _SDL_GameController*> pads_;  // by joystick instance id
  PadCursor pad_;
  std::uint64_t padTicks_ = 0;  // SDL's clock at the last pump; 0 before the first
};

}  // namespace engine
