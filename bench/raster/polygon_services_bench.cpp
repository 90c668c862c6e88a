// Benchmarks of the polygon services around the nesting runs:
//  - the gap audit of 2,000 proxies of 200 points, packed 4 mm apart (target gap 4 mm, so
//    every neighbour pair is measured edge against edge);
//  - the polygon preflight of a clean 20,000-point outline, and of a 20,000-point comb whose
//    teeth span the whole outline (every edge pair compared);
//  - the convex hull of 2,000,000 points (a proxy of many components);
//  - copy identity over 5,000 letter shapes, mostly rotated copies of 52 distinct ones;
//  - stop latency: the time from raising the cancel flag to the answer, for the preflight
//    of 100,000 points, the audit of 10,000 parts, copy identity at its work limit and a
//    classic RARO DODI run.
// The targets ask each of the first four for under 1 s on two cores: run pinned, e.g.
//   taskset -c 0,1 brennholt_polygon_bench
// Prints the figures and writes them as JSON to results/polygon_services.json unless
// --benchmark_out is given.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/raster/fresh_requests.hpp"
#include "nesting/raster/copy_identity.hpp"
#include "nesting/raster/fullnest_classic.hpp"
#include "nesting/raster/gap_audit.hpp"
#include "nesting/raster/polygon_preflight.hpp"
#include "nesting/raster/proxy_polygon.hpp"
#include "common/json_results_main.hpp"

namespace {

using namespace brennholt;
using models::PointPair;
using Points = std::vector<PointPair>;
using Clock = std::chrono::steady_clock;

const raster::CancelFlag kRunning{false};

// A ring of `n` points around (cx, cy): a circle of radius r, or with `lobes` waves of ±10 %.
Points blob(std::size_t n, double cx, double cy, double r, int lobes) {
  Points ring;
  ring.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double angle = 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n);
    const double radius = r * (1 + 0.1 * std::sin(lobes * angle));
    ring.push_back({cx + radius * std::cos(angle), cy + radius * std::sin(angle)});
  }
  return ring;
}

// Teeth from y = 1 to y = height, closed along y = 0: simple, but no edge is short.
Points comb(std::size_t n) {
  Points ring{{0, 0}};
  const double height = static_cast<double>(n);
  for (std::size_t i = 0; ring.size() + 3 <= n; ++i) {
    ring.push_back({2.0 * static_cast<double>(i) + 1, height});
    ring.push_back({2.0 * static_cast<double>(i) + 2, 1});
  }
  ring.push_back({ring.back().x, 0});
  return ring;
}

void BM_GapAudit2000Proxies(benchmark::State& state) {
  // 50 × 40 circles of radius 10, centres 24 mm apart: 4 mm between neighbours.
  models::gap_audit::Request request{{}, 4, 0, 0, 1000};
  for (std::size_t i = 0; i < 2000; ++i) {
    const double cx = 12 + 24.0 * static_cast<double>(i % 50), cy = 12 + 24.0 * static_cast<double>(i / 50);
    Points ring = blob(200, cx, cy, 10, 0);
    request.placed.push_back({std::move(ring), i});
  }
  for (auto _ : state) {
    auto audit = raster::audit_layout_gaps(request, kRunning);
    if (!audit) return state.SkipWithError(audit.error().c_str());
    state.counters["pairs_measured"] = static_cast<double>(audit->checked);
    state.counters["min_gap_mm"] = audit->min_gap.value_or(-1);
  }
}
BENCHMARK(BM_GapAudit2000Proxies)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PreflightClean20000(benchmark::State& state) {
  const Points ring = state.range(0) == 0 ? blob(20'000, 0, 0, 500, 37) : comb(20'000);
  for (auto _ : state) {
    auto hit = raster::preflight_polygon(ring, kRunning);
    if (!hit) return state.SkipWithError(hit.error().c_str());
    if (*hit) return state.SkipWithError("the outline is not clean");
  }
}
BENCHMARK(BM_PreflightClean20000)->ArgName("comb")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Hull2000000(benchmark::State& state) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> radius(0, 1), angle(0, 2 * std::numbers::pi);
  Points points(2'000'000);
  for (PointPair& p : points) {
    const double r = 500 * std::sqrt(radius(random)), a = angle(random);
    p = {r * std::cos(a), r * std::sin(a)};
  }
  for (auto _ : state) {
    auto hull = raster::convex_hull(points, kRunning);
    if (!hull) return state.SkipWithError(hull.error().c_str());
    state.counters["hull_points"] = static_cast<double>(hull->size());
  }
}
BENCHMARK(BM_Hull2000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Letter k as the page describes a closed path of 24 cubic segments (73 points, not cyclic),
// or, for every fifth letter, a polygon of 40 corners (cyclic).
models::copy_identity::Shape letter_shape(int k, double size) {
  models::copy_identity::Shape shape;
  std::vector<std::string> roles;
  const bool polygon = k % 5 == 0;
  const int corners = polygon ? 40 : 72;
  roles.push_back(polygon ? "node:polygon:solid" : "node:path:solid");
  for (int i = 0; i < corners; ++i) {
    const double angle = 2 * std::numbers::pi * i / corners;
    const double r = size * (1 + 0.3 * std::sin((k % 7 + 2) * angle + k));
    shape.points.push_back({r * std::cos(angle), r * std::sin(angle)});
    roles.push_back(polygon || i % 3 == 2 ? "solid:E" : i % 3 == 0 ? "solid:C1" : "solid:C2");
  }
  if (!polygon) {
    shape.points.insert(shape.points.begin(), shape.points.back());
    roles.insert(roles.begin() + 1, "solid:E");
  }
  roles.push_back("closed");
  shape.cyclic = polygon;
  for (const auto& role : roles) shape.roles += role + ",";
  return shape;
}

void BM_CopyIdentity5000Letters(benchmark::State& state) {
  std::mt19937 random(11);
  std::uniform_real_distribution<double> turn(-std::numbers::pi, std::numbers::pi), move(-500, 500);
  models::copy_identity::Request request;
  for (int i = 0; i < 5000; ++i) {
    const int k = i < 52 ? i : static_cast<int>(random() % 52);
    models::copy_identity::Shape shape = letter_shape(k % 26, k < 26 ? 20 : 35);
    if (i >= 52) {
      const double a = turn(random), dx = move(random), dy = move(random);
      for (PointPair& p : shape.points)
        p = {std::cos(a) * p.x - std::sin(a) * p.y + dx, std::sin(a) * p.x + std::cos(a) * p.y + dy};
      if (shape.cyclic)  // the page may list a polygon from any corner
        std::rotate(shape.points.begin(),
                    shape.points.begin() + static_cast<std::ptrdiff_t>(random() % shape.points.size()),
                    shape.points.end());
    }
    request.shapes.push_back(std::move(shape));
  }
  for (auto _ : state) {
    auto matches = raster::match_copy_identity(request, kRunning);
    if (!matches) return state.SkipWithError(matches.error().c_str());
    std::size_t copies = 0;
    for (std::size_t i = 0; i < matches->size(); ++i) copies += (*matches)[i].base != i;
    state.counters["copies"] = static_cast<double>(copies);
  }
}
BENCHMARK(BM_CopyIdentity5000Letters)->Unit(benchmark::kMillisecond)->UseRealTime();

// The error text of an answer, or "finished".
template <class Answer>
std::string outcome(const Answer& answer) {
  return answer ? std::string("finished") : answer.error();
}

// Runs `work` on a thread, raises the flag after `delay` and measures until it answers.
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

void BM_StopLatency(benchmark::State& state) {
  const Points ring = comb(100'000);
  models::gap_audit::Request audit{{}, 2, 0, 0, 1000};
  for (std::uint64_t part = 0; part < 10'000; ++part)
    audit.placed.push_back({blob(8, 50 + static_cast<double>(part % 7), 50, 10, 0), part});
  models::copy_identity::Request circles;
  for (int i = 0; i < 8; ++i)
    circles.shapes.push_back(models::copy_identity::Shape{"ring", blob(2000, 0, 0, 10.0 * (i + 1), 0), true});
  models::fullnest_fresh::Request classic = bench::letters_sheet_request(90, 200);
  classic.gw = 0;  // an open strip

  const char* names[] = {"preflight_100000_ms", "audit_10000_ms", "copy_identity_ms", "classic_ms"};
  std::string answers[4];
  for (auto _ : state) {
    const double latency[] = {
        stop_latency_ms([&](const raster::CancelFlag& stop) { return outcome(raster::preflight_polygon(ring, stop)); },
                        std::chrono::milliseconds(200), answers[0]),
        stop_latency_ms([&](const raster::CancelFlag& stop) { return outcome(raster::audit_layout_gaps(audit, stop)); },
                        std::chrono::milliseconds(200), answers[1]),
        stop_latency_ms(
            [&](const raster::CancelFlag& stop) { return outcome(raster::match_copy_identity(circles, stop)); },
            std::chrono::milliseconds(5), answers[2]),
        stop_latency_ms(
            [&](const raster::CancelFlag& stop) {
              return outcome(raster::run_fullnest_classic({classic, 60}, stop, {}));
            },
            std::chrono::milliseconds(500), answers[3]),
    };
    for (int i = 0; i < 4; ++i) state.counters[names[i]] = latency[i];
  }
  for (const std::string& answer : answers)
    if (answer.find("stopped") == std::string::npos) return state.SkipWithError(("not stopped: " + answer).c_str());
}
BENCHMARK(BM_StopLatency)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  return brennholt::bench::run_benchmarks_writing_json(argc, argv, BRENNHOLT_BENCH_RESULTS);
}
