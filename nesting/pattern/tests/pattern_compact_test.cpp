/*
 * Checks how a pattern layout is compacted towards the left sheet edge. Each test builds variants
 * from small bitmaps, places copies of them by centre, and reads the moved copies, the shifts and
 * the used size from the result. The copies are grouped into rows by centre height, rows slide
 * left in whole pixels until something blocks them, and a last fractional shift moves the whole
 * layout. The expected numbers follow from the centres and box sizes by hand, so changing a
 * fixture means working them out again.
 */
#include "nesting/pattern/pattern_compact.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "nesting/pattern/pattern_raster_variants.hpp"
#include "nesting/pattern/tests/pattern_fixtures.hpp"

namespace brennholt::pattern {
namespace {

using testing::Bitmap;

// A copy whose rectangle is its variant's box around the centre.
Item item_at(const Variant& v, std::size_t variant, double cx, double cy) {
  // The solid rectangle starts as NaN, so a real number read from it in a result must have been
  // written by the compaction.
  return {cx - v.w / 2, cy - v.h / 2, cx, cy, v.w, v.h, {NAN, NAN, NAN, NAN}, variant};
}

std::expected<CompactResult, std::string> compact(CompactRequest r, CompactStatistics* statistics = nullptr) {
  const StopFlag running{false};
  return compact_pattern_layout(std::move(r), running, statistics);
}

TEST(PatternCompact, Limits) {
  const Variant square = testing::raw_variant(testing::filled(4, 4), 1);
  const Item one = item_at(square, 0, 10, 10);
  const auto error_of = [](CompactRequest r) {
    auto result = compact(std::move(r));
    return result ? std::string("ok") : result.error();
  };
  // One copy is too few; the accepted request further down has two.
  EXPECT_EQ(error_of({{one}, {square}, 1, true}), kInvalidCompactLimits);
  EXPECT_EQ(error_of({std::vector<Item>(kMaxCompactItems + 1, one), {square}, 1, true}), kInvalidCompactLimits);
  EXPECT_EQ(error_of({{one, one}, {}, 1, true}), kInvalidCompactLimits);
  EXPECT_EQ(error_of({{one, one}, std::vector<Variant>(721, square), 1, true}), kInvalidCompactLimits);
  // NaN fails every ordered comparison, so a check written only as "below 0 or above the limit"
  // would let it through.
  for (double gap : {-1.0, 256.5, std::nan("")}) EXPECT_EQ(error_of({{one, one}, {square}, gap, true}), kInvalidCompactLimits);
  EXPECT_EQ(error_of({{one, one}, {square}, 1, false}), kInvalidPlacement);
  Item beyond = one;
  // With a single variant, index 1 is the first one past the end.
  beyond.variant = 1;
  EXPECT_EQ(error_of({{one, beyond}, {square}, 1, true}), kInvalidPlacement);
  // A fractional gap is accepted, and so are two copies in exactly the same place: starting
  // overlap is not an input error.
  EXPECT_EQ(error_of({{one, one}, {square}, 2.5, true}), "ok");
  StopFlag stop{true};
  EXPECT_EQ(compact_pattern_layout({{one, one}, {square}, 1, true}, stop).error(), kPatternStopped);
}

TEST(PatternCompact, ARowAloneSlidesToTheEdge) {
  const Variant square = testing::raw_variant(testing::filled(4, 4), 1);
  CompactStatistics statistics;
  // The solid squares reach 2 pixels either side of their centres, so the row's left edge stands
  // at 5.7 − 2 = 3.7, the whole distance it can move.
  auto result = compact({{item_at(square, 0, 5.7, 10), item_at(square, 0, 15.7, 10)}, {square}, 1, true}, &statistics);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(statistics.rows, 1u);
  EXPECT_NEAR(result->edge_shift_px, 3.7, 1e-9);  // 3 pixels in the first pass, then 0.7 for all
  EXPECT_EQ(result->edge_rows_shifted, 1u);
  EXPECT_NEAR(result->solid_global_shift_px, 0.7, 1e-9);
  EXPECT_NEAR(result->left_waste_px, 0, 1e-9);
  EXPECT_NEAR(result->placed[0].x, 0, 1e-9);
  // 15.7 − 3.7 = 12. The square then covers 10 to 14, which gives the solid edge and the used
  // width below.
  EXPECT_NEAR(result->placed[1].cx, 12, 1e-9);
  // Still 10 − 2: compaction moves copies sideways only.
  EXPECT_EQ(result->placed[1].y, 8.0);
  EXPECT_NEAR(result->placed[1].solid[0], 10, 1e-9);
  EXPECT_NEAR(result->used_w, 14, 1e-9);
  EXPECT_NEAR(result->used_h, 4, 1e-9);
  EXPECT_NEAR(result->bbox_used_w, 14, 1e-9);
  EXPECT_TRUE(result->solid_bounds && result->edge_compacted);

  // Solid pixels already past the left edge: nothing moves, the waste is negative.
  auto past = compact({{item_at(square, 0, 0, 10), item_at(square, 0, 10, 10)}, {square}, 1, true});
  ASSERT_TRUE(past);
  EXPECT_EQ(past->edge_shift_px, 0.0);
  EXPECT_EQ(past->edge_rows_shifted, 0u);
  EXPECT_EQ(past->solid_global_shift_px, 0.0);
  // The first square is centred on 0 and so begins at −2. The layout is not pushed back to the
  // right to make up for it.
  EXPECT_EQ(past->left_waste_px, -2.0);
}

TEST(PatternCompact, ARowStopsAtItsFirstBlockedShift) {
  // b (fixed at the edge) has pixels in columns 0 and 8 of the pixel row where a's single
  // pixel stands at column 10: a is free at 9, blocked at 8, free again at 6.
  Bitmap teeth = testing::filled(11, 11, 0);
  teeth.at(0, 10) = teeth.at(8, 10) = 1;
  const std::vector<Variant> variants = {testing::raw_variant(testing::filled(1, 1), 0), testing::raw_variant(teeth, 0)};
  // b's box runs from −5.5 to 5.5 in height, so its raster row 10 covers 4.5 to 5.5, exactly where
  // a's pixel lies. Their centres are 5 apart, which still puts them in different rows.
  const Item a = item_at(variants[0], 0, 10.5, 5), b = item_at(variants[1], 1, 5.5, 0);
  CompactStatistics statistics;
  auto result = compact({{a, b}, variants, 0, true}, &statistics);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(statistics.rows, 2u);
  EXPECT_EQ(result->edge_rows_shifted, 1u);
  // a moves from column 10 to 9 and stays there. Taking the farthest free position instead would
  // carry it through the tooth at column 8.
  EXPECT_EQ(result->edge_shift_px, 1.0);
  EXPECT_EQ(result->placed[0].cx, 9.5);
  EXPECT_EQ(result->placed[1].cx, 5.5);
}

TEST(PatternCompact, RowsByCentreWithinTheTolerance) {
  // Heights 10, 10 and 40: the median is 10 and the tolerance 3.
  const std::vector<Variant> variants = {testing::raw_variant(testing::filled(4, 10), 0),
                                         testing::raw_variant(testing::filled(4, 40), 0)};
  CompactStatistics statistics;
  ASSERT_TRUE(compact({{item_at(variants[0], 0, 50, 100), item_at(variants[0], 0, 60, 102),
                        item_at(variants[1], 1, 70, 105)},
                       variants, 0, true},
                      &statistics));
  // The centres 100 and 102 share a row and 105 gets its own. The mean height is 20, so the median
  // keeps one tall copy from widening the tolerance.
  EXPECT_EQ(statistics.rows, 2u);

  // A variant without runs: its copies count as their rectangles and block nothing.
  Variant empty;
  empty.w = empty.h = 4;
  auto ghosts = compact({{item_at(empty, 0, 5, 10), item_at(empty, 0, 6, 10)}, {empty}, 0, true});
  ASSERT_TRUE(ghosts) << ghosts.error();
  // The box around (5, 10) spans 3 to 7 and moves left by 3; the order is left, top, right,
  // bottom.
  EXPECT_EQ(ghosts->placed[0].solid, (std::array<double, 4>{0, 8, 4, 12}));
  EXPECT_EQ(ghosts->left_waste_px, 0.0);
  // The second box goes from 4 to 8 to 1 to 5. The two still overlap by 3 pixels, since neither
  // blocks the other.
  EXPECT_EQ(ghosts->used_w, 5.0);
}

}  // namespace
}  // namespace brennholt::pattern
