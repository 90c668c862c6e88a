/*
 * Checks the greedy choice of supports among flagged points, at two levels. The whole build runs
 * over one row, through its passes for flagged and plain points, seeds and the top-up, and returns
 * points sorted by y, then x. The fill on its own leaves them in the order they were picked. The
 * last test runs that fill beside a plain full comparison and demands the same picks and the same
 * step count.
 */
#include "frames/rail_supports.hpp"

#include <algorithm>
#include <compare>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "frames/frame_shapes.hpp"
#include "frames/tests/rail_test_values.hpp"

namespace brennholt::frames {
namespace {

using testing::json_of;
using testing::points;

// The row and the array of its address are locals that must live until the build returns. A
// stopped budget would surface here as the exception thrown by value().
FlaggedPoints choose(const FlaggedPoints& candidates, std::size_t required, const FlaggedPoints& seeds,
                     double minimum, double recommended, FlaggedPoints extra = {}) {
  testing::TestBudget t;
  const Row row{candidates, std::move(extra)};
  const Row* rows[] = {&row};
  return build_frame_rails(rows, required, seeds, minimum, recommended, t.budget).value();
}

std::vector<SupportCandidate> reduced(const FlaggedPoints& points) {
  std::vector<SupportCandidate> out;
  for (const FlaggedPoint& p : points) out.push_back(support_candidate(p));
  return out;
}

// The pointers lead into the caller's vector, which must outlive them and must not grow meanwhile.
std::vector<const SupportCandidate*> pointers_to(const std::vector<SupportCandidate>& candidates) {
  std::vector<const SupportCandidate*> out;
  for (const SupportCandidate& c : candidates) out.push_back(&c);
  return out;
}

std::string xs(const FlaggedPoints& chosen) {
  std::string text;
  for (const FlaggedPoint& p : chosen) text += (text.empty() ? "" : " ") + json_of(p);
  return text;
}

TEST(RailSupports, NothingToChooseFrom) {
  EXPECT_TRUE(choose({}, 3, {}, 1, 1).empty());
}

TEST(RailSupports, UnflaggedPointsGoTopmostFirstThenFarthest) {
  // Smaller y is higher. With nothing chosen yet, height and then x decide, giving x 0; next 100
  // wins, being 100 away against about 50.2 and 10. The limit of 2 ends the fill.
  auto candidates = points(R"([{"x": 50, "y": 5}, {"x": 0, "y": 0}, {"x": 10, "y": 0}, {"x": 100, "y": 0}])");
  testing::TestBudget t;
  std::vector<ChosenSupport> chosen;
  ASSERT_TRUE(fill_rail_supports(pointers_to(reduced(candidates)), chosen, 2, 1, false, t.budget));
  EXPECT_EQ(xs(chosen_points(chosen)), R"({"x":0.0,"y":0.0} {"x":100.0,"y":0.0})");
}

TEST(RailSupports, FreeEndsByEndDistanceThenTheRestBySpacing) {
  // The point at 60 fails because it is 20 from the terminal at 40, short of the recommended 30.
  auto candidates = points(R"([
      {"x": 0, "y": 0, "freeEnd": true, "endDistance": 5},
      {"x": 100, "y": 0, "freeEnd": true, "endDistance": 2},
      {"x": 90, "y": 0, "freeEnd": true},
      {"x": 40, "y": 0, "terminal": true},
      {"x": 60, "y": 0}])");
  // The end at 90 (distance 0) first, then 100 is too close (minimum 20), then 0; the
  // terminal keeps `recommended` from both, the last point does not.
  EXPECT_EQ(xs(choose(candidates, 0, {}, 20, 30)),
            R"({"x":0.0,"y":0.0,"endDistance":5,"freeEnd":true} {"x":40.0,"y":0.0,"terminal":true} )"
            R"({"x":90.0,"y":0.0,"freeEnd":true})");
}

TEST(RailSupports, SpacingIsKeptWithinOneMillionth) {
  // The gap is 0.0000005 short of 10, inside the tolerance; the second pair is 0.000002 short and
  // loses a point.
  auto near = points(R"([{"x": 0, "y": 0, "anchor": true}, {"x": 9.9999995, "y": 0, "anchor": true}])");
  EXPECT_EQ(choose(near, 0, {}, 10, 10).size(), 2u);
  auto too_near = points(R"([{"x": 0, "y": 0, "anchor": true}, {"x": 9.999998, "y": 0, "anchor": true}])");
  EXPECT_EQ(choose(too_near, 0, {}, 10, 10).size(), 1u);
  // 0.03 apart: one of the two, in any pass.
  auto pair = points(R"([{"x": 0, "y": 0}, {"x": 0.03, "y": 0}])");
  // A spacing of 0.01 would allow both. It is the separate 0.05 radius around a taken point, also
  // in the reference pass below, that removes the second.
  EXPECT_EQ(choose(pair, 0, {}, 0.01, 0.01).size(), 1u);
}

TEST(RailSupports, SeedsAndTheTopUp) {
  // The anchor at 31 is 26 from the free end: under the recommended 30, but an anchor needs just
  // the minimum of 1. The plain seed at 30 is 25 from the free end and drops out.
  auto seeds = points(R"([{"x": 5, "y": 0, "freeEnd": true}, {"x": 30, "y": 0}, {"x": 31, "y": 0, "anchor": true}])");
  // The free-end seed is taken by the free-end pass only; the plain seed needs `recommended`.
  EXPECT_EQ(xs(choose({}, 0, seeds, 1, 30)),
            R"({"x":5.0,"y":0.0,"freeEnd":true} {"x":31.0,"y":0.0,"anchor":true})");

  // Two chosen, three required: the top-up adds one, from the extra points, marked.
  auto two = points(R"([{"x": 0, "y": 0, "terminal": true}, {"x": 100, "y": 0, "terminal": true}])");
  // At 50 from both terminals this point misses the recommended 60 but meets the minimum of 10, so
  // it can enter by the top-up alone.
  auto extra = points(R"([{"x": 50, "y": 0, "offAxis": true}])");
  EXPECT_EQ(xs(choose(two, 3, {}, 10, 60, extra)),
            R"({"x":0.0,"y":0.0,"terminal":true} {"x":50.0,"y":0.0,"minFill":true,"offAxis":true} )"
            R"({"x":100.0,"y":0.0,"terminal":true})");
  EXPECT_EQ(choose(two, 0, {}, 10, 60, extra).size(), 2u);
  // No point at least `minimum` from both: the result stays at two.
  EXPECT_EQ(choose(two, 3, {}, 60, 60, extra).size(), 2u);
}

TEST(RailSupports, TheResultIsAscendingByHeightThenX) {
  auto candidates = points(R"([{"x": 0, "y": 30}, {"x": 50, "y": 0}, {"x": -50, "y": 30}])");
  EXPECT_EQ(xs(choose(candidates, 0, {}, 1, 1)), R"({"x":50.0,"y":0.0} {"x":-50.0,"y":30.0} {"x":0.0,"y":30.0})");
}

// The greedy pass as the rule states it, comparing every candidate with every chosen point
// in every round, one step per distance.
struct ReferencePass {
  std::uint64_t steps = 0;
  FlaggedPoints chosen;

  // The limit includes points already in `chosen` before the call. Candidates come by value
  // because each round reorders and shrinks them.
  void fill(std::vector<FlaggedPoint> c, std::size_t limit, double spacing) {
    auto above = [](const FlaggedPoint& a, const FlaggedPoint& b) {
      if (auto o = std::strong_order(a.y, b.y); o != 0) return o < 0;
      return std::strong_order(a.x, b.x) < 0;
    };
    std::ranges::stable_sort(c, above);
    while (!c.empty() && chosen.size() < limit) {
      // Each round costs one step of its own, even one that then finds no candidate left.
      ++steps;
      std::vector<FlaggedPoint> r;
      for (const FlaggedPoint& p : c) {
        bool keep = true;
        for (const FlaggedPoint& q : chosen) {
          ++steps;
          if (frame_distance(p, q) < spacing - 1e-6) {
            keep = false;
            // Stopping at the first point too close also stops the counting, so the order of
            // `chosen` affects the step total.
            break;
          }
        }
        if (keep) r.push_back(p);
      }
      if (r.empty()) return;
      std::vector<double> e;
      for (const FlaggedPoint& p : r) {
        // In a first round with nothing chosen all candidates tie at 0, which leaves the pick to
        // height and x.
        double least = chosen.empty() ? 0 : std::numeric_limits<double>::infinity();
        for (const FlaggedPoint& q : chosen) {
          ++steps;
          least = std::min(least, frame_distance(p, q));
        }
        e.push_back(least);
      }
      std::vector<std::size_t> order(r.size());
      for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
      // Distances compare exactly, without tolerance; equal ones fall back to height, then x, and
      // identical points keep their earlier order.
      std::ranges::stable_sort(order, [&](std::size_t a, std::size_t b) {
        if (e[a] != e[b]) return e[a] > e[b];
        return above(r[a], r[b]);
      });
      const FlaggedPoint taken = r[order[0]];
      chosen.push_back(taken);
      // The taken point is 0 from itself, so it leaves here with its near neighbours and every
      // round shrinks the list. These distances add no steps.
      std::vector<FlaggedPoint> next;
      for (std::size_t i : order)
        if (frame_distance(r[i], taken) > 0.05) next.push_back(r[i]);
      c = std::move(next);
    }
  }
};

TEST(RailSupports, CountsOneStepPerDistanceOfTheFullComparison) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> coordinate(0, 400);
  for (int trial = 0; trial < 20; ++trial) {
    FlaggedPoints earlier, candidates;
    for (int i = 0; i < 3; ++i) earlier.push_back({coordinate(random), coordinate(random) / 20, {}});
    // Rounding puts candidates on whole coordinates, x from 0 to 400 and y from 0 to 10, so that
    // equal distances and repeated points can occur.
    for (int i = 0; i < 150; ++i) candidates.push_back({std::round(coordinate(random)), std::round(coordinate(random) / 40), {}});
    const double spacing = 5 + trial;
    ReferencePass reference{0, earlier};
    reference.fill(candidates, 40, spacing);

    testing::TestBudget t;
    std::vector<ChosenSupport> chosen;
    // Each entry holds the address of a point in `earlier`, which must stay unchanged until the
    // chosen points are read out.
    for (const FlaggedPoint& p : earlier) chosen.push_back({&p, p.x, p.y, false});
    const auto candidate_rows = reduced(candidates);
    ASSERT_TRUE(fill_rail_supports(pointers_to(candidate_rows), chosen, 40, spacing, false, t.budget));
    EXPECT_EQ(json_of(chosen_points(chosen)), json_of(reference.chosen));
    // The budget must be charged as for the full comparison, so a fill that measures fewer
    // distances still has to report this total.
    EXPECT_EQ(t.budget.counter(), reference.steps);
  }
}

}  // namespace
}  // namespace brennholt::frames
