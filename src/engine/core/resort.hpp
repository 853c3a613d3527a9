// resort: sorting again a list that holds the order of its last sort, its keys since changed a
// little (positions a step later). Header only.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace engine {

// Sorts `items` by `less`, taking their present order as nearly right: an insertion sort, which
// costs one pass over items already in order and a move for each place an item is out by.
// Past a budget of moves (a list that changed much) it hands the list to std::sort. `less` must
// be a strict total order under which no two items are equal, so the result is the one
// std::sort gives, whichever way it went and whatever order the items came in.
template <class T, class Less>
void resort(std::vector<T>& items, Less less) {
  const std::size_t n = items.size();
  const std::size_t budget = 4 * n + 64;
  std::size_t moves = 0;
  for (std::size_t i = 1; i < n; ++i) {
    if (!less(items[i], items[i - 1])) continue;
    T item = items[i];
    std::size_t j = i;
    do {
      items[j] = items[j - 1];
      --j;
    } while (j > 0 && less(item, items[j - 1]) && ++moves <= budget);
    items[j] = item;
    if (moves > budget) {
      std::sort(items.begin(), items.end(), less);
      return;
    }
  }
}

}  // namespace engine
