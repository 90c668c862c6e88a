#include "frames/frame_trim.hpp"

#include <gtest/gtest.h>

#include "frames/tests/rail_test_values.hpp"

namespace brennholt::frames {
namespace {

namespace trim = models::frame_trim;

trim::Answer trimmed(std::vector<std::vector<trim::Segment>> chains, double root_y = -1000, double sign = -1,
                     std::optional<std::array<bool, 2>> roots = std::nullopt) {
  std::atomic<bool> stop{false};
  return trim_frame({std::move(chains), 10, root_y, sign, roots}, stop).value();
}

TEST(FrameTrim, MitresBetweenNeighbours) {
  // A right angle: the outer corner of the mitre lies 5·√2 from the joint.
  const trim::Answer corner = trimmed({{{{0, 0}, {100, 0}}, {{100, 0}, {100, 100}}}});
  ASSERT_TRUE(corner[0]);
  const auto& members = *corner[0];
  ASSERT_EQ(members.size(), 2u);
  const Point joint = members[0].b;
  EXPECT_EQ(joint.x, 100);
  EXPECT_EQ(joint.y, 0);
  EXPECT_NEAR(frame_distance(members[0].poly[1], joint), 5 * std::sqrt(2.0), 1e-12);
  EXPECT_NEAR(members[0].poly[1].x, 105, 1e-12);
  EXPECT_NEAR(members[0].poly[1].y, -5, 1e-12);
  EXPECT_EQ(testing::json_of(members[1].poly[0]), testing::json_of(members[0].poly[1]));
  EXPECT_EQ(testing::json_of(members[1].poly[3]), testing::json_of(members[0].poly[2]));
  // Collinear segments meet midway between the first's end and the second's start.
  const trim::Answer line = trimmed({{{{0, 0}, {10, 0}}, {{12, 0}, {20, 0}}}});
  EXPECT_EQ(testing::json_of((*line[0])[0].b), R"({"x":11.0,"y":0.0})");
  EXPECT_EQ(testing::json_of((*line[0])[1].a), R"({"x":11.0,"y":0.0})");
  EXPECT_EQ((*line[0])[1].length_mm, 9);
  // A joint more than four widths away makes only its chain null.
  const trim::Answer far = trimmed({{{{0, 0}, {10, 0}}, {{10, 1}, {20, 1.05}}}, {{{0, 0}, {5, 0}}}});
  EXPECT_FALSE(far[0]);
  ASSERT_TRUE(far[1]);
  EXPECT_EQ(far[1]->size(), 1u);
}

TEST(FrameTrim, RootedEndsAndDroppedMembers) {
  // A member standing up from the top rail's axis at y 0: its start is cut to the face at −5.
  const trim::Answer rooted = trimmed({{{{0, 0}, {0, -100}}}}, 0, -1);
  EXPECT_EQ(testing::json_of((*rooted[0])[0]),
            R"({"index":0,"a":{"x":0.0,"y":-5.0},"b":{"x":0.0,"y":-100.0},"poly":[{"x":-5.0,"y":-5.0},)"
            R"({"x":-5.0,"y":-100.0},{"x":5.0,"y":-100.0},{"x":5.0,"y":-5.0}],"lengthMm":95.0})");
  // Roots given: the end is rooted, the start not; a horizontal rooted member stays.
  const trim::Answer given = trimmed({{{{0, -50}, {0, -1}}}, {{{0, 0}, {50, 0}}}}, 0, -1, std::array{false, true});
  EXPECT_EQ((*given[0])[0].b.y, -5);
  EXPECT_EQ((*given[0])[0].a.y, -50);
  EXPECT_EQ((*given[1])[0].a.x, 0);
  // A member left 0.1 mm or shorter by its joints is dropped; the others keep their index.
  const trim::Answer dropped = trimmed({{{{0, 0}, {10, 0}}, {{10, 0}, {10, 0.05}}, {{10, 0.05}, {10, 20}}}});
  ASSERT_EQ(dropped[0]->size(), 2u);
  EXPECT_EQ((*dropped[0])[0].index, 0u);
  EXPECT_EQ((*dropped[0])[1].index, 2u);
}

TEST(FrameTrim, Checks) {
  std::atomic<bool> stop{false};
  struct Case {
    trim::Request request;
    std::string expected;
  };
  const Case cases[] = {
      {{{}, 0, 0, 1, std::nullopt}, "Invalid frame trim parameters"},
      {{{}, 10, 0, 0.5, std::nullopt}, "Invalid frame trim parameters"},
      {{{}, 10, 2e9, 1, std::nullopt}, "Invalid frame trim parameters"},
      {{{{{{1, 1}, {1, 1}}}}, 10, 0, 1, std::nullopt}, "Invalid frame trim segments"},
      {{std::vector<std::vector<trim::Segment>>(10'001), 10, 0, 1, std::nullopt}, "Invalid frame trim parameters"},
      {{{{}}, 10, 0, 1, std::nullopt}, "[[]]"},
  };
  for (const Case& c : cases) EXPECT_EQ(testing::outcome(trim_frame(c.request, stop)), c.expected);
  stop = true;
  EXPECT_EQ(testing::outcome(trim_frame({{}, 10, 0, 1, std::nullopt}, stop)), "stopped");
}

}  // namespace
}  // namespace brennholt::frames
