/*
 * Tests the separator, which moves overlapping items apart inside a strip of fixed width, from
 * single helper functions up to complete separations. Problems with overlapping squares go in, and
 * the tests compare the returned solution and tracker with the separator's own master problem and
 * tracker. These two must stay in step through separating, rolling back, resizing and relocating.
 * The tracker also carries weights that grow while a separation struggles, and which operations
 * keep or reset them is part of what is checked.
 */
#include "tivver/optimizer/separator.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "../../geometry/tests/log_capture.hpp"
#include "optimizer_fixtures.hpp"

namespace tivver::optimizer {
namespace {

using geometry::testing::LogCapture;
using testing::lines_with;
using testing::placed;
using testing::placements;

Separator build(layout::SPProblem problem, SeparatorConfig config = testing::quick_separator(),
                std::uint64_t seed = 1) {
  return Separator::build(std::move(problem), Xoshiro256PlusPlus::from_seed(seed), config);
}

// Four 2 x 2 squares piled on one spot of a 10 x 10 strip.
layout::SPProblem pile() {
  // Centres at most 0.5 apart on each axis make every pair of squares overlap, while their total
  // area of 16 leaves plenty of room in a strip of 100.
  return placed(testing::squares(4, 2, 10, 10), {{0, {5, 5}}, {0, {5, 5}}, {0, {5.5f, 5}}, {0, {5, 5.5f}}});
}

// Looks at both tables, pairs of items and items against the exterior. The exact comparison is
// deliberate: 1 is the weight a fresh tracker holds, and any raised weight differs from it.
bool all_weights_one(const quantify::CollisionTracker& tracker) {
  for (const auto& entry : tracker.pair_table()) {
    if (entry.weight != 1.0f) return false;
  }
  for (const auto& entry : tracker.exterior_table()) {
    if (entry.weight != 1.0f) return false;
  }
  return true;
}

// In each case the items must stay put, both in the returned solution and in the separator's own
// problem, whether the separation may not work or has nothing to do.
TEST(Separator, GivesUpAtOnceOrStaysWhereItIs) {
  struct Case {
    const char* label;
    layout::SPProblem start;
    SeparatorConfig config;
    bool stop_requested;
    std::size_t sep_lines;  // start and finished lines, plus any progress line
  };
  SeparatorConfig no_strikes = testing::quick_separator();
  // Zero strikes allow no round at all; the next configuration allows strikes but no iterations
  // within them.
  no_strikes.strike_limit = 0;
  SeparatorConfig no_iterations = testing::quick_separator();
  no_iterations.iter_no_improvement_limit = 0;
  const Case cases[] = {
      {"strike limit 0", pile(), no_strikes, false, 2},
      {"no iterations per strike", pile(), no_iterations, false, 2},
      {"stop requested before", pile(), testing::quick_separator(), true, 2},
      {"already free of overlap",
       placed(testing::squares(2, 2, 10, 10), {{0, {1.5f, 1.5f}}, {0, {5, 5}}}),
       testing::quick_separator(), false, 3},
  };
  for (const Case& c : cases) {
    LogCapture log;
    Separator separator = build(c.start, c.config);
    Terminator terminator;
    // Set before separating, so the stop is seen before the first pass.
    terminator.soft_stop_flag->store(c.stop_requested);
    SvgExporter exporter = testing::no_drawings();
    const SeparationResult result = separator.separate(terminator, exporter);

    EXPECT_EQ(placements(result.solution.layout_snapshot), placements(c.start)) << c.label;
    EXPECT_EQ(placements(separator.problem()), placements(c.start)) << c.label;
    const auto sep = lines_with(log.text(), "[SEP]");
    ASSERT_EQ(sep.size(), c.sep_lines) << c.label << "\n" << log.text();
    EXPECT_TRUE(sep.front().starts_with("info [SEP] separating at width: 10.000 and loss: "))
        << sep.front();
    EXPECT_TRUE(sep.back().starts_with("info [SEP] finished, evals/s: ")) << sep.back();
    // The start without overlap is the one case that reports progress: it has a loss of 0 at
    // strike 0, iteration 0.
    if (c.sep_lines == 3) {
      EXPECT_EQ(sep[1], "info [SEP] [s:0,i:0] (S)  min_l: 0.000");
    } else {
      // No worker pass: nothing was evaluated.
      EXPECT_NE(sep.back().find("evals/move: NaN"), std::string::npos) << sep.back();
    }
  }
}

TEST(Separator, SeparatesAPileAndLeavesTheMasterAtTheResult) {
  Separator separator = build(pile());
  Terminator terminator;
  SvgExporter exporter = testing::no_drawings();
  const SeparationResult result = separator.separate(terminator, exporter);
  // An assertion that ends the test, since the box checks below make sense only for a separation
  // that succeeded.
  ASSERT_EQ(result.tracker.overlap_sum(), 0.0f);
  EXPECT_EQ(placements(separator.problem()), placements(result.solution.layout_snapshot));
  // Independently: the unrotated squares' boxes lie in the strip and do not overlap.
  std::vector<geometry::Rect> boxes;
  result.solution.layout_snapshot.placed_items.for_each(
      [&](layout::PlacedItemKey, const layout::PlacedItem& p) { boxes.push_back(p.shape->bbox()); });
  ASSERT_EQ(boxes.size(), 4u);
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const geometry::Rect& a = boxes[i];
    EXPECT_TRUE(a.x_min >= 0 && a.y_min >= 0 && a.x_max <= 10 && a.y_max <= 10) << i;
    for (std::size_t j = i + 1; j < boxes.size(); ++j) {
      const geometry::Rect& b = boxes[j];
      // Strict comparisons let squares touch: boxes that share just an edge do not count as
      // overlapping.
      EXPECT_FALSE(a.x_min < b.x_max && b.x_min < a.x_max && a.y_min < b.y_max &&
                   b.y_min < a.y_max)
          << i << " " << j;
    }
  }
}

// Four 2 x 2 squares can never part in a 3 x 3 strip: with no end to its strikes, the
// separation ends at the deadline, checked after every pass, with the best it found.
TEST(Separator, ADeadlineEndsAStrikeThatWouldNotEnd) {
  SeparatorConfig endless = testing::quick_separator();
  // With this limit a strike cannot run out of iterations, which leaves the deadline as the way to
  // end.
  endless.iter_no_improvement_limit = std::numeric_limits<std::uint64_t>::max();
  Separator separator = build(placed(testing::squares(4, 2, 3, 3), {{0, {1.5f, 1.5f}}, {0, {1.5f, 1.5f}},
                                                                  {0, {1.5f, 1.5f}}, {0, {1.5f, 1.5f}}}),
                              endless);
  Terminator terminator;
  terminator.arm_deadline(duration_from_seconds(0.05));
  SvgExporter exporter = testing::no_drawings();
  const SeparationResult result = separator.separate(terminator, exporter);
  // Four squares cover 16 and the strip only 9, so some overlap must remain in whatever is
  // returned.
  EXPECT_GT(result.tracker.overlap_sum(), 0.0f);
  EXPECT_TRUE(terminator.should_stop());
}

TEST(Separator, SameSeedSameSeparation) {
  Terminator terminator;
  SvgExporter exporter = testing::no_drawings();
  // Both separators get the same pile, seed and number of workers, three here; with several
  // workers taking part the seed must still settle the result.
  Separator first = build(pile(), testing::quick_separator(3), 9);
  Separator second = build(pile(), testing::quick_separator(3), 9);
  EXPECT_EQ(placements(first.separate(terminator, exporter).solution.layout_snapshot),
            placements(second.separate(terminator, exporter).solution.layout_snapshot));
}

// NaN compares false with everything, so a plain search for the minimum would stay on a leading
// NaN; {NaN, 3} must give 1. If all losses are NaN the answer is 0, still a valid index.
TEST(Separator, BestWorkerIsTheSmallestFirstOnTiesNaNLast) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    std::vector<float> losses;
    std::size_t expected;
  };
  const Case cases[] = {
      {{1, 1}, 0}, {{2, 1, 1}, 1}, {{nan, 3}, 1}, {{3, nan, 2}, 2}, {{nan, nan}, 0}, {{4}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(best_worker_index(c.losses), c.expected) << ::testing::PrintToString(c.losses);
  }
}

TEST(Separator, ResizeMovesTheItemsRightOfTheSplit) {
  // Centroids at x = 1, 5 (on the split) and 9.
  const layout::SPProblem start =
      placed(testing::squares(3, 2, 10, 10), {{0, {1, 5}}, {0, {5, 5}}, {0, {9, 5}}});
  struct Case {
    float width;
    std::optional<float> split;
    std::vector<float> centre_x;
  };
  // Items right of the split shift by the change in width. From 10 to 8 that is -2, so the centre
  // at 9 goes to 7; from 10 to 12 it is +2 for all three, as they lie right of 0.5.
  const Case cases[] = {
      {10, std::nullopt, {1, 5, 9}},  // the present width: nothing moves
      {8, 5.0f, {1, 5, 7}},           // the item on the split stays
      {12, 0.5f, {3, 7, 11}},         // widening moves them right
  };
  for (const Case& c : cases) {
    Separator separator = build(start);
    separator.resize_strip(c.width, c.split);
    EXPECT_EQ(separator.problem().strip().width(), c.width);
    std::vector<float> xs;
    for (const auto& p : placements(separator.problem())) xs.push_back(p.dt.translation.x);
    EXPECT_EQ(xs, c.centre_x) << c.width;
    // A resize must leave all three items registered in the tracker.
    EXPECT_EQ(separator.tracker().item_count(), 3u);
  }
}

// Lists the pair weights first, then those against the exterior. Two lists can be compared entry
// by entry only if both trackers keep their items in the same order.
std::vector<float> weights(const quantify::CollisionTracker& tracker) {
  std::vector<float> result;
  for (const auto& entry : tracker.pair_table()) result.push_back(entry.weight);
  for (const auto& entry : tracker.exterior_table()) result.push_back(entry.weight);
  return result;
}

// The steps build on each other: each one starts from the state that the previous one left in the
// separator, so their order matters.
TEST(Separator, RollBackResizeAndRelocateKeepTheTrackerInStep) {
  // Five 2 x 2 squares piled in a 4.2 x 4.2 strip that holds only four: the separation fails
  // and raises weights on the way.
  const layout::SPProblem piled = placed(testing::squares(5, 2, 4.2f, 4.2f),
                                         {{0, {2.1f, 2.1f}}, {0, {2, 2}}, {0, {2.2f, 2}},
                                          {0, {2, 2.2f}}, {0, {2.2f, 2.2f}}});
  Separator separator = build(piled);
  SvgExporter exporter = testing::no_drawings();
  // Nobody sets a flag or arms a deadline on this terminator, so the separation ends through its
  // own strike limits.
  const SeparationResult result = separator.separate(Terminator{}, exporter);
  ASSERT_GT(result.tracker.overlap_sum(), 0.0f);
  // Read from the separator's tracker, not from the one in the result, because weights may have
  // risen after the best solution was saved.
  const std::vector<float> learned = weights(separator.tracker());
  ASSERT_FALSE(all_weights_one(separator.tracker()));

  // With the snapshot: its overlaps, the weights learned since.
  separator.roll_back_to(result.solution, &result.tracker);
  EXPECT_EQ(placements(separator.problem()), placements(result.solution.layout_snapshot));
  EXPECT_EQ(separator.tracker().overlap_sum(), result.tracker.overlap_sum());
  // The rollback takes the overlaps from the snapshot but must not fall back to its older weights.
  EXPECT_EQ(weights(separator.tracker()), learned);

  // A resize to the present width keeps every place but starts the weights afresh.
  separator.resize_strip(4.2f, std::nullopt);
  EXPECT_EQ(placements(separator.problem()), placements(result.solution.layout_snapshot));
  // Compare with the rollback above: a resize discards the learned weights even if the width stays
  // the same.
  EXPECT_TRUE(all_weights_one(separator.tracker()));

  // Without a snapshot: a tracker built afresh.
  separator.roll_back_to(piled.save_solution(), nullptr);
  EXPECT_EQ(placements(separator.problem()), placements(piled));
  // Both sides are computed from the same placements, so the sums can be compared exactly.
  EXPECT_EQ(separator.tracker().overlap_sum(),
            quantify::CollisionTracker::from_layout(piled.layout()).overlap_sum());

  // Moving one of the piled items out of the pile clears its overlaps.
  std::optional<layout::PlacedItemKey> first;
  separator.problem().layout().placed_items().for_each(
      [&](layout::PlacedItemKey key, const layout::PlacedItem&) {
        // for_each visits all items, so the check keeps the first key from being overwritten by
        // later ones.
        if (!first) first = key;
      });
  // Relocating gives the item a new key; the old one is no longer known to the tracker, and later
  // calls must use the returned key.
  const layout::PlacedItemKey moved =
      separator.relocate_item(*first, geometry::DTransformation::create(0, {1.05f, 1.05f}));
  EXPECT_FALSE(separator.tracker().holds(*first));
  // The tracker updated for one moved item must agree with one built from the whole layout.
  EXPECT_EQ(separator.tracker().overlap_sum(),
            quantify::CollisionTracker::from_layout(separator.problem().layout()).overlap_sum());
  // The moved square spans 0.05 to 2.05 on both axes, and the others begin at 1.0 or 1.2, so it
  // still touches the pile; the test therefore asks for less overlap, not for none.
  EXPECT_LT(separator.tracker().item_overlap_sum(moved),
            quantify::CollisionTracker::from_layout(piled.layout()).item_overlap_sum(*first));
}

}  // namespace
}  // namespace tivver::optimizer
