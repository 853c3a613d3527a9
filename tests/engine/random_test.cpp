// Random: reproducible sequences, inclusive whole ranges, half-open reals and choose().
#include "engine/core/random.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace engine {
namespace {

TEST(Random, SameSeedSameSequenceAndSeedRestarts) {
  Random a(77), b(77), c(78);
  std::vector<std::uint64_t> first;
  bool differs = false;
  for (int i = 0; i < 100; ++i) {
    const auto x = a.nextBits();
    first.push_back(x);
    EXPECT_EQ(x, b.nextBits());
    differs = differs || x != c.nextBits();
  }
  EXPECT_TRUE(differs);
  a.seed(77);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(a.nextBits(), first[static_cast<std::size_t>(i)]);
}

// The sequence is part of the game's behaviour (replays, tests of battles): any change to
// the generator or to the conversions shows up here.
TEST(Random, KnownSequenceForAFixedSeed) {
  Random r(42);
  EXPECT_EQ(r.nextBits(), 0x15780b2e0c2ec716ULL);
  EXPECT_EQ(r.nextBits(), 0x6104d9866d113a7eULL);
  EXPECT_EQ(r.wholeUpTo(1000), 992);
  EXPECT_EQ(r.wholeRange(-10, 10), 1);
  EXPECT_EQ(r.realUpTo(1.0), 0x1.fbcdb8ffc5d8bp-1);
  EXPECT_EQ(r.range(5.0, 6.0), 0x1.7143694c405e5p+2);
  Random zero(0);  // seed 0 is as good as any other
  EXPECT_NE(zero.nextBits(), zero.nextBits());
}

TEST(Random, WholeUpToHitsBothEndsEvenlyAndNothingOutside) {
  Random r(2024);
  for (std::int64_t n : {1, 2, 6, 30}) {
    std::map<std::int64_t, int> counts;
    const int draws = 20000 * static_cast<int>(n + 1);
    for (int i = 0; i < draws; ++i) ++counts[r.wholeUpTo(n)];
    ASSERT_EQ(counts.size(), static_cast<std::size_t>(n + 1)) << "n=" << n;
    EXPECT_EQ(counts.begin()->first, 0);
    EXPECT_EQ(counts.rbegin()->first, n);
    for (const auto& [value, count] : counts) {
      EXPECT_NEAR(count, 20000, 1000) << "n=" << n << " value=" << value;
    }
  }
}

TEST(Random, WholeRangesAtTheirLimits) {
  Random r(5);
  for (std::int64_t n : {std::int64_t{0}, std::int64_t{-1}, std::int64_t{-1000},
                         std::numeric_limits<std::int64_t>::min()}) {
    EXPECT_EQ(r.wholeUpTo(n), 0) << n;
  }
  EXPECT_EQ(r.wholeRange(7, 7), 7);
  EXPECT_EQ(r.wholeRange(7, 3), 7);

  std::set<std::int64_t> seen;
  for (int i = 0; i < 2000; ++i) {
    const auto v = r.wholeRange(-3, 2);
    ASSERT_GE(v, -3);
    ASSERT_LE(v, 2);
    seen.insert(v);
  }
  EXPECT_EQ(seen.size(), 6u);

  // The widest ranges must neither overflow nor collapse to one value.
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  std::set<std::int64_t> wide;
  for (int i = 0; i < 100; ++i) {
    wide.insert(r.wholeRange(kMin, kMax));
    const auto v = r.wholeUpTo(kMax);
    ASSERT_GE(v, 0);
    wide.insert(v);
  }
  EXPECT_GT(wide.size(), 190u);
}

// The game rounds realUpTo(n) to the nearest whole number; the two ends then get half a
// unit of width each, so they come up half as often as the inner values.
TEST(Random, RealUpToRoundedMakesTheEndsHalfAsLikely) {
  Random r(99);
  constexpr int kDraws = 160000;
  std::map<long, int> counts;
  for (int i = 0; i < kDraws; ++i) {
    const double x = r.realUpTo(4.0);
    ASSERT_GE(x, 0.0);
    ASSERT_LT(x, 4.0);
    ++counts[std::lround(x)];
  }
  ASSERT_EQ(counts.size(), 5u);
  EXPECT_NEAR(counts[0], kDraws / 8, 1000);
  EXPECT_NEAR(counts[4], kDraws / 8, 1000);
  for (long inner : {1L, 2L, 3L}) EXPECT_NEAR(counts[inner], kDraws / 4, 1400) << inner;
}

TEST(Random, RealsStayInsideHalfOpenIntervals) {
  Random r(3);
  const double one = 1.0;
  const double justAbove = std::nextafter(one, 2.0);
  for (int i = 0; i < 10000; ++i) {
    const double x = r.range(-2.5, 7.25);
    ASSERT_GE(x, -2.5);
    ASSERT_LT(x, 7.25);
    // An interval one double wide holds only its lower end.
    ASSERT_EQ(r.range(one, justAbove), one);
    ASSERT_EQ(r.range(1e16, 1e16 + 2.0), 1e16);
    const double neg = r.realUpTo(-3.0);
    ASSERT_LE(neg, 0.0);
    ASSERT_GT(neg, -3.0);
  }
  EXPECT_EQ(r.range(4.0, 4.0), 4.0);
  EXPECT_EQ(r.range(4.0, -1.0), 4.0);
  EXPECT_EQ(r.realUpTo(0.0), 0.0);
}

TEST(Random, ChooseCoversEveryElement) {
  Random r(8);
  const std::vector<std::string> names{"rain", "snow", "clear"};
  const std::array<int, 4> codes{1, 3, 5, 9};
  std::set<std::string> seenNames;
  std::set<int> seenCodes, seenListed, seenSpanned;
  for (int i = 0; i < 400; ++i) {
    seenNames.insert(r.choose(names));
    seenCodes.insert(r.choose(codes));
    seenListed.insert(r.choose({10, 20}));
    seenSpanned.insert(r.choose(std::span<const int>(codes).subspan(1, 2)));
  }
  EXPECT_EQ(seenNames, (std::set<std::string>{"rain", "snow", "clear"}));
  EXPECT_EQ(seenCodes, (std::set<int>{1, 3, 5, 9}));
  EXPECT_EQ(seenListed, (std::set<int>{10, 20}));
  EXPECT_EQ(seenSpanned, (std::set<int>{3, 5}));
  EXPECT_EQ(&r.choose(std::span<const int>(codes).subspan(2, 1)), &codes[2]);
}

}  // namespace
}  // namespace engine
