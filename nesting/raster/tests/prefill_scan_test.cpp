/*
 * Checks the search for places where a part fits into a partly blocked frame, both drawn as text.
 * search_prefill_positions is tested in best mode, which looks at every position, and in first-fit
 * mode, which stops at a fit and resumes from a cursor. scan_prefill_windows can answer from a
 * cache that outlives the call, so the order of calls matters in its test. Windows and results are
 * in sheet coordinates, while cache keys hold positions relative to hx0 and hy0. The last tests
 * look at those keys and at eviction directly.
 */
#include "nesting/raster/prefill_scan.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "records/record_writer.hpp"

#include "nesting/raster/detail/prefill_scan_cache.hpp"
#include "nesting/raster/tests/raster_fixtures.hpp"

namespace brennholt::raster {
namespace {

using models::RunRows;
using models::prefill_scan::Part;
using models::prefill_scan::Request;
using models::prefill_scan::ScanResult;
using models::prefill_scan::Window;
using Positions = std::vector<std::int64_t>;

const CancelFlag kRunning{false};

// A frame drawn as text ('#' blocked) with one variant of one part and one window.
Request scan_of(const std::vector<std::string>& frame, const std::vector<std::string>& part, Window window,
                std::int64_t hx0 = 0, std::int64_t hy0 = 0) {
  // Frame and part sizes are read from the drawings, so sizes and runs agree until a test changes
  // one of them. The window is in sheet coordinates: a caller that moves hx0 and hy0 has to move
  // the window too.
  Request request;
  request.w = frame.at(0).size();
  request.h = frame.size();
  request.hx0 = hx0;
  request.hy0 = hy0;
  request.step = 1;
  request.blocked = testing::rows_of(frame);
  request.variants.push_back({{Part{0, 0, part.at(0).size(), part.size(), testing::rows_of(part)}}, {window}});
  return request;
}

std::string text_of(const ScanAnswerList& answer) {
  return answer ? models::prefill_scan::write_scan_results(*answer) : answer.error();
}

const std::vector<std::string> kFrame = {"#.....", "#..#..", "......", "......"};

TEST(PrefillScan, AxisPositions) {
  struct Case {
    std::int64_t min, max, step;
    bool first_fit;
    Positions expected;
  };
  // The list holds the steps from min, then max, then the centre, without repeats. First-fit keeps
  // that order, so 0 to 10 by 3 gives 0, 3, 6, 9, 10, 5; otherwise it is sorted. In 0 to 1 the
  // centre rounds down to 0, which is already there. A window with max below min gives no
  // positions.
  const Case cases[] = {{0, 10, 100, false, {0, 5, 10}},
                        {0, 10, 100, true, {0, 10, 5}},
                        {0, 1, 1, true, {0, 1}},
                        {5, 4, 1, true, {}},
                        {0, 10, 3, true, {0, 3, 6, 9, 10, 5}},
                        {0, 10, 3, false, {0, 3, 5, 6, 9, 10}},
                        {-3, -1, 1, true, {-3, -2, -1}}};
  for (const Case& c : cases)
    EXPECT_EQ(prefill_axis_positions(c.min, c.max, c.step, c.first_fit).value(), c.expected) << c.min << " " << c.step;
  // The limit is on max - min, so a span of 32768 still passes.
  EXPECT_EQ(prefill_axis_positions(0, 32769, 1, false).error(), "PRE-FILL window span limit");
  EXPECT_TRUE(prefill_axis_positions(0, 32768, 1, false));
}

TEST(PrefillScan, BestModeAndItsRefusals) {
  struct Case {
    const char* name;
    Request request;
    std::string expected;
  };
  // Takes the request by value, so each case changes its own copy and plain stays valid for the
  // others.
  auto with = [](Request request, auto change) {
    change(request);
    return request;
  };
  // The window allows x 0 to 4 and y 0 to 2, hence 5 × 3 = 15 tests. At x = 0 the blocked pixels
  // in rows 0 and 1 rule out y = 0 and y = 1, which leaves (0, 2).
  const Request plain = scan_of(kFrame, {"##", "##"}, {0, 0, 4, 2});
  // The score is x × 1e6 + y and the lowest wins: (10, 22) scores 10,000,022. In the case of the
  // empty top row the filled row would land on free pixels, but the part's box starts at y = -1,
  // so it does not fit: the whole box has to lie inside the frame, not only its runs.
  const Case cases[] = {
      {"leftmost, then topmost", plain, R"([{"positionTests":15,"fit":true,"best":{"x":0,"y":2,"score":2.0}}])"},
      {"sheet coordinates", scan_of(kFrame, {"##", "##"}, {10, 20, 14, 22}, 10, 20),
       R"([{"positionTests":15,"fit":true,"best":{"x":10,"y":22,"score":10000022.0}}])"},
      {"a rejected position stays counted",
       with(plain,
            [](Request& r) {
              // Variant 0 may no longer use (0, 2). The next column has room at its top, so the
              // answer moves to (1, 0) with score 1e6.
              r.rejected.push_back({0, 0, 2});
            }),
       R"([{"positionTests":15,"fit":true,"best":{"x":1,"y":0,"score":1e6}}])"},
      {"an empty top row above the frame", scan_of({"..", ".."}, {"..", "##"}, {0, -1, 0, -1}),
       R"([{"positionTests":1,"fit":false,"best":null}])"},
      {"an empty window", scan_of(kFrame, {"#"}, {3, 0, 2, 0}), R"([{"positionTests":0,"fit":false,"best":null}])"},
      {"two variants in first-fit",
       with(plain,
            [&](Request& r) {
              r.first_fit = true;
              r.variants.push_back(r.variants[0]);
            }),
       "Invalid fine scan controls"},
      {"a budget without first-fit", with(plain, [](Request& r) { r.budget_ms = 10; }), "Invalid fine scan controls"},
      {"a cursor without first-fit", with(plain, [](Request& r) { r.start_cursor = 1; }), "Invalid fine scan controls"},
      {"a budget above a minute",
       with(plain,
            [](Request& r) {
              r.first_fit = true;
              r.budget_ms = 60'001;
            }),
       "Invalid fine scan controls"},
      {"a cursor above 5,000,000",
       with(plain,
            [](Request& r) {
              r.first_fit = true;
              r.start_cursor = 5'000'001;
            }),
       "Invalid fine scan controls"},
      {"step 0", with(plain, [](Request& r) { r.step = 0; }), "Invalid PRE-FILL scan request"},
      {"hx0 beyond 1e9", with(plain, [](Request& r) { r.hx0 = 1'000'000'001; }), "Invalid PRE-FILL scan request"},
      {"721 variants", with(plain, [](Request& r) { r.variants.resize(721); }), "Invalid PRE-FILL scan request"},
      {"blocked rows unlike the height", with(plain, [](Request& r) { r.h = 5; }),
       "Invalid raster preparation dimensions"},
      {"a part's height unlike its rows", with(plain, [](Request& r) { r.variants[0].parts[0].h = 3; }),
       "Invalid PRE-FILL scan part"},
      {"part runs overlapping",
       with(plain,
            [](Request& r) {
              // The two runs of the first row share pixel 1. The empty second row keeps the row
              // count equal to the part's height, so only the overlap is wrong.
              r.variants[0].parts[0].runs = RunRows{{{0, 1}, {1, 1}}, {}};
            }),
       "Invalid PRE-FILL part runs"},
      {"a window beyond 1e9", with(plain, [](Request& r) { r.variants[0].windows[0].max_x = 2'000'000'000; }),
       "Invalid PRE-FILL scan window"},
      {"a rejected variant out of range",
       with(plain,
            [](Request& r) {
              // Only variant 0 exists, so index 1 points past the list.
              r.rejected.push_back({1, 0, 0});
            }),
       "Invalid PRE-FILL rejected position"},
      {"a window span above 32768", with(plain, [](Request& r) { r.variants[0].windows[0].max_x = 40'000; }),
       "PRE-FILL window span limit"},
      {"5,000,001 tests",
       with(plain,
            [](Request& r) {
              // Each side stays within the span limit, but 5000 × 1001 = 5,005,000 positions
              // exceed the limit on tests.
              r.variants[0].windows[0] = {0, 0, 4999, 1000};
            }),
       "PRE-FILL position test limit"},
  };
  for (const Case& c : cases) EXPECT_EQ(text_of(search_prefill_positions(c.request, kRunning)), c.expected) << c.name;
  EXPECT_EQ(text_of(search_prefill_positions(plain, CancelFlag{true})), "RARO DODI stopped");
}

TEST(PrefillScan, FirstFitResumesFromItsCursor) {
  // The one blocked pixel, (4, 3), rules out just position (4, 2) of the nine.
  Request request = scan_of({"......", "......", "......", "....#."}, {"##", "##"}, {0, 0, 4, 2});
  request.first_fit = true;
  request.step = 2;  // x positions 0, 2, 4 then the centre; y positions 0, 2, 1
  std::uint64_t cursor = 0;
  std::vector<std::pair<std::int64_t, std::int64_t>> fits;
  // Each call starts where the last one ended and returns at most one fit. The call that meets the
  // blocked (4, 2) goes on to (0, 1), so its cursor advances by 2. The ninth call finds nothing
  // and leaves the loop; the bound of 20 keeps a cursor that does not advance from looping
  // forever.
  for (int call = 0; call < 20; ++call) {
    request.start_cursor = cursor;
    auto results = search_prefill_positions(request, kRunning);
    ASSERT_TRUE(results) << results.error();
    const ScanResult& result = results->front();
    EXPECT_EQ(*result.cursor - cursor, result.position_tests);
    EXPECT_FALSE(*result.budget_hit);
    cursor = *result.cursor;
    if (!result.fit) break;
    fits.push_back({result.best->x, result.best->y});
  }
  EXPECT_EQ(fits, (std::vector<std::pair<std::int64_t, std::int64_t>>{
                      {0, 0}, {2, 0}, {4, 0}, {0, 2}, {2, 2}, {0, 1}, {2, 1}, {4, 1}}));

  // A budget of 0 ends the scan at its first clock reading.
  request.start_cursor = 0;
  // With 511 earlier tests counted, the first position is number 512, and the clock is read there.
  // Position (0, 0) fitted above, but here it is only counted: the budget ends the scan before a
  // fit is reported.
  request.test_offset = 511;
  request.budget_ms = 0;
  EXPECT_EQ(text_of(search_prefill_positions(request, kRunning)),
            R"([{"cursor":1,"budgetHit":true,"positionTests":1,"fit":false,"best":null}])");
}

TEST(PrefillScan, TheCacheAnswersAShiftedRepeat) {
  // A frame of its own, so that no other test has cached it.
  const std::vector<std::string> frame = {"#......#", "#.##...#", "........", "#......."};
  const Request first = scan_of(frame, {"##", "#."}, {100, 50, 106, 52}, 100, 50);
  auto fresh = scan_prefill_windows(first, kRunning);
  ASSERT_TRUE(fresh) << fresh.error();
  EXPECT_GT(fresh->front().position_tests, 0u);
  EXPECT_FALSE(fresh->front().reused_position_tests);

  // Frame origin and window both move by (-207, -70), so relative to the host this is the same
  // scan as first.
  Request moved = scan_of(frame, {"##", "#."}, {-107, -20, -101, -18}, -107, -20);
  // Relative to the host this is (7, 3), outside the window's 0 to 6 and 0 to 2. It cannot change
  // the result, only the key.
  moved.rejected.push_back({0, -100, -17});  // the same host-local position as none in `first`
  auto with_rejected = scan_prefill_windows(moved, kRunning);
  ASSERT_TRUE(with_rejected);
  EXPECT_EQ(with_rejected->front().position_tests, fresh->front().position_tests);  // a new key: scanned

  moved.rejected.clear();
  auto reused = scan_prefill_windows(moved, kRunning);
  ASSERT_TRUE(reused);
  // A reused answer reports no new tests and gives the original count separately.
  EXPECT_EQ(reused->front().position_tests, 0u);
  EXPECT_EQ(reused->front().reused_position_tests, fresh->front().position_tests);
  EXPECT_EQ(reused->front().best->x, fresh->front().best->x - 207);
  EXPECT_EQ(reused->front().best->y, fresh->front().best->y - 70);
  // The score has to be worked out again from the moved position. The leftmost free place is (1,
  // 0) in the frame: (101, 50) in first, but (-106, -20) here.
  EXPECT_EQ(reused->front().best->score, reused->front().best->x * 1e6 + reused->front().best->y);

  // Windows of single points are never kept.
  const Request point = scan_of(frame, {"#"}, {1, 2, 1, 2});
  for (int call = 0; call < 2; ++call) {
    auto answer = scan_prefill_windows(point, kRunning);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->front().position_tests, 1u);
    EXPECT_FALSE(answer->front().reused_position_tests);
  }
}

TEST(PrefillScanCache, KeysFromKnownTextsEqualWrittenOnes) {
  Request request = scan_of(kFrame, {"##", "#."}, {10, 20, 14, 22}, 10, 20);
  request.variants.push_back({{Part{1, -2, 1, 1, RunRows{{{0, 0}}}}}, {{9, 19, 12, 21}}});
  request.rejected.push_back({1, 11, 21});
  const std::string blocked = models::write_json(request.blocked);
  const std::string first = models::write_json(request.variants[0].parts);
  const std::string second = models::write_json(request.variants[1].parts);
  const auto written = detail::scan_cache_key(request, {});
  ASSERT_TRUE(written);
  // Passing texts that are already written must give the same key as writing them anew, or equal
  // scans would miss each other in the cache.
  EXPECT_EQ(detail::scan_cache_key(request, {&blocked, {&first, &second}}), written);
  // The rejected (11, 21) is stored less the origin (10, 20), which is what lets a shifted repeat
  // match.
  EXPECT_EQ(nlohmann::json::parse(*written)["rejected"], nlohmann::json::parse(R"([{"vi":1,"x":1,"y":1}])"));
}

TEST(PrefillScanCache, KeepsTheNewestWithinItsLimits) {
  detail::ScanCache cache;
  const std::vector<ScanResult> results = {
      ScanResult{std::nullopt, std::nullopt, 3, false, std::nullopt, std::nullopt}};
  // One more than the cache holds, so the oldest, key0, has to go.
  for (int i = 0; i < 513; ++i) ASSERT_TRUE(cache.store("key" + std::to_string(i), results));
  EXPECT_EQ(cache.entry_count(), 512u);
  // find gives a reply around an optional: the star opens the reply, and the check is on whether
  // an entry was there.
  EXPECT_FALSE(*cache.find("key0"));
  EXPECT_TRUE(*cache.find("key1"));  // now the newest: the next eviction takes key2
  ASSERT_TRUE(cache.store("another", results));
  EXPECT_TRUE(*cache.find("key1"));
  EXPECT_FALSE(*cache.find("key2"));
  const std::size_t bytes = cache.byte_count();
  ASSERT_TRUE(cache.store("key1", results));  // replaced, not added
  EXPECT_EQ(cache.byte_count(), bytes);
  ASSERT_TRUE(cache.store(std::string(16 * 1024 * 1024, 'k'), results));  // too large: not kept
  EXPECT_EQ(cache.entry_count(), 512u);
  ASSERT_TRUE(cache.store(std::string(9 * 1024 * 1024, 'a'), results));
  // Two keys of 9 MiB make 18 MiB, so the first cannot stay, whatever else is evicted.
  ASSERT_TRUE(cache.store(std::string(9 * 1024 * 1024, 'b'), results));  // evicts down to fit 16 MiB
  EXPECT_LE(cache.byte_count(), 16u * 1024 * 1024);
  EXPECT_FALSE(*cache.find(std::string(9 * 1024 * 1024, 'a')));
}

}  // namespace
}  // namespace brennholt::raster
