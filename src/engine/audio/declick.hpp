// Declick: the short fall to silence that ends a voice cut off mid-sound, sample by sample, so
// the cut is no click. Pure arithmetic on interleaved frames; the backend runs it on its mixing
// thread and halts the voice once it is silent.
#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>

namespace engine {

inline constexpr int kDeclickMs = 8;  // short enough to be heard as "at once"

// Scales one buffer of `frames` interleaved frames of `channels` samples by the fall from
// `remaining` / `totalFrames` down towards 0, one step a frame; once the fall is over the rest
// of the buffer is silence. Returns the frames of the fall left after this buffer (0: silent).
template <class Sample>
int declick(Sample* samples, int frames, int channels, int remaining, int totalFrames) {
  static_assert(std::is_same_v<Sample, float> || std::is_same_v<Sample, std::int16_t>);
  totalFrames = std::max(1, totalFrames);
  remaining = std::clamp(remaining, 0, totalFrames);
  for (int f = 0; f < frames; ++f) {
    const float gain = static_cast<float>(remaining) / static_cast<float>(totalFrames);
    for (int c = 0; c < channels; ++c) {
      Sample& s = samples[f * channels + c];
      s = static_cast<Sample>(static_cast<float>(s) * gain);
    }
    if (remaining > 0) --remaining;
  }
  return remaining;
}

}  // namespace engine
