#pragma once
// A letter's rings indexed once for the many point tests of one search (a brace plan, a drilling
// run). The point-in-ring test visits only the edges of the ring's horizontal band that holds the
// point, since only an edge whose y range holds the point can cross its ray; the clearance visits
// the edges of the grid cells around the point, ring by ring of cells outwards, until no farther
// edge can come nearer than the nearest one found. Each visited edge takes one work step, and the
// answers equal those of `point_in_ring` and `ring_clearance`, which visit every edge.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "frames/frame_shapes.hpp"
#include "frames/frame_work_budget.hpp"

namespace brennholt::frames {

class LetterIndex {
 public:
  // `rings` as for `ring_clearance`: the outline first, then its holes. They are copied.
  explicit LetterIndex(std::span<const Ring> rings);

  std::size_t ring_count() const { return rings_.size(); }

  // `point_in_ring` of the point and ring `ring` of the letter.
  FrameResult<bool> point_in_ring(const Point& p, std::size_t ring, FrameWorkBudget& budget) const;

  // `ring_clearance` of the point in the letter; the letter has at least one ring.
  FrameResult<double> clearance(const Point& p, FrameWorkBudget& budget) const;

  // Equal cells along one axis; a value's cell is found by the same rounding for edges and
  // queries, so that an edge is listed in every cell that a point of it can fall in.
  struct Axis {
    double origin = 0;
    double size = 1;
    std::size_t count = 1;
    std::size_t cell(double v) const;
  };
  // Edge numbers listed per cell.
  struct Cells {
    std::vector<std::uint32_t> start;  // one more than cells
    std::vector<std::uint32_t> edges;
  };

 private:
  // The edge that closes on point k of its ring: from point k − 1 (the last point for k = 0).
  struct Edge {
    Point from;
    Point to;
  };
  struct RingBands {
    std::size_t first_edge = 0;
    double y_min = 0;
    double y_max = 0;
    Axis bands;
    Cells cells;
  };

  void index_bands(RingBands& ring, std::size_t edge_count);
  void index_grid();
  // Steps for the cell's edges not yet visited by this query, then the nearest of them.
  FrameStatus visit_cell(std::size_t cell, const Point& p, double& nearest2, FrameWorkBudget& budget) const;

  std::vector<Edge> edges_;
  std::vector<RingBands> rings_;
  Axis grid_x_;
  Axis grid_y_;
  Cells grid_;
  double tolerance_ = 0;  // for rounding in the cell arithmetic, far above it
  // Which edges the current clearance query has visited, so that an edge listed in several
  // cells is visited once; an index serves one query at a time.
  mutable std::vector<std::uint32_t> seen_;
  mutable std::uint32_t query_ = 0;
};

}  // namespace brennholt::frames
