#pragma once
// Clear offsets of a scan, kept compact (a scan can find millions), and the queue that hands
// them out best first. Only the offsets a search looks at are ordered: the list becomes a
// heap, and each pop costs a logarithm of its size.

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "nesting/pattern/detail/total_order.hpp"

namespace brennholt::pattern::detail {

struct RankedOffset {
  double pre = 0;  // density + 0.1 × inter: the scan's ranking key
  std::int32_t dx = 0;
  std::int32_t dy = 0;
};

// Scan order: rows from the top, each from the left.
inline bool scanned_before(const RankedOffset& a, const RankedOffset& b) {
  return a.dy != b.dy ? a.dy < b.dy : a.dx < b.dx;
}

// `Before` is a strict total order (its last tie-break is the scan order), so the pops
// come in exactly the order of a stable sort of the scan.
template <class Before>
class BestFirst {
 public:
  BestFirst(std::vector<RankedOffset> offsets, Before before) : offsets_(std::move(offsets)), before_(before) {
    std::make_heap(offsets_.begin(), offsets_.end(), after());
    end_ = offsets_.size();
  }

  bool empty() const { return end_ == 0; }

  RankedOffset pop() {
    std::pop_heap(offsets_.begin(), offsets_.begin() + static_cast<std::ptrdiff_t>(end_), after());
    return offsets_[--end_];
  }

 private:
  auto after() const {
    return [before = before_](const RankedOffset& a, const RankedOffset& b) { return before(b, a); };
  }

  std::vector<RankedOffset> offsets_;
  Before before_;
  std::size_t end_ = 0;
};

}  // namespace brennholt::pattern::detail
