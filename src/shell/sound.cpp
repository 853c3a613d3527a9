// Sound effects through the sound setting, music through the music setting.
#include "shell/sound.hpp"

#include "shell/ironmire.hpp"
#include "shell/settings.hpp"

namespace ironmire {

// Lets sounds start only while their setting is exactly 1, then hands them to the game's audio.
// Effects pass through play_sfx, where both GameSounds methods also end, and music passes through
// play_music, which refuses a piece that is already playing. Stopping and asking ignore the
// settings, so music_now reports what the audio is playing, not what the setting allows.
engine::VoiceId play_sfx(Ironmire& game, std::string_view sound, int priority, bool loop) {
  if (game.state().Sound != 1) return 0;
  return game.audio().play(sound, loop, priority);
}

engine::VoiceId audio_play_if_not_playing(Ironmire& game, std::string_view sound, int priority,
                                          bool loop) {
  if (game.audio().isPlaying(sound)) return 0;
  return play_sfx(game, sound, priority, loop);
}

engine::VoiceId GameSounds::play(std::string_view sound, int priority, bool loop) {
  return play_sfx(game_, sound, priority, loop);
}
engine::VoiceId GameSounds::playIfNotPlaying(std::string_view sound, int priority, bool loop) {
  return audio_play_if_not_playing(game_, sound, priority, loop);
}

engine::VoiceId play_music(Ironmire& game, std::string_view piece, bool loop) {
  if (game.state().Music != 1 || game.audio().isPlaying(piece)) return 0;
  return game.audio().play(piece, loop, sound_priority::kMusic);
}

void stop_music(Ironmire& game, std::string_view piece) {
  game.audio().stopAll(piece);
}

bool music_playing(const Ironmire& game, std::string_view piece) {
  return game.audio().isPlaying(piece);
}

int music_set(int campaign) {
  return campaign >= 2 ? 1 : 0;
}

std::string battle_piece(int set, std::string_view key) {
  return std::string(set == 0 ? "mus_front_" : "mus_dark_") + std::string(key);
}

std::string music_now(const Ironmire& game) {
  // The menu theme is asked for first, then set 0 and set 1 in key order; if two pieces play at
  // once, the earlier in that order is named.
  if (music_playing(game, kMenuTheme)) return std::string(kMenuTheme);
  for (int set = 0; set < kMusicSetCount; ++set)
    for (std::string_view key : kMusicKeys)
      if (std::string piece = battle_piece(set, key); music_playing(game, piece)) return piece;
  return {};
}

void toggle_music(Ironmire& game, std::string_view piece) {
  GameState& st = game.state();
  // The flip comes before play_music, which reads the setting and would start nothing while it is
  // still 0.
  st.Music = st.Music == 1 ? 0 : 1;
  if (st.Music == 1)
    play_music(game, piece);
  else
    stop_music(game, piece);
  save_setting(game.folders().save, "musicOn", st.Music);
}

}  // namespace ironmire
