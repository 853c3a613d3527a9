// Audio: the interface the game plays sounds through. Two backends implement it: SdlAudio (the
// mixer) and HeadlessAudio (silent, records what was asked). Sounds are named as in the bank.
#pragma once

#include <cstdint>
#include <string_view>

namespace engine {

using VoiceId = std::uint32_t;  // 0 is none; a finished voice's id never names a later voice

class Audio {
 public:
  virtual ~Audio() = default;
  // Starts a sound by name. With every channel busy, the lowest-priority voice is replaced when
  // the new priority is at least its priority; otherwise nothing plays and 0 is returned.
  // An unknown sound plays nothing and returns 0.
  virtual VoiceId play(std::string_view sound, bool loop, int priority) = 0;
  virtual void stop(VoiceId) = 0;
  virtual void stopAll(std::string_view sound) = 0;  // every voice of that sound
  virtual bool isPlaying(VoiceId) const = 0;
  virtual bool isPlaying(std::string_view sound) const = 0;       // any voice of that sound
  virtual void setGain(VoiceId, double gain) = 0;                 // 0..1, immediate; ends a fade
  virtual void fade(VoiceId, double targetGain, int fadeMs) = 0;  // linear, in real ms
  // Fades to silence like fade(id, 0, fadeMs), then stops the voice and frees its channel.
  virtual void fadeOut(VoiceId, int fadeMs) = 0;
  virtual void setMasterVolume(double volume) = 0;  // 0..1, all voices
  virtual double masterVolume() const = 0;
  virtual void update(int elapsedMs) = 0;  // advances fades and voice ends; called once per frame
  virtual bool hasSound(std::string_view sound) const = 0;
  // Keeps a sound ready to start at once while `keep` is true: a piece the bank loaded on demand
  // is made now, off the caller's thread, and kept after its voices end until released by
  // keepReady(sound, false). A backend that makes nothing ahead ignores it.
  virtual void keepReady(std::string_view /*sound*/, bool /*keep*/) {}
};

}  // namespace engine
