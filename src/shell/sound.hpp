// Playing the game's sound effects and music: every effect goes through here so the sound
// setting is honoured in one place, and every piece of music so the music setting is. The
// priorities are in core/sound_board.hpp.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "core/sound_board.hpp"
#include "engine/audio/audio.hpp"

namespace ironmire {

class Ironmire;

// The main menu's theme (assets/music.json).
inline constexpr std::string_view kMenuTheme = "mus_menu_theme";

// The battle's music: nine situation keys, each naming a piece of the campaign's set. The first
// two campaigns have one set, the later campaigns a darker one; every piece of a set has the
// same tempo, key and bar grid, so any phrase joins any other (assets/music.json).
inline constexpr std::array<std::string_view, 9> kMusicKeys = {
    "beforeTrench1", "lostTrench23", "lostTrench45", "trench1", "trench2",
    "trench3",       "trench4",      "trench5",      "winning"};
inline constexpr int kMusicSetCount = 2;
// The set a campaign plays: 0 for campaigns 0 and 1, 1 for every later one.
int music_set(int campaign);
// The piece of a set under a key: "mus_front_trench1", "mus_dark_winning".
std::string battle_piece(int set, std::string_view key);

// Plays an effect unless sound is switched off. Returns the voice (0 when nothing plays).
engine::VoiceId play_sfx(Ironmire& game, std::string_view sound, int priority, bool loop = false);
// Plays the sound unless a voice of it is already playing.
engine::VoiceId audio_play_if_not_playing(Ironmire& game, std::string_view sound, int priority,
                                          bool loop = false);

// The game's sound board, which the scene layer hands to the objects it creates: play_sfx and
// audio_play_if_not_playing on the game.
class GameSounds final : public SoundBoard {
 public:
  explicit GameSounds(Ironmire& game) : game_(game) {}
  engine::VoiceId play(std::string_view sound, int priority, bool loop = false) override;
  engine::VoiceId playIfNotPlaying(std::string_view sound, int priority,
                                   bool loop = false) override;

 private:
  Ironmire& game_;
};

// Starts a piece of music, looping unless `loop` is false, unless music is switched off
// (`Music` 0) or it already plays. Returns the new voice (0 when nothing started). The sound
// setting does not stop it: sound off silences everything, music included, through the master
// volume.
engine::VoiceId play_music(Ironmire& game, std::string_view piece, bool loop = true);
void stop_music(Ironmire& game, std::string_view piece);  // every voice of it
bool music_playing(const Ironmire& game, std::string_view piece);
// The piece of the game's music that plays (the menu theme or a battle piece), or "" when none
// does.
std::string music_now(const Ironmire& game);
// A music toggle: flips `Music`, starts `piece` when music comes on and stops it when it goes
// off, and writes "musicOn" at once.
void toggle_music(Ironmire& game, std::string_view piece);

}  // namespace ironmire
