// A minimal game on the headless backend for engine tests: scenes are added by the test.
#pragma once

#include <memory>

#include "engine/backend/headless/headless_audio.hpp"
#include "engine/backend/headless/headless_platform.hpp"
#include "engine/core/game.hpp"
#include "engine/gfx/sprite_bank.hpp"

namespace testing_support {

// Solid w x h image, or one with only the pixels `solid(x, y)` opaque.
template <class F>
engine::Image makeImage(int w, int h, F solid) {
  engine::Image img;
  img.width = w;
  img.height = h;
  img.rgba.assign(static_cast<std::size_t>(w) * h * 4, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (solid(x, y)) {
        auto* p = &img.rgba[(static_cast<std::size_t>(y) * w + x) * 4];
        p[0] = p[1] = p[2] = p[3] = 255;
      }
  return img;
}

struct Platform {
  engine::HeadlessWindow window{1920, 1080};
  engine::HeadlessAudio audio{nullptr};
  engine::SpriteBank sprites;
};

class TestGame : public engine::Game {
 public:
  explicit TestGame(Platform& p) : engine::Game({p.window, p.audio, p.sprites}) {}
  ~TestGame() override { shutdown(); }
};

}  // namespace testing_support
