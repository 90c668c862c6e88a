#pragma once
// The exhaustive reference of the pattern benchmarks: the densest lattice {i·v1 + j·v2} of
// copies of one raster, in one orientation, on which no copy reaches into another's gap
// zone. It shares no code with the engine: its own rotation, its own disk dilation, its
// own table of colliding offsets, and an enumeration of every Lagrange-reduced basis (v1
// a shortest vector, |v2| ≥ |v1|, |v1·v2| ≤ |v1|²/2) whose cell is smaller than the best
// found so far. Every lattice has such a basis, and a reduced basis of cell D has
// |v1|² ≤ 2D/√3, so the search is complete; offsets beyond the collision reach never
// collide, so a lattice is checked on the copies within the reach only.

#include <cstdint>
#include <optional>
#include <vector>

namespace brennholt::bench {

struct ReferenceRaster {
  std::int32_t w = 0;
  std::int32_t h = 0;
  std::vector<std::uint8_t> cells;  // row by row, 1 = material
};

struct ReferenceLattice {
  std::int64_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::int64_t cell = 0;
  double density = 0;           // material pixels / cell
  std::uint64_t examined = 0;   // second vectors looked at
};

// The raster turned by `degrees` (clockwise on screen, y down) about its centre, sampled at
// pixel centres into the box of the turned rectangle.
ReferenceRaster turn_raster(const ReferenceRaster& raster, double degrees);

class CollisionTable {
 public:
  // Offsets at which a copy of `raster` reaches into the gap zone (the raster grown by a
  // disk of radius `gap`) of the copy at the origin.
  CollisionTable(const ReferenceRaster& raster, std::int32_t gap);

  bool collides(std::int64_t dx, std::int64_t dy) const {
    if (dx < -reach_x_ || dx > reach_x_ || dy < -reach_y_ || dy > reach_y_) return false;
    return cells_[static_cast<std::size_t>((dy + reach_y_) * (2 * reach_x_ + 1) + dx + reach_x_)] != 0;
  }
  std::int64_t reach_x() const { return reach_x_; }
  std::int64_t reach_y() const { return reach_y_; }

 private:
  std::int64_t reach_x_ = 0;
  std::int64_t reach_y_ = 0;
  std::vector<std::uint8_t> cells_;
};

// No copy of the lattice other than the origin's reaches into the origin's gap zone.
bool lattice_clear(const CollisionTable& table, std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2);

// The densest clear lattice of the raster turned by `degrees`; none for a raster without material.
std::optional<ReferenceLattice> densest_lattice(const ReferenceRaster& raster, std::int32_t gap, double degrees);

}  // namespace brennholt::bench
