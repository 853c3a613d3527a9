// Random: the game's seeded random source. Its sequences are the same on every platform,
// compiler and standard library, so a seed replays a battle exactly.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <ranges>
#include <span>

namespace engine {

// xoshiro256** seeded through splitmix64; every conversion to a range or a real is done here
// rather than by std:: distributions, whose results differ between standard libraries.
// Reals depend only on IEEE double arithmetic (the build must not contract a*b+c into FMA).
class Random {
 public:
  explicit Random(std::uint64_t seed = 1);

  // Restarts the sequence; the same seed always gives the same sequence.
  void seed(std::uint64_t seed);

  // The next raw 64 bits.
  std::uint64_t nextBits() {
    const std::uint64_t result = rotl(state_[1] * 5, 7) * 9;
    const std::uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = rotl(state_[3], 45);
    return result;
  }

  // A uniform whole number in [0, n], both ends included; 0 when n <= 0. In line, so that a
  // bound known where it is asked (a roll of a few faces) costs no division: a blast over a
  // crowd rolls for hundreds of units.
  std::int64_t wholeUpTo(std::int64_t n) {
    if (n <= 0) return 0;
    return static_cast<std::int64_t>(upTo(static_cast<std::uint64_t>(n)));
  }
  // A uniform whole number in [lo, hi], both ends included; lo when hi <= lo.
  std::int64_t wholeRange(std::int64_t lo, std::int64_t hi);

  // A uniform real in [0, n); for negative n it lies in (n, 0]; 0 when n is 0.
  double realUpTo(double n);
  // A uniform real in [lo, hi); lo when hi <= lo.
  double range(double lo, double hi);

  // One element, uniformly. The items must not be empty.
  template <class T>
  const T& choose(std::span<const T> items) {
    assert(!items.empty());
    return items[static_cast<std::size_t>(wholeUpTo(static_cast<std::int64_t>(items.size()) - 1))];
  }
  // Any contiguous container (vector, array, ...).
  template <std::ranges::contiguous_range R>
  const std::ranges::range_value_t<R>& choose(const R& items) {
    return choose(std::span<const std::ranges::range_value_t<R>>(items));
  }
  // By value: the list's storage ends with the full expression that holds it.
  template <class T>
  T choose(std::initializer_list<T> items) {
    return choose(std::span<const T>(items.begin(), items.size()));
  }

 private:
  static constexpr std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  // Uniform in [0, bound], both ends included, without modulo bias.
  std::uint64_t upTo(std::uint64_t bound) {
    if (bound == std::numeric_limits<std::uint64_t>::max()) return nextBits();
    const std::uint64_t span = bound + 1;
    // Draws below `threshold` would make the low residues more likely; 2^64 mod span of them.
    const std::uint64_t threshold = (0 - span) % span;
    for (;;) {
      const std::uint64_t bits = nextBits();
      if (bits >= threshold) return bits % span;
    }
  }
  // Uniform in [0, 1) with 53 random bits.
  double unit();

  std::array<std::uint64_t, 4> state_{};
};

}  // namespace engine
