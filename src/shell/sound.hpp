// Playing the game's sound effects: every effect goes through here so the sound setting is
// honoured in one place. Priorities: interface sounds above battle noise, stings above shots.
#pragma once

#include <string_view>

#include "engine/audio/audio.hpp"

namespace ironmire {

class Ironmire;

namespace sound_priority {
inline constexpr int kShot = 10;
inline constexpr int kUnit = 20;      // spawns, flames, engines
inline constexpr int kBlast = 30;
inline constexpr int kSting = 60;     // trench won and lost, defeat
inline constexpr int kInterface = 80;
}  // namespace sound_priority

// Plays an effect unless sound is switched off. Returns the voice (0 when nothing plays).
engine::VoiceId play_sfx(Ironmire& game, std::string_view sound, int priority, bool loop = false);
// Plays the sound unless a voice of it is already playing.
engine::VoiceId audio_play_if_not_playing(Ironmire& game, std::string_view sound, int priority,
                                          bool loop = false);

}  // namespace ironmire
