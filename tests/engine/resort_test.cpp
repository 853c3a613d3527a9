// resort: whatever order a list comes in, nearly sorted or far from it, it ends as std::sort
// leaves it.
#include "engine/core/resort.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/random.hpp"

namespace {

// Keys with many repeats, told apart by their number: a whole order, as resort asks.
struct Item {
  double key;
  int id;
};
// Ids are unique within a list, so no two items tie and only one sorted result exists. Without the
// id, std::sort, which isn't stable, could order equal keys differently and the item-by-item check
// would fail.
bool less(const Item& a, const Item& b) {
  return a.key != b.key ? a.key < b.key : a.id < b.id;
}

// Keys run from 0 to n / 4 inclusive: 17 items share five keys, and below four items every key is
// 0, leaving the id to decide.
std::vector<Item> items(int n, engine::Random& random) {
  std::vector<Item> out;
  for (int i = 0; i < n; ++i) out.push_back({static_cast<double>(random.wholeUpTo(n / 4)), i});
  return out;
}

TEST(Resort, EndsAsStdSortFromAnyStart) {
  const std::vector<std::pair<std::string, void (*)(std::vector<Item>&, engine::Random&)>> starts =
      {
          {"sorted",
           [](std::vector<Item>& v, engine::Random&) { std::sort(v.begin(), v.end(), less); }},
          {"sorted, then a few keys moved a little",
           [](std::vector<Item>& v, engine::Random& r) {
             std::sort(v.begin(), v.end(), less);
             // A draw from 0 to 9 shifts about one key in ten, by at most 3.
             for (Item& i : v)
               if (r.wholeUpTo(9) == 0) i.key += r.range(-3, 3);
           }},
          {"reversed (past the budget)",
           [](std::vector<Item>& v, engine::Random&) {
             std::sort(v.begin(), v.end(), less);
             // Every pair is now out of order: 124750 pairs for 500 items.
             std::reverse(v.begin(), v.end());
           }},
          {"as made", [](std::vector<Item>&, engine::Random&) {}},
      };
  for (const auto& [name, arrange] : starts) {
    for (int n : {0, 1, 2, 17, 500}) {
      // Seeding by size gives each arrangement the same starting list.
      engine::Random random(static_cast<std::uint64_t>(n) + 1);
      std::vector<Item> v = items(n, random);
      arrange(v, random);
      // Copied after arranging, since that may change keys.
      std::vector<Item> expected = v;
      std::sort(expected.begin(), expected.end(), less);
      engine::resort(v, less);
      ASSERT_EQ(v.size(), expected.size()) << name;
      for (std::size_t k = 0; k < v.size(); ++k)
        ASSERT_TRUE(v[k].key == expected[k].key && v[k].id == expected[k].id)
            << name << ", " << n << " items, at " << k;
    }
  }
}

}  // namespace
