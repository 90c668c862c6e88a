/*
 * Checks row scanning, sheet occupancy and item placement for raster nesting, first on small
 * hand-worked sheets and then on seeded random ones. A request is turned into footprints by
 * prepare, a budget made from it counts the work, and a SheetOccupancy holds the taken runs that
 * scans read and commits extend. Random occupancy is compared with a picture of single pixels,
 * scan_fullnest_row with brute_force_row, and place_fullnest_items with literal_place. Since
 * literal_place itself calls scan_fullnest_row, it vouches for the choice and ranking of rows,
 * while brute_force_row vouches for what a row scan returns.
 */
#include "nesting/raster/placement_scan.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "nesting/raster/fullnest_request_checks.hpp"
#include "nesting/raster/tests/fresh_fixtures.hpp"

namespace brennholt::raster {
namespace {

using models::Run;
using models::RunRows;
using testing::block;
using testing::fresh::Objective;
using testing::fresh::Request;

// Constant and not raised, so no result obtained with it can come from a stop request.
const CancelFlag kRunning{false};
// A work limit of 10^12, so high that scans of these small sheets end by their result and not by
// the budget.
constexpr std::uint64_t kPlenty = 1'000'000'000'000;

// The request prepared, with the footprints of its items.
struct Prepared {
  Request request;
  // Indexed like the request: items[i][v] belongs to variant v of request.items[i].
  std::vector<ItemFootprints> items;
};

Prepared prepare(Request request) {
  auto prepared = prepare_fullnest_rasters(request, kRunning);
  // ASSERT macros need a function returning void, so a failure here is recorded and the function
  // runs on. The streamed error() is evaluated only when the expectation fails.
  EXPECT_TRUE(prepared) << prepared.error();
  auto valid = validate_fullnest_request(request, false);
  EXPECT_TRUE(valid) << valid.error();
  Prepared out{std::move(request), {}};
  // The parameter has been moved from by now, so the footprints are built from out.request, which
  // travels with them to the caller.
  for (const auto& item : out.request.items) {
    ItemFootprints variants;
    for (const auto& variant : item.variants) variants.push_back(make_variant_footprint(variant));
    out.items.push_back(std::move(variants));
  }
  return out;
}

TEST(PlacementScan, StepsFollowTheResolution) {
  struct Case {
    double res_mm;
    ScanSteps expected;
  };
  // The expected steps equal 1, 4 and 20 divided by the resolution and rounded: at 7 that is 0.14,
  // 0.57 and 2.86, giving 0, 1 and 3, with fine raised to 1. The coarse minimum may be 0, as at
  // 10. Resolutions below 0.1 count as 0.1, hence the equal first two rows.
  const Case cases[] = {{0.05, {10, 40, 200}}, {0.1, {10, 40, 200}}, {0.5, {2, 8, 40}},
                        {1, {1, 4, 20}},       {10, {1, 0, 2}},      {7, {1, 1, 3}}};
  for (const Case& c : cases) {
    const ScanSteps steps = scan_steps(c.res_mm);
    EXPECT_EQ(steps.fine, c.expected.fine) << c.res_mm;
    EXPECT_EQ(steps.coarse_min, c.expected.coarse_min) << c.res_mm;
    EXPECT_EQ(steps.window, c.expected.window) << c.res_mm;
  }
}

TEST(PlacementScan, BudgetSaturatesAndStopComesFirst) {
  const Request request = testing::sheet_request(10, 10);
  const CancelFlag raised{true};
  FullNestBudget budget = make_budget(request, kRunning, 10);
  // Reaching the limit exactly passes and one unit more fails. The last charge of 2^64 - 1 would
  // wrap round to a small sum and pass, so the sum must stay at the largest value instead.
  EXPECT_TRUE(check_fullnest_budget(budget, 10));
  EXPECT_EQ(check_fullnest_budget(budget, 1).error(), "RARO DODI work limit exceeded");
  EXPECT_FALSE(check_fullnest_budget(budget, ~std::uint64_t{0}));
  EXPECT_EQ(budget.work, ~std::uint64_t{0});
  // Both failures apply here, 5 units against a limit of 0 and a raised flag, and the stop message
  // has to win.
  FullNestBudget stopped = make_budget(request, raised, 0);
  stopped.work = 5;
  EXPECT_EQ(check_fullnest_budget(stopped, 0).error(), "RARO DODI stopped");
}

TEST(PlacementScan, ContactsAtTheSheetEdges) {
  Request request = testing::sheet_request(3, 4);
  request.objective = Objective::left;
  request.items.push_back(testing::item_of(0, 6, {block(3, 2)}, 0));
  const Prepared p = prepare(request);
  FullNestBudget budget = make_budget(p.request, kRunning, kPlenty);
  const SheetOccupancy empty(p.request.blocked_runs, p.request.gh);
  auto found = scan_fullnest_row(budget, p.items[0][0], 0, 1, empty, {});
  ASSERT_TRUE(found && *found);
  // Both runs start at column 0 (two contacts of two runs); the right sheet edge counts none.
  EXPECT_EQ((*found)->x, 0);
  // By hand: no mean gap, a contact ratio of 2 / 2 and row 1 give -0.75 + 0.00015 = -0.74985. The
  // leading term is 0 although the block's right edge lies at 3, so this objective does not start
  // from that edge as the compact score in brute_force_row does.
  EXPECT_DOUBLE_EQ((*found)->score, 0 + 0.018 * 0 - 0.75 * 1.0 + 0.00015 * 1);
  // A block 3 wide on a sheet 3 wide has x = 0 as its single position.
  EXPECT_EQ(budget.tests, 1u);
}

TEST(PlacementScan, BlockedFullRowEndsTheRowScan) {
  Request request = testing::sheet_request(10, 6);
  request.blocked_runs = RunRows{{}, {}, {{0, 9}}};
  request.items.push_back(testing::item_of(0, 4, {block(2, 2)}, 0));
  const Prepared p = prepare(request);
  FullNestBudget budget = make_budget(p.request, kRunning, kPlenty);
  const SheetOccupancy occupancy(p.request.blocked_runs, p.request.gh);
  // From row 1 the block covers rows 1 and 2, and row 2 is blocked from edge to edge. The outer
  // result still succeeds, because finding no place is an answer and not an error; the inner
  // optional is empty.
  auto crossing = scan_fullnest_row(budget, p.items[0][0], 0, 1, occupancy, {});
  ASSERT_TRUE(crossing);
  EXPECT_FALSE(*crossing);
  // Rows 3 and 4 lie clear of the blocked row, so the first column fits.
  auto below = scan_fullnest_row(budget, p.items[0][0], 0, 3, occupancy, {});
  ASSERT_TRUE(below && *below);
  EXPECT_EQ((*below)->x, 0);
}

TEST(PlacementScan, FullHeightVariantScansOnlyRowZero) {
  Request request = testing::sheet_request(20, 5);
  request.items.push_back(testing::item_of(0, 10, {block(2, 5)}, 0));
  const Prepared p = prepare(request);
  FullNestBudget budget = make_budget(p.request, kRunning, kPlenty);
  const SheetOccupancy empty(p.request.blocked_runs, p.request.gh);
  // Sheet and variant are both 5 high, so the first and the last possible row are the same row 0.
  // Scanning it once for each role would show up as a second test.
  auto found = place_fullnest_items(budget, p.items[0], {}, empty, 0);
  ASSERT_TRUE(found && *found);
  EXPECT_EQ((*found)->y, 0);
  EXPECT_EQ(budget.tests, 1u);
}

TEST(PlacementScan, EqualVariantsKeepTheEarlierOne) {
  Request request = testing::sheet_request(20, 20);
  request.items.push_back(testing::item_of(0, 9, {block(3, 3), block(3, 3)}, 1));
  const Prepared p = prepare(request);
  FullNestBudget budget = make_budget(p.request, kRunning, kPlenty);
  // Both variants score the same at the same place, so a later one may replace the best only when
  // it is strictly better.
  auto found = place_fullnest_items(budget, p.items[0], {}, SheetOccupancy({}, 20), 0);
  ASSERT_TRUE(found && *found);
  EXPECT_EQ((*found)->variant_index, 0u);
}

// Copies the row into a vector so that it can be compared and printed as a whole.
std::vector<models::Run> row_of(const SheetOccupancy& occupancy, std::size_t y) {
  return {occupancy.row(y).begin(), occupancy.row(y).end()};
}

TEST(PlacementScan, CommitJoinsTouchingRunsAndOverlapUsesTheGrownFootprint) {
  Request request = testing::sheet_request(20, 4);
  request.items.push_back(testing::item_of(0, 4, {block(2, 1)}, 0));
  request.items.push_back(testing::item_of(1, 4, {{"#"}}, 1));
  const Prepared p = prepare(request);
  FullNestBudget budget = make_budget(p.request, kRunning, kPlenty);
  SheetOccupancy occupancy(RunRows{{{0, 1}}}, 4);
  // The new run 2..3 starts right after 0..1, so the row must hold one run 0..3. The next commit
  // at 6 leaves columns 4 and 5 free and has to stay a run of its own.
  ASSERT_TRUE(commit_fullnest_placement(budget, p.items[0][0], 2, 0, occupancy));
  EXPECT_EQ(row_of(occupancy, 0), (std::vector<models::Run>{{0, 3}}));
  ASSERT_TRUE(commit_fullnest_placement(budget, p.items[0][0], 6, 0, occupancy));
  EXPECT_EQ(row_of(occupancy, 0), (std::vector<models::Run>{{0, 3}, {6, 7}}));
  // The pixel of item 1 at (10, 1) grows by its gap disk into the 3 × 3 square (9..11, 0..2):
  // its diagonal neighbours are nearer than two pixels.
  const VariantFootprint& bar = p.items[0][0];
  const VariantFootprint& dot = p.items[1][0];
  struct Case {
    std::int32_t x, y;
    bool expected;
  };
  // The bar is two pixels wide: at x = 8 it covers 8..9 and meets the square's left column, at x =
  // 7 it ends at 8 and misses it. On the right, x = 11 still meets column 11 and x = 12 does not.
  // The cases in rows 0 and 2 test the corners.
  for (const Case c : {Case{8, 1, true}, Case{7, 1, false}, Case{9, 0, true}, Case{8, 0, true}, Case{7, 0, false},
                       Case{11, 2, true}, Case{12, 2, false}})
    EXPECT_EQ(variants_overlap(budget, bar, c.x, c.y, dot, 10, 1).value(), c.expected) << c.x << "," << c.y;
}

// Random runs joined into rows, and rows filled whole, against a picture of single pixels:
// every row (rows move when one outgrows its room) and its outline match after each step.
TEST(PlacementScan, OccupancyMatchesAPixelPicture) {
  constexpr std::int32_t kLeft = -6, kRight = 72;  // runs may reach beyond the sheet's columns
  std::mt19937 random(41);
  for (int round = 0; round < 30; ++round) {
    const std::int32_t height = std::uniform_int_distribution<std::int32_t>(1, 12)(random);
    std::vector<std::vector<bool>> picture(static_cast<std::size_t>(height),
                                           std::vector<bool>(static_cast<std::size_t>(kRight - kLeft + 1)));
    auto paint = [&](std::int32_t y, models::Run run) {
      // Column c is stored at index c - kLeft, so column -6 is index 0.
      for (std::int32_t c = run.start; c <= run.end; ++c) picture[static_cast<std::size_t>(y)][c - kLeft] = true;
    };
    auto random_run = [&] {
      // The highest start is 64 and a run spans at most 8 columns, so the last painted column is
      // 71, inside the picture.
      const std::int32_t start = std::uniform_int_distribution<std::int32_t>(kLeft, kRight - 8)(random);
      return models::Run{start, start + std::uniform_int_distribution<std::int32_t>(0, 7)(random)};
    };
    RunRows blocked;
    // The blocked list may be shorter than the sheet or up to two rows longer. Rows past the
    // height stay empty, and the occupancy must keep its own height either way.
    const std::int32_t blocked_rows = std::uniform_int_distribution<std::int32_t>(0, height + 2)(random);
    for (std::int32_t y = 0; y < blocked_rows; ++y) {
      blocked.begin_row();
      if (y < height && std::bernoulli_distribution(0.5)(random)) {
        const models::Run run = random_run();
        blocked.add_run() = run;
        paint(y, run);
      }
    }
    SheetOccupancy occupancy(blocked, height);
    ASSERT_EQ(occupancy.height(), static_cast<std::size_t>(height));
    for (int step = 0; step < 300; ++step) {
      const std::int32_t y = std::uniform_int_distribution<std::int32_t>(0, height - 1)(random);
      const models::Run run = random_run();
      // About six steps in 300 replace a row by one single run instead of adding to it. The
      // outline then has to forget the old runs, which is why the picture row is cleared before
      // the common paint below.
      if (std::bernoulli_distribution(0.02)(random)) {
        occupancy.fill(static_cast<std::size_t>(y), run);
        std::fill(picture[static_cast<std::size_t>(y)].begin(), picture[static_cast<std::size_t>(y)].end(), false);
      } else {
        occupancy.occupy(static_cast<std::size_t>(y), run);
      }
      paint(y, run);
      for (std::size_t r = 0; r < picture.size(); ++r) {
        const auto& pixels = picture[r];
        // Columns outside the picture count as free. The check guards the index and lets the
        // search for free room run past kRight and end there.
        auto taken = [&](std::int64_t c) { return c >= kLeft && c <= kRight && pixels[c - kLeft]; };
        std::vector<models::Run> expected;
        for (std::int32_t c = kLeft; c <= kRight; ++c) {
          if (!taken(c)) continue;
          // Pixels side by side become one run, so the comparison also demands that the occupancy
          // has joined runs that touch or overlap.
          if (!expected.empty() && expected.back().end == c - 1)
            expected.back().end = c;
          else
            expected.push_back({c, c});
        }
        ASSERT_EQ(row_of(occupancy, r), expected) << "round " << round << " step " << step << " row " << r;
        const RowOutline& outline = occupancy.outline(r);
        // For an empty row the tail marker is the one outline field with an agreed value, so the
        // others are not looked at.
        if (expected.empty()) {
          EXPECT_EQ(outline.tail_start, RowOutline::kNoRun);
          continue;
        }
        EXPECT_EQ(outline.first_start, expected.front().start);
        // The tail starts at the first column after the last run, from where the row is free
        // without end.
        EXPECT_EQ(outline.tail_start, expected.back().end + 1);
        // Widest free stretch between two neighbouring runs, 0 with a single run: {0,3} and {6,7}
        // leave 6 - 3 - 1 = 2 columns.
        std::int32_t widest = 0;
        for (std::size_t i = 1; i < expected.size(); ++i)
          widest = std::max(widest, expected[i].start - expected[i - 1].end - 1);
        EXPECT_EQ(outline.widest, widest);
        // The leftmost column from the first run on where `width` free pixels begin.
        for (std::int64_t width = 1; width <= widest + 1; ++width) {
          // With runs {0,3} and {6,7}, widths 1 and 2 fit at column 4. Width 3, one more than the
          // widest gap, fits between no runs and must give the tail at 8. Free room before the
          // first run is not reported.
          std::int64_t column = expected.front().start;
          auto fits = [&](std::int64_t c) {
            for (std::int64_t k = c; k < c + width; ++k)
              if (taken(k)) return false;
            return true;
          };
          while (!fits(column)) ++column;
          ASSERT_EQ(occupancy.room_for(r, width), column) << "row " << r << " width " << width;
        }
      }
    }
  }
}

// ---- The scan against brute force, and the placement against the Part's literal steps ----

// `max_h` above 16 gives footprints tall enough for the scan to cross the sheet with a few
// probe rows before it checks them all.
std::vector<std::string> random_picture(std::mt19937& random, std::size_t max_h = 7) {
  std::uniform_int_distribution<std::size_t> side(1, 7);
  const std::size_t w = side(random), h = std::uniform_int_distribution<std::size_t>(1, max_h)(random);
  std::vector<std::string> picture(h, std::string(w, '.'));
  std::bernoulli_distribution fill(0.7);
  for (auto& line : picture)
    for (auto& cell : line) cell = fill(random) ? '#' : '.';
  // Ensures at least one solid pixel, since a 1 × 1 picture would otherwise come out empty three
  // times in ten.
  picture[0][0] = '#';
  return picture;
}

Request random_request(std::mt19937& random, std::size_t items, std::size_t max_h = 7) {
  std::uniform_int_distribution<std::int32_t> sheet(12, 40);
  Request request = testing::sheet_request(sheet(random), sheet(random));
  const double resolutions[] = {0.25, 0.5, 1, 2, 6};
  request.res_mm = resolutions[std::uniform_int_distribution<int>(0, 4)(random)];
  // The objective is drawn by its number from 0 to 3, so an enumerator with a higher value would
  // not be covered.
  request.objective = static_cast<Objective>(std::uniform_int_distribution<int>(0, 3)(random));
  request.remnant_search = std::bernoulli_distribution(0.3)(random);
  const std::int32_t pad = std::uniform_int_distribution<std::int32_t>(0, 2)(random);
  for (std::int32_t y = 0; y < request.gh; ++y) {
    // A row is begun even when nothing is blocked in it, which keeps the row index equal to y.
    request.blocked_runs.begin_row();
    if (std::bernoulli_distribution(0.15)(random)) {
      // Blocked runs may start up to three columns left of the sheet and end beyond its right
      // edge, so scans meet runs that are partly or wholly outside.
      const std::int32_t start = std::uniform_int_distribution<std::int32_t>(-3, request.gw)(random);
      Run& run = request.blocked_runs.add_run();
      run.start = start;
      run.end = start + std::uniform_int_distribution<std::int32_t>(0, 8)(random);
    }
  }
  for (std::size_t i = 0; i < items; ++i) {
    // Both variants share the picture and the pad. With a large max_h a variant can be taller or,
    // once turned, wider than the sheet, which covers the case where nothing fits.
    const auto picture = random_picture(random, max_h);
    request.items.push_back(
        testing::item_of(i, 1.0 + static_cast<double>(i % 5), {picture, testing::quarter_turn(picture)}, pad));
  }
  return request;
}

// Leftmost free x by testing every x pixel by pixel, and the score's contact statistics by
// walking the occupied runs one by one.
std::optional<std::pair<std::int32_t, double>> brute_force_row(const Request& request, const VariantFootprint& v,
                                                               std::int32_t y, const SheetOccupancy& occupancy,
                                                               std::int32_t reference) {
  // y + v.h is one past the last row and may equal gh, while rows_bottom is the last row itself
  // and may not. Both checks come before an occupancy row is read, because a negative row would
  // turn into a huge index.
  if (y < 0 || y + v.h > request.gh) return std::nullopt;
  if (v.has_rows && (y + v.rows_top < 0 || y + v.rows_bottom >= request.gh)) return std::nullopt;
  auto occupied = [&](std::int64_t x, std::int32_t row) {
    for (const Run& run : occupancy.row(static_cast<std::size_t>(row)))
      if (run.start <= x && x <= run.end) return true;
    return false;
  };
  // A strip of unlimited width reaches the frontier plus the gap plus the variant's width.
  const std::int32_t last_x = request.gw > 0 ? request.gw - v.w : reference + request.gap_px + v.w;
  // On a sheet 12 wide a variant 5 wide can start at 0..7. One wider than the sheet makes last_x
  // negative, so the loop does not run and the answer is empty.
  for (std::int32_t x = 0; x <= last_x; ++x) {
    bool free = true;
    for (const FootprintRow& row : v.solid_rows)
      for (std::uint32_t j = row.first; j < row.first + row.count && free; ++j)
        for (std::int32_t c = v.solid_runs[j].start; c <= v.solid_runs[j].end && free; ++c)
          free = !occupied(std::int64_t{x} + c, y + row.dy);
    if (!free) continue;
    // Reached for the first free x alone, because the function returns at the end of this pass. A
    // better score further right is not sought.
    double runs = 0, contacts = 0, gaps = 0;
    for (const FootprintRow& row : v.solid_rows)
      for (std::uint32_t j = row.first; j < row.first + row.count; ++j) {
        const std::int64_t as = x + v.solid_runs[j].start, ae = x + v.solid_runs[j].end;
        // Stand for no run on that side. The loop keeps the last run ending before the footprint
        // run and the first one starting after it, which are the nearest ones because a row's runs
        // are in rising order.
        std::int64_t left_end = -1, right_start = std::numeric_limits<std::int32_t>::max();
        for (const Run& run : occupancy.row(static_cast<std::size_t>(y + row.dy))) {
          if (run.end < as) left_end = run.end;
          if (run.start > ae && right_start == std::numeric_limits<std::int32_t>::max()) right_start = run.start;
        }
        ++runs;
        // Column 0 counts as a contact like a touching run. Otherwise the free columns to the left
        // neighbour are added, at most 80: a start at 5 with a neighbour ending at 2 adds 2.
        // Without a neighbour at column 0 or later nothing is added, though the run still counts
        // in the averages.
        if (as == 0 || as == left_end + 1)
          ++contacts;
        else if (left_end >= 0)
          gaps += static_cast<double>(std::min<std::int64_t>(as - left_end - 1, 80));
        // A run can touch on both sides, so the contact ratio can reach 2. The sheet's right edge
        // is no run and gives no contact.
        if (right_start == ae + 1) ++contacts;
      }
    // Two runs, one touching and one with a gap of 4, give a mean gap of 2 and a ratio of 0.5.
    // With reference 20, right edge 15 and row 10 the score is 20 + 0.17 - 0.95 + 0.0012 =
    // 19.2212.
    const double mean_gap = runs ? gaps / runs : 0, ratio = runs ? contacts / runs : 0;
    const double f = std::max(reference, x + v.w);
    return std::pair{x, f + 0.085 * mean_gap - 1.9 * ratio + 0.00012 * y};
  }
  return std::nullopt;
}

TEST(PlacementScan, RowScanFindsWhatBruteForceFinds) {
  std::mt19937 random(11);
  int found_count = 0;
  for (int trial = 0; trial < 60; ++trial) {
    Request request = random_request(random, 20, trial % 2 == 0 ? 7 : 36);
    // The formula in brute_force_row holds the compact weights, so the drawn objective and remnant
    // search are overridden before the request is prepared.
    request.objective = Objective::compact;
    request.remnant_search = false;
    Prepared p = prepare(request);
    FullNestBudget budget = make_budget(p.request, kRunning, kPlenty);
    SheetOccupancy occupancy(p.request.blocked_runs, p.request.gh);
    // Fill the sheet with some items at random positions, overlaps allowed.
    for (std::size_t i = 0; i < 14; ++i) {
      // Positions may hang over the edges of the sheet; a commit has to accept them.
      const std::int32_t x = std::uniform_int_distribution<std::int32_t>(-3, p.request.gw)(random);
      const std::int32_t y = std::uniform_int_distribution<std::int32_t>(-3, p.request.gh)(random);
      ASSERT_TRUE(commit_fullnest_placement(budget, p.items[i][0], x, y, occupancy));
    }
    const std::int32_t reference = std::uniform_int_distribution<std::int32_t>(0, p.request.gw)(random);
    for (std::size_t i = 14; i < p.items.size(); ++i)
      for (const VariantFootprint& v : p.items[i])
        for (std::int32_t y = -1; y <= p.request.gh; ++y) {
          // The rows run from -1 to gh, so both ends lie off the sheet. There the scan must report
          // no place and not fail.
          auto got = scan_fullnest_row(budget, v, 0, y, occupancy, ScanBounds{reference});
          ASSERT_TRUE(got);
          const auto expected = brute_force_row(p.request, v, y, occupancy, reference);
          ASSERT_EQ(got->has_value(), expected.has_value()) << "trial " << trial << " row " << y;
          if (!expected) continue;
          ++found_count;
          EXPECT_EQ((*got)->x, expected->first) << "trial " << trial << " row " << y;
          // The score is summed separately on the two sides, so rounding may differ in the last
          // digits.
          EXPECT_NEAR((*got)->score, expected->second, 1e-9) << "trial " << trial << " row " << y;
        }
  }
  // Trials in which nothing fits agree too, so this makes sure that enough real positions were
  // compared.
  EXPECT_GT(found_count, 1000);
}

TEST(PlacementScan, WideStripScanFindsWhatBruteForceFinds) {
  // Ranges past 65,536 columns (only strips of unlimited width) take the jump search.
  std::mt19937 random(17);
  int found_count = 0;
  for (int trial = 0; trial < 8; ++trial) {
    Request request = random_request(random, 10);
    request.objective = Objective::compact;
    request.remnant_search = false;
    Prepared p = prepare(request);
    // Width 0 stands for a strip of unlimited width. It is set after prepare has checked the
    // request at its drawn width and before the budget is made from it.
    p.request.gw = 0;
    FullNestBudget budget = make_budget(p.request, kRunning, kPlenty);
    SheetOccupancy occupancy(p.request.blocked_runs, p.request.gh);
    for (std::size_t i = 0; i < 6; ++i) {
      const std::int32_t x = std::uniform_int_distribution<std::int32_t>(0, 60)(random);
      const std::int32_t y = std::uniform_int_distribution<std::int32_t>(-3, p.request.gh)(random);
      ASSERT_TRUE(commit_fullnest_placement(budget, p.items[i][0], x, y, occupancy));
    }
    // The range of x ends at the reference plus the gap plus the variant's width, so 70,000 takes
    // it past the 65,536 columns.
    const std::int32_t reference = 70'000;
    for (std::size_t i = 6; i < p.items.size(); ++i)
      for (std::int32_t y = 0; y < p.request.gh; y += 3) {
        auto got = scan_fullnest_row(budget, p.items[i][0], 0, y, occupancy, ScanBounds{reference});
        ASSERT_TRUE(got);
        const auto expected = brute_force_row(p.request, p.items[i][0], y, occupancy, reference);
        ASSERT_EQ(got->has_value(), expected.has_value()) << "trial " << trial << " row " << y;
        if (!expected) continue;
        ++found_count;
        EXPECT_EQ((*got)->x, expected->first) << "trial " << trial << " row " << y;
        EXPECT_NEAR((*got)->score, expected->second, 1e-9) << "trial " << trial << " row " << y;
      }
  }
  EXPECT_GT(found_count, 50);
}

// Strict order by score, then by frontier. When both are equal neither ranks before the other, and
// the comparisons below then keep the one found first.
bool ranks_before(const PlacementCandidate& a, const PlacementCandidate& b) {
  return a.score < b.score || (a.score == b.score && a.frontier < b.frontier);
}

// The placement step as the Part writes it: every candidate row scanned in full, all
// candidates sorted, the first six refined.
std::optional<PlacementCandidate> literal_place(FullNestBudget& budget, const ItemFootprints& item,
                                                std::span<const Placement> placements, const SheetOccupancy& occupancy,
                                                std::int32_t b, std::int32_t c, std::int32_t d) {
  const Request& request = *budget.request;
  const ScanSteps steps = scan_steps(request.res_mm);
  ScanBounds bounds{b, c, d, 0};
  // The area objective measures from the blocked runs as well: a run {3,7} in row 4 gives right =
  // 8 and bottom = 5. Placed items raise the used height here, while the width they have reached
  // arrives through b.
  if (request.objective == Objective::area) {
    std::int32_t right = 0, bottom = 0;
    for (std::size_t y = 0; y < request.blocked_runs.row_count(); ++y)
      for (const Run& run : request.blocked_runs.row(y)) {
        right = std::max(right, run.end + 1);
        bottom = static_cast<std::int32_t>(y) + 1;
      }
    bounds.x_reference = std::max(right, b);
    bounds.used_height = bottom;
    for (const Placement& placed : placements) bounds.used_height = std::max(bounds.used_height, placed.y + placed.h);
  }
  std::optional<PlacementCandidate> best;
  for (std::size_t v = 0; v < item.size(); ++v) {
    const std::int32_t range = request.gh - item[v].h;
    if (range < 0) continue;
    // (n + 84) / 85 rounds n / 85 up, which limits the grid to about 85 steps: a range of 500
    // gives 584 / 85 = 6. With resolution 1 and a range of 30 the coarse minimum of 4 decides.
    // Remnant search and the area objective take the fine step from the outset.
    const std::int32_t step = (!request.remnant_search && request.objective != Objective::area)
                                  ? std::max({1, steps.coarse_min, (std::max(range, 1) + 84) / 85})
                                  : steps.fine;
    // The set removes double rows and keeps the rest in rising order. The last row is entered by
    // hand since the grid can miss it: range 30 with step 4 ends at 28.
    std::set<std::int32_t> rows = {0, range};
    for (std::int32_t row = 0; row <= range; row += step) rows.insert(row);
    // Three rows per placed item: directly below it, ending directly above it, and level with its
    // top. For an item at y = 5 with height 3 and a variant of height 4 these are 8, 1 and 5. Rows
    // off the sheet are clamped to the nearest valid one.
    for (const Placement& placed : placements)
      for (std::int64_t row :
           {std::int64_t{placed.y} + placed.h, std::int64_t{placed.y} - item[v].h, std::int64_t{placed.y}})
        rows.insert(static_cast<std::int32_t>(std::clamp<std::int64_t>(row, 0, range)));
    std::vector<PlacementCandidate> candidates;
    for (const std::int32_t row : rows)
      if (auto found = scan_fullnest_row(budget, item[v], v, row, occupancy, bounds).value())
        candidates.push_back(*found);
    // Must be stable: equal candidates stay in rising row order, which settles both the winner and
    // which ones are among the first six.
    std::stable_sort(candidates.begin(), candidates.end(), ranks_before);
    if (candidates.empty()) continue;
    PlacementCandidate variant_best = candidates[0];
    // Starts with the rows tried above, including those without a place, so no row is scanned
    // twice for a variant. A repeat would leave the result alone but raise the test count that is
    // compared later.
    std::set<std::int32_t> scanned = rows;
    for (std::size_t k = 0; k < std::min<std::size_t>(6, candidates.size()); ++k)
      for (std::int32_t row = std::max(0, candidates[k].y - steps.window);
           row <= std::min(range, candidates[k].y + steps.window); row += steps.fine) {
        if (!scanned.insert(row).second) continue;
        auto found = scan_fullnest_row(budget, item[v], v, row, occupancy, bounds).value();
        // A better row replaces the best but is not added to candidates, so it opens no window of
        // its own.
        if (found && ranks_before(*found, variant_best)) variant_best = *found;
      }
    if (!best || ranks_before(variant_best, *best)) best = variant_best;
  }
  return best;
}

TEST(PlacementScan, PlacementMatchesTheLiteralStepsForEveryObjective) {
  std::mt19937 random(5);
  int placed = 0;
  for (int trial = 0; trial < 40; ++trial) {
    Prepared p = prepare(random_request(random, 14));
    FullNestBudget budget = make_budget(p.request, kRunning, kPlenty);
    // Two budgets keep the test counts of the two methods apart.
    FullNestBudget literal_budget = make_budget(p.request, kRunning, kPlenty);
    SheetOccupancy occupancy(p.request.blocked_runs, p.request.gh);
    std::vector<Placement> placements;
    std::int32_t used_w = 0;
    for (std::size_t i = 0; i < p.items.size(); ++i) {
      // Every third trial sets the first bound and every fourth the second, so trials 0, 12, 24
      // and 36 run with both and many run with neither.
      const std::int32_t c = trial % 3 == 0 ? p.request.gw / 2 : kNoBound;
      const std::int32_t d = trial % 4 == 0 ? p.request.gw - 2 : kNoBound;
      auto got = place_fullnest_items(budget, p.items[i], placements, occupancy, used_w, c, d);
      ASSERT_TRUE(got) << got.error();
      const auto expected = literal_place(literal_budget, p.items[i], placements, occupancy, used_w, c, d);
      ASSERT_EQ(got->has_value(), expected.has_value()) << "trial " << trial << " item " << i;
      // The same number of tests shows that the placement scans no row more or less than the
      // written steps. The commits below charge one budget alone, so this also relies on them
      // leaving tests unchanged.
      EXPECT_EQ(budget.tests, literal_budget.tests) << "trial " << trial << " item " << i;
      if (!expected) continue;
      EXPECT_EQ((*got)->variant_index, expected->variant_index) << "trial " << trial << " item " << i;
      EXPECT_EQ((*got)->x, expected->x) << "trial " << trial << " item " << i;
      EXPECT_EQ((*got)->y, expected->y) << "trial " << trial << " item " << i;
      EXPECT_EQ((*got)->frontier, expected->frontier) << "trial " << trial << " item " << i;
      // Compared exactly, because a tie between candidates is decided by exact equality of scores.
      EXPECT_EQ((*got)->score, expected->score) << "trial " << trial << " item " << i;
      const VariantFootprint& v = p.items[i][expected->variant_index];
      // Both methods read this one occupancy, so the chosen place is committed once, before the
      // next item is tried.
      ASSERT_TRUE(commit_fullnest_placement(budget, v, expected->x, expected->y, occupancy));
      placements.push_back(Placement{i, v.variant_index, expected->x, expected->y, v.w, v.h, v.angle, 1});
      used_w = expected->frontier;
      ++placed;
    }
  }
  // At most 40 × 14 = 560 items can be placed; too few would mean that the trials mostly compared
  // empty answers.
  EXPECT_GT(placed, 200);
}

}  // namespace
}  // namespace brennholt::raster
