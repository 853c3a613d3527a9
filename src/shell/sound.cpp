// Sound effects through the sound setting.
#include "shell/sound.hpp"

#include "shell/ironmire.hpp"

namespace ironmire {

engine::VoiceId play_sfx(Ironmire& game, std::string_view sound, int priority, bool loop) {
  if (game.state().Sound != 1) return 0;
  return game.audio().play(sound, loop, priority);
}

engine::VoiceId audio_play_if_not_playing(Ironmire& game, std::string_view sound, int priority,
                                          bool loop) {
  if (game.audio().isPlaying(sound)) return 0;
  return play_sfx(game, sound, priority, loop);
}

}  // namespace ironmire
