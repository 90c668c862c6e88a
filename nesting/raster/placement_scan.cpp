#include "nesting/raster/placement_scan.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "nesting/raster/item_orders.hpp"

namespace brennholt::raster {
namespace {

using models::Run;
using models::fullnest_fresh::Objective;
using models::fullnest_fresh::Request;

constexpr std::int64_t kMaxSweepWidth = 65'536;  // wider ranges only arise on strips of unlimited width
constexpr int kMaxJumpIterations = 1'800;
constexpr std::uint64_t kUnitsPerCheck = 4'096;
constexpr std::uint32_t kUnsetCursor = std::numeric_limits<std::uint32_t>::max();
constexpr std::int32_t kNoRunRight = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kMaxGapPerRun = 80;
constexpr std::size_t kRefinedCandidates = 6;
constexpr std::int32_t kCoarseRowsAcross = 85;
constexpr std::size_t kBoundRows = 32;  // rows sampled for the search's starting bound
constexpr std::size_t kProbeRows = 8;   // rows that cross packed stretches before all rows check
constexpr double kNoCeiling = std::numeric_limits<double>::infinity();

// Work of one scan, handed to the budget in batches so that the per-unit cost stays a count.
struct UnitMeter {
  FullNestBudget& budget;
  std::uint64_t pending = 0;

  std::expected<void, std::string> add(std::uint64_t units) {
    pending += units;
    if (pending < kUnitsPerCheck) return {};
    return flush();
  }
  std::expected<void, std::string> flush() {
    const std::uint64_t units = pending;
    pending = 0;
    return check_fullnest_budget(budget, units);
  }
};

// The scan state shared by the rows of one placement: per footprint row, the position in
// its sheet row of the first occupied run that ends at or after the row's first column.
struct RowScan {
  FullNestBudget& budget;
  const SheetOccupancy& occupancy;
  std::vector<std::uint32_t> cursors;
};

std::span<const Run> sheet_row(const RowScan& scan, std::int32_t y) {
  return scan.occupancy.row(static_cast<std::size_t>(y));
}

std::uint32_t first_ending_at_or_after(std::span<const Run> row, std::int64_t column) {
  const auto found = std::partition_point(row.begin(), row.end(), [&](const Run& r) { return r.end < column; });
  return static_cast<std::uint32_t>(found - row.begin());
}

// Where the search may start. A footprint row's widest run can lie before the first run
// of its sheet row, in a free stretch between runs at least as wide, or after the last run;
// when it cannot lie before the first run, no x puts it left of the leftmost stretch wide
// enough (or the free tail), and no x before that fits. Any set of rows gives such a bound;
// a sample of them spread over the footprint gives nearly the bound of all at a fraction of
// the cost. Stops early once the start passes t.
std::int64_t search_start(const RowScan& scan, const VariantFootprint& variant, std::int32_t y, std::int64_t t) {
  std::int64_t start = 0;
  const std::size_t stride = std::max<std::size_t>(1, variant.solid_rows.size() / kBoundRows);
  for (std::size_t i = 0; i < variant.solid_rows.size(); i += stride) {
    const FootprintRow& row = variant.solid_rows[i];
    const auto sheet_y = static_cast<std::size_t>(y + row.dy);
    const RowOutline& outline = scan.occupancy.outline(sheet_y);
    if (outline.tail_start == RowOutline::kNoRun || outline.first_start - 1 - row.widest.end >= 0) continue;
    const std::int64_t room = scan.occupancy.room_for(sheet_y, std::int64_t{row.widest.end} - row.widest.start + 1);
    start = std::max(start, room - row.widest.start);
    if (start > t) break;
  }
  return start;
}

// Whether footprint row `i` at x meets an occupied run: −1 when it is clear, else the x just
// past the first occupied run it meets (every x before that meets the same run). Moves the
// row's cursor forward to x.
std::int64_t row_collision(RowScan& scan, const VariantFootprint& variant, std::int32_t y, std::size_t i,
                           std::int64_t x, std::uint64_t& units) {
  const FootprintRow& row = variant.solid_rows[i];
  const auto occupied = sheet_row(scan, y + row.dy);
  const auto size = static_cast<std::uint32_t>(occupied.size());
  const std::int64_t row_start = x + row.min_start;
  std::uint32_t cursor = scan.cursors[i];
  ++units;
  if (cursor == kUnsetCursor) {
    // Rows whose runs all lie on one side of the footprint row need no search.
    const RowOutline& outline = scan.occupancy.outline(static_cast<std::size_t>(y + row.dy));
    if (row_start >= outline.tail_start)
      cursor = size;
    else if (x + row.max_end < outline.first_start)
      cursor = 0;
    else
      cursor = first_ending_at_or_after(occupied, row_start);
  } else {
    while (cursor < size && occupied[cursor].end < row_start) ++cursor, ++units;
  }
  scan.cursors[i] = cursor;
  if (cursor == size || occupied[cursor].start > x + row.max_end) return -1;
  std::uint32_t k = cursor;
  for (std::uint32_t j = row.first; j < row.first + row.count; ++j) {
    const Run run = variant.solid_runs[j];
    while (k < size && occupied[k].end < x + run.start) ++k, ++units;
    if (k == size) return -1;
    ++units;
    if (occupied[k].start <= x + run.end) return static_cast<std::int64_t>(occupied[k].end) + 1 - run.start;
  }
  return -1;
}

// The leftmost x in x0..t at which the footprint rows 0, stride, 2 × stride, … are all
// clear, or −1. Each collision moves x just past the occupied run it met, and the rows are
// checked in turn until all of them are clear at the same x.
std::expected<std::int64_t, std::string> leftmost_clear_x(RowScan& scan, const VariantFootprint& variant,
                                                          std::int32_t y, std::int64_t x, std::int64_t t,
                                                          std::size_t stride, UnitMeter& meter) {
  const std::size_t count = (variant.solid_rows.size() + stride - 1) / stride;
  std::size_t k = 0, clean = 0;
  while (clean < count) {
    std::uint64_t units = 0;
    const std::int64_t next_x = row_collision(scan, variant, y, k * stride, x, units);
    if (auto checked = meter.add(units); !checked) return std::unexpected(checked.error());
    if (next_x >= 0) {
      if (next_x > t) return -1;
      x = next_x;
      clean = 0;
      continue;
    }
    ++clean;
    if (++k == count) k = 0;
  }
  return x;
}

// The leftmost x in 0..t where no solid run meets an occupied run, or −1. A few rows spread
// over the footprint first find the leftmost x where they all fit: crossing a packed stretch
// of the sheet costs a few rows per obstacle instead of every row creeping along its edge,
// and no x before that fits. All rows then take it from there.
std::expected<std::int64_t, std::string> leftmost_free_x(RowScan& scan, const VariantFootprint& variant, std::int32_t y,
                                                         std::int64_t t) {
  const std::size_t count = variant.solid_rows.size();
  scan.cursors.assign(count, kUnsetCursor);
  UnitMeter meter{scan.budget};
  std::int64_t x = search_start(scan, variant, y, t);
  if (auto checked = meter.add(count); !checked) return std::unexpected(checked.error());
  if (x > t) return -1;
  const std::size_t probe_stride = std::max<std::size_t>(1, count / kProbeRows);
  if (probe_stride > 1) {
    auto probed = leftmost_clear_x(scan, variant, y, x, t, probe_stride, meter);
    if (!probed || *probed < 0) return probed;
    x = *probed;
  }
  auto found = leftmost_clear_x(scan, variant, y, x, t, 1, meter);
  if (!found || *found < 0) return found;
  if (auto checked = meter.flush(); !checked) return std::unexpected(checked.error());
  return found;
}

// For very wide ranges: every run is tested at x, and x jumps to the largest requirement of
// the runs that collide; after a bounded number of jumps nothing fits.
std::expected<std::int64_t, std::string> jump_search(RowScan& scan, const VariantFootprint& variant, std::int32_t y,
                                                     std::int64_t t) {
  UnitMeter meter{scan.budget};
  std::int64_t x = 0;
  for (int iteration = 0; iteration < kMaxJumpIterations; ++iteration) {
    if (auto checked = meter.add(1); !checked) return std::unexpected(checked.error());
    if (x > t) return -1;
    bool collided = false;
    std::int64_t need = x + 1;
    for (const FootprintRow& row : variant.solid_rows) {
      const auto occupied = sheet_row(scan, y + row.dy);
      for (std::uint32_t j = row.first; j < row.first + row.count; ++j) {
        const Run run = variant.solid_runs[j];
        std::uint32_t k = first_ending_at_or_after(occupied, x + run.start);
        std::uint64_t units = static_cast<std::uint64_t>(std::bit_width(occupied.size())) + 1;
        while (k < occupied.size() && occupied[k].start <= x + run.end) {
          ++units;
          collided = true;
          need = std::max(need, static_cast<std::int64_t>(occupied[k].end) + 1 - run.start);
          if (need > t) return -1;
          ++k;
        }
        if (auto checked = meter.add(units); !checked) return std::unexpected(checked.error());
      }
    }
    if (!collided) {
      scan.cursors.resize(variant.solid_rows.size());
      for (std::size_t i = 0; i < variant.solid_rows.size(); ++i) {
        const FootprintRow& row = variant.solid_rows[i];
        scan.cursors[i] = first_ending_at_or_after(sheet_row(scan, y + row.dy), x + row.min_start);
      }
      if (auto checked = meter.flush(); !checked) return std::unexpected(checked.error());
      return x;
    }
    x = need;
  }
  return -1;
}

struct ContactStats {
  double mean_gap = 0;
  double contact_ratio = 0;
};

// Per solid run at its sheet place: a contact on the left when it starts at column 0 or
// right after an occupied run, else the gap to the nearest occupied run on its left (at
// most 80); a contact on the right when an occupied run starts right after it. Uses the
// cursors the search left at x.
std::expected<ContactStats, std::string> contacts_at(RowScan& scan, const VariantFootprint& variant, std::int32_t y,
                                                     std::int64_t x) {
  std::uint64_t runs = 0, contacts = 0;
  std::int64_t gap_sum = 0;
  for (std::size_t i = 0; i < variant.solid_rows.size(); ++i) {
    const FootprintRow& row = variant.solid_rows[i];
    const auto occupied = sheet_row(scan, y + row.dy);
    std::uint32_t k = scan.cursors[i];
    for (std::uint32_t j = row.first; j < row.first + row.count; ++j) {
      const std::int64_t start = x + variant.solid_runs[j].start;
      const std::int64_t end = x + variant.solid_runs[j].end;
      while (k < occupied.size() && occupied[k].end < start) ++k;
      const std::int64_t left_end = k > 0 ? occupied[k - 1].end : -1;
      const std::int64_t right_start = k < occupied.size() ? occupied[k].start : kNoRunRight;
      ++runs;
      if (start == 0 || start == left_end + 1)
        ++contacts;
      else if (left_end >= 0)
        gap_sum += std::min(start - left_end - 1, kMaxGapPerRun);
      if (right_start == end + 1) ++contacts;
    }
  }
  if (auto checked = check_fullnest_budget(scan.budget, runs); !checked) return std::unexpected(checked.error());
  if (runs == 0) return ContactStats{};
  return ContactStats{static_cast<double>(gap_sum) / static_cast<double>(runs),
                      static_cast<double>(contacts) / static_cast<double>(runs)};
}

bool uses_contacts(const Request& request) {
  switch (request.objective) {
    case Objective::compact:
      return !request.remnant_search;
    case Objective::left:
    case Objective::down:
      return true;
    case Objective::area:
      return false;
  }
  return false;
}

double score_of(const Request& request, const VariantFootprint& variant, std::int64_t x, std::int32_t y,
                std::int64_t frontier, const ScanBounds& bounds, const ContactStats& stats) {
  const auto fx = static_cast<double>(x), fy = static_cast<double>(y), f = static_cast<double>(frontier);
  switch (request.objective) {
    case Objective::compact:
      if (request.remnant_search)
        return f + (fx + fy / static_cast<double>(request.gh + 1)) /
                       static_cast<double>(std::max<std::int64_t>(request.gw, 1) + 1);
      return f + 0.085 * stats.mean_gap - 1.9 * stats.contact_ratio + 0.00012 * fy;
    case Objective::left:
      return fx + 0.018 * stats.mean_gap - 0.75 * stats.contact_ratio + 0.00015 * fy;
    case Objective::down:
      return static_cast<double>(request.gh - (y + variant.h)) + 0.018 * stats.mean_gap - 0.75 * stats.contact_ratio +
             0.00015 * fx;
    case Objective::area: {
      const double height = static_cast<double>(std::max(y + variant.h, bounds.used_height));
      return height * f + (fy + fx / static_cast<double>(static_cast<std::int64_t>(request.gw) + 1)) /
                              static_cast<double>(request.gh + 1);
    }
  }
  return 0;
}

// The largest x at which a candidate of this row could still score `ceiling` or less, from
// the least each score can be (contact ratios reach at most 2, gap terms are not negative);
// −1 when no x can. A scan limited to it finds the same position whenever that position can
// matter, and skips the part of the row that cannot.
std::int64_t competitive_x_limit(const Request& request, const VariantFootprint& variant, std::int32_t y,
                                 const ScanBounds& bounds, double ceiling) {
  const double slack = 1e-6 * (1.0 + std::fabs(ceiling));
  const auto fy = static_cast<double>(y);
  const auto reference = static_cast<double>(bounds.x_reference);
  double limit = 0;
  switch (request.objective) {
    case Objective::compact:
      if (request.remnant_search) {
        if (reference > ceiling + slack) return -1;
        limit = ceiling - variant.w;
      } else {
        if (reference - 3.8 + 0.00012 * fy > ceiling + slack) return -1;
        limit = ceiling + 3.8 - 0.00012 * fy - variant.w;
      }
      break;
    case Objective::left:
      limit = ceiling + 1.5 - 0.00015 * fy;
      break;
    case Objective::down: {
      const auto below = static_cast<double>(request.gh - (y + variant.h));
      if (below - 1.5 > ceiling + slack) return -1;
      limit = (ceiling - below + 1.5) / 0.00015;
      break;
    }
    case Objective::area: {
      const double height = static_cast<double>(std::max(y + variant.h, bounds.used_height));
      if (height * reference > ceiling + slack) return -1;
      limit = ceiling / height - variant.w;
      break;
    }
  }
  limit += slack + 2;
  if (!(limit >= 0)) return -1;
  return limit >= static_cast<double>(kNoBound) ? kNoBound : static_cast<std::int64_t>(limit);
}

ScanAnswer scan_row(RowScan& scan, const VariantFootprint& variant, std::uint64_t position, std::int32_t y,
                    const ScanBounds& bounds, double ceiling) {
  FullNestBudget& budget = scan.budget;
  const Request& request = *budget.request;
  ++budget.tests;
  std::int64_t t = request.gw > 0 ? std::int64_t{request.gw} - variant.w
                                  : std::int64_t{bounds.x_reference} + request.gap_px + variant.w;
  t = std::min({t, std::int64_t{bounds.x_max}, std::int64_t{bounds.right_max} - variant.w});
  if (y < 0 || t < 0 || std::int64_t{y} + variant.h > request.gh) return std::nullopt;
  if (auto checked = check_fullnest_budget(budget, variant.shape_rows); !checked)
    return std::unexpected(checked.error());
  if (variant.has_rows &&
      (std::int64_t{y} + variant.rows_top < 0 || std::int64_t{y} + variant.rows_bottom > request.gh - 1))
    return std::nullopt;

  const bool wide = t > kMaxSweepWidth;
  if (ceiling != kNoCeiling) {
    const std::int64_t limit = competitive_x_limit(request, variant, y, bounds, ceiling);
    if (limit < 0) return std::nullopt;
    t = std::min(t, limit);
  }
  auto found = wide ? jump_search(scan, variant, y, t) : leftmost_free_x(scan, variant, y, t);
  if (!found) return std::unexpected(found.error());
  const std::int64_t x = *found;
  if (x < 0) return std::nullopt;
  ContactStats stats;
  if (uses_contacts(request)) {
    auto measured = contacts_at(scan, variant, y, x);
    if (!measured) return std::unexpected(measured.error());
    stats = *measured;
  }
  const std::int64_t frontier = std::max<std::int64_t>(bounds.x_reference, x + variant.w);
  return PlacementCandidate{score_of(request, variant, x, y, frontier, bounds, stats), position,
                            static_cast<std::int32_t>(x), y, static_cast<std::int32_t>(frontier)};
}

bool ranks_before(const PlacementCandidate& a, const PlacementCandidate& b) {
  return a.score < b.score || (a.score == b.score && a.frontier < b.frontier);
}

std::int32_t clamp_row(std::int64_t row, std::int32_t range) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(row, 0, range));
}

// Candidate rows of one variant: the coarse grid, both ends, and the rows where the variant
// would line up with a placed part's top or bottom edge.
std::vector<std::int32_t> candidate_rows(std::int32_t range, std::int32_t row_step,
                                         std::span<const Placement> placements, std::int32_t variant_h) {
  std::vector<std::int32_t> rows;
  rows.reserve(static_cast<std::size_t>(range / row_step) + 3 * placements.size() + 2);
  for (std::int64_t row = 0; row <= range; row += row_step) rows.push_back(static_cast<std::int32_t>(row));
  rows.push_back(range);
  for (const Placement& placed : placements) {
    rows.push_back(clamp_row(std::int64_t{placed.y} + placed.h, range));
    rows.push_back(clamp_row(std::int64_t{placed.y} - variant_h, range));
    rows.push_back(clamp_row(placed.y, range));
  }
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

std::int32_t blocked_bottom(const models::RunRows& blocked) {
  for (std::size_t y = blocked.row_count(); y > 0; --y)
    if (!blocked.row(y - 1).empty()) return static_cast<std::int32_t>(y);
  return 0;
}

}  // namespace

ScanSteps scan_steps(double res_mm) {
  const double r = std::max(res_mm, 0.1);
  auto nearest = [](double v) {
    const double down = std::floor(v);
    const double rounded = v - down >= 0.5 ? down + 1 : down;
    return static_cast<std::int32_t>(std::clamp(rounded, static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                                                static_cast<double>(std::numeric_limits<std::int32_t>::max())));
  };
  ScanSteps steps;
  steps.fine = std::max(1, nearest(1 / r));
  steps.coarse_min = nearest(4 / r);
  const std::int32_t window = nearest(20 / r);
  steps.window = window >= 3 ? window : 2;
  return steps;
}

ScanAnswer scan_fullnest_row(FullNestBudget& budget, const VariantFootprint& variant, std::uint64_t variant_position,
                             std::int32_t y, const SheetOccupancy& occupancy, const ScanBounds& bounds) {
  RowScan scan{budget, occupancy, {}};
  return scan_row(scan, variant, variant_position, y, bounds, kNoCeiling);
}

ScanAnswer place_fullnest_items(FullNestBudget& budget, const ItemFootprints& item,
                                std::span<const Placement> placements, const SheetOccupancy& occupancy,
                                std::int32_t x_reference, std::int32_t x_max, std::int32_t right_max) {
  const Request& request = *budget.request;
  const ScanSteps steps = scan_steps(request.res_mm);
  ScanBounds bounds{x_reference, x_max, right_max, 0};
  if (request.objective == Objective::area) {
    bounds.x_reference = std::max(rows_right_edge(request.blocked_runs, 0), x_reference);
    bounds.used_height = blocked_bottom(request.blocked_runs);
    for (const Placement& placed : placements) bounds.used_height = std::max(bounds.used_height, placed.y + placed.h);
  }
  const bool coarse = !request.remnant_search && request.objective != Objective::area;

  RowScan scan{budget, occupancy, {}};
  std::optional<PlacementCandidate> item_best;
  std::vector<std::uint8_t> scanned;
  for (std::size_t position = 0; position < item.size(); ++position) {
    const VariantFootprint& variant = item[position];
    if (auto checked = check_fullnest_budget(budget, 1); !checked) return std::unexpected(checked.error());
    const std::int32_t range = request.gh - variant.h;
    if (range < 0) continue;
    const std::int32_t row_step =
        coarse ? std::max({1, steps.coarse_min, (std::max(range, 1) + kCoarseRowsAcross - 1) / kCoarseRowsAcross})
               : steps.fine;
    scanned.assign(static_cast<std::size_t>(range) + 1, 0);

    // The six best candidates so far, in rank order (stable: later rows after equal ones).
    // A row whose candidate cannot rank among them cannot change the outcome.
    std::vector<PlacementCandidate> leading;
    for (const std::int32_t row : candidate_rows(range, row_step, placements, variant.h)) {
      scanned[static_cast<std::size_t>(row)] = 1;
      const double ceiling = leading.size() == kRefinedCandidates ? leading.back().score : kNoCeiling;
      auto found = scan_row(scan, variant, position, row, bounds, ceiling);
      if (!found) return std::unexpected(found.error());
      if (!*found) continue;
      const auto at = std::upper_bound(leading.begin(), leading.end(), **found, ranks_before);
      if (at - leading.begin() < static_cast<std::ptrdiff_t>(kRefinedCandidates)) {
        leading.insert(at, **found);
        if (leading.size() > kRefinedCandidates) leading.pop_back();
      }
    }
    if (leading.empty()) continue;

    PlacementCandidate variant_best = leading.front();
    for (const PlacementCandidate& seed : leading) {
      const std::int32_t first = std::max(0, seed.y - steps.window);
      const std::int32_t last =
          static_cast<std::int32_t>(std::min<std::int64_t>(range, std::int64_t{seed.y} + steps.window));
      for (std::int64_t row = first; row <= last; row += steps.fine) {
        if (auto checked = check_fullnest_budget(budget, 1); !checked) return std::unexpected(checked.error());
        if (scanned[static_cast<std::size_t>(row)]) continue;
        scanned[static_cast<std::size_t>(row)] = 1;
        // A refined row matters only if it beats this variant's best and the item's best.
        double ceiling = variant_best.score;
        if (item_best) ceiling = std::min(ceiling, item_best->score);
        auto found = scan_row(scan, variant, position, static_cast<std::int32_t>(row), bounds, ceiling);
        if (!found) return std::unexpected(found.error());
        if (*found && ranks_before(**found, variant_best)) variant_best = **found;
      }
    }
    if (!item_best || ranks_before(variant_best, *item_best)) item_best = variant_best;
  }
  return item_best;
}

std::expected<void, std::string> commit_fullnest_placement(FullNestBudget& budget, const VariantFootprint& variant,
                                                           std::int32_t x, std::int32_t y, SheetOccupancy& occupancy) {
  const auto height = static_cast<std::int64_t>(occupancy.height());
  for (const FootprintRow& row : variant.grown_rows) {
    const std::int64_t sheet_y = std::int64_t{y} + row.dy;
    if (sheet_y < 0 || sheet_y >= height) continue;
    for (std::uint32_t j = row.first; j < row.first + row.count; ++j) {
      const Run run = variant.grown_runs[j];
      occupancy.occupy(static_cast<std::size_t>(sheet_y), {x + run.start, x + run.end});
    }
    if (auto checked = check_fullnest_budget(budget, row.count); !checked) return std::unexpected(checked.error());
  }
  return {};
}

std::expected<bool, std::string> variants_overlap(FullNestBudget& budget, const VariantFootprint& a, std::int32_t xa,
                                                  std::int32_t ya, const VariantFootprint& b, std::int32_t xb,
                                                  std::int32_t yb) {
  for (const FootprintRow& row : a.solid_rows) {
    const auto b_dy = static_cast<std::int32_t>(std::int64_t{ya} + row.dy - yb);
    const auto first = std::partition_point(b.grown_rows.begin(), b.grown_rows.end(),
                                            [&](const FootprintRow& r) { return r.dy < b_dy; });
    const auto last =
        std::partition_point(first, b.grown_rows.end(), [&](const FootprintRow& r) { return r.dy == b_dy; });
    std::uint64_t units = 0;
    for (auto grown = first; grown != last; ++grown) {
      for (std::uint32_t i = row.first; i < row.first + row.count; ++i) {
        const std::int64_t a_start = std::int64_t{xa} + a.solid_runs[i].start,
                           a_end = std::int64_t{xa} + a.solid_runs[i].end;
        for (std::uint32_t j = grown->first; j < grown->first + grown->count; ++j) {
          ++units;
          const std::int64_t b_start = std::int64_t{xb} + b.grown_runs[j].start,
                             b_end = std::int64_t{xb} + b.grown_runs[j].end;
          if (a_start <= b_end && b_start <= a_end) {
            if (auto checked = check_fullnest_budget(budget, units); !checked) return std::unexpected(checked.error());
            return true;
          }
        }
      }
    }
    if (auto checked = check_fullnest_budget(budget, units); !checked) return std::unexpected(checked.error());
  }
  return false;
}

}  // namespace brennholt::raster
