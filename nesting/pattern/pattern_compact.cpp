/*
 * Closes up a raster layout towards the left edge: copies are grouped into rows by centre height,
 * each row slides left as one body in whole pixels until something blocks it, and finally the
 * entire layout moves so its leftmost solid pixel touches x = 0. The entry point checks limits and
 * prepares the rasters, then runs the steps of one object that edits the request's items in place.
 * Those steps share the items, the per-variant solid bounds and a work budget, whose failure ends
 * the run with an error. Item checks must come first, because later steps index variants without
 * testing.
 */
#include "nesting/pattern/pattern_compact.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>

#include "nesting/pattern/detail/total_order.hpp"
#include "nesting/pattern/pattern_raster_variants.hpp"

namespace brennholt::pattern {
namespace {

constexpr double kMaxMagnitude = 10'000'000;
constexpr double kMaxGap = 256;
constexpr double kEdge = 0.000001;
constexpr double kSmallestShift = 0.000000001;
constexpr int kPasses = 2;

// The finite test also rejects NaN, so later comparisons and sorts see ordinary numbers.
bool bounded(double v) { return std::isfinite(v) && std::abs(v) <= kMaxMagnitude; }

// The columns and rows of a variant's solid runs: [min_c, max_c] × [min_r, max_r].
struct SolidBounds {
  std::int64_t min_c = 0, max_c = 0, min_r = 0, max_r = 0;
};

// Relies on the runs of a row being ordered by column, so the first start and last end span it.
// Both ends are inclusive. A variant with no solid run yields nullopt, and its items then fall
// back to their plain box.
std::optional<SolidBounds> solid_bounds(const Variant& v) {
  std::optional<SolidBounds> bounds;
  for (std::size_t r = 0; r < v.solid.row_count(); ++r) {
    const auto row = v.solid.row(r);
    if (row.empty()) continue;
    const auto y = static_cast<std::int64_t>(r);
    if (!bounds) bounds = SolidBounds{row.front().start, row.back().end, y, y};
    bounds->min_c = std::min<std::int64_t>(bounds->min_c, row.front().start);
    bounds->max_c = std::max<std::int64_t>(bounds->max_c, row.back().end);
    bounds->max_r = y;
  }
  return bounds;
}

// Starts inverted, so the first box added sets all four sides.
struct Extent {
  double min_x = INFINITY, min_y = INFINITY, max_x = -INFINITY, max_y = -INFINITY;
  void add(double x0, double y0, double x1, double y1) {
    min_x = std::min(min_x, x0);
    min_y = std::min(min_y, y0);
    max_x = std::max(max_x, x1);
    max_y = std::max(max_y, y1);
  }
};

// Holds references to the request's items and variants, so the request must outlive it and must
// not be resized meanwhile.
class Compaction {
 public:
  Compaction(CompactRequest& request, PatternRasterBudget& budget)
      : items_(request.items), variants_(request.variants), gap_(request.gap_px), budget_(budget) {
    for (const Variant& v : variants_) bounds_.push_back(solid_bounds(v));
  }

  StepStatus check_items(bool derive_solid) {
    for (const Item& it : items_) {
      bool ok = it.variant < variants_.size() && bounded(it.x) && bounded(it.y) && bounded(it.cx) && bounded(it.cy) &&
                bounded(it.w) && bounded(it.h) && it.w > 0 && it.h > 0;
      // Solid boxes supplied by the caller are checked only when they will be used; otherwise
      // derive_solids overwrites them.
      if (!derive_solid)
        ok = ok && std::all_of(it.solid.begin(), it.solid.end(), bounded) && it.solid[0] <= it.solid[2] &&
             it.solid[1] <= it.solid[3];
      if (!ok) return fail(kInvalidPlacement);
    }
    return {};
  }

  StepStatus derive_solids() {
    for (Item& it : items_) {
      if (auto status = pattern_raster_work_step(budget_); !status) return status;
      it.solid = solid_box(it);
      // Centre and mask offsets add up here, so a valid item can still end outside the permitted
      // range.
      if (!std::all_of(it.solid.begin(), it.solid.end(), bounded)) return fail(kInvalidSolidBounds);
    }
    return {};
  }

  StepStatus form_rows() {
    std::vector<double> heights;
    for (const Item& it : items_) heights.push_back(it.h);
    std::sort(heights.begin(), heights.end());
    // The tolerance is 0.3 of the upper median height, but at least 1 pixel: heights 10, 20, 30,
    // 40 pick 30 and give 9.
    const double tolerance = std::max(0.3 * heights[heights.size() / 2], 1.0);
    std::vector<std::size_t> order(items_.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      const auto key = [&](std::size_t i) {
        return std::pair{detail::total_order_key(items_[i].cy), detail::total_order_key(items_[i].x)};
      };
      return key(a) < key(b);
    });
    for (std::size_t index : order) {
      if (auto status = pattern_raster_work_step(budget_); !status) return status;
      const double cy = items_[index].cy;
      Row* joined = nullptr;
      for (Row& row : rows_) {
        if (auto status = pattern_raster_work_step(budget_); !status) return status;
        // The first row that fits wins, not the nearest. As the key is a running mean, a row can
        // span more than the tolerance: with tolerance 9, centres 100 and 108 give key 104, so 112
        // still joins although it is 12 from 100.
        if (std::abs(cy - row.key) <= tolerance) {
          joined = &row;
          break;
        }
      }
      if (!joined) {
        rows_.push_back({{index}, cy});
        continue;
      }
      joined->members.push_back(index);
      double sum = 0;
      for (std::size_t m : joined->members) {
        if (auto status = pattern_raster_work_step(budget_); !status) return status;
        sum += items_[m].cy;
      }
      joined->key = sum / static_cast<double>(joined->members.size());
    }
    return {};
  }

  StepStatus slide_rows() {
    std::vector<char> member(items_.size(), 0);
    for (int pass = 0; pass < kPasses; ++pass) {
      // Sorted again in each pass, since the slides of the previous pass changed the x values.
      std::stable_sort(rows_.begin(), rows_.end(), [&](const Row& a, const Row& b) {
        return detail::total_greater(smallest_x(a), smallest_x(b));
      });
      for (const Row& row : rows_) {
        if (auto status = pattern_raster_work_step(budget_); !status) return status;
        // Flags the whole row as moving, so its members are not tested against each other; the
        // flags are cleared before the next row.
        for (std::size_t m : row.members) member[m] = 1;
        double leftmost = INFINITY;
        for (std::size_t m : row.members) leftmost = std::min(leftmost, items_[m].solid[0]);
        const std::int64_t most = saturated_floor(std::max(leftmost, 0.0));
        std::int64_t last = 0;
        // Tries every pixel in turn and stops at the first blocked one, so a row never jumps over
        // an obstacle. With leftmost 3.7 the shifts 1, 2 and 3 are tried; if 3 collides, the row
        // moves 2.
        for (std::int64_t s = 1; s <= most; ++s) {
          if (auto status = pattern_raster_work_step(budget_); !status) return status;
          auto free = row_is_free(row, member, s);
          if (!free) return std::unexpected(free.error());
          if (!*free) break;
          last = s;
        }
        for (std::size_t m : row.members) member[m] = 0;
        if (last > 0) {
          for (std::size_t m : row.members) move_left(items_[m], static_cast<double>(last));
          // Counts slides, not distinct rows: a row that moves in both passes counts twice.
          ++rows_shifted_;
          total_shift_ += static_cast<double>(last);
        }
      }
    }
    return {};
  }

  CompactResult finish() {
    Extent boxes;
    for (const Item& it : items_) boxes.add(it.x, it.y, it.x + it.w, it.y + it.h);
    // A layout already past the left edge gives 0 here and is not pushed right. Moving all items
    // equally keeps their distances, so no new collision test is needed.
    const double shift = std::max(solid_extent().min_x, 0.0);
    if (shift > kSmallestShift) {
      for (Item& it : items_) move_left(it, shift);
      total_shift_ += shift;
    }
    const Extent solid = solid_extent();
    CompactResult result;
    result.used_w = solid.max_x - solid.min_x;
    result.used_h = solid.max_y - solid.min_y;
    result.bbox_used_w = boxes.max_x - boxes.min_x;
    result.bbox_used_h = boxes.max_y - boxes.min_y;
    // Sum of all row slides plus the global shift: slides of 3 and 5 and a final 0.4 give 8.4.
    result.edge_shift_px = total_shift_;
    result.edge_rows_shifted = rows_shifted_;
    result.left_waste_px = solid.min_x;
    result.solid_global_shift_px = shift;
    return result;
  }

  std::size_t row_count() const { return rows_.size(); }

 private:
  struct Row {
    std::vector<std::size_t> members;  // in joining order
    double key = 0;                    // the mean cy of the members
  };

  static std::int64_t saturated_floor(double v) {
    // The literal rounds to 2^63 as a double, and casting such a value to int64 would be
    // undefined.
    if (v >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(std::floor(v));
  }

  // Box, centre and solid box must move together, because collision tests and later extents read
  // different ones of them.
  static void move_left(Item& it, double by) {
    it.x -= by;
    it.cx -= by;
    it.solid[0] -= by;
    it.solid[2] -= by;
  }

  double smallest_x(const Row& row) const {
    double x = INFINITY;
    for (std::size_t m : row.members) x = std::min(x, items_[m].x);
    return x;
  }

  // The solid origin of a copy at its centre.
  std::pair<double, double> solid_origin(const Item& it) const {
    const Variant& v = variants_[it.variant];
    return {it.cx - v.w / 2 + v.x, it.cy - v.h / 2 + v.y};
  }

  // The + 1 turns inclusive pixel indices into outer edges: cx 50, w 20, x 2 and columns 0 to 9
  // give 42 to 52.
  std::array<double, 4> solid_box(const Item& it) const {
    const auto& bounds = bounds_[it.variant];
    if (!bounds) return {it.x, it.y, it.x + it.w, it.y + it.h};
    const auto [ox, oy] = solid_origin(it);
    return {static_cast<double>(bounds->min_c) + ox, static_cast<double>(bounds->min_r) + oy,
            static_cast<double>(bounds->max_c) + ox + 1, static_cast<double>(bounds->max_r) + oy + 1};
  }

  Extent solid_extent() const {
    Extent extent;
    for (const Item& it : items_) {
      const auto box = solid_box(it);
      extent.add(box[0], box[1], box[2], box[3]);
    }
    return extent;
  }

  // Every member moved `shift` to the left stays on the sheet and clear of every other copy.
  std::expected<bool, std::string> row_is_free(const Row& row, const std::vector<char>& member, std::int64_t shift) {
    const auto s = static_cast<double>(shift);
    for (std::size_t m : row.members) {
      const Item& a = items_[m];
      // The small tolerance keeps rounding error from rejecting a member that lands exactly on the
      // edge.
      if (a.solid[0] - s < -kEdge) return false;
      for (std::size_t k = 0; k < items_.size(); ++k) {
        if (auto status = pattern_raster_work_step(budget_); !status) return std::unexpected(status.error());
        if (member[k]) continue;
        const Item& b = items_[k];
        // Cheap box test before the raster test. Boxes exactly gap_ apart still go on: with gap 2
        // and a's shifted right edge at 12, b at 14 is tested and b at 14.5 is skipped.
        if (b.x > a.x - s + a.w + gap_ || a.x - s > b.x + b.w + gap_ || b.y > a.y + a.h + gap_ ||
            a.y > b.y + b.h + gap_)
          continue;
        auto collides = pattern_pair_collides(a, b, s, variants_, budget_);
        if (!collides) return collides;
        if (*collides) return false;
      }
    }
    return true;
  }

  std::vector<Item>& items_;
  const std::vector<Variant>& variants_;
  double gap_;
  PatternRasterBudget& budget_;
  // Parallel to variants_, indexed by Item::variant.
  std::vector<std::optional<SolidBounds>> bounds_;
  std::vector<Row> rows_;
  std::uint64_t rows_shifted_ = 0;
  double total_shift_ = 0;
};

}  // namespace

// Takes the request by value and edits that copy, so the caller gets positions only through the
// result's placed items. Statistics are written only on success.
std::expected<CompactResult, std::string> compact_pattern_layout(CompactRequest request, const StopFlag& stop,
                                                                 CompactStatistics* statistics) {
  if (stop_requested(stop)) return fail(kPatternStopped);
  if (request.items.size() < 2 || request.items.size() > kMaxCompactItems || request.variants.empty() ||
      request.variants.size() > kMaxCompactVariants || !std::isfinite(request.gap_px) || request.gap_px < 0 ||
      request.gap_px > kMaxGap)
    return fail(kInvalidCompactLimits);
  PatternRasterBudget budget(stop);
  if (auto status = prepare_pattern_rasters(request.variants, stop); !status) return std::unexpected(status.error());
  if (auto status = check_pattern_variants(request.variants, budget); !status) return std::unexpected(status.error());
  // Built after the rasters are prepared and checked, because the constructor reads their solid
  // runs.
  Compaction compaction(request, budget);
  StepStatus status = compaction.check_items(request.derive_solid);
  if (status && request.derive_solid) status = compaction.derive_solids();
  if (status) status = compaction.form_rows();
  if (status) status = compaction.slide_rows();
  if (!status) return std::unexpected(status.error());
  CompactResult result = compaction.finish();
  if (statistics) *statistics = {budget.steps, compaction.row_count()};
  // Moved out last, since the compaction works on these items by reference until finish has
  // returned.
  result.placed = std::move(request.items);
  return result;
}

}  // namespace brennholt::pattern
