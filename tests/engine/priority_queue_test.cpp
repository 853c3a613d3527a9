// PriorityQueue: ordering, ties by insertion, re-keying, NaN handling and copies.
#include "engine/core/priority_queue.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "engine/core/instance_id.hpp"

namespace engine {
namespace {

using Queue = PriorityQueue<int>;
using Visit = std::vector<std::pair<int, double>>;

// Flattens a visit into (value, priority) pairs, so that one comparison checks the values, their
// priorities, the order and the length together. The queue comes in as const, so visiting has to
// work without changing it.
Visit ascending(const Queue& q) {
  Visit out;
  q.forEachAscending([&](int v, double p) { out.emplace_back(v, p); });
  return out;
}

Visit descending(const Queue& q) {
  Visit out;
  q.forEachDescending([&](int v, double p) { out.emplace_back(v, p); });
  return out;
}

TEST(PriorityQueue, EmptyQueueAnswersNothing) {
  Queue q;
  EXPECT_TRUE(q.empty());
  EXPECT_EQ(q.size(), 0u);
  EXPECT_FALSE(q.findMin());
  EXPECT_FALSE(q.findMax());
  EXPECT_FALSE(q.deleteMin());
  EXPECT_FALSE(q.deleteMax());
  EXPECT_FALSE(q.priorityOf(1));
  EXPECT_FALSE(q.remove(1));
  // Re-keying an absent value reports false and must not insert it; the contains(1) on the next
  // line would catch an entry left behind.
  EXPECT_FALSE(q.changePriority(1, 2.0));
  EXPECT_FALSE(q.contains(1));
}

TEST(PriorityQueue, EndsFollowPrioritiesAndDeletionsShrinkIt) {
  Queue q;
  q.add(10, 5.0);
  q.add(20, -3.5);
  q.add(30, 12.0);
  q.add(40, 0.0);
  EXPECT_EQ(q.size(), 4u);
  EXPECT_EQ(q.findMin(), 20);
  EXPECT_EQ(q.findMax(), 30);
  EXPECT_EQ(q.deleteMax(), 30);
  EXPECT_EQ(q.deleteMin(), 20);
  EXPECT_FALSE(q.contains(30));
  EXPECT_FALSE(q.contains(20));
  EXPECT_EQ(q.size(), 2u);
  // With 12.0 and -3.5 taken from the two ends, 0.0 and 5.0 remain, and 40 comes first although it
  // was inserted last.
  EXPECT_EQ(ascending(q), (Visit{{40, 0.0}, {10, 5.0}}));
}

TEST(PriorityQueue, AddingAPresentValueReKeysIt) {
  Queue q;
  q.add(1, 1.0);
  q.add(2, 2.0);
  // The second add of 1 replaces its priority instead of making a second entry. The size stays 2,
  // and 1 moves from the low end (1.0) to the high end (3.0 against 2.0).
  q.add(1, 3.0);
  EXPECT_EQ(q.size(), 2u);
  EXPECT_EQ(q.priorityOf(1), 3.0);
  EXPECT_EQ(q.findMax(), 1);
  EXPECT_EQ(q.findMin(), 2);
}

// Among equal priorities both ends give the earliest inserted value, and re-keying keeps a
// value's place in that order.
TEST(PriorityQueue, TiesGoToTheEarliestInsertedAtBothEnds) {
  Queue q;
  q.add(7, 1.0);
  q.add(3, 1.0);
  q.add(5, 1.0);
  EXPECT_EQ(q.findMin(), 7);
  // The high end is not the mirror image of the low end: 7 was inserted first among the three at
  // 1.0, so it is the answer to both questions.
  EXPECT_EQ(q.findMax(), 7);

  q.add(9, 0.0);
  q.add(8, 2.0);
  q.changePriority(9, 2.0);  // 9 came before 8, so it wins the tie at the top
  EXPECT_EQ(q.findMax(), 9);
  q.changePriority(8, 1.0);  // 8 joins the 1.0 group behind 7, 3, 5
  EXPECT_EQ(q.findMax(), 9);
  q.remove(9);
  EXPECT_EQ(q.findMax(), 7);
  EXPECT_EQ(ascending(q), (Visit{{7, 1.0}, {3, 1.0}, {5, 1.0}, {8, 1.0}}));

  // Moving 7 to 0.5 leaves 3, 5 and 8 at 1.0. Draining from the top then gives those three in
  // insertion order, and 7 last because its priority is now the lowest.
  q.changePriority(7, 0.5);
  EXPECT_EQ(q.findMin(), 7);
  EXPECT_EQ(q.findMax(), 3);
  EXPECT_EQ(q.deleteMax(), 3);
  EXPECT_EQ(q.deleteMax(), 5);
  EXPECT_EQ(q.deleteMax(), 8);
  EXPECT_EQ(q.deleteMax(), 7);
  EXPECT_TRUE(q.empty());
}

TEST(PriorityQueue, DescendingVisitsTiesEarliestFirst) {
  Queue q;
  q.add(1, 2.0);
  q.add(2, 5.0);
  q.add(3, 2.0);
  q.add(4, 5.0);
  q.add(5, -1.0);
  // Priorities fall but insertion order inside a tie still rises, so this is not the ascending
  // visit read backwards. That would give 4, 2, 3, 1, 5.
  EXPECT_EQ(descending(q), (Visit{{2, 5.0}, {4, 5.0}, {1, 2.0}, {3, 2.0}, {5, -1.0}}));
}

// Comparisons with NaN are false, so a raw NaN key would break the ordering that a sorted
// structure depends on. The queue stores +infinity in its place, which priorityOf shows.
TEST(PriorityQueue, NanCountsAsPlusInfinityAndKeepsTheOrderSound) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  Queue q;
  q.add(1, 3.0);
  q.add(2, nan);
  q.add(3, 1.0);
  q.add(4, inf);
  q.add(5, nan);
  EXPECT_EQ(q.priorityOf(2), inf);
  EXPECT_EQ(q.findMax(), 2);  // ties with 4 and 5 at +infinity, inserted first
  EXPECT_EQ(q.findMin(), 3);
  // Re-keying has to find the entry that came in as NaN. Once 2 drops to -2.0, the tie at
  // +infinity is between 4 and 5, and 4 was inserted earlier.
  EXPECT_TRUE(q.changePriority(2, -2.0));
  EXPECT_EQ(q.findMin(), 2);
  EXPECT_EQ(q.findMax(), 4);
  EXPECT_TRUE(q.remove(5));
  EXPECT_EQ(ascending(q), (Visit{{2, -2.0}, {3, 1.0}, {1, 3.0}, {4, inf}}));
}

TEST(PriorityQueue, CopiesAreIndependent) {
  Queue a;
  a.add(1, 1.0);
  a.add(2, 2.0);
  Queue b = a;
  b.add(3, 0.0);
  b.changePriority(1, 9.0);
  b.remove(2);
  EXPECT_EQ(ascending(a), (Visit{{1, 1.0}, {2, 2.0}}));
  EXPECT_EQ(ascending(b), (Visit{{3, 0.0}, {1, 9.0}}));

  // Assignment is checked as well as copy construction: clearing the target must leave the
  // source's two entries alone, and the same value can then hold 4.0 in one queue and 9.0 in the
  // other.
  a = b;
  a.clear();
  EXPECT_TRUE(a.empty());
  EXPECT_FALSE(a.contains(1));
  EXPECT_EQ(b.size(), 2u);
  a.add(1, 4.0);
  EXPECT_EQ(a.priorityOf(1), 4.0);
  EXPECT_EQ(b.priorityOf(1), 9.0);
}

TEST(PriorityQueue, HoldsInstanceIds) {
  PriorityQueue<InstanceId> q;
  const InstanceId a{1, 1}, b{1, 2}, c{2, 1};
  q.add(a, 100.0);
  q.add(b, 50.0);
  q.add(c, 75.0);
  EXPECT_EQ(q.findMin(), b);  // same slot as `a`, another generation: a distinct value
  EXPECT_EQ(q.findMax(), a);
  EXPECT_TRUE(q.remove(a));
  EXPECT_FALSE(q.contains(a));
  EXPECT_TRUE(q.contains(b));
}

// A long random mix of operations against a plain model: (priority, sequence) per value.
TEST(PriorityQueue, MatchesASimpleModelUnderRandomOperations) {
  std::mt19937 gen(12345);  // only drives the test; the queue itself is deterministic
  Queue q;
  std::map<int, std::pair<double, int>> model;  // value -> (priority, insertion sequence)
  int seq = 0;
  // Finds the expected end by a plain scan. The map runs in order of value, not of insertion, so
  // ties need the explicit sequence comparison, where the smaller sequence wins at both ends.
  auto modelEnd = [&](bool wantMax) {
    std::optional<int> best;
    for (const auto& [v, key] : model) {
      if (!best) {
        best = v;
        continue;
      }
      // The key is known to be present, so operator[] inserts nothing while the map is being
      // walked.
      const auto& bk = model[*best];
      const bool better = wantMax ? key.first > bk.first : key.first < bk.first;
      if (better || (key.first == bk.first && key.second < bk.second)) best = v;
    }
    return best;
  };
  for (int step = 0; step < 20000; ++step) {
    const int value = static_cast<int>(gen() % 60);
    const double priority = static_cast<double>(gen() % 8);  // few levels: many ties
    switch (gen() % 5) {
      case 0:
      case 1:
        q.add(value, priority);
        if (auto it = model.find(value); it != model.end()) {
          // A value already present keeps its old sequence number and changes its priority alone,
          // which mirrors the rule that re-keying keeps the place among ties.
          it->second.first = priority;
        } else {
          model[value] = {priority, seq++};
        }
        break;
      case 2:
        EXPECT_EQ(q.remove(value), model.erase(value) == 1);
        break;
      case 3: {
        const auto expected = modelEnd(false);
        const auto got = q.deleteMin();
        // A mismatch stops the test at once, because after one wrong deletion the queue and the
        // model hold different values and later failures would mean nothing.
        ASSERT_EQ(got, expected) << "step " << step;
        if (got) model.erase(*got);
        break;
      }
      case 4: {
        const auto expected = modelEnd(true);
        const auto got = q.deleteMax();
        ASSERT_EQ(got, expected) << "step " << step;
        if (got) model.erase(*got);
        break;
      }
    }
    ASSERT_EQ(q.size(), model.size());
    ASSERT_EQ(q.findMin(), modelEnd(false));
    ASSERT_EQ(q.findMax(), modelEnd(true));
  }
}

}  // namespace
}  // namespace engine
