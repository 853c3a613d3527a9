// The battle's music: the control measure, the choice of piece and the phrase boundary.
#include "presentation/music_controller.hpp"

#include "core/battle_flow.hpp"
#include "core/battle_parts.hpp"
#include "engine/audio/audio.hpp"
#include "engine/core/game.hpp"
#include "engine/core/scene.hpp"
#include "shell/ironmire.hpp"
#include "shell/sound.hpp"

namespace ironmire {

int measure_control(std::span<const int> owners) {
  for (std::size_t i = 0; i < owners.size(); ++i)
    if (owners[i] != kPlayer) return static_cast<int>(i) - 1;
  // Only when the player holds even the computer's edge trench: the whole line is the player's.
  return static_cast<int>(owners.size()) - 1;
}

std::string choose_song(MusicDirection direction, int n, const std::string& current,
                        const MusicMap& map) {
  std::string_view key;
  if (direction == MusicDirection::kUp) {
    static constexpr std::string_view kUp[] = {"trench1", "trench2", "trench3", "trench4"};
    if (n <= 0) return current;
    key = n >= 5 ? "trench5" : kUp[n - 1];
  } else {
    key = n == 0 ? "beforeTrench1" : (n == 1 || n == 2) ? "lostTrench23" : "lostTrench45";
  }
  auto it = map.find(key);
  return it == map.end() ? current : it->second;
}

void MusicController::onCreate() {
  visible = false;
  const int set = music_set(campaign_);
  for (std::string_view key : kMusicKeys) musicMap.emplace(key, battle_piece(set, key));
  currentSong = musicMap.at("trench1");
  // Every piece of the set is made ready now, in the 8 s before the first phrase: a piece made
  // only when its phrase begins would start late and be stopped before its end.
  for (const auto& [key, piece] : musicMap) game().audio().keepReady(piece, true);
  setTimer(kPhrase, first_phrase_steps(scene().stepsPerSecond()));
}

int MusicController::measure() const {
  if (!owners_) return lastTrenchCount;
  const std::vector<int> owners = owners_(scene());
  return measure_control(owners);
}

void MusicController::onTimer(int timer) {
  if (timer != kPhrase) return;
  Ironmire& game = ironmire(*this);
  const BattleParts* parts = battle_parts(*this);
  const bool over = parts && parts->flow->gameOver == 1;
  // Faster than 1x the boundary comes while the phrase still sounds (the music keeps its own
  // pace and pitch): it waits, step by step, for the phrase to end, so no piece is cut short.
  if (!over && game.state().speed > 1 && music_playing(game, currentSong)) {
    setTimer(kPhrase, 1);
    return;
  }
  stop_music(game, currentSong);
  if (over) return;  // the music ends with the battle
  const int n = measure();
  if (n != lastTrenchCount) {
    currentSong = choose_song(n < lastTrenchCount ? MusicDirection::kDown : MusicDirection::kUp, n,
                              currentSong, musicMap);
  }
  // Once, not looping: the next boundary always comes before the phrase ends, so a loop could
  // only sound when the game falls behind the audio, and then the next pass's first notes would
  // be cut a moment after they began. Played once, a late boundary is a moment more silence.
  play_music(game, currentSong, false);
  lastTrenchCount = n;
  setTimer(kPhrase, phrase_steps(scene().stepsPerSecond()));
}

void MusicController::music_switched() {
  Ironmire& game = ironmire(*this);
  if (game.state().Music == 1)
    setTimer(kPhrase, 1);
  else
    stop_music(game, currentSong);
}

void MusicController::decided(bool playerWon) {
  Ironmire& game = ironmire(*this);
  stop_music(game, currentSong);
  if (!playerWon) return;
  // Not the current piece: the boundary still due stops the current piece, never this one.
  winningVoice_ = game.audio().play(musicMap.at("winning"), false, sound_priority::kMusic);
}

void MusicController::onSceneEnd() {
  engine::Audio& audio = game().audio();
  stop_music(ironmire(*this), currentSong);
  audio.stop(winningVoice_);
  for (const auto& [key, piece] : musicMap) audio.keepReady(piece, false);
  musicMap.clear();
}

}  // namespace ironmire
