/*
 * Turns a raster, tabulates the offsets at which two copies of it come too close, and searches
 * that table for the lattice with the smallest cell. The table is built once per search from row
 * runs, and after that the questions about pairs of copies are lookups. The search starts from a
 * plain grid that is known to be clear and replaces it whenever a smaller clear cell turns up;
 * that cell is also the bound that ends its loops. All lattice arithmetic is on integers, with
 * floating point kept to the turn, the search bounds and the density.
 */
#include "bench/pattern/lattice_reference.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>
#include <utility>

namespace brennholt::bench {
namespace {

struct Interval {
  std::int64_t from = 0;
  std::int64_t to = 0;
};

// Both ends of an interval belong to it: cells 1 1 0 1 become [0, 1] and [3, 3].
std::vector<std::vector<Interval>> row_intervals(const ReferenceRaster& raster) {
  std::vector<std::vector<Interval>> rows(static_cast<std::size_t>(raster.h));
  for (std::int32_t y = 0; y < raster.h; ++y)
    for (std::int32_t x = 0; x < raster.w; ++x) {
      if (!raster.cells[static_cast<std::size_t>(y * raster.w + x)]) continue;
      auto& row = rows[static_cast<std::size_t>(y)];
      if (!row.empty() && row.back().to == x - 1) row.back().to = x;
      else row.push_back({x, x});
    }
  return rows;
}

// Integer division truncates toward zero, so −7 / 2 gives −3 and is moved down to −4; ceil_div(−7,
// 2) gives −3. The callers here pass a positive divisor.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}
std::int64_t ceil_div(std::int64_t a, std::int64_t b) { return -floor_div(-a, b); }

// (p, q) with a·q − b·p = gcd(a, b).
std::pair<std::int64_t, std::int64_t> unit_cross_partner(std::int64_t a, std::int64_t b) {
  // Extended Euclid on (a, b): x·a + y·b = g; then q = x, p = −y.
  std::int64_t old_r = a, r = b, old_x = 1, x = 0, old_y = 0, y = 1;
  while (r != 0) {
    const std::int64_t quotient = old_r / r;
    old_r = std::exchange(r, old_r - quotient * r);
    old_x = std::exchange(x, old_x - quotient * x);
    old_y = std::exchange(y, old_y - quotient * y);
  }
  // A negative a can end in a negative gcd; flipping both coefficients keeps the cross product at
  // +g. For (3, 2) the result is (1, 1), as 3·1 − 2·1 = 1.
  if (old_r < 0) old_x = -old_x, old_y = -old_y;
  return {-old_y, old_x};
}

}  // namespace

ReferenceRaster turn_raster(const ReferenceRaster& raster, double degrees) {
  if (std::fmod(degrees, 360.0) == 0) return raster;
  const double a = degrees * std::numbers::pi / 180, c = std::cos(a), s = std::sin(a);
  const double w = raster.w, h = raster.h;
  // Rounding in sine and cosine can lift a quarter turn's extent a hair above a whole number; the
  // 1e-9 keeps that from adding an empty column or row.
  const auto side = [](double extent) { return std::max<std::int32_t>(1, static_cast<std::int32_t>(std::ceil(extent - 1e-9))); };
  ReferenceRaster turned;
  turned.w = side(std::abs(w * c) + std::abs(h * s));
  turned.h = side(std::abs(w * s) + std::abs(h * c));
  turned.cells.assign(static_cast<std::size_t>(turned.w) * static_cast<std::size_t>(turned.h), 0);
  for (std::int32_t y = 0; y < turned.h; ++y)
    for (std::int32_t x = 0; x < turned.w; ++x) {
      // Back through the inverse turn about the two centres.
      const double u = x + 0.5 - turned.w / 2.0, v = y + 0.5 - turned.h / 2.0;
      // Each target pixel looks up its source, so the turned shape gets no holes, as it could if
      // source pixels were pushed forward.
      const double sx = c * u + s * v + w / 2, sy = -s * u + c * v + h / 2;
      const auto px = static_cast<std::int64_t>(std::floor(sx)), py = static_cast<std::int64_t>(std::floor(sy));
      if (px < 0 || py < 0 || px >= raster.w || py >= raster.h) continue;
      turned.cells[static_cast<std::size_t>(y * turned.w + x)] = raster.cells[static_cast<std::size_t>(py * raster.w + px)];
    }
  return turned;
}

CollisionTable::CollisionTable(const ReferenceRaster& raster, std::int32_t gap)
    : reach_x_(raster.w - 1 + gap), reach_y_(raster.h - 1 + gap) {
  const auto part = row_intervals(raster);
  // The gap zone by rows −gap .. h − 1 + gap, in the raster's columns.
  std::vector<std::vector<Interval>> zone(static_cast<std::size_t>(raster.h + 2 * gap));
  for (std::int64_t y = 0; y < raster.h; ++y)
    for (const Interval& run : part[static_cast<std::size_t>(y)])
      for (std::int64_t dy = -gap; dy <= gap; ++dy) {
        // The disk's half width at distance dy from its centre row: gap 4 and dy = 3 give 2, since
        // 4 + 9 ≤ 16 but 9 + 9 > 16.
        std::int64_t half = 0;
        while ((half + 1) * (half + 1) + dy * dy <= static_cast<std::int64_t>(gap) * gap) ++half;
        zone[static_cast<std::size_t>(y + dy + gap)].push_back({run.from - half, run.to + half});
      }
  // Merging needs the runs sorted by start; the max keeps a nested run from shortening the one
  // before it. Fewer runs mean fewer pairs to compare below.
  for (auto& row : zone) {
    std::sort(row.begin(), row.end(), [](const Interval& a, const Interval& b) { return a.from < b.from; });
    std::vector<Interval> merged;
    for (const Interval& i : row)
      if (!merged.empty() && i.from <= merged.back().to + 1) merged.back().to = std::max(merged.back().to, i.to);
      else merged.push_back(i);
    row = std::move(merged);
  }
  // A copy at (dx, dy) puts its row y on zone row y + dy; runs meet when dx ∈ [S − e, E − s].
  const std::int64_t width = 2 * reach_x_ + 1;
  // Each row has one column more than the table, for the closing mark of an interval that ends at
  // reach_x.
  std::vector<std::int32_t> marks(static_cast<std::size_t>(width + 1) * static_cast<std::size_t>(2 * reach_y_ + 1), 0);
  for (std::int64_t y = 0; y < raster.h; ++y)
    for (std::int64_t zy = -gap; zy < raster.h + gap; ++zy) {
      const std::int64_t dy = zy - y;
      std::int32_t* row = marks.data() + (dy + reach_y_) * (width + 1);
      for (const Interval& run : part[static_cast<std::size_t>(y)])
        for (const Interval& z : zone[static_cast<std::size_t>(zy + gap)]) {
          const std::int64_t from = std::max(z.from - run.to, -reach_x_), to = std::min(z.to - run.from, reach_x_);
          if (from > to) continue;
          // Only the ends of an interval are marked, and a running sum fills it later. Run 2..4
          // against zone run 0..6 meets for dx from −4 to 4: +1 at −4, −1 at 5.
          ++row[from + reach_x_];
          --row[to + reach_x_ + 1];
        }
    }
  cells_.assign(static_cast<std::size_t>(width * (2 * reach_y_ + 1)), 0);
  for (std::int64_t dy = 0; dy < 2 * reach_y_ + 1; ++dy) {
    std::int32_t running = 0;
    for (std::int64_t dx = 0; dx < width; ++dx) {
      running += marks[static_cast<std::size_t>(dy * (width + 1) + dx)];
      cells_[static_cast<std::size_t>(dy * width + dx)] = running > 0 ? 1 : 0;
    }
  }
}

bool lattice_clear(const CollisionTable& table, std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) {
  const std::int64_t cell = std::abs(x1 * y2 - y1 * x2);
  // Parallel or zero vectors span no lattice. Past this test v1 is not zero, so at least one of
  // the two bounds below limits i on both sides.
  if (cell == 0) return false;
  const double reach = std::hypot(static_cast<double>(table.reach_x()), static_cast<double>(table.reach_y()));
  // Every copy x = i·v1 + j·v2 has |j| = |v1 × x| / cell ≤ |v1|·|x| / cell.
  const auto rows = static_cast<std::int64_t>(std::floor(reach * std::hypot(double(x1), double(y1)) / cell)) + 1;
  for (std::int64_t j = -rows; j <= rows; ++j) {
    // i with |j·x2 + i·x1| ≤ reach_x and |j·y2 + i·y1| ≤ reach_y.
    std::int64_t i_min = INT64_MIN / 4, i_max = INT64_MAX / 4;
    const auto bound = [&](std::int64_t step, std::int64_t offset, std::int64_t limit) {
      // Without a step this coordinate is the same for each i: it either rules out the whole row j
      // or sets no limit.
      if (step == 0) {
        if (std::abs(offset) > limit) i_min = 1, i_max = 0;
        return;
      }
      std::int64_t lo = -limit - offset, hi = limit - offset;
      if (step < 0) std::swap(lo, hi), lo = -lo, hi = -hi, step = -step;
      // Step 10, offset 3 and limit 9 give i from ceil(−12 / 10) = −1 to floor(6 / 10) = 0, the
      // positions −7 and 3.
      i_min = std::max(i_min, ceil_div(lo, step));
      i_max = std::min(i_max, floor_div(hi, step));
    };
    bound(x1, j * x2, table.reach_x());
    bound(y1, j * y2, table.reach_y());
    for (std::int64_t i = i_min; i <= i_max; ++i)
      if ((i != 0 || j != 0) && table.collides(i * x1 + j * x2, i * y1 + j * y2)) return false;
  }
  return true;
}

std::optional<ReferenceLattice> densest_lattice(const ReferenceRaster& source, std::int32_t gap, double degrees) {
  const ReferenceRaster raster = turn_raster(source, degrees);
  const auto material = static_cast<double>(std::count(raster.cells.begin(), raster.cells.end(), 1));
  if (material == 0) return std::nullopt;
  const CollisionTable table(raster, gap);

  // The grid of steps just beyond the reach is always clear.
  ReferenceLattice best{table.reach_x() + 1, 0, 0, table.reach_y() + 1, 0, 0, 0};
  // The cell to beat, and the answer if nothing beats it: a solid 100 × 100 square without gap
  // keeps 10000 and so density 1.
  best.cell = best.x1 * best.y2;

  // Shortest-vector candidates in the upper half-plane, shortest first.
  std::vector<std::pair<std::int64_t, std::int64_t>> firsts;
  const auto radius = static_cast<std::int64_t>(std::sqrt(2.0 * best.cell / std::sqrt(3.0))) + 1;
  for (std::int64_t y = 0; y <= radius; ++y)
    for (std::int64_t x = -radius; x <= radius; ++x)
      if ((y > 0 || x > 0) && x * x + y * y <= radius * radius && !table.collides(x, y)) firsts.emplace_back(x, y);
  // The break in the loop below depends on this order: once one vector is too long, the ones after
  // it are too.
  std::stable_sort(firsts.begin(), firsts.end(), [](const auto& a, const auto& b) {
    return a.first * a.first + a.second * a.second < b.first * b.first + b.second * b.second;
  });

  std::uint64_t examined = 0;
  for (const auto& [a, b] : firsts) {
    const std::int64_t length2 = a * a + b * b;
    if (3 * length2 * length2 >= 4 * best.cell * best.cell) break;  // (√3/2)·|v1|² ≥ best cell
    // The multiples of v1 belong to the lattice whatever v2 is, so one collision among them rules
    // out v1 before any v2 is tried.
    bool multiple_collides = false;
    for (std::int64_t m = 2; std::abs(m * a) <= table.reach_x() && std::abs(m * b) <= table.reach_y(); ++m)
      if (table.collides(m * a, m * b)) {
        multiple_collides = true;
        break;
      }
    if (multiple_collides) continue;
    const std::int64_t g = std::gcd(a, b);
    const auto [p, q] = unit_cross_partner(a, b);  // a·q − b·p = g
    const std::int64_t da = a / g, db = b / g;
    // Cells of the reduced bases with this v1 are multiples of g from (√3/2)·|v1|² up.
    const auto t_first = std::max<std::int64_t>(1, static_cast<std::int64_t>(0.8660254 * length2 / g) - 1);
    bool found = false;
    // The cell g·t grows with t, so the first clear v2 is the best for this v1 and ends both
    // loops. t_first is rounded low on purpose-free ground: cells under the bound fail the length
    // test.
    for (std::int64_t t = t_first; !found && g * t < best.cell; ++t) {
      const std::int64_t bx = p * t, by = q * t;  // a point with a × v2 = g·t
      const std::int64_t dot = a * bx + b * by;
      // v2 = base + s·(a, b)/g, its dot with v1 changing by |v1|²/g per step, kept within ±|v1|²/2.
      const std::int64_t s_min = ceil_div((-length2 - 2 * dot) * g, 2 * length2);
      const std::int64_t s_max = floor_div((length2 - 2 * dot) * g, 2 * length2);
      // For v1 = (4, 2), g is 2 and t = 10 starts from (−10, 0); s = 3 to 5 gives (−4, 3), (−2, 4)
      // and (0, 5), all with cell 20.
      for (std::int64_t s = s_min; s <= s_max; ++s) {
        ++examined;
        const std::int64_t x2 = bx + s * da, y2 = by + s * db;
        // The single lookups come first because they are cheap; lattice_clear would find the same
        // collisions with more work.
        if (x2 * x2 + y2 * y2 < length2 || table.collides(x2, y2) || table.collides(x2 - a, y2 - b) ||
            table.collides(x2 + a, y2 + b) || !lattice_clear(table, a, b, x2, y2))
          continue;
        best = {a, b, x2, y2, g * t, 0, 0};
        found = true;
        break;
      }
    }
  }
  best.density = material / static_cast<double>(best.cell);
  best.examined = examined;
  return best;
}

}  // namespace brennholt::bench
