#include "frames/frame_pieces.hpp"

#include <gtest/gtest.h>

#include "frames/tests/rail_test_values.hpp"

namespace brennholt::frames {
namespace {

using testing::box;

std::string pieces(Rings paths, double step = 100, double width = 10, Rings polys = {box(-10, -20, 300, 20)}) {
  std::atomic<bool> stop{false};
  return testing::outcome(split_frame_pieces({std::move(paths), std::move(polys), width, step}, stop));
}

TEST(FramePieces, PathsBecomeStraightPiecesNoLongerThanTheStep) {
  struct Case {
    const char* what;
    std::string answer;
    std::string expected;
  };
  const Case cases[] = {
      {"250 mm straight",
       pieces({{{0, 0}, {250, 0}}}),
       R"([[{"a":{"x":0.0,"y":0.0},"b":{"x":100.0,"y":0.0},"lengthMm":100.0},)"
       R"({"a":{"x":100.0,"y":0.0},"b":{"x":200.0,"y":0.0},"lengthMm":100.0},)"
       R"({"a":{"x":200.0,"y":0.0},"b":{"x":250.0,"y":0.0},"lengthMm":50.0}]])"},
      {"two equal points", pieces({{{5, 5}, {5, 5}}}), "[[]]"},
      // The bend at 60 strays 2.3 mm from the whole chord: two pieces, the short last one
      // within 2.5 mm of the chord of both, so they become one.
      {"a short last piece in line",
       pieces({{{0, 0}, {60, 0}, {65, 2.5}}}),
       R"([[{"a":{"x":0.0,"y":0.0},"b":{"x":65.0,"y":2.5},"lengthMm":65.04805915628843}]])"},
      // The path leaves the letter beyond x = 100: the piece stops at the last dense point
      // inside, and the first dense step after it is taken anyway.
      {"leaving the letter",
       pieces({{{0, 0}, {110, 0}}}, 1000, 10, {box(-10, -20, 101, 20)}),
       R"([[{"a":{"x":0.0,"y":0.0},"b":{"x":100.0,"y":0.0},"lengthMm":100.0},)"
       R"({"a":{"x":100.0,"y":0.0},"b":{"x":102.0,"y":0.0},"lengthMm":2.0},)"
       R"({"a":{"x":102.0,"y":0.0},"b":{"x":104.0,"y":0.0},"lengthMm":2.0},)"
       R"({"a":{"x":104.0,"y":0.0},"b":{"x":106.0,"y":0.0},"lengthMm":2.0},)"
       R"({"a":{"x":106.0,"y":0.0},"b":{"x":108.0,"y":0.0},"lengthMm":2.0},)"
       R"({"a":{"x":108.0,"y":0.0},"b":{"x":110.0,"y":0.0},"lengthMm":2.0}]])"},
      {"step 0", pieces({{{0, 0}, {1, 0}}}, 0), "Invalid frame piece parameters"},
      {"step 100,001", pieces({{{0, 0}, {1, 0}}}, 100'001), "Invalid frame piece parameters"},
      {"no letter", pieces({{{0, 0}, {1, 0}}}, 100, 10, {}), "Invalid frame piece parameters"},
      {"one point", pieces({{{0, 0}}}), "Invalid frame piece points"},
      {"a two-point ring", pieces({{{0, 0}, {1, 0}}}, 100, 10, {{{0, 0}, {1, 1}}}), "Invalid frame piece points"},
      {"500,000 mm in one segment", pieces({{{0, 0}, {500'000, 0}}}), "Frame piece dense limit"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.answer, c.expected) << c.what;
}

TEST(FramePieces, ACounterOfItsOwn) {
  std::atomic<bool> stop{false};
  // A long path of dense points each tested against a letter of many edges.
  Ring circle;
  for (int i = 0; i < 20'000; ++i) {
    const double a = 2 * std::numbers::pi * i / 20'000;
    circle.push_back({5000 * std::cos(a), 5000 * std::sin(a)});
  }
  EXPECT_EQ(testing::outcome(split_frame_pieces({{{{-4000, 0}, {4000, 0}}}, {circle}, 10, 100}, stop)),
            "Frame piece work limit");
  stop = true;
  EXPECT_EQ(testing::outcome(split_frame_pieces({{}, {circle}, 10, 100}, stop)), "stopped");
}

}  // namespace
}  // namespace brennholt::frames
