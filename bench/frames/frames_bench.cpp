// Frame command benchmarks:
//  - the rails mode at its limits: 100 candidate heights × 50 letter groups with 20 points on
//    each row (the request's 200,000 rail points), and 10 heights × 50 groups with 200
//    points a row; run to its answer or to the work limit. Reports the work steps counted
//    and the steps per second; the target is 60 million a second, so that the worst rails
//    request (100,000,000 steps) ends within 2 s on two cores:
//    taskset -c 0,1 brennholt_frames_bench --benchmark_filter=Rails;
//  - the clearance of a point in a letter of 200,000 ring points (one step per edge for
//    each in-ring test and per edge for the distances);
//  - drilling 5,000 one-metre members across a letter of 200,000 ring points (profile 40,
//    Ø4) to the answer or the work limit; target: 100,000,000 drilling steps within 1.5 s;
//  - the frame shape's union of 102 tubes (two posts, 100 braces) and 500 overhang supports;
//    target: under 50 ms;
//  - the stop latency of a pathological union (two self-crossing stars): the time from the
//    stop flag to the answer; target: within 10 ms;
//  - the junction sweep over 1,000 crossing paths of 500 points each, to the answer or the
//    work limit; target: under 0.5 s;
//  - the candidates mode for the letters H, O, L and T of the lettering fixture, 100 copies
//    of each, on 20 rail queries; target: under 1 s.
//
// Prints the figures and writes them as JSON to results/frames.json unless --benchmark_out
// is given; Google Benchmark's own flags apply too.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <string>
#include <thread>

#include "bench/frames/lettering.hpp"
#include "common/json_results_main.hpp"
#include "frames/frame_candidates.hpp"
#include "frames/path_junctions.hpp"
#include "frames/frame_boolean.hpp"
#include "frames/frame_drilling.hpp"
#include "frames/frame_shape.hpp"
#include "frames/rail_placement.hpp"
#include "frames/ring_clearance.hpp"

namespace {

using namespace brennholt;
namespace rails = models::frame_rails;

// Candidates as the candidates mode gives them: along each letter's width at one height,
// every fifth a free end, every third an anchor, the others terminals or plain.
rails::Row letter_row(double left, double y, int count) {
  rails::Row row;
  for (int i = 0; i < count; ++i) {
    rails::FlaggedPoint p{left + 6.0 * i + 0.37 * (i % 7), y, nlohmann::json::object()};
    if (i % 5 == 0) p.keys = {{"freeEnd", true}, {"anchor", true}, {"terminal", true}, {"endDistance", i % 11}};
    else if (i % 3 == 0) p.keys = {{"anchor", true}, {"terminal", true}};
    else if (i % 2 == 0) p.keys = {{"terminal", true}};
    (i % 4 == 1 ? row.extra : row.points).push_back(std::move(p));
  }
  return row;
}

rails::Rails rails_request(int heights, int groups, int per_row) {
  rails::Rails request;
  request.spacing = {4.2, 50};
  request.profile = 40;
  request.bounds_y = 0;
  request.bounds_height = 1000;
  request.automatic = true;
  for (int g = 0; g < groups; ++g) request.groups.push_back({3, 1 + static_cast<std::size_t>(g % 4)});
  for (int h = 0; h < heights; ++h) {
    rails::RailRow row;
    row.y = 20 + 960.0 * h / std::max(heights - 1, 1);
    for (int g = 0; g < groups; ++g) {
      const double left = 1500.0 * g;
      row.top.push_back(letter_row(left, row.y - 3, per_row));
      row.bottom.push_back(letter_row(left + 1, row.y + 3, per_row));
    }
    request.candidates.push_back(std::move(row));
  }
  return request;
}

void BM_RailsAtLimits(benchmark::State& state) {
  const rails::Rails request =
      rails_request(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
  std::uint64_t steps = 0;
  bool limit = false;
  for (auto _ : state) {
    std::atomic<bool> stop{false};
    frames::FrameWorkBudget budget(stop);
    std::uint64_t rail_points = 0;
    auto answer = frames::run_rail_placement(request, budget, rail_points);
    if (!answer && answer.error() != frames::kFrameWorkLimitText) state.SkipWithError(answer.error().c_str());
    limit = !answer;
    steps = budget.counter();
    benchmark::DoNotOptimize(answer);
  }
  state.counters["work_steps"] = static_cast<double>(steps);
  state.counters["steps_per_s"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["work_limit"] = limit ? 1 : 0;
}
BENCHMARK(BM_RailsAtLimits)->Args({100, 50, 20})->Args({10, 50, 200})->Unit(benchmark::kMillisecond)->UseRealTime();

// A letter O of 200,000 ring points: an outline of 150,000 and a counter of 50,000.
frames::Rings letter_o() {
  auto circle = [](int n, double r) {
    frames::Ring ring;
    for (int i = 0; i < n; ++i) {
      const double a = 2 * std::numbers::pi * i / n;
      ring.push_back({500 + r * std::cos(a) * (1 + 0.01 * std::sin(40 * a)), 500 + r * std::sin(a)});
    }
    return ring;
  };
  return {circle(150'000, 400), circle(50'000, 200)};
}

void BM_RingClearance(benchmark::State& state) {
  const frames::Rings letter = letter_o();
  std::uint64_t steps = 0;
  double clearance = 0;
  for (auto _ : state) {
    std::atomic<bool> stop{false};
    frames::FrameWorkBudget budget(stop);
    auto measured = frames::ring_clearance({500, 190}, letter, budget);
    clearance = measured.value_or(-2);
    steps = budget.counter();
    benchmark::DoNotOptimize(measured);
  }
  state.counters["clearance_mm"] = clearance;
  state.counters["work_steps"] = static_cast<double>(steps);
  state.counters["steps_per_s"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_RingClearance)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_DrillingAcrossALargeLetter(benchmark::State& state) {
  models::frame_drilling::Request request;
  auto& item = request.items.emplace_back();
  item.polys = letter_o();
  item.diameter_mm = 4;
  item.edge_mm = 2;
  item.profile_mm = 40;
  item.frame_edge_mm = 3;
  for (int i = 0; i < 5000; ++i) {
    const double y = 120 + 0.15 * i;
    item.segments.push_back({{0, y}, {1000, y}, {{{0, y - 20}, {1000, y - 20}, {1000, y + 20}, {0, y + 20}}}});
  }
  std::string outcome;
  for (auto _ : state) {
    std::atomic<bool> stop{false};
    auto answer = frames::run_frame_drilling(request, stop);
    outcome = answer ? "answer" : answer.error();
    benchmark::DoNotOptimize(answer);
  }
  // Every answer or failure here spends the whole budget.
  state.counters["work_limit"] = outcome == frames::kFrameWorkLimitText ? 1 : 0;
  state.counters["steps_per_s"] =
      benchmark::Counter(static_cast<double>(frames::kFrameWorkLimit), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DrillingAcrossALargeLetter)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ShapeUnion(benchmark::State& state) {
  models::frame_rails::ShapeRequest request;
  request.bounds = {0, 0, 5000, 600};
  request.rows = {100, 500};
  request.width = 40;
  request.extension = 50;
  request.sides = nlohmann::json::object();
  for (int i = 0; i < 100; ++i)
    request.braces.push_back({{"topX", 100 + 48 * i}, {"bottomX", 110 + 48 * i + (i % 3) * 20}, {"id", i}});
  for (int i = 0; i < 500; ++i) {
    const double x = 10 + 9.9 * i;
    const double top = i % 2 == 0 ? 20 : 520;
    request.overhangs.push_back({{"poly", {{x, top}, {x + 8, top}, {x + 8, top + 70}, {x, top + 70}}}});
  }
  std::size_t polygons = 0;
  for (auto _ : state) {
    std::atomic<bool> stop{false};
    frames::FrameWorkBudget budget(stop);
    auto answer = frames::build_frame_shape(request, budget);
    if (!answer) state.SkipWithError(answer.error().c_str());
    else polygons = answer->polys.size();
    benchmark::DoNotOptimize(answer);
  }
  state.counters["outline_polygons"] = static_cast<double>(polygons);
}
BENCHMARK(BM_ShapeUnion)->Unit(benchmark::kMillisecond)->UseRealTime();

// Two stars whose every edge crosses most of the others.
frames::Rings crossing_stars(int tips) {
  auto ring = [tips](double cx, double turn) {
    frames::Ring r;
    const int n = 2 * tips + 1;
    for (int i = 0; i < n; ++i) {
      const double a = turn + 2 * std::numbers::pi * (static_cast<double>(i) * tips) / n;
      r.push_back({cx + 500 * std::cos(a), 500 * std::sin(a)});
    }
    return r;
  };
  return {ring(0, 0), ring(200, 0.01)};
}

void BM_StopLatencyOfAPathologicalUnion(benchmark::State& state) {
  const frames::Rings stars = crossing_stars(3000);
  using Clock = std::chrono::steady_clock;
  double worst_ms = 0;
  std::string outcome;
  for (auto _ : state) {
    std::atomic<bool> stop{false};
    frames::FrameWorkBudget budget(stop);
    Clock::time_point stopped_at;
    std::thread stopper([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      stopped_at = Clock::now();
      stop = true;
    });
    auto answer = frames::frame_boolean(stars, {}, frames::BooleanOperation::union_of, false, budget);
    const auto ended = Clock::now();
    stopper.join();
    outcome = answer ? "answer" : answer.error();
    const double latency = std::chrono::duration<double, std::milli>(ended - stopped_at).count();
    worst_ms = std::max(worst_ms, latency);
    state.SetIterationTime(latency / 1000);
  }
  if (outcome != "stopped") state.SkipWithError(("not stopped: " + outcome).c_str());
  state.counters["worst_ms"] = worst_ms;
}
BENCHMARK(BM_StopLatencyOfAPathologicalUnion)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// 500 wavy paths across and 500 down a 1000 mm square, 500 points each: every path crosses
// every path of the other kind.
void BM_JunctionSweep(benchmark::State& state) {
  std::vector<frames::Ring> paths;
  for (int p = 0; p < 1000; ++p) {
    frames::Ring ring;
    const double offset = 1 + 998.0 * (p % 500) / 500;
    for (int i = 0; i < 500; ++i) {
      const double along = 1000.0 * i / 499;
      const double wave = 0.7 * std::sin(i * 0.37 + p);
      ring.push_back(p < 500 ? frames::Point{along, offset + wave} : frames::Point{offset + wave, along});
    }
    paths.push_back(std::move(ring));
  }
  std::vector<const frames::Ring*> pointers;
  for (const frames::Ring& ring : paths) pointers.push_back(&ring);
  std::string outcome;
  std::uint64_t steps = 0;
  std::size_t nodes = 0;
  for (auto _ : state) {
    std::atomic<bool> stop{false};
    frames::FrameWorkBudget budget(stop);
    auto found = frames::find_path_junctions(pointers, true, budget);
    outcome = found ? "answer" : found.error();
    nodes = found ? found->size() : 0;
    steps = budget.counter();
    benchmark::DoNotOptimize(found);
  }
  state.counters["work_limit"] = outcome == frames::kFrameWorkLimitText ? 1 : 0;
  state.counters["nodes"] = static_cast<double>(nodes);
  state.counters["steps_per_s"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_JunctionSweep)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CandidatesMode(benchmark::State& state) {
  models::frame_rails::CandidateRequest request;
  request.diameter = 4;
  request.edge = 2;
  request.step = 100;
  request.profile = 40;
  request.frame_edge = 3;
  request.minimum = 10;
  for (const bench::FrameLetter& letter : bench::lettering_letters()) {
    models::frame_rails::CandidateGroup group{{letter.box, letter.polys}, {}, letter.lines};
    // 100 copies along the rails, each with its own bounds.
    for (int c = 0; c < 100; ++c) {
      const double dx = 1200.0 * c, dy = 0;
      models::Polylines moved = letter.polys;
      for (auto& ring : moved)
        for (auto& p : ring) p = {p.x + dx, p.y + dy};
      group.parts.push_back({{letter.box.x + dx, letter.box.y + dy, letter.box.width, letter.box.height}, moved});
    }
    request.groups.push_back(std::move(group));
  }
  for (int q = 0; q < 20; ++q) request.queries.push_back({45 + 5.0 * q, 0, 200000});
  std::size_t points = 0;
  std::string outcome;
  for (auto _ : state) {
    std::atomic<bool> stop{false};
    frames::FrameWorkBudget budget(stop);
    auto rows = frames::run_frame_candidates(request, budget);
    outcome = rows ? "answer" : rows.error();
    points = 0;
    if (rows)
      for (const auto& query : rows->rows)
        for (const auto& row : query) points += row.points.size() + row.extra.size();
    benchmark::DoNotOptimize(rows);
  }
  if (outcome != "answer") state.SkipWithError(outcome.c_str());
  state.counters["candidate_points"] = static_cast<double>(points);
}
BENCHMARK(BM_CandidatesMode)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return brennholt::bench::run_benchmarks_writing_json(argc, argv, BRENNHOLT_BENCH_RESULTS); }
