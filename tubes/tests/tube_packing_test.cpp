/*
 * Runs requests through pack_tube_stock and checks which pieces share a bar, what stays unplaced
 * and which input is refused; one test hands a poor plan straight to improve_tube_plan. In these
 * numbers a piece takes its length plus one kerf, and a bar offers its length less the trim at
 * both ends plus one kerf, so the kerf counts only between pieces. The random test checks the bar
 * count against a bound built from the same sums.
 */
#include "tubes/tube_packing.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "records/record_reader.hpp"
#include "records/record_writer.hpp"

namespace brennholt::tubes {
namespace {

namespace m = models::tube_pack;

m::Request request(std::vector<double> lengths, double stock, double kerf = 0, double trim = 0, std::vector<double> remnants = {},
                   double min_remnant = 0) {
  return m::Request{std::move(lengths), stock, kerf, trim, std::move(remnants), min_remnant};
}

// The bars as lists of the lengths they carry.
std::vector<std::vector<double>> bars_of(const m::TubePlan& plan, const m::Request& r) {
  std::vector<std::vector<double>> out;
  for (const auto& bar : plan.bars) {
    std::vector<double> lengths;
    for (std::size_t i : bar.indices) lengths.push_back(r.lengths[i]);
    out.push_back(lengths);
  }
  return out;
}

TEST(TubePacking, KerfAndTrimDecideWhatSharesABar) {
  struct Case {
    std::vector<double> lengths;
    std::size_t bars;
  };
  // A 6000 bar with 10 trimmed at each end leaves 5980. Two pieces of 2988.5 and the 3 between
  // them take exactly that, two of 2990 take 5983, and three of 2000 take 6006.
  for (const Case& c : {Case{{2988.5, 2988.5}, 1}, Case{{2990, 2990}, 2}, Case{{2000, 2000, 2000}, 2}, Case{{}, 0}}) {
    const auto r = request(c.lengths, 6000, 3, 10);
    auto plan = pack_tube_stock(r);
    ASSERT_TRUE(plan) << plan.error();
    EXPECT_EQ(plan->bars.size(), c.bars);
    EXPECT_TRUE(plan->unplaced.empty());
  }
}

TEST(TubePacking, FirstFitPairsWithoutTheExactStage) {
  const auto r = request({3000, 2000, 2000, 1000}, 5000);
  auto plan = pack_tube_stock(r);
  ASSERT_TRUE(plan) << plan.error();
  // The pieces add up to 8000, so one bar of 5000 cannot do and two is already the fewest; no
  // later stage has a better count to offer, and the first-fit order stands.
  EXPECT_EQ(bars_of(*plan, r), (std::vector<std::vector<double>>{{3000, 2000}, {2000, 1000}}));
  EXPECT_EQ(models::write_record(*plan),
            R"({"bars":[{"stockLength":5000.0,"isRemnant":false,"indices":[0,1]},{"stockLength":5000.0,"isRemnant":false,"indices":[2,3]}],"unplaced":[]})");
}

TEST(TubePacking, TooLongPiecesLeadTheUnplacedAndRemnantsComeFirst) {
  // 7000 fits nothing; 900 fits only the remnant, which the 1000 piece fills first.
  const auto r = request({500, 7000, 1000, 900, 8000}, 850, 0, 0, {1000, 400});
  auto plan = pack_tube_stock(r);
  ASSERT_TRUE(plan) << plan.error();
  // The indices of 7000 and 8000 in request order, then 900, which stock bars of 850 cannot take.
  EXPECT_EQ(plan->unplaced, (std::vector<std::size_t>{1, 4, 3}));
  ASSERT_FALSE(plan->bars.empty());
  EXPECT_TRUE(plan->bars.front().is_remnant);
  EXPECT_EQ(plan->bars.front().stock_length, 1000);
}

TEST(TubePacking, ThreeHalfFullBarsBecomeTwo) {
  // Three stock bars each half full, as a first fit would leave them.
  const auto r = request({500, 500, 500, 500, 500, 500}, 1500);
  TubeJob job{r, {500, 500, 500, 500, 500, 500}, {0, 1, 2, 3, 4, 5}, {}, 1500};
  WorkingPlan plan;
  // Each bar holds two pieces, 1000 of its 1500. All six need 3000, exactly two full bars, and the
  // plan is built by hand because first fit would put three in a bar.
  for (std::size_t b = 0; b < 3; ++b) plan.push_back(WorkingBar{{2 * b, 2 * b + 1}, 1500, 1500, 1000, false});
  const WorkingPlan better = improve_tube_plan(plan, job);
  EXPECT_EQ(better.size(), 2u);
  std::size_t pieces = 0;
  for (const auto& bar : better) pieces += bar.pieces.size();
  EXPECT_EQ(pieces, 6u);
}

TEST(TubePacking, RefusesBadDimensionsAndUnknownKeys) {
  const std::string invalid = "Invalid tube packing dimensions or item count";
  EXPECT_EQ(pack_tube_stock(request(std::vector<double>(5001, 10), 6000)).error(), invalid);
  EXPECT_EQ(pack_tube_stock(request({0}, 6000)).error(), invalid);
  EXPECT_EQ(pack_tube_stock(request({10}, 6000, -1)).error(), invalid);
  EXPECT_EQ(pack_tube_stock(request({10}, 6000, 0, 0, std::vector<double>(1001, 100))).error(), invalid);
  auto read = models::read_argument<m::Request>("native_tube_pack", "request",
                                                R"({"lengths":[1],"stock":10,"kerf":0,"trim":0,"remnants":[],"minRemnant":0,"extra":1})");
  ASSERT_FALSE(read);
  EXPECT_NE(read.error().find("extra"), std::string::npos) << read.error();
}

TEST(TubePacking, RandomRequestsGiveValidPlansNoWorseThanTheLowerBound) {
  // The fixed seed repeats the same 300 requests on each run.
  std::mt19937 random(7);
  for (int run = 0; run < 300; ++run) {
    std::uniform_int_distribution<int> count(0, 60);
    std::uniform_real_distribution<double> length(1, 3000);
    std::vector<double> lengths(static_cast<std::size_t>(count(random)));
    for (double& v : lengths) v = std::round(length(random) * 10) / 10;
    std::vector<double> remnants(static_cast<std::size_t>(count(random) / 10));
    for (double& v : remnants) v = std::round(length(random));
    const auto r = request(lengths, 6000, 3, 10, remnants, 300);
    auto plan = pack_tube_stock(r);
    ASSERT_TRUE(plan) << plan.error();  // the verification never refuses a plan of the stages
    double total = 0;
    for (std::size_t i = 0; i < lengths.size(); ++i) total += lengths[i] + 3;
    double remnant_capacity = 0;
    for (double v : remnants) remnant_capacity += std::max(v - 20, 0.0) + 3;
    const auto stock = static_cast<std::size_t>(std::ranges::count_if(plan->bars, [](const auto& b) { return !b.is_remnant; }));
    // The pieces that remnants cannot hold need at least their total divided by 5983, the 6000
    // stock less 20 trim plus 3 kerf. Counting each remnant as completely filled keeps this a true
    // lower bound, and the 1e-9 allows for rounding.
    EXPECT_GE(static_cast<double>(stock) + 1e-9, (total - remnant_capacity) / 5983 - 1e-9);
  }
}

}  // namespace
}  // namespace brennholt::tubes
