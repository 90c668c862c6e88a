/*
 * Runs the fresh nesting of items on a pixel sheet and checks the finished plan, the partial plans
 * sent on the way and the errors. Most tests build a request from fixtures or random letters, pass
 * it through one helper that records the callbacks with their times, and compare that record with
 * the returned plan. The last three share a sheet with a hand-made pocket, where the remnant
 * search has a known move to find. The random generators have fixed seeds, so an extra draw
 * changes the items that follow it.
 */
#include "nesting/raster/fullnest_fresh.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <random>

#include "records/record_writer.hpp"
#include "nesting/raster/tests/fresh_fixtures.hpp"

namespace brennholt::raster {
namespace {

using models::RunRows;
using testing::block;
using testing::fresh::FreshPlan;
using testing::fresh::Objective;
using testing::fresh::Placement;
using testing::fresh::Request;

const CancelFlag kRunning{false};

struct Partial {
  std::vector<Placement> placed;
  std::int32_t used_w;
  std::uint64_t tests;
  std::chrono::steady_clock::time_point at;
};

struct Outcome {
  std::expected<FreshPlan, std::string> plan;
  std::vector<Partial> partials;
};

Outcome run(const Request& request, const CancelFlag& stop = kRunning) {
  Outcome result;
  result.plan = run_fullnest_fresh(
      request, stop, [&](std::span<const Placement> placed, std::int32_t used_w, std::uint64_t tests) {
        // The span is copied into a vector of its own, because the plans are compared after the
        // run has gone on and returned. The time is taken inside the callback so that the gaps
        // between sends can be measured.
        result.partials.push_back({{placed.begin(), placed.end()}, used_w, tests, std::chrono::steady_clock::now()});
      });
  return result;
}

// Letters of a sort: an L, a T, a ring, a bar, a C; each with its quarter turns.
std::vector<std::vector<std::string>> letter_turns(std::mt19937& random) {
  // A side of 4 to 9 pixels, drawn before the kind of letter. Both draws come from the caller's
  // generator, so swapping them gives other items for the same seed.
  const std::size_t s = std::uniform_int_distribution<std::size_t>(4, 9)(random);
  std::vector<std::string> letter(s, std::string(s, '.'));
  switch (std::uniform_int_distribution<int>(0, 4)(random)) {
    case 0:
      for (std::size_t i = 0; i < s; ++i) letter[i][0] = letter[s - 1][i] = '#';
      break;
    case 1:
      for (std::size_t i = 0; i < s; ++i) letter[0][i] = letter[i][s / 2] = '#';
      break;
    case 2:
      for (std::size_t i = 0; i < s; ++i) letter[0][i] = letter[s - 1][i] = letter[i][0] = letter[i][s - 1] = '#';
      break;
    case 3:
      // The bar gives up the square grid for two rows of s pixels, so its turns alternate between
      // s × 2 and 2 × s.
      letter.resize(2);
      for (auto& line : letter) line.assign(s, '#');
      break;
    default:
      for (std::size_t i = 0; i < s; ++i) letter[0][i] = letter[s - 1][i] = letter[i][0] = '#';
      break;
  }
  std::vector<std::vector<std::string>> turns = {letter};
  for (int k = 0; k < 3; ++k) turns.push_back(testing::quarter_turn(turns.back()));
  return turns;
}

Request letters(std::mt19937& random, std::size_t count, std::uint64_t worker, std::int32_t pad) {
  Request request = testing::sheet_request(60, 45, worker);
  request.seed = 1234;
  for (std::size_t i = 0; i < count; ++i) {
    const auto turns = letter_turns(random);
    double area = 0;
    // Turning keeps the pixel count, so the first picture gives the area for all four turns: an L
    // of side 4 has 4 + 4 - 1 = 7.
    for (const auto& line : turns[0]) area += static_cast<double>(std::count(line.begin(), line.end(), '#'));
    request.items.push_back(testing::item_of(100 + i, area, turns, pad));
  }
  return request;
}

TEST(FullnestFresh, EmptyItemListGivesAnEmptyCompletePlan) {
  const Outcome result = run(testing::sheet_request(10, 10));
  ASSERT_TRUE(result.plan) << result.plan.error();
  EXPECT_TRUE(result.plan->placed.empty());
  EXPECT_EQ(result.plan->used_w, 0);
  EXPECT_TRUE(result.partials.empty());
  // The whole text is compared, so key order and number format count too. The remnant values are
  // unset here and leave no keys behind.
  EXPECT_EQ(models::write_record(*result.plan),
            R"({"placed":[],"usedW":0,"tests":0,"run":0,"kind":"fresh","complete":true,"frontier":0.0,)"
            R"("placedArea":0.0,"placedCount":0})");
}

TEST(FullnestFresh, RefusesAndStopsBeforePlacing) {
  Request strip = testing::sheet_request(0, 10);
  // Width 0 is refused here, although the request check has a switch that lets it pass.
  EXPECT_EQ(run(strip).plan.error(), "Invalid RARO DODI limits");
  const CancelFlag raised{true};
  EXPECT_EQ(run(testing::sheet_request(10, 10), raised).plan.error(), "RARO DODI stopped");
}

TEST(FullnestFresh, EveryWorkerAndObjectiveGivesASoundPlan) {
  std::mt19937 random(3);
  // Six workers, four objectives and two search settings make 48 runs. The generator lives outside
  // the loops, so each run gets 30 newly drawn letters.
  for (std::uint64_t worker = 0; worker < 6; ++worker)
    for (const Objective objective : {Objective::compact, Objective::left, Objective::down, Objective::area})
      for (const bool remnant : {false, true}) {
        Request request = letters(random, 30, worker, static_cast<std::int32_t>(worker % 3));
        request.objective = objective;
        request.remnant_search = remnant;
        // Three blocked rows for a sheet 60 wide and 45 high: the list may end before the sheet
        // does, and runs may begin at -4 or end at 80, beyond either side.
        if (worker == 3) request.blocked_runs = RunRows{{{0, 20}}, {{0, 18}}, {{-4, 3}, {50, 80}}};
        const Outcome result = run(request);
        ASSERT_TRUE(result.plan) << result.plan.error();
        EXPECT_EQ(testing::plan_fault(request, *result.plan), "")
            << "worker " << worker << " objective " << static_cast<int>(objective) << " remnant " << remnant;
        EXPECT_GT(result.plan->placed.size(), 10u);
        EXPECT_GT(result.plan->tests, 0u);
        // The moment is present exactly when the remnant search was asked for, whatever the
        // objective.
        EXPECT_EQ(result.plan->remnant_left_moment.has_value(), remnant);
        if (worker != 0) {
          EXPECT_TRUE(result.partials.empty());
        }
      }
}

TEST(FullnestFresh, WorkerZeroSendsTheFirstPlacementThenAtMostEvery160msAndTheLastItem) {
  std::mt19937 random(8);
  Request request = letters(random, 60, 0, 1);
  // Room for everything: even as full 9 × 9 squares, 60 letters cover 4,860 of the 24,000 pixels.
  // With an item left over, the last partial plan need not match the final one.
  request.gw = 200;
  request.gh = 120;
  const Outcome result = run(request);
  ASSERT_TRUE(result.plan) << result.plan.error();
  ASSERT_GE(result.partials.size(), 2u);
  EXPECT_EQ(result.partials.front().placed.size(), 1u);
  EXPECT_EQ(result.partials.back().placed, result.plan->placed);  // every item fits: the last one is sent
  EXPECT_EQ(result.partials.back().used_w, result.plan->used_w);
  // The last gap is left out, since the final item is sent however soon it follows. With just two
  // partial plans there is no gap to check.
  for (std::size_t i = 1; i + 1 < result.partials.size(); ++i)
    EXPECT_GE(result.partials[i].at - result.partials[i - 1].at, std::chrono::milliseconds(160));
  for (std::size_t i = 1; i < result.partials.size(); ++i) {
    EXPECT_GT(result.partials[i].placed.size(), result.partials[i - 1].placed.size());
    EXPECT_GE(result.partials[i].tests, result.partials[i - 1].tests);
  }
}

TEST(FullnestFresh, WorkerSixIsTheWideRandomisedOrder) {
  std::mt19937 random(21);
  Request five = letters(random, 25, 5, 1);
  // Copied rather than drawn again, so both requests hold the same letters and seed. Workers 5 and
  // 6 leave remainders 5 and 0 modulo 6, which both stand for the wide randomised order, so the
  // placements must agree.
  Request six = five;
  six.worker_index = 6;
  const Outcome a = run(five), b = run(six);
  ASSERT_TRUE(a.plan && b.plan);
  EXPECT_EQ(a.plan->placed, b.plan->placed);
  EXPECT_TRUE(a.partials.empty() && b.partials.empty());
}

TEST(FullnestFresh, ItemsThatFitNowhereAreLeftOut) {
  Request request = testing::sheet_request(30, 10);
  // Both variants are 11 high on a sheet 10 high, so neither can be placed anywhere.
  request.items.push_back(testing::item_of(1, 50, {block(2, 11), block(11, 11)}, 0));
  request.items.push_back(testing::item_of(2, 4, {block(2, 2)}, 0));
  const Outcome result = run(request);
  ASSERT_TRUE(result.plan);
  ASSERT_EQ(result.plan->placed.size(), 1u);
  // This is the number given to the item, not its position in the list, which would be 1.
  EXPECT_EQ(result.plan->placed[0].item_index, 2u);
  EXPECT_EQ(result.plan->placed_count, 1u);
  // The flag stays true with an item left out; the placed count shows how many got in.
  EXPECT_TRUE(result.plan->complete);
}

TEST(FullnestFresh, AreaObjectiveCountsBlockedPixelsUnlessTheAreaPassRan) {
  Request request = testing::sheet_request(600, 20);
  request.objective = Objective::area;
  // Blocked: row 0 entirely, and columns 500 on in every row; the parts must lie further left.
  request.blocked_runs.add_row(std::vector<models::Run>{{0, 599}});
  for (int y = 1; y < 20; ++y) request.blocked_runs.add_row(std::vector<models::Run>{{500, 599}});
  request.items.push_back(testing::item_of(1, 25, {block(5, 5)}, 0));
  request.items.push_back(testing::item_of(2, 25, {block(5, 5)}, 0));
  Request with_misfit = request;
  // At 21 rows on a sheet of 20 this item cannot be placed. It is the one difference between the
  // two requests, so it alone explains the different widths below.
  with_misfit.items.push_back(testing::item_of(3, 1, {block(1, 21)}, 0));

  const Outcome partial = run(with_misfit);
  ASSERT_TRUE(partial.plan);
  ASSERT_EQ(partial.plan->placed.size(), 2u);
  // With an item left over, the width takes in the blocked pixels, which reach column 599, though
  // the squares themselves lie left of column 500.
  EXPECT_GE(partial.plan->used_w, 500);
  EXPECT_FALSE(partial.plan->remnant_moves);

  const Outcome complete = run(request);
  ASSERT_TRUE(complete.plan);
  ASSERT_EQ(complete.plan->placed.size(), 2u);
  std::int32_t right = 0;
  for (const auto& placed : complete.plan->placed) right = std::max(right, placed.x + placed.w);
  EXPECT_EQ(complete.plan->used_w, right);
  EXPECT_LT(right, 500);
  EXPECT_EQ(testing::plan_fault(request, *complete.plan), "");
}

// A sheet whose left side has a pocket four rows high (rows 5 to 8, closed on the right by
// column 10). P, placed first, finds no candidate row that reaches the pocket; the row that
// does arrives only with Q's bottom edge, so the remnant search moves P into the pocket.
Request pocket_request() {
  Request request = testing::sheet_request(30, 12);
  request.res_mm = 0.25;  // rows every 4 pixels
  request.objective = Objective::compact;
  request.remnant_search = true;
  for (std::int32_t y = 0; y < 12; ++y) {
    request.blocked_runs.begin_row();
    models::Run& run = request.blocked_runs.add_run();
    // In the pocket rows just column 10 is blocked, which leaves columns 0 to 9 free for a 4 × 4
    // part. In the other rows free space begins at column 10.
    run = (y >= 5 && y <= 8) ? models::Run{10, 10} : models::Run{0, 9};
  }
  // The declared areas set the order, not the pixel counts: worker 0 with the compact objective
  // takes the largest area first, so 100 puts P ahead of Q. They also weigh the items in the left
  // moment.
  request.items.push_back(testing::item_of(1, 100, {block(4, 4)}, 0));  // P
  request.items.push_back(testing::item_of(2, 1, {block(12, 1)}, 0));   // Q
  return request;
}

TEST(FullnestFresh, RemnantSearchMovesAnItemLeftWithoutWideningTheLayout) {
  const Request request = pocket_request();
  const Outcome result = run(request);
  ASSERT_TRUE(result.plan) << result.plan.error();
  ASSERT_EQ(result.plan->placed.size(), 2u);
  EXPECT_EQ(result.plan->placed[0], (Placement{1, 0, 0, 5, 4, 4, 0, 100}));
  EXPECT_EQ(result.plan->placed[1], (Placement{2, 0, 10, 4, 12, 1, 0, 1}));
  // Q alone sets the width, 10 + 12 = 22, so moving P to column 0 leaves it unchanged.
  EXPECT_EQ(result.plan->used_w, 22);
  EXPECT_EQ(result.plan->remnant_moves, 1u);
  EXPECT_GE(result.plan->remnant_group_attempts, 2u);
  // Each item adds its centre column times its area: 2 × 100 + 16 × 1 = 216.
  EXPECT_DOUBLE_EQ(*result.plan->remnant_left_moment, (0 + 2.0) * 100 + (10 + 6.0) * 1);
  ASSERT_EQ(result.partials.size(), 3u);  // first placement, last item, the accepted move
  EXPECT_EQ(result.partials[2].placed, result.plan->placed);
  EXPECT_EQ(testing::plan_fault(request, *result.plan), "");

  const auto written = nlohmann::json::parse(models::write_record(*result.plan));
  // The nine keys of the empty plan, plus the moves, the group attempts and the left moment, which
  // are set here.
  EXPECT_EQ(written.size(), 12u);
  EXPECT_EQ(written["remnantMoves"], 1);
}

TEST(FullnestFresh, CancelDuringTheRemnantSearchStopsTheRun) {
  const Request request = pocket_request();
  CancelFlag stop{false};
  int partials = 0;
  // Called directly instead of through the helper, because the callback has to raise the very flag
  // that the run is reading.
  auto plan = run_fullnest_fresh(request, stop, [&](std::span<const Placement>, std::int32_t, std::uint64_t) {
    if (++partials == 3) stop.store(true);  // the third partial plan comes from the remnant search
  });
  // Both items were already placed, yet a stop gives an error and not the plan reached so far.
  ASSERT_FALSE(plan);
  EXPECT_EQ(plan.error(), "RARO DODI stopped");
  EXPECT_EQ(partials, 3);
}

TEST(FullnestFresh, RemnantSearchWithAnotherObjectiveOnlyReportsTheMoment) {
  Request request = pocket_request();
  request.objective = Objective::left;
  const Outcome result = run(request);
  ASSERT_TRUE(result.plan);
  // Unset rather than zero: with the left objective no moves are counted, although the search was
  // asked for.
  EXPECT_FALSE(result.plan->remnant_moves);
  EXPECT_FALSE(result.plan->remnant_group_attempts);
  ASSERT_TRUE(result.plan->remnant_left_moment);
  EXPECT_DOUBLE_EQ(*result.plan->remnant_left_moment, left_moment(result.plan->placed));
}

}  // namespace
}  // namespace brennholt::raster
