// Rain: the shower's drops, their splashes, its sounds and its drawing.
#include "presentation/rain.hpp"

#include <algorithm>

#include <cmath>
#include <numbers>

#include "core/depths.hpp"
#include "core/field_ids.hpp"
#include "engine/core/game.hpp"
#include "engine/core/random.hpp"
#include "engine/core/scene.hpp"
#include "engine/gfx/renderer.hpp"
#include "engine/gfx/sprite.hpp"
#include "presentation/weather_controller.hpp"
#include "shell/ironmire.hpp"
#include "shell/sound.hpp"

namespace ironmire {
namespace {

constexpr double kDown = 270;
constexpr double kPutBackAbovePx = 50;
// A flake is drawn as a square of its image, this many sizes either side of its position.
constexpr double kFlakeHalfSizes = 1.5;
constexpr engine::Color kFlakeColor = engine::Color::hex(0xE8EEF2);

// The rain loop outlasts the shots and blasts that fill the mixer: a dropped loop would not
// come back until the next shower.
constexpr int kRainPriority = sound_priority::kSting;

// The surfaces drops splash on, as the field tells the weather; none outside a battle.
const FieldWeather* fieldOf(const engine::Scene& s) {
  const BattleParts* parts = battle_parts(s);
  if (!parts) return nullptr;
  const auto* weather = s.get<WeatherController>(parts->field->weather);
  return weather ? weather->field : nullptr;
}

}  // namespace

Rain::Rain(bool snow)
    : snow_(snow),
      dropCount_(snow ? 300 : 150),
      speed_(snow ? 3 : 20),
      direction_(kDown),
      size_(snow ? 2 : 1),
      tail_(snow ? 0 : 2) {}

double Rain::spreadAnchor(const engine::Scene& s) {
  // The camera's left edge over the field. A view wider than the field starts left of it to
  // show the field in its middle; the drops take numbers from the game's sequence, so their
  // spread keeps to the field's range and the battle plays the same at any view width.
  return std::clamp(s.view.x, 0.0, std::max(0.0, s.width - s.view.width));
}

double Rain::spreadLeft() const {
  return x - scene().width / 2;
}

double Rain::spreadRight() const {
  return x + scene().width / 2;
}

void Rain::onCreate() {
  engine::Scene& s = scene();
  engine::Random& random = game().random();
  depth = depth::kRain;
  // Over the view from the start, as every step after: a shower that began over the field's
  // left end would reach a view far to the right only when its first drops had landed.
  x = spreadAnchor(s);
  if (snow_) direction_ = static_cast<double>(random.wholeRange(240, 300));
  const double rad = direction_ * std::numbers::pi / 180;
  stepX_ = std::cos(rad) * speed_;
  stepY_ = -std::sin(rad) * speed_;
  if (std::abs(stepX_) < 1e-9) stepX_ = 0;  // straight down stays straight down

  drops_.resize(static_cast<std::size_t>(dropCount_));
  for (Drop& d : drops_) {
    d.x = random.range(spreadLeft(), spreadRight());
    d.y = random.range(y - s.height, y);
  }
  art_ = game().sprite(snow_ ? "spr_snowflake" : "spr_raindrop");

  splash_.shape = game().sprite("spr_pt_splash");
  splash_.size = {0.02, 0.06};
  splash_.colors = {kSplashColor, engine::colors::kWhite};
  splash_.alphas = {1, 0};
  splash_.speed = {4, 12};
  splash_.directionDeg = {20, 160};
  splash_.gravity = 0.2;
  splash_.gravityDirDeg = kDown;
  splash_.lifeMin = 2;
  splash_.lifeMax = 6;
  // The splashes' own numbers: they never take from the game's sequence.
  splashes_.emplace(0x5EA5C0DEull ^ s.stepCount());

  if (!snow_) play_sfx(ironmire(*this), kThunderSound, sound_priority::kBlast);
  setTimer(kStartFalling, kStartSeconds * s.stepsPerSecond());
}

void Rain::onTimer(int timer) {
  if (timer != kStartFalling) return;
  Ironmire& game = ironmire(*this);
  if (!snow_ && !game.audio().isPlaying(kRainSound)) {
    loop_ = play_sfx(game, kRainSound, kRainPriority, true);
    if (loop_) {
      game.audio().setGain(loop_, 0);
      game.audio().fade(loop_, 1, kFadeInMs);
    }
  }
  falling_ = true;
}

void Rain::putBack(Drop& d) {
  engine::Random& random = game().random();
  d.x = random.range(spreadLeft(), spreadRight());
  d.y = y - random.realUpTo(kPutBackAbovePx);
}

void Rain::onStep() {
  engine::Scene& s = scene();
  engine::Random& random = game().random();
  x = spreadAnchor(s);  // the spread goes where the camera goes
  if (random.wholeUpTo(kThunderOdds - 1) == 0)
    audio_play_if_not_playing(ironmire(*this), kThunderSound, sound_priority::kBlast);
  if (falling_) {
    const FieldWeather* field = fieldOf(s);
    for (Drop& d : drops_) {
      d.x += stepX_;
      d.y += stepY_;
      if (d.y > s.height) {
        putBack(d);
      } else if (field && field->rainSurfaceAt(s, d.x, d.y)) {
        const auto count = static_cast<int>(random.wholeRange(1, 3));
        splashes_->emit(d.x - stepX_, d.y - stepY_, splash_, count);
        putBack(d);
      }
    }
  }
  splashes_->update();
}

void Rain::onDraw(engine::Renderer& r) const {
  const engine::Rect view = scene().view.rect();
  vertices_.clear();
  const double w = art_ ? art_->width : 1, h = art_ ? art_->height : 1;
  for (const Drop& d : drops_) {
    if (d.x < view.left - 64 || d.x > view.right + 64 || d.y < view.top - 64 ||
        d.y > view.bottom + 64)
      continue;
    if (snow_) {
      // A flake has no tail: a square of the flake's image.
      const double half = kFlakeHalfSizes * size_;
      const engine::Vertex a{d.x - half, d.y - half, 0, 0, kFlakeColor},
          b{d.x + half, d.y - half, w, 0, kFlakeColor},
          c{d.x + half, d.y + half, w, h, kFlakeColor},
          e{d.x - half, d.y + half, 0, h, kFlakeColor};
      vertices_.insert(vertices_.end(), {a, b, c, a, c, e});
    } else {
      // The head across the bottom of the image, the tail pointing back along the motion.
      vertices_.push_back({d.x - size_, d.y + 5 * size_, 0, h, kDropColor});
      vertices_.push_back({d.x + size_, d.y + 5 * size_, w, h, kDropColor});
      vertices_.push_back(
          {d.x - stepX_ * tail_ * size_, d.y - stepY_ * tail_ * size_, w / 2, 0, kDropColor});
    }
  }
  if (!vertices_.empty()) r.drawTriangles(art_, 0, vertices_);
  splashes_->draw(r);
}

void Rain::stopSound() {
  ironmire(*this).audio().stopAll(kRainSound);
  loop_ = 0;
}

void Rain::onDestroy() {
  stopSound();
}

void Rain::onSceneEnd() {
  stopSound();
}

}  // namespace ironmire
