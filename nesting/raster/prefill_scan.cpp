/*
 * Looks for positions where the runs of a variant's parts miss the blocked runs of a frame, with
 * an answer cache in front of the search. A cache miss, or a request without a key, leads to the
 * plain search, which validates the request in stages and then builds one PositionSearch for the
 * call. That object walks variants, windows and positions in turn, and holds the counters, the
 * rejected positions and the error text they share. Answers are shifted by the host origin on
 * their way into and out of the cache.
 */
#include "nesting/raster/prefill_scan.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <unordered_set>

#include "nesting/raster/detail/prefill_scan_cache.hpp"
#include "nesting/raster/raster_prepare.hpp"

namespace brennholt::raster {
namespace {

using models::Run;
using models::RunRows;
using models::prefill_scan::Request;
using models::prefill_scan::ScanBest;
using models::prefill_scan::ScanResult;
using models::prefill_scan::Variant;
using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kCursorPollPeriod = 1024;
constexpr std::uint64_t kWorkPollPeriod = 4096;
constexpr std::uint64_t kClockPeriod = 512;

std::string text(std::string_view value) { return std::string(value); }

bool within(std::int64_t value, std::int64_t limit) { return value >= -limit && value <= limit; }

double score_of(std::int64_t x, std::int64_t y) {
  // Lower is better, and x decides as long as the compared y values differ by less than 1,000,000.
  // Position (3, 900) scores 3,000,900 and so beats (4, 0) with 4,000,000.
  return static_cast<double>(x) * 1'000'000.0 + static_cast<double>(y);
}

std::expected<void, std::string> check_controls(const Request& r) {
  // A missing budget is valid and means no time limit.
  const bool budget_ok =
      !r.budget_ms || (std::isfinite(*r.budget_ms) && *r.budget_ms >= 0 && *r.budget_ms <= kMaxFineBudgetMs);
  bool ok = r.start_cursor <= kMaxFineStartCursor && r.test_offset <= kMaxFineTestOffset && budget_ok;
  // A first-fit cursor counts positions inside a single variant, hence exactly one is required.
  // Best mode has nothing to resume, so its cursor and offset must be 0 and its budget unset.
  if (r.first_fit)
    ok = ok && r.variants.size() == 1;
  else
    ok = ok && r.start_cursor == 0 && r.test_offset == 0 && !r.budget_ms;
  if (!ok) return std::unexpected(text(kInvalidFineControls));
  return {};
}

std::expected<void, std::string> check_frame(const Request& r) {
  // Both sides are bounded before they are multiplied, so the product cannot exceed 32768 * 32768.
  // A step of at least 1 is what lets the position loop advance and end.
  if (r.w < 1 || r.w > kMaxScanSide || r.h < 1 || r.h > kMaxScanSide || r.w * r.h > kMaxScanCells ||
      !within(r.hx0, kMaxScanCoordinate) || !within(r.hy0, kMaxScanCoordinate) || r.step < 1 || r.step > kMaxScanStep ||
      r.variants.size() > kMaxScanVariants || r.rejected.size() > kMaxScanRejected)
    return std::unexpected(text(kInvalidScanRequest));
  return {};
}

std::expected<void, std::string> check_variants(const Request& r, const CancelFlag& stop) {
  // These totals run over the whole request, so many small variants meet the same limits as one
  // large one.
  std::size_t parts = 0, windows = 0, rows = 0, runs = 0;
  for (const Variant& variant : r.variants) {
    if (stop_requested(stop)) return std::unexpected(stopped_text());
    parts += variant.parts.size();
    windows += variant.windows.size();
    if (parts > kMaxScanMembers || windows > kMaxScanMembers) return std::unexpected(text(kScanMemberLimit));
    for (const auto& part : variant.parts) {
      // The row count must equal the height, because the position test reads one row of runs for
      // each row of the part.
      if (part.w < 1 || part.w > kMaxScanSide || part.h < 1 || part.h > kMaxScanSide ||
          part.runs.row_count() != part.h || !within(part.x, kMaxScanCoordinate) || !within(part.y, kMaxScanCoordinate))
        return std::unexpected(text(kInvalidScanPart));
      rows += part.h;
      if (rows > kMaxScanRows) return std::unexpected(text(kScanRowLimit));
      for (std::size_t y = 0; y < part.h; ++y) {
        // Run ends are inclusive, and each run must start after the previous end: 0 to 3 followed
        // by 4 to 6 passes, followed by 3 to 6 fails. Starting from -1 lets the first run begin at
        // 0.
        std::int64_t previous_end = -1;
        for (const Run& run : part.runs.row(y)) {
          if (++runs > kMaxScanRuns) return std::unexpected(text(kScanRunLimit));
          if (run.start <= previous_end || run.start < 0 || run.end < run.start ||
              static_cast<std::size_t>(run.end) >= part.w)
            return std::unexpected(text(kInvalidScanPartRuns));
          previous_end = run.end;
        }
      }
    }
    // Only the coordinates are bounded here. A window whose maximum lies below its minimum passes
    // and later yields no positions.
    for (const auto& window : variant.windows)
      if (!within(window.min_x, kMaxScanCoordinate) || !within(window.min_y, kMaxScanCoordinate) ||
          !within(window.max_x, kMaxScanCoordinate) || !within(window.max_y, kMaxScanCoordinate))
        return std::unexpected(text(kInvalidScanWindow));
  }
  return {};
}

// The variant belongs to the key, so rejecting a position for one variant leaves the same x and y
// open to the others.
struct PositionKey {
  std::size_t variant;
  std::int64_t x, y;
  friend bool operator==(const PositionKey&, const PositionKey&) = default;
};
struct PositionHash {
  std::size_t operator()(const PositionKey& key) const {
    // The arithmetic is unsigned, so overflow and negative coordinates wrap in a defined way. Each
    // step mixes in the hash so far, which makes swapped x and y values hash differently as a
    // rule.
    std::uint64_t h = key.variant * 0x9e3779b97f4a7c15ull;
    h ^= static_cast<std::uint64_t>(key.x) + 0x632be59bd9b4e019ull + (h << 6) + (h >> 2);
    h ^= static_cast<std::uint64_t>(key.y) + 0x85ebca6b0b3f0a9dull + (h << 6) + (h >> 2);
    return static_cast<std::size_t>(h);
  }
};

// The search of one call: its counters span all variants.
class PositionSearch {
 public:
  // The request, the blocked rows and the stop flag are held by reference and must outlive this
  // object. The clock starts here, so the time budget also covers storing the rejected positions.
  PositionSearch(const Request& request, const RunRows& blocked, const CancelFlag& stop)
      : r_(request), blocked_(blocked), stop_(stop), started_(Clock::now()) {}

  // Has to be called before run, which only reads the set. Duplicate entries collapse into one.
  std::expected<void, std::string> reject(const std::vector<models::prefill_scan::Rejected>& rejected) {
    for (const auto& entry : rejected) {
      if (entry.vi >= r_.variants.size() || !within(entry.x, kMaxScanCoordinate) ||
          !within(entry.y, kMaxScanCoordinate))
        return std::unexpected(text(kInvalidRejectedPosition));
      rejected_.insert({entry.vi, entry.x, entry.y});
    }
    return {};
  }

  ScanAnswerList run() {
    std::vector<ScanResult> results;
    for (std::size_t v = 0; v < r_.variants.size(); ++v) {
      if (stop_requested(stop_)) return std::unexpected(stopped_text());
      auto result = scan_variant(v);
      if (!result) return std::unexpected(result.error());
      // In first-fit mode a fit or a spent budget ends the call, and the result that ended it is
      // still included in the list.
      const bool ends_call = r_.first_fit && (result->fit || result->budget_hit.value_or(false));
      results.push_back(std::move(*result));
      if (ends_call) return results;
    }
    if (stop_requested(stop_)) return std::unexpected(stopped_text());
    return results;
  }

 private:
  enum class Outcome { fits, misses, failed };

  std::expected<ScanResult, std::string> scan_variant(std::size_t v) {
    const Variant& variant = r_.variants[v];
    // i counts every position reached in this variant, including those passed over by the start
    // cursor, while t counts only those that go on to the test stage in this call. Positions
    // shared by overlapping windows count once per window.
    std::uint64_t i = 0, t = 0;
    std::optional<ScanBest> best;
    for (const auto& window : variant.windows) {
      auto xs = prefill_axis_positions(window.min_x, window.max_x, r_.step, r_.first_fit);
      if (!xs) return std::unexpected(xs.error());
      auto ys = prefill_axis_positions(window.min_y, window.max_y, r_.step, r_.first_fit);
      if (!ys) return std::unexpected(ys.error());
      for (const std::int64_t y : *ys)
        for (const std::int64_t x : *xs) {
          ++i;
          if (r_.first_fit) {
            if (i > kMaxScanCursor) return std::unexpected(text(kScanCursorLimit));
            if (i % kCursorPollPeriod == 0 && stop_requested(stop_)) return std::unexpected(stopped_text());
            // With a start cursor of 100 the first 100 positions are passed over and number 101 is
            // the first to count as a test.
            if (i <= r_.start_cursor) continue;
          }
          if (++tests_ > kMaxScanTests) return std::unexpected(text(kScanTestLimit));
          if (tests_ % kCursorPollPeriod == 0 && stop_requested(stop_)) return std::unexpected(stopped_text());
          ++t;
          // The clock is read only when the offset plus the local count is a multiple of 512, as
          // reading it for each position would be costly. With an offset of 500 the first reading
          // comes at t = 12, so even a budget of 0 lets 11 positions through.
          if (r_.first_fit && r_.budget_ms && (r_.test_offset + t) % kClockPeriod == 0 &&
              std::chrono::duration<double, std::milli>(Clock::now() - started_).count() >= *r_.budget_ms) {
            if (stop_requested(stop_)) return std::unexpected(stopped_text());
            return ScanResult{i, true, t, false, std::nullopt, std::nullopt};
          }
          // Rejected positions are skipped only after being counted, so they use up the cursor and
          // the test limit like any other.
          if (!rejected_.empty() && rejected_.contains({v, x, y})) continue;
          const Outcome outcome = test(variant, x, y);
          if (outcome == Outcome::failed) return std::unexpected(error_);
          if (outcome == Outcome::misses) continue;
          const ScanBest found{x, y, score_of(x, y)};
          if (r_.first_fit) {
            if (stop_requested(stop_)) return std::unexpected(stopped_text());
            return ScanResult{i, false, t, true, found, std::nullopt};
          }
          // Best mode cannot stop at its first fit, because rows are walked top down and a later
          // row may hold a fit further left. A fit at (5, 0) is found before (2, 3), yet 2,000,003
          // beats 5,000,000.
          if (!best || found.score < best->score) best = found;
        }
    }
    ScanResult result{std::nullopt, std::nullopt, t, best.has_value(), best, std::nullopt};
    // Reached in first-fit mode only when no position fitted, so the cursor equals the number of
    // positions walked. Best mode leaves both fields empty.
    if (r_.first_fit) {
      result.cursor = i;
      result.budget_hit = false;
    }
    return result;
  }

  // On failure the reason is left in error_, since the outcome of a position test carries no text;
  // scan_variant picks it up from there.
  bool spend() {
    if (++work_ > kMaxScanWork) {
      error_ = text(kScanWorkLimit);
      return false;
    }
    if (work_ % kWorkPollPeriod == 0 && stop_requested(stop_)) {
      error_ = stopped_text();
      return false;
    }
    return true;
  }

  // Whether [a, b] of frame row `row` meets no blocked pixel.
  bool span_free(std::size_t row, std::int64_t a, std::int64_t b) const {
    const auto runs = blocked_.row(row);
    // Needs the runs in ascending order without overlap. The first run ending at or after a is
    // then the only one to compare: with 2 to 4 and 9 to 12 blocked, the span 5 to 8 finds 9 to
    // 12, which starts beyond 8, so it is free, while 5 to 9 is not.
    const auto first = std::partition_point(runs.begin(), runs.end(), [a](const Run& run) { return run.end < a; });
    return first == runs.end() || first->start > b;
  }

  Outcome test(const Variant& variant, std::int64_t x, std::int64_t y) {
    const std::int64_t w = static_cast<std::int64_t>(r_.w), h = static_cast<std::int64_t>(r_.h);
    for (const auto& part : variant.parts) {
      // Converts to frame coordinates: with hx0 100, x 110 and part.x 5, lx is 15, and a run from
      // 2 to 6 covers columns 17 to 21.
      const std::int64_t lx = part.x + x - r_.hx0, ly = part.y + y - r_.hy0;
      for (std::size_t r = 0; r < part.h; ++r) {
        if (!spend()) return Outcome::failed;
        const std::int64_t row = ly + static_cast<std::int64_t>(r);
        // A part row outside the frame is a miss even if it has no runs. The test also makes the
        // later cast to an unsigned row index valid.
        if (row < 0 || row >= h) return Outcome::misses;
        for (const Run& run : part.runs.row(r)) {
          if (!spend()) return Outcome::failed;
          const std::int64_t a = lx + run.start, b = lx + run.end;
          if (a < 0 || b > w - 1 || !span_free(static_cast<std::size_t>(row), a, b)) return Outcome::misses;
        }
      }
    }
    return Outcome::fits;
  }

  const Request& r_;
  const RunRows& blocked_;
  const CancelFlag& stop_;
  Clock::time_point started_;
  std::unordered_set<PositionKey, PositionHash> rejected_;
  std::uint64_t tests_ = 0;  // over all variants
  std::uint64_t work_ = 0;
  std::string error_;
};

}  // namespace

std::expected<std::vector<std::int64_t>, std::string> prefill_axis_positions(std::int64_t min, std::int64_t max,
                                                                             std::int64_t step, bool first_fit) {
  std::vector<std::int64_t> positions;
  // An empty window is no error, and returning here guarantees at least one position for the
  // back() call below.
  if (max < min) return positions;
  if (max - min > kMaxWindowSpan) return std::unexpected(text(kWindowSpanLimit));
  // Halves round up, so 0 to 5 has centre 3. For 0 to 10 with step 4 the list is 0, 4, 8, 10, 5,
  // which best mode sorts to 0, 4, 5, 8, 10.
  const auto centre = static_cast<std::int64_t>(std::floor(static_cast<double>(min + max) * 0.5 + 0.5));
  for (std::int64_t p = min; p <= max; p += step) positions.push_back(p);
  if (positions.back() != max) positions.push_back(max);
  if (std::find(positions.begin(), positions.end(), centre) == positions.end()) positions.push_back(centre);
  if (!first_fit) std::sort(positions.begin(), positions.end());
  return positions;
}

ScanAnswerList search_prefill_positions(const Request& request, const CancelFlag& stop) {
  if (stop_requested(stop)) return std::unexpected(stopped_text());
  if (auto checked = check_controls(request); !checked) return std::unexpected(checked.error());
  if (auto checked = check_frame(request); !checked) return std::unexpected(checked.error());
  // The blocked rows are read as given, holes and all, once they pass the raster checks.
  if (auto checked = check_part_raster(request.w, request.h, 0, request.blocked, stop); !checked)
    return std::unexpected(checked.error());
  if (auto checked = check_variants(request, stop); !checked) return std::unexpected(checked.error());
  // Built only after the checks above, so their time is not charged to the budget.
  PositionSearch search(request, request.blocked, stop);
  if (auto rejected = search.reject(request.rejected); !rejected) return std::unexpected(rejected.error());
  return search.run();
}

ScanAnswerList scan_prefill_windows(const Request& request, const CancelFlag& stop, const ScanKeyTexts& known) {
  if (stop_requested(stop)) return std::unexpected(stopped_text());
  // Without a key the request bypasses the cache for both lookup and storing.
  const std::optional<std::string> key = detail::scan_cache_key(request, known);
  if (key) {
    auto cached = detail::scan_cache().find(*key);
    if (!cached) return std::unexpected(cached.error());
    if (*cached) {
      for (ScanResult& result : **cached) {
        // The stored count moves to the reused field, so a cached answer reports 0 tests of its
        // own: 40 stored tests come back as 40 reused.
        if (result.position_tests > 0) result.reused_position_tests = result.position_tests;
        result.position_tests = 0;
        // The score depends on the coordinates and must be computed again after the shift. A
        // stored (5, 2) for a host at (100, 50) becomes (105, 52) with score 105,000,052.
        if (result.best)
          result.best = ScanBest{result.best->x + request.hx0, result.best->y + request.hy0,
                                 score_of(result.best->x + request.hx0, result.best->y + request.hy0)};
      }
      if (stop_requested(stop)) return std::unexpected(stopped_text());
      return std::move(**cached);
    }
  }
  auto results = search_prefill_positions(request, stop);
  if (!results) return results;
  if (stop_requested(stop)) return std::unexpected(stopped_text());
  if (!key) return results;
  // Works on a copy, because the caller still gets the results in the request's coordinates while
  // the cache takes them relative to the host.
  std::vector<ScanResult> local = *results;
  for (ScanResult& result : local)
    if (result.best)
      result.best = ScanBest{result.best->x - request.hx0, result.best->y - request.hy0,
                             score_of(result.best->x - request.hx0, result.best->y - request.hy0)};
  // An error while storing becomes the answer of the call, even though the search itself
  // succeeded.
  if (auto stored = detail::scan_cache().store(*key, std::move(local)); !stored) return std::unexpected(stored.error());
  if (stop_requested(stop)) return std::unexpected(stopped_text());
  return results;
}

}  // namespace brennholt::raster
