// Raster nesting benchmarks:
//  - the fast estimate of one sheet: six fresh RARO DODI jobs (workers 0 to 5) run in
//    parallel, 300 letter-like items turned in steps of 45 degrees (8 angles, the workbench's
//    default) or 90 degrees (4 angles) on a 2050 × 1525 mm sheet at 0.5 mm per pixel, 2 mm
//    gap; wall time and row scans ("position tests") per second. The workbench's target asks
//    for the six jobs at 45 degrees in at most 2.5 s on two cores: run pinned, e.g.
//    taskset -c 0,1 brennholt_raster_bench --benchmark_filter=Fresh;
//  - one of those jobs alone at 45 degrees (workers 0 and 3), for profiling;
//  - one job in an irregular container (an elliptic offcut, 150 of the letters) with the
//    remnant search;
//  - part masks of an 8000 × 6000 letter with radius 20;
//  - the container raster of a 7000 × 7000 irregular outline with radius 50.
//
// Prints the figures and writes them as JSON to results/raster.json unless
// --benchmark_out is given; Google Benchmark's own flags apply too.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "bench/raster/fresh_requests.hpp"
#include "bench/raster/letters.hpp"
#include "nesting/raster/container_prepare.hpp"
#include "nesting/raster/fullnest_fresh.hpp"
#include "nesting/raster/part_masks.hpp"
#include "common/json_results_main.hpp"

namespace {

using namespace brennholt;
namespace fresh = models::fullnest_fresh;

constexpr int kJobs = 6;

const raster::CancelFlag kRunning{false};

// The sheet request of one rotation step, built once.
const fresh::Request& sheet_request(std::int64_t angle_step) {
  static const fresh::Request quarters = bench::letters_sheet_request(90);
  static const fresh::Request eighths = bench::letters_sheet_request(45);
  return angle_step == 45 ? eighths : quarters;
}

// The six jobs of one sheet, in parallel as the program's blocking pool runs them; the
// argument is the rotation step in degrees.
void BM_SixFreshJobsOneSheet(benchmark::State& state) {
  const fresh::Request& base = sheet_request(state.range(0));
  std::uint64_t tests = 0;
  std::size_t fewest = base.items.size(), most = 0;
  for (auto _ : state) {
    std::vector<std::expected<fresh::FreshPlan, std::string>> plans(kJobs);
    std::vector<std::thread> jobs;
    for (int worker = 0; worker < kJobs; ++worker)
      jobs.emplace_back([&, worker] {
        fresh::Request request = base;
        request.worker_index = static_cast<std::uint64_t>(worker);
        request.seed = static_cast<std::uint32_t>(17 + worker);
        plans[static_cast<std::size_t>(worker)] = raster::run_fullnest_fresh(std::move(request), kRunning, {});
      });
    for (std::thread& job : jobs) job.join();
    for (const auto& plan : plans) {
      if (!plan) {
        state.SkipWithError(plan.error().c_str());
        return;
      }
      tests += plan->tests;
      fewest = std::min(fewest, plan->placed.size());
      most = std::max(most, plan->placed.size());
    }
  }
  state.counters["position_tests_per_s"] = benchmark::Counter(static_cast<double>(tests), benchmark::Counter::kIsRate);
  state.counters["tests_per_sheet"] = static_cast<double>(tests) / static_cast<double>(state.iterations());
  state.counters["placed_fewest"] = static_cast<double>(fewest);
  state.counters["placed_most"] = static_cast<double>(most);
}
BENCHMARK(BM_SixFreshJobsOneSheet)
    ->ArgName("angle_step")
    ->Arg(45)
    ->Arg(90)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// One job alone at 45 degrees (workers 0 and 3), for profiling.
void BM_OneFreshJob(benchmark::State& state) {
  const fresh::Request& base = sheet_request(45);
  std::uint64_t tests = 0;
  for (auto _ : state) {
    fresh::Request request = base;
    request.worker_index = static_cast<std::uint64_t>(state.range(0));
    auto plan = raster::run_fullnest_fresh(std::move(request), kRunning, {});
    if (!plan) {
      state.SkipWithError(plan.error().c_str());
      return;
    }
    tests += plan->tests;
    state.counters["placed"] = static_cast<double>(plan->placed.size());
  }
  state.counters["position_tests_per_s"] = benchmark::Counter(static_cast<double>(tests), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OneFreshJob)->ArgName("worker")->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_FreshJobInContainerWithRemnantSearch(benchmark::State& state) {
  const fresh::Request request = bench::letters_container_request(150);
  std::uint64_t tests = 0;
  for (auto _ : state) {
    auto plan = raster::run_fullnest_fresh(request, kRunning, {});
    if (!plan) {
      state.SkipWithError(plan.error().c_str());
      return;
    }
    tests += plan->tests;
    state.counters["placed"] = static_cast<double>(plan->placed.size());
    state.counters["remnant_moves"] = static_cast<double>(plan->remnant_moves.value_or(0));
  }
  state.counters["position_tests_per_s"] = benchmark::Counter(static_cast<double>(tests), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FreshJobInContainerWithRemnantSearch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_PartMasks8000x6000(benchmark::State& state) {
  const bench::Glyph glyph = bench::letter(1, 6000);  // a B: two enclosed counters
  models::PartMasksRequest request{8000, 6000, 20, {}};
  for (std::int32_t y = 0; y < 6000; ++y) {
    std::vector<models::Run> row;
    for (const models::Run& run : glyph.rows.row(static_cast<std::size_t>(y)))
      row.push_back({run.start + 1000, run.end + 1000});
    request.source.add_row(row);
  }
  for (auto _ : state) {
    auto masks = raster::build_part_masks(request, kRunning);
    if (!masks) {
      state.SkipWithError(masks.error().c_str());
      return;
    }
    state.counters["hole_pixels"] = static_cast<double>(masks->hole_pixels);
  }
}
BENCHMARK(BM_PartMasks8000x6000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ContainerPrepare7000(benchmark::State& state) {
  // An offcut: a wavy disc with a notch, so that rows hold several allowed runs.
  models::ContainerPrepareRequest request{7000, 7000, 50, {}};
  for (std::int32_t y = 0; y < 7000; ++y) {
    std::vector<models::Run> row;
    const double dy = (y - 3500) / 3400.0;
    if (std::fabs(dy) < 1) {
      const double half = 3400 * std::sqrt(1 - dy * dy) * (0.9 + 0.1 * std::sin(y / 97.0));
      const auto left = static_cast<std::int32_t>(3500 - half), right = static_cast<std::int32_t>(3500 + half);
      if (y > 3000 && y < 4000 && right - left > 2400) {
        row.push_back({std::max(0, left), 3300});
        row.push_back({3700, std::min(6999, right)});
      } else {
        row.push_back({std::max(0, left), std::min(6999, right)});
      }
    }
    request.allowed_runs.add_row(row);
  }
  for (auto _ : state) {
    auto raster = raster::prepare_container_raster(request);
    if (!raster) {
      state.SkipWithError(raster.error().c_str());
      return;
    }
    state.counters["allowed_cells"] = static_cast<double>(raster->allowed_count);
  }
}
BENCHMARK(BM_ContainerPrepare7000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return brennholt::bench::run_benchmarks_writing_json(argc, argv, BRENNHOLT_BENCH_RESULTS);
}
