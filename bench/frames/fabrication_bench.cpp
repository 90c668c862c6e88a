// Benchmarks of the fabrication commands (registered into brennholt_frames_bench):
//  - the contour analysis of a noisy circle of 2,000,000 points; target: under 1 s;
//  - the traces of one letter: 500,000 centreline points in four wavy strokes from the
//    rail's face outwards, inside an outline of 200,000 points (its graph is built, and then
//    its runs pass the command's 1,000,000 points with the letter's: "Invalid frame trace
//    points"), and the same letter with 300,000 centreline points, which is answered; target:
//    under 1 s;
//  - one round of the support chain with a state of 500 nodes: the request read from its
//    JSON, the answer taken, the next span fitted and the reply written; target: under 5 ms:
//    taskset -c 0,1 brennholt_frames_bench --benchmark_filter='Analysis|Traces|ChainRound'.

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <string>

#include "frames/frame_analysis.hpp"
#include "frames/frame_chain.hpp"
#include "frames/frame_traces.hpp"
#include "records/record_reader.hpp"
#include "records/record_writer.hpp"

namespace {

using namespace brennholt;
using frames::Point;
using frames::Ring;

// A circle of radius 10 m whose points stray up to ±0.3 mm, reproducibly.
Ring noisy_circle(std::size_t n) {
  Ring ring;
  ring.reserve(n);
  std::uint32_t seed = 20261217;
  for (std::size_t i = 0; i < n; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const double noise = 0.6 * (seed / 4294967296.0 - 0.5);
    const double a = 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n);
    ring.push_back({(10'000 + noise) * std::cos(a), (10'000 + noise) * std::sin(a)});
  }
  return ring;
}

void BM_AnalysisOfANoisyCircle(benchmark::State& state) {
  const models::frame_analysis::Request request{{{noisy_circle(2'000'000)}}};
  std::string outcome;
  std::size_t kept = 0;
  for (auto _ : state) {
    std::atomic<bool> stop{false};
    auto answer = frames::run_frame_analysis(request, stop);
    outcome = answer ? "answer" : answer.error();
    kept = answer ? (*answer)[0][0].size() : 0;
    benchmark::DoNotOptimize(answer);
  }
  state.SetLabel(outcome);
  state.counters["kept_points"] = static_cast<double>(kept);
}
BENCHMARK(BM_AnalysisOfANoisyCircle)->Unit(benchmark::kMillisecond)->UseRealTime();

// A letter beyond the bottom rail's face at y = 0: a disc of 200,000 outline points around
// four wavy strokes of `points` each, running 400 mm down from the face.
models::frame_traces::Request traces_request(int points) {
  models::frame_traces::Prepare prepare;
  prepare.width = 20;
  prepare.sign = 1;
  Ring outline;
  for (int i = 0; i < 200'000; ++i) {
    const double a = 2 * std::numbers::pi * i / 200'000;
    outline.push_back({500 * std::cos(a), 250 + 500 * std::sin(a)});
  }
  prepare.polys = {outline};
  for (int s = 0; s < 4; ++s) {
    Ring stroke;
    for (int i = 0; i < points; ++i) {
      const double t = i / static_cast<double>(points);
      stroke.push_back({-150 + 100.0 * s + 8 * std::sin(40 * t), -10 + 410 * t});
    }
    prepare.lines.push_back(std::move(stroke));
  }
  models::frame_traces::Request request;
  request.items.push_back({{}, 0, {-600, 600}, std::move(prepare)});
  return request;
}

void BM_TracesOfALargeLetter(benchmark::State& state) {
  const models::frame_traces::Request request = traces_request(static_cast<int>(state.range(0)) / 4);
  std::string outcome;
  double reach = 0;
  for (auto _ : state) {
    std::atomic<bool> stop{false};
    auto answer = frames::run_frame_traces(request, stop);
    outcome = answer ? "answer" : answer.error();
    reach = answer && !(*answer)[0].empty() ? (*answer)[0][0].maximum : 0;
    benchmark::DoNotOptimize(answer);
  }
  state.SetLabel(outcome);
  state.counters["maximum_mm"] = reach;
}
BENCHMARK(BM_TracesOfALargeLetter)->Arg(500'000)->Arg(300'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// 500 nodes 1 mm apart down a stroke behind a letter, the search standing at j = 400 with the
// span (100, 400) pending: the round takes its cost and fits the span (101, 400).
std::string chain_round_request() {
  nlohmann::json nodes = nlohmann::json::array(), dp = nlohmann::json::array();
  for (int k = 0; k < 500; ++k) {
    nodes.push_back({{"x", 0.3 * std::sin(k * 0.1)}, {"y", k}});
    if (k == 0) dp.push_back({{"count", 0}, {"cost", 0}, {"parent", 0}});
    else if (k < 400) dp.push_back({{"count", 1 + k / 100}, {"cost", 0.5 * (k / 100)}, {"parent", k - 1}});
    else dp.push_back(nullptr);
  }
  const nlohmann::json letter = {{{-30, -10}, {30, -10}, {30, 510}, {-30, 510}}};
  return nlohmann::json{{"nodes", nodes},
                        {"width", 20},
                        {"polys", letter},
                        {"exactPolys", letter},
                        {"drilling", {{"diameterMm", 4}, {"edgeMm", 2}, {"frameEdgeMm", 3}}},
                        {"state", {{"i", 100}, {"j", 400}, {"dp", dp}, {"pending", {100, 400}}}},
                        {"answer", {{"span", {100, 400}}, {"cost", 1.0}}}}
      .dump();
}

void BM_ChainRound(benchmark::State& state) {
  const std::string text = chain_round_request();
  std::string outcome;
  std::size_t written = 0;
  for (auto _ : state) {
    std::atomic<bool> stop{false};
    auto request = models::read_record<models::frame_chain::Request>(text);
    if (!request) {
      outcome = request.error();
      break;
    }
    auto reply = frames::run_frame_chain(*request, stop);
    outcome = reply ? "asks (" + std::to_string((*reply->span)[0]) + "," + std::to_string((*reply->span)[1]) + ")"
                    : reply.error();
    written = reply ? models::write_json(*reply).size() : 0;
    benchmark::DoNotOptimize(written);
  }
  state.SetLabel(outcome);
  state.counters["reply_bytes"] = static_cast<double>(written);
}
BENCHMARK(BM_ChainRound)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
