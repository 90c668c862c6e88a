#pragma once
// The stable sort of the policy's orderings: a merge sort that sorts runs of up to 20
// entries by insertion. Safe with a comparison that is not a strict weak order (the
// policy's ties on missing keys are not transitive): it never reads outside the range.

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace brennholt::pattern::detail {

inline constexpr std::size_t kInsertionRun = 20;

template <class T, class Before>
void insertion_sort(std::vector<T>& items, std::size_t begin, std::size_t end, Before before) {
  for (std::size_t i = begin + 1; i < end; ++i) {
    T moving = std::move(items[i]);
    std::size_t j = i;
    for (; j > begin && before(moving, items[j - 1]); --j) items[j] = std::move(items[j - 1]);
    items[j] = std::move(moving);
  }
}

// Entries equal under `before` keep their order.
template <class T, class Before>
void stable_merge_sort(std::vector<T>& items, Before before) {
  const std::size_t n = items.size();
  for (std::size_t begin = 0; begin < n; begin += kInsertionRun)
    insertion_sort(items, begin, std::min(begin + kInsertionRun, n), before);
  std::vector<T> buffer;
  buffer.reserve(n);
  for (std::size_t width = kInsertionRun; width < n; width *= 2) {
    buffer.clear();
    for (std::size_t begin = 0; begin < n; begin += 2 * width) {
      const std::size_t middle = std::min(begin + width, n), end = std::min(begin + 2 * width, n);
      std::size_t i = begin, j = middle;
      while (i < middle && j < end) buffer.push_back(before(items[j], items[i]) ? std::move(items[j++]) : std::move(items[i++]));
      while (i < middle) buffer.push_back(std::move(items[i++]));
      while (j < end) buffer.push_back(std::move(items[j++]));
    }
    items.swap(buffer);
  }
}

}  // namespace brennholt::pattern::detail
