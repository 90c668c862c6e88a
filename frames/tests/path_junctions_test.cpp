#include "frames/path_junctions.hpp"

#include <gtest/gtest.h>

#include "frames/tests/rail_test_values.hpp"

namespace brennholt::frames {
namespace {

FrameResult<std::vector<JunctionNode>> junctions(const std::vector<Ring>& paths, bool with_hits = true) {
  std::vector<const Ring*> pointers;
  for (const Ring& p : paths) pointers.push_back(&p);
  testing::TestBudget t;
  return find_path_junctions(pointers, with_hits, t.budget);
}

std::string hits_of(const JunctionNode& node) {
  std::string text;
  for (const JunctionHit& hit : node.hits) text += std::to_string(hit.index) + "@" + std::to_string(hit.pos) + " ";
  return text;
}

TEST(PathJunctions, MeetingsAndCrossings) {
  // End to end: one node, a hit on each path.
  auto touching = junctions({{{0, 0}, {10, 0}}, {{10, 0}, {10, 10}}}).value();
  ASSERT_EQ(touching.size(), 1u);
  EXPECT_EQ(touching[0].q, (Point{10, 0}));
  EXPECT_EQ(hits_of(touching[0]), "1@0.000000 0@10.000000 ");
  // Three paths through one point: one node, three hits.
  auto three = junctions({{{-5, 0}, {5, 0}}, {{0, -5}, {0, 5}}, {{-5, -5}, {5, 5}}}).value();
  ASSERT_EQ(three.size(), 1u);
  EXPECT_EQ(three[0].hits.size(), 3u);
  // A crossing between the path's second edge and another path: positions along each.
  auto crossing = junctions({{{0, 0}, {10, 0}, {10, 10}}, {{5, 5}, {15, 5}}}).value();
  ASSERT_EQ(crossing.size(), 1u);
  EXPECT_EQ(crossing[0].q, (Point{10, 5}));
  EXPECT_EQ(hits_of(crossing[0]), "0@15.000000 1@5.000000 ");
  // A path crossing itself, and collinear overlapping edges of two paths: no node.
  EXPECT_TRUE(junctions({{{0, 0}, {10, 10}, {10, 0}, {0, 10}}}).value().empty());
  EXPECT_TRUE(junctions({{{0, 0}, {10, 0}}, {{5, 0}, {15, 0}}}).value().empty());
  // Crossings closer than 0.001 merge into one node.
  auto near = junctions({{{0, 0}, {10, 0}}, {{5, -1}, {5, 1}}, {{5.0005, -1}, {5.0005, 1}}}).value();
  ASSERT_EQ(near.size(), 1u);
  EXPECT_EQ(near[0].hits.size(), 3u);
  // Without hits only the nodes.
  EXPECT_TRUE(junctions({{{0, 0}, {10, 0}}, {{10, 0}, {10, 10}}}, false).value()[0].hits.empty());
}

TEST(PathJunctions, TheNodeSearchIsBoundedByTheWorkLimit) {
  // A grid of 448 × 448 crossing lines: 200,704 crossings. Each crossing is compared with the
  // nodes before it, a step each, so the work limit comes before either output limit.
  std::vector<Ring> grid;
  for (int i = 0; i < 448; ++i) grid.push_back({{-1, i + 0.5}, {449, i + 0.5}});
  for (int i = 0; i < 448; ++i) grid.push_back({{i + 0.25, -1}, {i + 0.25, 449}});
  EXPECT_EQ(junctions(grid, false).error(), "Frame drilling work limit");
  EXPECT_EQ(junctions(grid, true).error(), "Frame drilling work limit");
}

}  // namespace
}  // namespace brennholt::frames
