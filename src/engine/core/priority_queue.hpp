// PriorityQueue: a set of distinct values, each keyed by a double priority, with O(log n)
// add, re-key, removal and access to both ends. The battle's front queues are built on it.
#pragma once

#include <type_traits>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>

namespace engine {

// Every value appears at most once. Among values of equal priority, both ends answer with
// the value inserted earliest: a value's insertion sequence is fixed when it is first added
// and survives priority changes, so re-keying a unit never moves it ahead of its peers.
//
// NaN is not an order: a NaN priority is stored (and reported by priorityOf) as +infinity.
//
// T must be copyable, equality-comparable and hashable by Hash. Do not modify the queue from
// inside a forEach callback.
template <class T, class Hash = std::hash<T>>
class PriorityQueue {
 public:
  // Adds `value`, or gives it the new priority when it is already present.
  void add(const T& value, double priority) {
    if (changePriority(value, priority)) return;
    const Key key{normalized(priority), nextSeq_++};
    order_.emplace(key, value);
    index_.emplace(value, key);
  }

  // Re-keys a present value; false (and nothing changes) when it is absent.
  bool changePriority(const T& value, double priority) {
    auto it = index_.find(value);
    if (it == index_.end()) return false;
    const Key key{normalized(priority), it->second.seq};
    if (key.priority == it->second.priority) return true;
    order_.erase(it->second);
    order_.emplace(key, value);
    it->second = key;
    return true;
  }

  bool remove(const T& value) {
    auto it = index_.find(value);
    if (it == index_.end()) return false;
    order_.erase(it->second);
    index_.erase(it);
    return true;
  }

  bool contains(const T& value) const { return index_.find(value) != index_.end(); }

  std::optional<double> priorityOf(const T& value) const {
    auto it = index_.find(value);
    if (it == index_.end()) return std::nullopt;
    return it->second.priority;
  }

  std::optional<T> findMin() const {
    if (order_.empty()) return std::nullopt;
    return order_.begin()->second;
  }

  std::optional<T> findMax() const {
    if (order_.empty()) return std::nullopt;
    return maxEntry()->second;
  }

  std::optional<T> deleteMin() {
    if (order_.empty()) return std::nullopt;
    return take(order_.begin());
  }

  std::optional<T> deleteMax() {
    if (order_.empty()) return std::nullopt;
    return take(maxEntry());
  }

  std::size_t size() const { return order_.size(); }
  bool empty() const { return order_.empty(); }

  // Empties the queue; insertion sequences keep counting, which is harmless.
  void clear() {
    order_.clear();
    index_.clear();
  }

  // Calls f(value, priority) from the lowest priority to the highest; ties earliest first.
  // An f that returns bool stops the walk by returning false.
  template <class F>
  void forEachAscending(F f) const {
    for (const auto& [key, value] : order_)
      if (!visit(f, value, key.priority)) return;
  }

  // Calls f(value, priority) from the highest priority to the lowest; ties earliest first,
  // so the first value visited is the one findMax gives. Stops like forEachAscending.
  template <class F>
  void forEachDescending(F f) const {
    auto groupEnd = order_.end();
    while (groupEnd != order_.begin()) {
      const double priority = std::prev(groupEnd)->first.priority;
      auto groupBegin = order_.lower_bound(Key{priority, 0});
      for (auto it = groupBegin; it != groupEnd; ++it)
        if (!visit(f, it->second, priority)) return;
      groupEnd = groupBegin;
    }
  }

 private:
  template <class F>
  static bool visit(F& f, const T& value, double priority) {
    if constexpr (std::is_same_v<std::invoke_result_t<F&, const T&, double>, bool>) {
      return f(value, priority);
    } else {
      f(value, priority);
      return true;
    }
  }

  struct Key {
    double priority;
    std::uint64_t seq;
    // Priorities are never NaN here, so this is a strict weak order.
    bool operator<(const Key& other) const {
      if (priority < other.priority) return true;
      if (other.priority < priority) return false;
      return seq < other.seq;
    }
  };
  using Order = std::map<Key, T>;

  static double normalized(double priority) {
    return std::isnan(priority) ? std::numeric_limits<double>::infinity() : priority;
  }

  // The earliest-inserted entry among those with the highest priority.
  typename Order::const_iterator maxEntry() const {
    return order_.lower_bound(Key{std::prev(order_.end())->first.priority, 0});
  }

  T take(typename Order::const_iterator it) {
    T value = it->second;
    index_.erase(value);
    order_.erase(it);
    return value;
  }

  Order order_;                             // by (priority, insertion sequence)
  std::unordered_map<T, Key, Hash> index_;  // value -> its key in order_
  std::uint64_t nextSeq_ = 0;
};

}  // namespace engine
