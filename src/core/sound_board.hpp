// SoundBoard: how the game's objects play their sound effects without knowing the game. The
// scene layer owns the one board (it honours the sound setting) and hands it to every unit,
// shell, blast and field piece at creation, so they play through what they were given.
#pragma once

#include <string_view>

#include "engine/audio/audio.hpp"

namespace ironmire {

// Priorities: music above everything, interface sounds above battle noise, stings above shots.
namespace sound_priority {
inline constexpr int kShot = 10;
inline constexpr int kUnit = 20;  // spawns, flames, engines
inline constexpr int kBlast = 30;
inline constexpr int kSting = 60;  // trench won and lost, defeat
inline constexpr int kInterface = 80;
inline constexpr int kMusic = 100;  // a full mixer never drops the music for an effect
}  // namespace sound_priority

class SoundBoard {
 public:
  virtual ~SoundBoard() = default;
  // Plays an effect unless sound is switched off. Returns the voice (0 when nothing plays).
  virtual engine::VoiceId play(std::string_view sound, int priority, bool loop = false) = 0;
  // Plays the effect unless a voice of it is already playing.
  virtual engine::VoiceId playIfNotPlaying(std::string_view sound, int priority,
                                           bool loop = false) = 0;
};

}  // namespace ironmire
