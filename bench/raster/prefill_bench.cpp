// PRE-FILL benchmarks:
//  - the engine on a lettering sheet of 400 parts with 40 hosts at 0.5 mm, in its fast and
//    full search: time, position tests and scan cache hits (the fast search's target: under
//    3 s in its one job on one core, e.g. taskset -c 0 brennholt_prefill_bench);
//  - host occupancy of 10,000 placements on a 7000 × 7000 frame (target: under 1 s);
//  - one scan of 5,000,000 position tests;
//  - stop latency of an engine run and of the 5,000,000-test scan: the time from raising the
//    cancel flag to the answer.
// Prints the figures and writes them as JSON to results/prefill.json unless --benchmark_out
// is given.

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <thread>

#include "bench/raster/prefill_requests.hpp"
#include "nesting/raster/host_occupancy.hpp"
#include "nesting/raster/prefill_engine.hpp"
#include "nesting/raster/prefill_scan.hpp"
#include "common/json_results_main.hpp"

namespace {

using namespace brennholt;
using Clock = std::chrono::steady_clock;

const raster::CancelFlag kRunning{false};

void BM_PrefillEngine400Parts(benchmark::State& state) {
  const bool fast = state.range(0) == 1;
  const auto request = bench::lettering_prefill_request(400, 40, fast);
  for (auto _ : state) {
    auto reply = raster::run_prefill_engine(request, kRunning, {});
    if (!reply) return state.SkipWithError(reply.error().c_str());
    state.counters["placed"] = static_cast<double>(reply->actions.size());
    state.counters["passes"] = static_cast<double>(reply->stats.passes);
    state.counters["position_tests"] = static_cast<double>(reply->stats.position_tests);
    state.counters["reused_tests"] = static_cast<double>(reply->stats.reused_position_tests.value_or(0));
    state.counters["cache_hits"] = static_cast<double>(reply->stats.scan_cache_hits.value_or(0));
    state.counters["near_misses"] = static_cast<double>(reply->stats.near_miss_count);
  }
}
BENCHMARK(BM_PrefillEngine400Parts)
    ->ArgName("fast")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// Rings of 40 to 90 pixels (about 43,000,000 cells in all), scattered over the frame.
struct Placements {
  std::vector<models::RunRows> rasters;
  std::vector<raster::OccupancyPlacement> placements;
};

Placements scattered_rings(std::size_t count, std::int32_t frame) {
  Placements out;
  std::mt19937 random(5);
  out.rasters.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::int32_t d = 40 + static_cast<std::int32_t>(random() % 51);
    models::RunRows rows;
    const double r = d / 2.0, inner = r - 6;
    for (std::int32_t y = 0; y < d; ++y) {
      rows.begin_row();
      const double dy = y + 0.5 - r;
      const double outer_half = std::sqrt(std::max(0.0, r * r - dy * dy));
      const double inner_half = std::sqrt(std::max(0.0, inner * inner - dy * dy));
      const auto a = static_cast<std::int32_t>(r - outer_half), b = static_cast<std::int32_t>(r + outer_half) - 1;
      if (b < a) continue;
      if (inner_half <= 0) {
        rows.add_run() = {a, b};
      } else {
        rows.add_run() = {a, static_cast<std::int32_t>(r - inner_half)};
        rows.add_run() = {static_cast<std::int32_t>(r + inner_half), b};
      }
    }
    out.rasters.push_back(std::move(rows));
    out.placements.push_back({static_cast<std::int32_t>(random() % static_cast<std::uint32_t>(frame)) - d / 2,
                              static_cast<std::int32_t>(random() % static_cast<std::uint32_t>(frame)) - d / 2,
                              static_cast<std::size_t>(d), static_cast<std::size_t>(d), nullptr});
  }
  for (std::size_t i = 0; i < count; ++i) out.placements[i].source = &out.rasters[i];
  return out;
}

void BM_HostOccupancy10000On7000(benchmark::State& state) {
  const Placements rings = scattered_rings(10'000, 7000);
  for (auto _ : state) {
    auto rows = raster::measure_host_occupancy(7000, 7000, rings.placements, kRunning);
    if (!rows) return state.SkipWithError(rows.error().c_str());
    std::size_t triples = 0;
    for (const auto& row : *rows) triples += row.size();
    state.counters["triples"] = static_cast<double>(triples);
  }
}
BENCHMARK(BM_HostOccupancy10000On7000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A frame of 2500 × 2000 pixels blocked everywhere but a border strip, and a ring of 40
// pixels scanned at step 1 over 2500 × 2000 positions: 5,000,000 tests, most refused at once.
models::prefill_scan::Request five_million_tests() {
  models::prefill_scan::Request request;
  request.w = 2500;
  request.h = 2000;
  request.step = 1;
  for (std::size_t y = 0; y < request.h; ++y) {
    request.blocked.begin_row();
    if (y % 97 != 0) request.blocked.add_run() = {1, 2498};
  }
  models::prefill_scan::Part ring{0, 0, 40, 40, {}};
  for (int y = 0; y < 40; ++y) {
    ring.runs.begin_row();
    if (y < 4 || y >= 36) {
      ring.runs.add_run() = {0, 39};
    } else {
      ring.runs.add_run() = {0, 3};
      ring.runs.add_run() = {36, 39};
    }
  }
  request.variants.push_back({{ring}, {{0, 0, 2499, 1999}}});
  return request;
}

void BM_Scan5000000Tests(benchmark::State& state) {
  const auto request = five_million_tests();
  for (auto _ : state) {
    auto results = raster::search_prefill_positions(request, kRunning);
    if (!results) return state.SkipWithError(results.error().c_str());
    state.counters["position_tests"] = static_cast<double>(results->front().position_tests);
  }
}
BENCHMARK(BM_Scan5000000Tests)->Unit(benchmark::kMillisecond)->UseRealTime();

template <class Work>
double stop_latency_ms(Work work, std::chrono::milliseconds delay, std::string& answer) {
  raster::CancelFlag stop{false};
  Clock::time_point raised;
  std::thread worker([&] { answer = work(stop); });
  std::this_thread::sleep_for(delay);
  raised = Clock::now();
  stop = true;
  worker.join();
  return std::chrono::duration<double, std::milli>(Clock::now() - raised).count();
}

template <class Answer>
std::string outcome(const Answer& answer) {
  return answer ? std::string("finished") : answer.error();
}

void BM_PrefillStopLatency(benchmark::State& state) {
  const auto engine = bench::lettering_prefill_request(400, 40, false);
  const auto scan = five_million_tests();
  std::string answers[2];
  for (auto _ : state) {
    state.counters["engine_ms"] = stop_latency_ms(
        [&](const raster::CancelFlag& stop) { return outcome(raster::run_prefill_engine(engine, stop, {})); },
        std::chrono::milliseconds(300), answers[0]);
    state.counters["scan_5m_ms"] = stop_latency_ms(
        [&](const raster::CancelFlag& stop) { return outcome(raster::search_prefill_positions(scan, stop)); },
        std::chrono::milliseconds(10), answers[1]);
  }
  for (const std::string& answer : answers)
    if (answer != "RARO DODI stopped") return state.SkipWithError(("not stopped: " + answer).c_str());
}
BENCHMARK(BM_PrefillStopLatency)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  return brennholt::bench::run_benchmarks_writing_json(argc, argv, BRENNHOLT_BENCH_RESULTS);
}
