#pragma once
// Kept points in a grid of square cells whose side is the closeness bound: a point within
// the bound of a kept point lies in the same cell or in one of the eight around it, so a
// closeness test looks at a few kept points instead of all of them. Only finite points
// are kept here; the caller tests the exact distance of each point it is shown.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace brennholt::pattern::detail {

class NearPoints {
 public:
  explicit NearPoints(double bound) : bound_(bound) {}

  void add(double x, double y, std::size_t index) { cells_[key(cell(x), cell(y))].push_back(index); }

  // Calls `near(index)` for the kept points in the cells around (x, y) until it answers true.
  template <class Near>
  bool any(double x, double y, Near near) const {
    const std::int64_t cx = cell(x), cy = cell(y);
    for (std::int64_t i = -1; i <= 1; ++i)
      for (std::int64_t j = -1; j <= 1; ++j) {
        const auto found = cells_.find(key(cx + i, cy + j));
        if (found == cells_.end()) continue;
        for (std::size_t index : found->second)
          if (near(index)) return true;
      }
    return false;
  }

 private:
  std::int64_t cell(double v) const { return static_cast<std::int64_t>(std::floor(v / bound_)); }
  // Cells that share a key only add points to test.
  static std::uint64_t key(std::int64_t cx, std::int64_t cy) {
    return static_cast<std::uint64_t>(cx) * 0x9E37'79B9'7F4A'7C15ULL + static_cast<std::uint64_t>(cy);
  }

  double bound_;
  std::unordered_map<std::uint64_t, std::vector<std::size_t>> cells_;
};

}  // namespace brennholt::pattern::detail
