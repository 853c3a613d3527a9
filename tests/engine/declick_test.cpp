// The fall to silence that ends a voice stopped mid-sound: smooth however the mixer cuts its
// buffers, silent after it, and in both sample formats the mixer may hand over.
#include "engine/audio/declick.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace engine {
namespace {

TEST(Declick, FallsSmoothlyToSilenceAcrossAnyBufferSplit) {
  constexpr int kTotal = 353;  // 8 ms at 44.1 kHz
  constexpr int kChannels = 2;
  struct Case {
    std::vector<int> buffers;  // frames per buffer handed to the fall, in order
  };
  const Case cases[] = {{{1024}}, {{100, 100, 100, 100, 600}}, {{1, 352, 1, 50}}, {{353, 353}}};
  for (const Case& c : cases) {
    int frames = 0;
    for (int b : c.buffers) frames += b;
    // A loud tone, the worst case for a cut: 0.8 at 440 Hz.
    std::vector<float> x(static_cast<std::size_t>(frames * kChannels));
    for (int f = 0; f < frames; ++f)
      for (int ch = 0; ch < kChannels; ++ch)
        x[static_cast<std::size_t>(f * kChannels + ch)] =
            0.8f * static_cast<float>(std::sin(2 * 3.14159265 * 440 * f / 44100.0));
    double maxToneStep = 0;
    for (int f = 1; f < frames; ++f)
      maxToneStep =
          std::max(maxToneStep, double(std::fabs(x[f * kChannels] - x[(f - 1) * kChannels])));

    int remaining = kTotal, at = 0;
    for (int b : c.buffers) {
      remaining = declick(x.data() + at * kChannels, b, kChannels, remaining, kTotal);
      at += b;
    }
    EXPECT_EQ(remaining, 0);
    double maxStep = 0;
    for (int f = 1; f < frames; ++f) {
      maxStep = std::max(maxStep, double(std::fabs(x[f * kChannels] - x[(f - 1) * kChannels])));
      EXPECT_EQ(x[f * kChannels], x[f * kChannels + 1]) << "both sides alike";
    }
    // No step larger than the tone's own plus the fall's share: no click anywhere.
    EXPECT_LE(maxStep, maxToneStep + 0.8 / kTotal + 1e-6) << c.buffers.size() << " buffers";
    for (int f = kTotal; f < frames; ++f) ASSERT_EQ(x[f * kChannels], 0.0f) << f;
  }
}

TEST(Declick, SixteenBitSamplesFallTooAndANewFallStartsAtFullLevel) {
  std::vector<std::int16_t> x(8, 20000);  // four stereo frames
  EXPECT_EQ(declick(x.data(), 4, 2, 4, 4), 0);
  EXPECT_EQ(x[0], 20000);  // the first frame at full level
  EXPECT_EQ(x[2], 15000);
  EXPECT_EQ(x[4], 10000);
  EXPECT_EQ(x[6], 5000);
  std::vector<std::int16_t> after(4, 20000);
  EXPECT_EQ(declick(after.data(), 2, 2, 0, 4), 0);
  EXPECT_EQ(after, std::vector<std::int16_t>(4, 0)) << "a finished fall is silence";
}

}  // namespace
}  // namespace engine
