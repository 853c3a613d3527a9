// VoiceTable: the bookkeeping both audio backends share — which voice holds which channel, the
// priority rule for a full table, voice ids with generations, gains, fades, master volume and
// timed ends. It touches no device: a backend mirrors its answers onto the mixer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio.hpp"

namespace engine {

inline constexpr int kVoiceChannels = 32;  // mixer channels, the same for every backend

class VoiceTable {
 public:
  explicit VoiceTable(int channelCount = kVoiceChannels);  // 1..255 channels

  struct Started {
    VoiceId id = 0;    // 0: refused, nothing plays
    int channel = -1;  // the channel the voice now holds; any voice there before is gone
  };
  // Occupies the lowest free channel; with none free, replaces the lowest-priority voice (the
  // oldest of equals) when `priority` is at least its priority. `lengthMs` < 0: the voice ends
  // only by stop, a fade-out or finish(); looping voices pass -1.
  Started start(std::string_view sound, bool loop, int priority, int lengthMs);

  int channelOf(VoiceId id) const;  // -1 when the voice is not live
  bool isPlaying(VoiceId id) const { return channelOf(id) >= 0; }
  bool isPlaying(std::string_view sound) const;
  std::vector<int> channelsOf(std::string_view sound) const;  // live voices of that sound

  int stop(VoiceId id);                              // frees it; returns its channel or -1
  std::vector<int> stopAll(std::string_view sound);  // returns the channels freed
  void finish(int channel);  // the device reports the channel silent; frees whatever holds it

  int setGain(VoiceId id, double gain);  // clamps to 0..1, ends a fade; returns the channel or -1
  // A linear fade from the current gain; fadeMs <= 0 sets the gain at once. With `stopAtEnd`,
  // the voice ends when the fade does.
  void fade(VoiceId id, double targetGain, int fadeMs, bool stopAtEnd);
  double gain(VoiceId id) const;  // the voice's own gain; 0 when not live

  void setMasterVolume(double volume) { masterVolume_ = clampUnit(volume); }
  double masterVolume() const { return masterVolume_; }
  // What the channel plays at: voice gain × master volume; 0 for a free channel.
  double channelGain(int channel) const;

  struct Advanced {
    std::vector<int> ended;        // voices that ran out or finished a fade-out; now free
    std::vector<int> gainChanged;  // channels whose channelGain() moved
  };
  Advanced advance(int elapsedMs);  // negative elapsed counts as 0

  int channelCount() const { return static_cast<int>(slots_.size()); }
  bool busy(int channel) const;

  static double clampUnit(double v);

 private:
  struct Slot {
    bool live = false;
    std::uint32_t generation = 0;  // rises each time the channel takes a voice; never 0 when live
    std::uint64_t order = 0;       // start order, for "oldest of equals"
    std::string sound;
    bool loop = false;
    int priority = 0;
    int remainingMs = -1;  // < 0: no timed end
    double gain = 1.0;
    double fadeFrom = 0.0, fadeTo = 0.0;
    int fadeMs = 0, fadeElapsedMs = 0;  // fadeMs 0: no fade running
    bool stopAtFadeEnd = false;
  };
  const Slot* live(VoiceId id) const;
  Slot* live(VoiceId id);
  void free(Slot& s);

  std::vector<Slot> slots_;
  std::uint64_t nextOrder_ = 1;
  double masterVolume_ = 1.0;
};

}  // namespace engine
