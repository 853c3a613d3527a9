// MusicController: the battle's music, which follows the player's hold on the trenches. The
// battle is cut into phrases; at each phrase boundary the control measure is taken and the next
// phrase's piece chosen from the campaign's set, then started from its beginning. It owns the
// map of pieces, the current piece and the last measure; it decides nothing in the battle and
// draws no random number.
#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio.hpp"
#include "engine/core/instance.hpp"

namespace engine {
class Scene;
}

namespace ironmire {

// How many of the player's trenches stand in an unbroken line from the player's end, not
// counting the edge trench: `owners` are the trenches' owners from left to right, the player's
// edge trench first. 0 when the first field trench is not the player's, -1 when even the edge
// trench is lost; a line that runs through every trench counts them all but the edge.
int measure_control(std::span<const int> owners);

enum class MusicDirection { kUp, kDown };
using MusicMap = std::map<std::string, std::string, std::less<>>;  // key -> piece

// The piece for a measure `n` reached by going up or down; `current` when going up to 0.
std::string choose_song(MusicDirection direction, int n, const std::string& current,
                        const MusicMap& map);

// Steps from one phrase boundary to the next: 7.875 s, the pieces' length, rounded down so the
// boundary stops a piece in the quiet of its last sixteenth, never after its loop has begun again.
constexpr int phrase_steps(int stepsPerSecond) {
  return (63 * stepsPerSecond) / 8;
}
// Steps from creation to the first boundary: 8 s of silence.
constexpr int first_phrase_steps(int stepsPerSecond) {
  return 8 * stepsPerSecond;
}

class MusicController final : public engine::Instance {
 public:
  static constexpr engine::ObjectType kType{"MusicController"};
  enum Timer { kPhrase = 0 };
  // The owners of TrenchList's trenches in its order; the battle gives it, since the trenches
  // live in a folder above this one.
  using TrenchOwners = std::vector<int> (*)(const engine::Scene&);

  MusicController(int campaign, TrenchOwners owners) : campaign_(campaign), owners_(owners) {}

  void onCreate() override;
  void onTimer(int timer) override;  // the phrase boundary
  void onSceneEnd() override;

  // The pause panel's music toggle, after `Music` has flipped: off stops the current piece, on
  // brings the next phrase boundary to the next step.
  void music_switched();
  // A control point has decided the battle: the current piece stops at once; a player win plays
  // the "winning" piece once, whatever the music setting.
  void decided(bool playerWon);

  MusicMap musicMap;
  std::string currentSong;  // the piece of the current phrase
  int lastTrenchCount = 1;  // the control measure at the previous boundary

 private:
  int measure() const;

  int campaign_;
  TrenchOwners owners_;
  engine::VoiceId winningVoice_ = 0;  // the winning piece, once the player has won
};

}  // namespace ironmire
