// HeadlessAudio: the silent Audio for tests and `sim`. Records every sound that started and
// keeps exact voice times (lengths from the bank, known without rendering a piece loaded on
// demand), so "is it still playing" is deterministic.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio.hpp"
#include "engine/audio/sound_bank.hpp"
#include "engine/audio/voice_table.hpp"

namespace engine {

class HeadlessAudio final : public Audio {
 public:
  static constexpr int kUnknownLengthMs = 1000;  // every sound's length when there is no bank

  // With no bank every name is a sound of kUnknownLengthMs; the bank must outlive this.
  explicit HeadlessAudio(const SoundBank* bank = nullptr);

  VoiceId play(std::string_view sound, bool loop, int priority) override;
  void stop(VoiceId id) override;
  void stopAll(std::string_view sound) override;
  bool isPlaying(VoiceId id) const override;
  bool isPlaying(std::string_view sound) const override;
  void setGain(VoiceId id, double gain) override;
  void fade(VoiceId id, double targetGain, int fadeMs) override;
  void fadeOut(VoiceId id, int fadeMs) override;
  void setMasterVolume(double volume) override;
  double masterVolume() const override;
  void update(int elapsedMs) override;
  bool hasSound(std::string_view sound) const override;

  // Names of the sounds that started, in order; refused and unknown ones are not in it.
  const std::vector<std::string>& played() const { return played_; }
  std::vector<std::string> takePlayed();                      // returns played() and clears it
  double gain(VoiceId id) const { return voices_.gain(id); }  // the voice's own; 0 when over

 private:
  const SoundBank* bank_;
  VoiceTable voices_;
  std::vector<std::string> played_;
};

}  // namespace engine
