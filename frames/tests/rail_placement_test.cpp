#include "frames/rail_placement.hpp"

#include <gtest/gtest.h>

#include "frames/tests/rail_test_values.hpp"

namespace brennholt::frames {
namespace {

using models::frame_rails::RailRow;
using models::frame_rails::Rails;
using models::frame_rails::Row;
using testing::outcome;

const Row kTwoPoints{{{0, 0, {}}, {100, 0, {}}}, {}};
const Row kOnePoint{{{50, 0, {}}}, {}};
const Row kEmpty{};

Rails request(std::vector<RailRow> candidates, bool automatic = true) {
  return Rails{{{2, 1}}, std::move(candidates), {1, 1}, 10, 0, 100, automatic};
}

std::string place(const Rails& r) {
  testing::TestBudget t;
  std::uint64_t count = 0;
  return outcome(run_rail_placement(r, t.budget, count));
}

TEST(RailPlacement, Checks) {
  const std::string invalid = "Invalid rail selection input";
  Rails three = request({{10, {kEmpty}, {kEmpty}}, {20, {kEmpty}, {kEmpty}}, {30, {kEmpty}, {kEmpty}}}, false);
  EXPECT_EQ(place(three), invalid);
  EXPECT_EQ(place(request({{10, {kEmpty}, {kEmpty}}, {10, {kEmpty}, {kEmpty}}})), invalid);
  EXPECT_EQ(place(request({{20, {kEmpty}, {kEmpty}}, {10, {kEmpty}, {kEmpty}}})), invalid);
  EXPECT_EQ(place(request({{10, {kEmpty, kEmpty}, {kEmpty}}})), invalid);
  Rails no_copies = request({});
  no_copies.groups[0].copies = 0;
  EXPECT_EQ(place(no_copies), invalid);
  Rails spacing = request({});
  spacing.spacing.minimum = 0.19;
  EXPECT_EQ(place(spacing), invalid);
  Rails flagged = request({{10, {Row{{{0, 0, {{"freeEnd", 1}}}}, {}}}, {kEmpty}}});
  EXPECT_EQ(place(flagged), "Invalid frame rail flags");
}

TEST(RailPlacement, NullWhenNoPairQualifies) {
  EXPECT_EQ(place(request({{10, {kTwoPoints}, {kTwoPoints}}})), "null");
  EXPECT_EQ(place(request({{10, {kTwoPoints}, {kTwoPoints}}, {20, {kTwoPoints}, {kTwoPoints}}})), "null");
  // Not automatic: the one pair is scored even closer than the profile.
  EXPECT_EQ(place(request({{10, {kTwoPoints}, {kEmpty}}, {15, {kEmpty}, {kOnePoint}}}, false)),
            R"({"chosen":[[{"x":0.0,"y":0.0},{"x":50.0,"y":0.0},{"x":100.0,"y":0.0}]],)"
            R"("score":[0.0,0.0,1.0,0.05,-0.375,-3.0],"rows":[10.0,15.0]})");
}

TEST(RailPlacement, TheBestPairByItsSixNumbers) {
  // 0 and 2: both rows give two points; 1 gives none on top. Pairs (0,1), (0,2), (1,2).
  std::vector<RailRow> candidates{{0, {kTwoPoints}, {kTwoPoints}},
                                  {40, {kEmpty}, {kEmpty}},
                                  {100, {kTwoPoints}, {kTwoPoints}}};
  auto r = request(candidates);
  r.groups[0].required = 3;
  // (0, 2): 2 points (the same two on both rows): missing 1; (0, 1) likewise but closer.
  EXPECT_EQ(place(r), R"({"chosen":[[{"x":0.0,"y":0.0},{"x":100.0,"y":0.0}]],)"
                      R"("score":[0.0,-1.0,1.0,1.0,0.0,-2.0],"rows":[0.0,100.0]})");
}

TEST(RailPlacement, ScoresEqualWithinTheToleranceKeepTheEarlierPair) {
  // (0, 90) and (10, 100) both hold the two points and are alike but for rounding; every
  // other pair holds one point (the rows of 0 and 100, and of 10 and 90, coincide).
  const Row left{{{0, 0, {}}}, {}};
  const Row right{{{100, 0, {}}}, {}};
  auto pairs = [&](double last) {
    return request({{0, {left}, {kEmpty}}, {10, {right}, {kEmpty}}, {90, {kEmpty}, {right}}, {last, {kEmpty}, {left}}});
  };
  const std::string tie = place(pairs(100.00000001));
  EXPECT_NE(tie.find(R"("rows":[0.0,90.0])"), std::string::npos) << tie;
  const std::string apart = place(pairs(100.0001));
  EXPECT_NE(apart.find(R"("rows":[10.0,100.0001])"), std::string::npos) << apart;
}

}  // namespace
}  // namespace brennholt::frames
