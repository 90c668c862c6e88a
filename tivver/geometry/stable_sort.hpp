#pragma once
// A stable sort that stays memory-safe and deterministic even when the ordering is not a
// strict weak order (coordinates or areas that are NaN): insertion sort for short lists,
// top-down merge sort with a half-size scratch buffer otherwise.

#include <cstddef>
#include <span>
#include <vector>

namespace tivver::geometry {

inline constexpr std::size_t kInsertionSortLimit = 20;

namespace detail {

template <class T, class Less>
void insertion_sort(T* items, std::size_t n, Less& less) {
  for (std::size_t i = 1; i < n; ++i) {
    T value = items[i];
    std::size_t j = i;
    for (; j > 0 && less(value, items[j - 1]); --j) items[j] = items[j - 1];
    items[j] = value;
  }
}

template <class T, class Less>
void merge_sort(T* items, std::size_t n, T* scratch, Less& less) {
  if (n <= kInsertionSortLimit) {
    insertion_sort(items, n, less);
    return;
  }
  const std::size_t half = n / 2;
  merge_sort(items, half, scratch, less);
  merge_sort(items + half, n - half, scratch, less);
  for (std::size_t i = 0; i < half; ++i) scratch[i] = items[i];
  // The write position never passes the read position of the right half.
  std::size_t left = 0;
  std::size_t right = half;
  std::size_t out = 0;
  while (left < half && right < n) {
    // Taking from the left unless the right is strictly less keeps equal items in order.
    if (less(items[right], scratch[left])) {
      items[out++] = items[right++];
    } else {
      items[out++] = scratch[left++];
    }
  }
  while (left < half) items[out++] = scratch[left++];
}

}  // namespace detail

template <class T, class Less>
void stable_sort_by(std::span<T> items, Less less) {
  if (items.size() <= kInsertionSortLimit) {
    detail::insertion_sort(items.data(), items.size(), less);
    return;
  }
  std::vector<T> scratch(items.size() / 2);
  detail::merge_sort(items.data(), items.size(), scratch.data(), less);
}

}  // namespace tivver::geometry
