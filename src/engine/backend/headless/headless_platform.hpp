// The headless backend: a window that is only numbers (with the display size a test or the
// sim chooses) and a renderer that draws nothing but records the texts asked for and what went
// into the light map.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/core/window.hpp"
#include "engine/gfx/renderer.hpp"

namespace engine {

class HeadlessWindow final : public Window {
 public:
  HeadlessWindow(int displayWidth = 1920, int displayHeight = 1080, bool phone = false)
      : displayW_(displayWidth), displayH_(displayHeight), phone_(phone) {}

  int displayWidth() const override { return displayW_; }
  int displayHeight() const override { return displayH_; }
  int width() const override { return w_; }
  int height() const override { return h_; }
  void setSize(int width, int height) override {
    requests_.push_back("size " + std::to_string(width) + "x" + std::to_string(height));
    if (width > 0 && height > 0) w_ = width, h_ = height;
  }
  bool fullscreen() const override { return fullscreen_; }
  void setFullscreen(bool on) override {
    requests_.push_back(on ? "fullscreen 1" : "fullscreen 0");
    fullscreen_ = on;
  }
  int surfaceWidth() const override { return surfaceW_; }
  int surfaceHeight() const override { return surfaceH_; }
  void setSurfaceSize(int width, int height) override {
    if (width > 0 && height > 0) surfaceW_ = width, surfaceH_ = height;
  }
  bool isPhone() const override { return phone_; }
  // The sizes and modes asked for since the last take, in order ("size 1366x768",
  // "fullscreen 0"): a real window manager acts on their order.
  std::vector<std::string> takeRequests() { return std::exchange(requests_, {}); }

 private:
  std::vector<std::string> requests_;
  int displayW_, displayH_;
  bool phone_;
  int w_ = 1280, h_ = 720;
  int surfaceW_ = 1280, surfaceH_ = 720;
  bool fullscreen_ = false;
};

class RecordingRenderer final : public Renderer {
 public:
  struct TextRecord {
    std::string text;
    double x, y;  // in the layer's coordinates
    Color color;
    TextStyle style;
  };

  // The light map of the last frame. `made` counts every picture made since the start: one
  // while its size holds and it is not released.
  struct LightMapRecord {
    int width = 0, height = 0;
    Color ambient;
    int renders = 0;     // pictures begun this frame
    int lights = 0;      // sprites drawn into them this frame
    int composites = 0;  // multiplied over the frame
    int made = 0;
  };

  void beginFrame(Color) override {
    texts_.clear(), sprites_ = 0;
    light_.renders = light_.lights = light_.composites = 0;
  }
  void endFrame() override {}
  void setLayer(const LayerTransform&) override {}
  void setBlend(BlendMode) override {}
  void drawSprite(const Sprite&, double, double, const SpriteDraw&) override {
    ++(inLightMap_ ? light_.lights : sprites_);
  }
  void drawSpritePart(const Sprite&, int, const Rect&, double, double, double, double, Color,
                      double) override {
    ++(inLightMap_ ? light_.lights : sprites_);
  }
  void drawRect(const Rect&, Color, double, bool) override {}
  void drawTriangles(const Sprite*, int, std::span<const Vertex>) override {}
  void drawText(double x, double y, std::string_view text, const TextStyle& style) override {
    texts_.push_back({std::string(text), x, y, style.color, style});
  }
  // A fixed-pitch estimate (0.55 of the size per character), so layout is deterministic.
  Vec2 measureText(std::string_view text, const TextStyle& style) override;
  bool beginLightMap(int width, int height, Color ambient) override;
  void endLightMap() override { inLightMap_ = false; }
  void compositeLightMap(const Rect&) override { ++light_.composites; }
  void releaseLightMap() override { haveLightMap_ = false; }

  // What the last frame drew.
  const std::vector<TextRecord>& texts() const { return texts_; }
  int spriteDraws() const { return sprites_; }
  const LightMapRecord& lightMap() const { return light_; }
  // While set, no light picture can be had, as when a device is lost.
  void refuseLightMap(bool refuse) { refuseLightMap_ = refuse; }
  // As when the window's renderer lost its targets: the picture must be made again.
  void loseTargets() { haveLightMap_ = false; }

 private:
  std::vector<TextRecord> texts_;
  int sprites_ = 0;
  LightMapRecord light_;
  bool inLightMap_ = false, haveLightMap_ = false, refuseLightMap_ = false;
};

}  // namespace engine
