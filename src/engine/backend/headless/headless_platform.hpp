// The headless backend: a window that is only numbers (with the display size a test or the
// sim chooses) and a renderer that draws nothing but records the texts asked for.
#pragma once

#include <string>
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
    if (width > 0 && height > 0) w_ = width, h_ = height;
  }
  bool fullscreen() const override { return fullscreen_; }
  void setFullscreen(bool on) override { fullscreen_ = on; }
  int surfaceWidth() const override { return surfaceW_; }
  int surfaceHeight() const override { return surfaceH_; }
  void setSurfaceSize(int width, int height) override {
    if (width > 0 && height > 0) surfaceW_ = width, surfaceH_ = height;
  }
  bool isPhone() const override { return phone_; }

 private:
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
  };

  void beginFrame(Color) override { texts_.clear(), sprites_ = 0; }
  void endFrame() override {}
  void setLayer(const LayerTransform&) override {}
  void setBlend(BlendMode) override {}
  void drawSprite(const Sprite&, double, double, const SpriteDraw&) override { ++sprites_; }
  void drawSpritePart(const Sprite&, int, const Rect&, double, double, double, double, Color,
                      double) override {
    ++sprites_;
  }
  void drawRect(const Rect&, Color, double, bool) override {}
  void drawTriangles(const Sprite*, int, std::span<const Vertex>) override {}
  void drawText(double x, double y, std::string_view text, const TextStyle&) override {
    texts_.push_back({std::string(text), x, y});
  }
  // A fixed-pitch estimate (0.55 of the size per character), so layout is deterministic.
  Vec2 measureText(std::string_view text, const TextStyle& style) override;

  // What the last frame drew.
  const std::vector<TextRecord>& texts() const { return texts_; }
  int spriteDraws() const { return sprites_; }

 private:
  std::vector<TextRecord> texts_;
  int sprites_ = 0;
};

}  // namespace engine
