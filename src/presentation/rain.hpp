// Rain: one shower, from the weather's toggle_rain on to its toggle_rain off. Drops (flakes in
// the snow biome) fall over the view and splash on the field's surfaces; the rain loop plays
// with the odd thunderclap (a snowfall only thunders). The shower owns its splash particles.
#pragma once

#include <optional>
#include <vector>

#include "engine/audio/audio.hpp"
#include "engine/core/instance.hpp"
#include "engine/gfx/color.hpp"
#include "engine/particles/particle_system.hpp"

namespace ironmire {

inline constexpr const char* kRainSound = "snd_rain";
inline constexpr const char* kThunderSound = "snd_thunder";

class Rain final : public engine::Instance {
 public:
  static constexpr engine::ObjectType kType{"Rain"};
  enum Timer { kStartFalling = 0 };
  static constexpr int kThunderOdds = 901;  // one step in this many, whatever the biome
  static constexpr int kStartSeconds = 2;
  static constexpr int kFadeInMs = 300;
  static constexpr engine::Color kDropColor = engine::Color::hex(0x7D9596);
  static constexpr engine::Color kSplashColor = engine::Color::hex(0x689DA0);

  // A drop or flake: its position; every drop of a shower moves alike.
  struct Drop {
    double x = 0, y = 0;
  };

  explicit Rain(bool snow);
  void onCreate() override;
  void onStep() override;
  void onTimer(int timer) override;
  void onDraw(engine::Renderer& r) const override;
  void onDestroy() override;
  void onSceneEnd() override;

  bool snow() const { return snow_; }
  bool falling() const { return falling_; }
  const std::vector<Drop>& drops() const { return drops_; }
  double directionDeg() const { return direction_; }
  double speedPx() const { return speed_; }
  // The shower's x: the camera's left edge, kept within the field's range of it.
  static double spreadAnchor(const engine::Scene& s);
  // The spread of the drops: half the scene's width either side of the shower's x.
  double spreadLeft() const;
  double spreadRight() const;
  const engine::ParticleSystem& splashes() const { return *splashes_; }

 private:
  void putBack(Drop& d);  // anew at the top, within the spread
  void stopSound();

  bool snow_;
  int dropCount_;
  double speed_, direction_, size_, tail_;
  double stepX_ = 0, stepY_ = 0;  // one step's movement, screen y down
  bool falling_ = false;
  std::vector<Drop> drops_;
  const engine::Sprite* art_ = nullptr;
  engine::ParticleType splash_;
  std::optional<engine::ParticleSystem> splashes_;  // seeded by the step the shower began
  engine::VoiceId loop_ = 0;
  mutable std::vector<engine::Vertex> vertices_;  // reused between frames
};

}  // namespace ironmire
