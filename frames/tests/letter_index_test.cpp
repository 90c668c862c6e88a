/*
 * Compares the index over a letter's edges with the plain visit to every edge, for both the
 * clearance and the point-in-ring test. Each query runs on both ways with its own budget, so that
 * the answers and the steps spent can be set side by side. The last test drills along a long
 * member in a very dense letter, where only the indexed way stays within the work limit.
 */
#include "frames/letter_index.hpp"

#include <cmath>
#include <cstdint>
#include <numbers>

#include <gtest/gtest.h>

#include "frames/frame_drilling.hpp"
#include "frames/ring_clearance.hpp"
#include "frames/tests/rail_test_values.hpp"

namespace brennholt::frames {
namespace {

using testing::box;
using testing::densified;

// `n` points round (cx, cy) at radii that wander between r and 1.6 r.
Ring star(double cx, double cy, double r, int n) {
  Ring out;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * std::numbers::pi * i / n;
    // The product of sine and cosine stays within ±1, so the factor runs from 1.0 to 1.6; the
    // cosine of the index makes neighbouring points jump.
    const double radius = r * (1.3 + 0.3 * std::sin(7.0 * a) * std::cos(3.0 * i));
    out.push_back({cx + radius * std::cos(a), cy + radius * std::sin(a)});
  }
  return out;
}

// A comb: long slanted teeth, so that edges reach across many cells of the index.
Ring comb(int teeth) {
  Ring out{{0, 0}};
  // The gaps between teeth end at y 1, so they do not touch the closing edge along y 0.
  for (int t = 0; t < teeth; ++t) out.push_back({10.0 * t + 3, 400}), out.push_back({10.0 * t + 6, 1});
  out.push_back({10.0 * teeth, 0});
  return out;
}

struct Probe {
  double value;
  std::uint64_t steps;
};

template <class Measure>
Probe probe(Measure measure) {
  // A fresh budget for each call makes its counter the cost of that call alone. Truth values come
  // back as 0 or 1, and a failed measure as -2, since EXPECT_TRUE does not leave the function.
  testing::TestBudget t;
  auto value = measure(t.budget);
  EXPECT_TRUE(value.has_value());
  return {static_cast<double>(value.value_or(-2)), t.budget.counter()};
}

TEST(LetterIndex, AnswersEqualThoseOfVisitingEveryEdgeWithFewerSteps) {
  Ring doubled = densified(box(0, 0, 100, 100), 3);
  // The copy makes an edge of length zero, which has no direction to divide by.
  doubled.insert(doubled.begin() + 5, doubled[5]);  // two equal consecutive points
  const Rings letters[] = {
      {box(0, 0, 100, 100), box(40, 40, 60, 60)},
      {star(0, 0, 100, 400), star(10, -5, 20, 60), star(-50, 40, 10, 30)},
      {comb(40)},
      {doubled},
      {densified(box(-1e6, 3e5, -1e6 + 5000, 3e5 + 200), 200)},
  };
  for (const Rings& rings : letters) {
    const LetterIndex index(rings);
    double x0 = rings[0][0].x, x1 = x0, y0 = rings[0][0].y, y1 = y0;
    for (const Point& p : rings[0]) x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    std::vector<Point> points;
    // A grid over the box and a margin round it, every vertex and every edge's midpoint.
    for (int i = -4; i <= 44; ++i)
      for (int j = -4; j <= 44; ++j) points.push_back({x0 + (x1 - x0) * i / 40, y0 + (y1 - y0) * j / 40});
    for (const Ring& ring : rings)
      for (std::size_t k = 0; k < ring.size(); ++k) {
        points.push_back(ring[k]);
        const Point& next = ring[(k + 1) % ring.size()];
        points.push_back({(ring[k].x + next.x) / 2, (ring[k].y + next.y) / 2});
      }
    std::uint64_t brute_steps = 0, indexed_steps = 0;
    for (const Point& p : points) {
      const Probe brute = probe([&](FrameWorkBudget& b) { return ring_clearance(p, rings, b); });
      const Probe indexed = probe([&](FrameWorkBudget& b) { return index.clearance(p, b); });
      // Compared exactly, not within a tolerance: the index may skip edges but must not change the
      // result in the last digit.
      ASSERT_EQ(indexed.value, brute.value) << p.x << ", " << p.y;
      EXPECT_LE(indexed.steps, brute.steps);
      brute_steps += brute.steps;
      indexed_steps += indexed.steps;
      for (std::size_t r = 0; r < rings.size(); ++r)
        ASSERT_EQ(probe([&](FrameWorkBudget& b) { return index.point_in_ring(p, r, b); }).value,
                  probe([&](FrameWorkBudget& b) { return point_in_ring(p, rings[r], b); }).value);
    }
    std::size_t edges = 0;
    for (const Ring& ring : rings) edges += ring.size();
    // Small letters gain too little for a fourfold saving. Of these five only the last, with 4 ×
    // 200 = 800 edges, is held to it; the stars together have 490.
    if (edges >= 500) {
      EXPECT_LT(indexed_steps * 4, brute_steps) << edges;
    }
  }
}

TEST(LetterIndex, StepsAreCountedAndAStopIsNoticed) {
  const LetterIndex index(Rings{box(0, 0, 100, 100), box(40, 40, 60, 60)});
  testing::TestBudget t;
  ASSERT_EQ(index.clearance({10, 10}, t.budget).value(), 10);
  EXPECT_GT(t.budget.counter(), 0u);
  testing::TestBudget stopped;
  stopped.stop = true;
  EXPECT_EQ(index.clearance({10, 10}, stopped.budget).error(), "stopped");
  testing::TestBudget spent;
  // With the counter already at the limit, the first step of the query goes over it.
  spent.budget.set_counter(kFrameWorkLimit);
  EXPECT_EQ(index.clearance({10, 10}, spent.budget).error(), "Frame drilling work limit");
}

TEST(LetterIndex, ALetterOfFiftyThousandVerticesIsDrilledWithinTheBudget) {
  // A 4,000 mm member over a 5,000 × 200 mm letter: 2,001 stations, each testing the letter.
  const Rings plain{box(0, 0, 5000, 200)};
  const Rings dense{densified(plain[0], 12'500)};
  ASSERT_EQ(dense[0].size(), 50'000u);
  const MemberSegment member{{100, 100}, {4100, 100}, {{{90, 80}, {4110, 80}, {4110, 120}, {90, 120}}}};
  const DrillSettings settings{4, 2, 40, 3};

  // Visiting every edge at every station would need 2,001 × 100,000 steps.
  testing::TestBudget brute;
  FrameStatus visited_all;
  // The loop ends at the first failure, which must come: the full walk needs about 200 million
  // steps and the limit is 100 million.
  for (int station = 0; station <= 2000 && visited_all; ++station)
    if (auto c = ring_clearance({100.0 + 2 * station, 100}, dense, brute.budget); !c) visited_all = std::unexpected(c.error());
  ASSERT_FALSE(visited_all.has_value());
  EXPECT_EQ(visited_all.error(), "Frame drilling work limit");

  testing::TestBudget t;
  auto found = segment_drill_positions(member, LetterIndex(dense), settings, false, t.budget);
  ASSERT_TRUE(found.has_value()) << found.error();
  EXPECT_LT(t.budget.counter(), kFrameWorkLimit / 10);
  testing::TestBudget small;
  // The added vertices lie on the straight sides and leave the outline as it was, so the plain box
  // must give the same holes.
  EXPECT_EQ(testing::json_of(*found),
            testing::json_of(segment_drill_positions(member, LetterIndex(plain), settings, false, small.budget).value()));
  // 4,000 mm in stations 2 mm apart is 2,000 intervals, hence 2,001 holes: the whole member has
  // room.
  EXPECT_EQ(found->size(), 2001u);
}

}  // namespace
}  // namespace brennholt::frames
