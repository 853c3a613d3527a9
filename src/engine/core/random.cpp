// Random: xoshiro256** (Blackman and Vigna) with splitmix64 seeding, and the conversions of
// its bits to whole numbers and reals.
#include "engine/core/random.hpp"

#include <cmath>
#include <limits>

namespace engine {
namespace {

std::uint64_t splitmix64(std::uint64_t& x) {
  std::uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

}  // namespace

Random::Random(std::uint64_t seed) {
  this->seed(seed);
}

void Random::seed(std::uint64_t seed) {
  // splitmix64 never yields four zero words in a row, so the state is never all zero.
  for (auto& word : state_) word = splitmix64(seed);
}

double Random::unit() {
  return static_cast<double>(nextBits() >> 11) * 0x1.0p-53;
}

std::int64_t Random::wholeRange(std::int64_t lo, std::int64_t hi) {
  if (hi <= lo) return lo;
  // Unsigned arithmetic wraps, so the width and the sum are exact even for the full range.
  const std::uint64_t width = static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(lo);
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(lo) + upTo(width));
}

double Random::realUpTo(double n) {
  // unit() < 1 and the product rounds to nearest, so |result| < |n| for every finite n.
  return unit() * n;
}

double Random::range(double lo, double hi) {
  if (!(hi > lo)) return lo;
  const double scaled = unit() * (hi - lo);
  const double result = lo + scaled;
  // Rounding of the sum can land on hi; the interval is half-open.
  if (result >= hi) return std::nextafter(hi, lo);
  return result;
}

}  // namespace engine
