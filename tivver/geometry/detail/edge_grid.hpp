#pragma once
// A uniform grid of the edges of a changing ring, so that "does this new edge cross any
// edge?" looks at the edges nearby instead of all of them. An edge is filed in every cell its
// segment passes through, widened by a margin far larger than the rounding of the segment
// test, so two segments that the test finds touching always share a cell. Points outside the
// grid's box are filed in the border cells.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tivver/geometry/edge.hpp"
#include "tivver/geometry/rect.hpp"

namespace tivver::geometry::detail {

class EdgeGrid {
 public:
  // About one cell per edge over `box`; ids are below `id_count`.
  EdgeGrid(const Rect& box, std::size_t edge_count, std::size_t id_count);

  void insert(std::uint32_t id, const Edge& edge);
  // `edge` must be the segment the id was inserted with.
  void remove(std::uint32_t id, const Edge& edge);

  // Calls `visit(id)` once for each edge filed in a cell that `query` passes through, until
  // it returns true; answers whether one did.
  template <class Visit>
  bool any_near(const Edge& query, Visit&& visit) const {
    if (++stamp_ == 0) {  // after 2^32 queries: forget every mark once
      std::fill(seen_.begin(), seen_.end(), 0);
      stamp_ = 1;
    }
    cells_of(query, scratch_);
    for (const std::size_t cell : scratch_) {
      for (const std::uint32_t id : cells_[cell]) {
        if (seen_[id] == stamp_) continue;
        seen_[id] = stamp_;
        if (visit(id)) return true;
      }
    }
    return false;
  }

 private:
  void cells_of(const Edge& edge, std::vector<std::size_t>& cells) const;
  std::size_t column_of(double x) const;
  std::size_t row_of(double y) const;

  double x0_ = 0;
  double y0_ = 0;
  double cell_ = 1;
  double margin_ = 0;
  std::size_t columns_ = 1;
  std::size_t rows_ = 1;
  std::vector<std::vector<std::uint32_t>> cells_;
  mutable std::vector<std::uint32_t> seen_;
  mutable std::uint32_t stamp_ = 0;
  mutable std::vector<std::size_t> scratch_;
};

}  // namespace tivver::geometry::detail
