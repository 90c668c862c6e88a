/*
 * Runs the timed layout search on small generated strips and checks its statistics, its events and
 * the geometry of its plans. The function run gathers the partial and best events beside the final
 * answer, and plan_fault turns each plan into the form that the shared, engine-independent checker
 * understands. Most expectations are relations that hold however many layouts fit in the time,
 * because the counts depend on the speed of the machine. The last two tests need no search: one
 * checks the removal sizes of the repair step, the other the JSON text of the events.
 */
#include "nesting/raster/fullnest_classic.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>
#include <thread>

#include "records/classic_plan_records.hpp"
#include "nesting/raster/detail/classic_search.hpp"
#include "nesting/raster/search_orders.hpp"
#include "nesting/raster/tests/fresh_fixtures.hpp"

namespace brennholt::raster {
namespace {

using models::fullnest_classic::Plan;
using models::fullnest_classic::Stats;
using testing::block;
using testing::item_of;
using testing::quarter_turn;
namespace fresh = testing::fresh;

const CancelFlag kRunning{false};

// Blocks and L shapes of a few sizes, each with its quarter turn.
fresh::Request strip_of(std::size_t count, std::uint64_t worker, std::int32_t gh = 24, std::int32_t gw = 0) {
  // A gw of 0 leaves the strip's width open, so plans may reach as far right as they need.
  fresh::Request request = testing::sheet_request(gw, gh, worker);
  request.gap_px = 1;
  // Seeding with the count gives the same items for every call with that count, so runs for
  // different workers search the same request.
  std::mt19937 random(static_cast<std::uint32_t>(count));
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t w = std::uniform_int_distribution<std::size_t>(2, 7)(random);
    const std::size_t h = std::uniform_int_distribution<std::size_t>(2, 7)(random);
    std::vector<std::string> picture = block(w, h);
    // Keeps only the first column in all rows but the last. A 4 by 3 block becomes "#...", "#...",
    // "####". The smallest width is 2, so there is at least one pixel to clear.
    if (i % 3 == 0)
      for (std::size_t y = 0; y + 1 < h; ++y) picture[y].replace(1, w - 1, w - 1, '.');  // an L
    // The area given is that of the box, also for an L. The pad of 1 agrees with the request's
    // gap_px.
    request.items.push_back(item_of(100 + i, static_cast<double>(w * h), {picture, quarter_turn(picture)}, 1));
  }
  return request;
}

struct Outcome {
  std::expected<Stats, std::string> stats;
  std::vector<Plan> partials;
  std::vector<Stats> bests;
};

Outcome run(fresh::Request raster, double seconds, const CancelFlag& stop = kRunning) {
  Outcome outcome;
  // The callbacks store copies, so the events can still be compared after the search has returned.
  ClassicEvents events{[&](const Plan& plan) { outcome.partials.push_back(plan); },
                       [&](const Stats& stats) { outcome.bests.push_back(stats); }};
  outcome.stats = run_fullnest_classic({std::move(raster), seconds}, stop, events);
  return outcome;
}

// The plan checked without the engine's code, on a sheet as wide as its placements reach.
std::string plan_fault(fresh::Request request, const Plan& plan) {
  fresh::FreshPlan as_fresh;
  as_fresh.placed = plan.placed;
  as_fresh.placed_count = plan.placed.size();
  for (const auto& p : plan.placed) {
    as_fresh.placed_area += p.area;
    // The checker needs a sheet of known size, so an open strip is widened to the rightmost
    // placement. A width that was given is not reduced.
    request.gw = std::max(request.gw, p.x + p.w);
  }
  if (request.gw == 0) request.gw = 1;
  if (plan.used_w != detail::largest_right_edge(plan.placed)) return "usedW is not the right edge";
  // The shared checker accepts a plan that leaves items out, so completeness has to be tested
  // here.
  if (plan.placed.size() != request.items.size()) return "not every item placed";
  return testing::plan_fault(request, as_fresh);
}

TEST(FullnestClassic, SearchesUntilItsTimeAndKeepsItsBestPlan) {
  const fresh::Request request = strip_of(30, 0);
  const Outcome outcome = run(request, 0.4);
  ASSERT_TRUE(outcome.stats) << outcome.stats.error();
  const Stats& stats = *outcome.stats;
  ASSERT_TRUE(stats.best);
  EXPECT_EQ(plan_fault(request, *stats.best), "");
  EXPECT_EQ(stats.fresh_layouts, stats.completed);
  EXPECT_GE(stats.completed, 1u);
  EXPECT_GT(stats.repair_attempts, 0u);
  EXPECT_LE(stats.repair_accepted, stats.repair_attempts);
  EXPECT_EQ(stats.best->signature, detail::plan_signature(*stats.best));

  // Every best event improves on the one before, and the last is the answer's.
  ASSERT_FALSE(outcome.bests.empty());
  // Neighbouring events are compared with plan_better, so sending the same plan twice would fail
  // too.
  for (std::size_t i = 1; i < outcome.bests.size(); ++i)
    EXPECT_TRUE(plan_better(*outcome.bests[i].best, *outcome.bests[i - 1].best)) << i;
  EXPECT_EQ(models::fullnest_classic::write_classic_plan(*outcome.bests.back().best),
            models::fullnest_classic::write_classic_plan(*stats.best));
  for (const Stats& best : outcome.bests) EXPECT_EQ(plan_fault(request, *best.best), "");

  // Partial plans come from the first layout of worker 0 only; the last one is complete.
  ASSERT_FALSE(outcome.partials.empty());
  EXPECT_TRUE(outcome.partials.back().complete);
  EXPECT_EQ(outcome.partials.back().placed.size(), request.items.size());
  for (std::size_t i = 0; i + 1 < outcome.partials.size(); ++i) EXPECT_FALSE(outcome.partials[i].complete);
  EXPECT_TRUE(run(strip_of(30, 1), 0.05).partials.empty());
}

TEST(FullnestClassic, TimeLimitsAndTheStripBound) {
  // Zero, negative and non-finite times are refused, and so is 1800.5; the run below shows that
  // 1800 itself is accepted.
  for (const double seconds : {0.0, -1.0, 1800.5, double{NAN}, double{INFINITY}})
    EXPECT_EQ(run(strip_of(3, 0), seconds).stats.error(), "Invalid RARO DODI time limit") << seconds;
  // No items: one empty plan, and every later fresh plan has the same empty signature.
  const Outcome empty = run(strip_of(0, 0), 1800);
  ASSERT_TRUE(empty.stats);
  // The search ends by itself long before the 1800 seconds, so the counts are exact: 16,667 fresh
  // layouts and five repair attempts for each, 83,335 in all. None is accepted, as every plan is
  // equally empty.
  EXPECT_EQ(models::fullnest_classic::write_classic_stats(*empty.stats),
            R"({"type":"done","best":{"placed":[],"usedW":0,"tests":0,"run":0,"kind":"fresh","complete":true,)"
            R"("frontier":null,"_sig":""},"completed":16667,"totalTests":0,"workerIndex":0,"freshLayouts":16667,)"
            R"("repairAttempts":83335,"repairAccepted":0})");

  // Each item is one pixel high and 32,000 wide apart from the last, whose width sets the total
  // exactly.
  auto wide_items = [](std::size_t count, std::int32_t last_width) {
    fresh::Request request = testing::sheet_request(0, 1, 3);
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t w = i + 1 == count ? static_cast<std::size_t>(last_width) : 32000;
      request.items.push_back(item_of(i, 1, {block(w, 1)}, 0));
    }
    return request;
  };
  // 500 × 32,000 is 16,000,000 and passes; one pixel more is refused. The tiny time limit keeps
  // the accepted case short, so only the success is checked and not a plan.
  EXPECT_TRUE(run(wide_items(500, 32000), 1e-9).stats);
  EXPECT_EQ(run(wide_items(500, 32001), 1e-9).stats.error(), "RARO DODI strip width limit exceeded");
}

TEST(FullnestClassic, FirstLayoutOfWorkerZeroIgnoresTheClock) {
  // One millisecond may be too short for a layout, but worker 0 still has to return one. Worker 1
  // gets no such promise: running out of time is a success without a best plan.
  const Outcome first = run(strip_of(12, 0), 0.001);
  ASSERT_TRUE(first.stats);
  EXPECT_TRUE(first.stats->best);
  EXPECT_GE(first.stats->completed, 1u);
  const Outcome other = run(strip_of(12, 1), 1e-9);
  ASSERT_TRUE(other.stats);
  EXPECT_FALSE(other.stats->best);

  // An item taller than the strip in every variant: no layout completes.
  fresh::Request tall = strip_of(4, 0, 8);
  // The strip is 8 high and the generated items are at most 7 in either direction, so only this
  // item, 9 or 10 high, prevents a complete layout.
  tall.items.push_back(item_of(999, 1, {block(1, 9), block(1, 10)}, 0));
  const Outcome none = run(tall, 0.05);
  ASSERT_TRUE(none.stats);
  EXPECT_FALSE(none.stats->best);
  EXPECT_EQ(none.stats->completed, 0u);
}

TEST(FullnestClassic, FixedWidthFrontierIsZeroAndStopsAreAnswered) {
  const Outcome sheet = run(strip_of(10, 2, 30, 60), 0.05);
  ASSERT_TRUE(sheet.stats && sheet.stats->best);
  EXPECT_EQ(sheet.stats->best->frontier, 0);

  const CancelFlag stopped{true};
  EXPECT_EQ(run(strip_of(3, 0), 1, stopped).stats.error(), "RARO DODI stopped");
  // The flag is set from another thread after 50 milliseconds, far inside the 30 second limit. The
  // answer is then an error, even if layouts were already completed.
  CancelFlag stop{false};
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    stop = true;
  });
  const Outcome stopped_run = run(strip_of(40, 0), 30, stop);
  // The thread must be joined before it is destroyed, and it refers to the local flag until it
  // ends.
  stopper.join();
  EXPECT_EQ(stopped_run.stats.error(), "RARO DODI stopped");
}

TEST(ClassicRepair, RemovalCountsAndWindows) {
  struct Case {
    std::uint64_t mode;
    std::int64_t n;
    std::int64_t count, window;
  };
  // In each row the window is at least as large as the count and smaller than n, so some items
  // stay outside it. The count grows far more slowly than n: mode 4 gives 1 for 10 items, 4 for
  // 100 and 5 for 400.
  const Case cases[] = {{0, 3, 2, 2},   {4, 100, 4, 9}, {4, 10, 1, 2},  {2, 200, 14, 45},
                        {1, 50, 6, 13}, {3, 5, 2, 4},   {4, 400, 5, 11}};
  for (const Case& c : cases) {
    const auto removal = detail::repair_removal(c.mode, c.n);
    EXPECT_EQ(removal.count, c.count) << c.mode << " " << c.n;
    EXPECT_EQ(removal.window, c.window) << c.mode << " " << c.n;
  }
}

TEST(ClassicPlanRecords, PartialAndBestEvents) {
  Plan plan;
  // The last value, 30, is the area, which the partial event leaves out. The used width of 8 is
  // the right edge, 3 + 5.
  plan.placed = {{7, 1, 3, 4, 5, 6, 90, 30}};
  plan.used_w = 8;
  plan.tests = 11;
  EXPECT_EQ(
      models::fullnest_classic::write_classic_partial_event(plan),
      R"({"type":"partial","plan":{"placed":[{"itemIndex":7,"variantIndex":1,"x":3,"y":4,"w":5,"h":6,"angle":90.0}],)"
      R"("usedW":8,"tests":11,"run":0,"complete":true}})");
  // Without a best plan the event writes null under "plan", whereas the final answer names that
  // field "best".
  Stats stats;
  stats.worker_index = 2;
  EXPECT_EQ(models::fullnest_classic::write_classic_best_event(stats),
            R"({"type":"best","plan":null,"completed":0,"totalTests":0,"workerIndex":2,"freshLayouts":0,)"
            R"("repairAttempts":0,"repairAccepted":0})");
}

}  // namespace
}  // namespace brennholt::raster
