// Window: the display and the game's window, as the game sees them. The SDL backend drives a
// real window; the headless backend keeps the numbers (with a display size given for tests).
#pragma once

#include <string_view>

namespace engine {

class Window {
 public:
  virtual ~Window() = default;

  virtual int displayWidth() const = 0;
  virtual int displayHeight() const = 0;
  virtual int width() const = 0;
  virtual int height() const = 0;
  virtual void setSize(int width, int height) = 0;
  virtual bool fullscreen() const = 0;
  virtual void setFullscreen(bool on) = 0;
  // The drawing surface and the overlay coordinate space (the logical size drawn into).
  virtual int surfaceWidth() const = 0;
  virtual int surfaceHeight() const = 0;
  virtual void setSurfaceSize(int width, int height) = 0;
  // Phones derive their view from the display (the phone view rule); desktops do not.
  virtual bool isPhone() const = 0;
  // Whether the platform has a keyboard key of this name (the names input's key map holds).
  // A window that cannot tell takes every name.
  virtual bool knowsKeyName(std::string_view) const { return true; }
};

}  // namespace engine
