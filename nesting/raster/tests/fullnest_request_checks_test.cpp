/*
 * Checks how raw shapes are prepared for nesting and which requests are then refused, and with
 * what text. Preparation turns source runs into solid and grown runs and must come first, since
 * validation looks at its results. A table starts from one valid, already prepared request and
 * spoils a single property per case. Separate tests cover hole filling, the cell limit of a batch
 * and the stop flag.
 */
#include "nesting/raster/fullnest_request_checks.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "nesting/raster/tests/fresh_fixtures.hpp"

namespace brennholt::raster {
namespace {

using models::RunRows;
using testing::block;
using testing::fresh::Request;

const CancelFlag kRunning{false};

// A valid request with one prepared 2 × 2 item, changed by `change`.
Request changed(const std::function<void(Request&)>& change) {
  // The item is prepared before the change is made, so a case can edit the solid and grown runs
  // directly. A second preparation leaves those edits alone, because the source runs are gone by
  // then; a case that puts a raw shape back is prepared afresh.
  Request request = testing::sheet_request(50, 40);
  request.items.push_back(testing::item_of(3, 4, {block(2, 2)}, 1));
  EXPECT_TRUE(prepare_fullnest_rasters(request, kRunning));
  change(request);
  return request;
}

// The request is taken by value because preparation rewrites its shapes, so callers can use the
// same request again. A preparation error hides whatever validation would have said.
std::string outcome(Request request, bool allow_strip = false) {
  if (auto prepared = prepare_fullnest_rasters(request, kRunning); !prepared) return prepared.error();
  auto valid = validate_fullnest_request(request, allow_strip);
  return valid ? "ok" : valid.error();
}

// Gives a reference into the request, so cases edit the shape in place. The first item must still
// have a variant with a part.
models::fullnest_fresh::Shape& first_shape(Request& r) { return r.items[0].variants[0].parts[0]; }

TEST(FullnestRequestChecks, TableOfRequests) {
  struct Case {
    const char* name;
    Request request;
    std::string expected;
  };
  const Case cases[] = {
      {"valid", changed([](Request&) {}), "ok"},
      {"width 0", changed([](Request& r) { r.gw = 0; }), "Invalid RARO DODI limits"},
      {"height 32769", changed([](Request& r) { r.gh = 32769; }), "Invalid RARO DODI limits"},
      {"resolution not a number", changed([](Request& r) { r.res_mm = std::nan(""); }), "Invalid RARO DODI limits"},
      {"resolution 0", changed([](Request& r) { r.res_mm = 0; }), "Invalid RARO DODI limits"},
      {"negative gap", changed([](Request& r) { r.gap_px = -1; }), "Invalid RARO DODI limits"},
      {"worker 64", changed([](Request& r) { r.worker_index = 64; }), "Invalid RARO DODI limits"},
      {"blocked rows past the height", changed([](Request& r) { r.blocked_runs = testing::empty_rows(41); }),
       "Invalid RARO DODI limits"},
      {"repeated item", changed([](Request& r) { r.items.push_back(r.items[0]); }), "Invalid RARO DODI item"},
      {"negative area", changed([](Request& r) { r.items[0].area = -1; }), "Invalid RARO DODI item"},
      {"no variants", changed([](Request& r) { r.items[0].variants.clear(); }), "Invalid RARO DODI item"},
      {"variants numbered from 1", changed([](Request& r) {
         // Two variants with different numbers in a row, 1 and 2, so the start is what gets
         // refused: numbering has to begin at 0. push_back may take an element of its own vector,
         // even when it reallocates.
         r.items[0].variants.push_back(r.items[0].variants[0]);
         r.items[0].variants[0].variant_index = 1;
         r.items[0].variants[1].variant_index = 2;
       }),
       "Invalid RARO DODI variant"},
      {"infinite angle", changed([](Request& r) { r.items[0].variants[0].angle = INFINITY; }),
       "Invalid RARO DODI variant"},
      {"variant without shapes", changed([](Request& r) { r.items[0].variants[0].parts.clear(); }), "ok"},
      {"two solid rows for h 3", changed([](Request& r) { first_shape(r).h = 3; }), "Invalid RARO DODI shape"},
      {"negative pad", changed([](Request& r) { first_shape(r).lab_pad = -1; }), "Invalid RARO DODI shape"},
      {"touching runs", changed([](Request& r) {
         // Widened because the runs below reach column 5. Run ends are inclusive, so 0 to 3 and 4
         // to 5 touch without sharing a pixel, which is accepted.
         first_shape(r).w = 6;
         first_shape(r).lab_solid_runs = RunRows{{{0, 3}, {4, 5}}, {}};
       }),
       "ok"},
      {"overlapping runs", changed([](Request& r) {
         first_shape(r).w = 6;
         // Column 3 belongs to both runs. The empty second row keeps the row count at h = 2, so
         // the overlap is the one fault.
         first_shape(r).lab_solid_runs = RunRows{{{0, 3}, {3, 5}}, {}};
       }),
       "Invalid RARO DODI runs"},
      {"grown run past its width", changed([](Request& r) {
         // A 2 × 2 part with pad 1 grows to 4 × 4, so its last column is 3 and an end of 4 is one
         // too far. The four rows match the grown height.
         first_shape(r).lab_dilated_runs = RunRows{{{0, 4}}, {}, {}, {}};
       }),
       "Invalid RARO DODI runs"},
      {"blocked run far out", changed([](Request& r) {
         // Blocked runs may reach far beyond the sheet, here 50 wide, and may cover fewer rows
         // than its height; more rows than the height are refused above.
         r.blocked_runs = RunRows{{{-5, 40000}}};
       }),
       "ok"},
      {"blocked run past 65536", changed([](Request& r) {
         r.blocked_runs = RunRows{{{0, 65537}}};
       }),
       "Invalid RARO DODI blocked rows"},
      {"blocked runs overlapping", changed([](Request& r) {
         r.blocked_runs = RunRows{{{0, 5}, {5, 6}}};
       }),
       "Invalid RARO DODI blocked rows"},
      {"raw width 10, pad 2, grown width 13", changed([](Request& r) {
         r.items[0].variants[0].parts[0] = testing::raw_shape(block(10, 2), 2);
         // Set after the shape is replaced, or the assignment would overwrite it. A pad of 2 on
         // both sides of 10 gives 14, so 13 does not fit; the shape is still raw, so preparation
         // reports it.
         first_shape(r).lab_dw = 13;
       }),
       "Invalid raw raster padding"},
      {"raw shape with a bad run", changed([](Request& r) {
         r.items[0].variants[0].parts[0] = testing::raw_shape(block(3, 1), 0);
         // Three columns end at 2, so an end of 3 is refused, with the text of the preparation
         // rather than that of the validation.
         first_shape(r).lab_source_runs = RunRows{{{0, 3}}};
       }),
       "Invalid raster preparation runs"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(c.request), c.expected) << c.name;
  // With strips allowed, the width 0 refused in the table passes.
  EXPECT_EQ(outcome(changed([](Request& r) { r.gw = 0; }), true), "ok");
}

TEST(FullnestRequestChecks, PreparationReplacesRawShapesAndKeepsHolesOnRequest) {
  const std::vector<std::string> ring = {"###", "#.#", "###"};
  Request request = testing::sheet_request(20, 20);
  request.items.push_back(testing::item_of(0, 8, {ring}, 1));
  request.items.push_back(testing::item_of(1, 8, {ring}, 0));
  // Set before preparation, which reads it. The other ring keeps the default and has its middle
  // pixel filled.
  request.items[1].variants[0].parts[0].lab_preserve_holes = true;
  ASSERT_TRUE(prepare_fullnest_rasters(request, kRunning));
  const auto& filled = request.items[0].variants[0].parts[0];
  // The source runs are dropped once the shape is prepared, which marks it as done.
  EXPECT_FALSE(filled.lab_source_runs);
  EXPECT_EQ(filled.lab_solid_runs, (RunRows{{{0, 2}}, {{0, 2}}, {{0, 2}}}));
  // Three rows plus a pad of 1 above and below.
  EXPECT_EQ(filled.lab_dilated_runs.row_count(), 5u);
  EXPECT_EQ(request.items[1].variants[0].parts[0].lab_solid_runs, testing::rows_of(ring));
  EXPECT_TRUE(validate_fullnest_request(request, false));
}

TEST(FullnestRequestChecks, BatchLimitsAndStop) {
  // Five raw 5000 × 5000 shapes whose holes are filled: the fifth passes 100,000,000 cells.
  Request request = testing::sheet_request(100, 100);
  for (std::uint64_t i = 0; i < 5; ++i) {
    auto item = testing::item_of(i, 1, {{"#"}}, 0);
    auto& shape = item.variants[0].parts[0];
    // Each shape has 25,000,000 cells, so four make exactly 100,000,000. The grown size equals the
    // raw one because the pad is 0.
    shape.w = shape.h = shape.lab_dw = shape.lab_dh = 5000;
    // Empty rows will do, because the limit goes by width times height and not by filled pixels.
    shape.lab_source_runs = testing::empty_rows(5000);
    request.items.push_back(item);
  }
  EXPECT_EQ(outcome(request), "Raster batch flood cell limit");
  // Kept holes need no flood fill, so the same shapes no longer count towards the limit. They are
  // still raw here, since the call above prepared a copy.
  for (auto& item : request.items) item.variants[0].parts[0].lab_preserve_holes = true;
  EXPECT_EQ(outcome(request), "ok");

  const CancelFlag raised{true};
  Request small = changed([](Request&) {});
  // This request has no raw shape left to prepare, and the stop is reported all the same.
  EXPECT_EQ(prepare_fullnest_rasters(small, raised).error(), "RARO DODI stopped");
}

}  // namespace
}  // namespace brennholt::raster
