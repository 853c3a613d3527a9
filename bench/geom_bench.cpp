// Geometry: the cost of the precise mask tests on unit-sized and backdrop-sized sprites,
// flat (direct indexing) against turned (general mapping).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/geom/mask.hpp"
#include "engine/geom/placement.hpp"

namespace engine {
namespace {

Mask circle(int sizePx) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(sizePx) * sizePx * 4, 0);
  const double c = sizePx / 2.0, r = sizePx / 2.0 - 1;
  for (int y = 0; y < sizePx; ++y) {
    for (int x = 0; x < sizePx; ++x) {
      const double dx = x + 0.5 - c, dy = y + 0.5 - c;
      if (dx * dx + dy * dy <= r * r)
        rgba[(static_cast<std::size_t>(y) * sizePx + x) * 4 + 3] = 255;
    }
  }
  return Mask::fromAlpha(sizePx, sizePx, rgba.data());
}

// Two 64 px circles whose bounds overlap but shapes do not: the worst case, every sample runs.
void BM_OverlapMiss(benchmark::State& state) {
  const Mask m = circle(64);
  const double angleDeg = static_cast<double>(state.range(0));
  const Placement a{0, 0, 32, 32, 1, 1, angleDeg};
  const Placement b{46, 46, 32, 32, -1, 1, 0};
  for (auto _ : state) benchmark::DoNotOptimize(masksOverlap(m, a, m, b));
}
BENCHMARK(BM_OverlapMiss)->Arg(0)->Arg(30);

// A ground strip across a 2560 x 1440 frame, probed by a unit-sized rect just above it.
void BM_RectOnBackdrop(benchmark::State& state) {
  std::vector<std::uint8_t> rgba(2560u * 1440u * 4u, 0);
  for (std::size_t y = 1300; y < 1440; ++y) {
    for (std::size_t x = 0; x < 2560; ++x) rgba[(y * 2560 + x) * 4 + 3] = 255;
  }
  const Mask m = Mask::fromAlpha(2560, 1440, rgba.data());
  const double angleDeg = static_cast<double>(state.range(0));
  const Placement p{0, 0, 0, 0, 1, 1, angleDeg};
  for (auto _ : state) benchmark::DoNotOptimize(maskHitsRect(m, p, {1000, 1260, 1032, 1299}));
}
BENCHMARK(BM_RectOnBackdrop)->Arg(0)->Arg(1);

void BM_LineAcrossCircle(benchmark::State& state) {
  const Mask m = circle(64);
  const Placement p{100, 100, 32, 32, 2, 2, 15};
  for (auto _ : state) benchmark::DoNotOptimize(maskHitsLine(m, p, {0, 39}, {400, 40}));
}
BENCHMARK(BM_LineAcrossCircle);

}  // namespace
}  // namespace engine
