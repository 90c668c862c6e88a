// Polygon construction (all checks, hull, diameter, pole), simplification and pole search on
// outlines of 500, 2,000 and 10,000 vertices, plus the two per-sample hot operations
// (re-posing a working copy, point-in-polygon). Two outline families: "traced" (a wavy
// letter-like curve flattened into short edges, as outlines come from drawings) and "spiky"
// (random radii: long crossing-prone edges, a stress case), and for construction "round" (a
// finely flattened circle: every vertex on the convex hull); the shape argument numbers them 0,
// 1 and 2. Prints the figures and writes them
// as JSON (tivver_geometry_bench_<level>.json unless --benchmark_out is given). The preparation
// of an item for a strip is measured with and without holding its height under its turns.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>

#include "tivver/geometry/modify_shape.hpp"
#include "tivver/geometry/pole_search.hpp"
#include "tivver/geometry/simple_polygon.hpp"
#include "tivver/geometry/simplify_shape.hpp"
#include "common/json_results_main.hpp"

namespace {

using namespace tivver::geometry;

enum Shape : std::int64_t { kTraced = 0, kSpiky = 1, kRound = 2, kStar = 3 };

// Star-shaped around the origin (vertices at increasing angles), so simple by construction.
std::vector<Point> outline(std::size_t n, std::int64_t shape) {
  std::mt19937 random(static_cast<unsigned>(n));
  std::uniform_real_distribution<double> jitter(-0.4, 0.4);
  std::uniform_real_distribution<double> spike(70.0, 130.0);
  std::uniform_real_distribution<double> noise(-0.05, 0.05);
  std::vector<Point> points;
  points.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double at = shape == kStar ? 0.0 : jitter(random);
    const double angle =
        (static_cast<double>(i) + at) * 2 * std::numbers::pi / static_cast<double>(n);
    double r = 100;
    if (shape == kSpiky) r = spike(random);
    // Alternating radii at exact angles: the large star of the scale benchmark.
    if (shape == kStar) r = i % 2 == 0 ? 100 : 80;
    if (shape == kTraced) r = 100 + 25 * std::sin(5 * angle) + 8 * std::cos(13 * angle + 1) + noise(random);
    points.push_back({static_cast<float>(r * std::cos(angle)), static_cast<float>(r * std::sin(angle))});
  }
  return points;
}

SimplePolygon outline_polygon(std::size_t n, std::int64_t shape) {
  return *SimplePolygon::try_new(outline(n, shape));
}

std::size_t vertex_count(const benchmark::State& state) {
  return static_cast<std::size_t>(state.range(0));
}

void BM_Construction(benchmark::State& state) {
  const std::vector<Point> points = outline(vertex_count(state), state.range(1));
  for (auto _ : state) {
    auto polygon = SimplePolygon::try_new(points);
    benchmark::DoNotOptimize(polygon);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Simplification(benchmark::State& state) {
  const SimplePolygon polygon = outline_polygon(vertex_count(state), state.range(1));
  std::size_t vertices = 0;
  for (auto _ : state) {
    const SimplePolygon simplified = simplify_shape(polygon, ShapeModifyMode::inflate, 0.01f);
    vertices = simplified.vertex_count();
  }
  state.counters["vertices_left"] = static_cast<double>(vertices);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// An item's preparation under the engine's defaults: simplification, the closing of narrow
// concavities and the finer simplification after it.
void BM_ItemPreparation(benchmark::State& state) {
  const SimplePolygon polygon = outline_polygon(vertex_count(state), state.range(1));
  const ShapeModifyConfig config{.simplify_tolerance = 0.001f,
                                 .offset = {},
                                 .narrow_concavity_cutoff_limit = NarrowConcavityCutoff{0.01f, 0.01f}};
  std::size_t vertices = 0;
  for (auto _ : state) {
    const auto prepared = modify_shape(polygon, config, {}, ShapeModifyMode::inflate);
    vertices = prepared->vertex_count();
  }
  state.counters["vertices_left"] = static_cast<double>(vertices);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The same preparation with a separation of 2 (an offset of 1) for an item placed in a strip:
// without turns (the third argument 0) or holding its height under the 16 turns of a freely
// turning item, which cuts the offset's sharp corners back and keeps the simplification within.
void BM_StripItemPreparation(benchmark::State& state) {
  const SimplePolygon polygon = outline_polygon(vertex_count(state), state.range(1));
  const ShapeModifyConfig config{.simplify_tolerance = 0.001f,
                                 .offset = 1.0f,
                                 .narrow_concavity_cutoff_limit = NarrowConcavityCutoff{0.01f, 0.01f}};
  std::vector<float> turns;
  for (std::int64_t k = 0; k < state.range(2); ++k) turns.push_back(static_cast<float>(k) * std::numbers::pi_v<float> / 8.0f);
  std::size_t vertices = 0;
  for (auto _ : state) {
    const auto prepared = modify_shape(polygon, config, {}, ShapeModifyMode::inflate, {}, turns);
    vertices = prepared->vertex_count();
  }
  state.counters["vertices_left"] = static_cast<double>(vertices);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_PoleSearch(benchmark::State& state) {
  const SimplePolygon polygon = outline_polygon(vertex_count(state), state.range(1));
  for (auto _ : state) {
    auto pole = pole_search(polygon, {});
    benchmark::DoNotOptimize(pole);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_TransformFrom(benchmark::State& state) {
  const SimplePolygon reference = outline_polygon(vertex_count(state), state.range(1));
  SimplePolygon working = reference;
  float angle = 0;
  for (auto _ : state) {
    angle += 0.01f;
    working.transform_from(reference, transformation_from_dt(DTransformation{angle, {3, 4}}));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ContainsPoint(benchmark::State& state) {
  const SimplePolygon polygon = outline_polygon(vertex_count(state), state.range(1));
  std::mt19937 random(1);
  std::uniform_real_distribution<float> coordinate(-130, 130);
  std::vector<Point> probes(1024);
  for (Point& p : probes) p = {coordinate(random), coordinate(random)};
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(polygon.contains_point(probes[i++ % probes.size()]));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Arguments: vertex count, outline family.
void outline_arguments(benchmark::internal::Benchmark* b) {
  b->ArgNames({"vertices", "shape"});
  for (const std::int64_t shape : {kTraced, kSpiky}) {
    for (const std::int64_t n : {500, 2000, 10000}) b->Args({n, shape});
  }
}

BENCHMARK(BM_Construction)
    ->Apply(outline_arguments)
    ->Args({500, kRound})->Args({2000, kRound})->Args({10000, kRound})
    ->Unit(benchmark::kMillisecond);
// Large outlines must simplify in about a second whatever their kind.
BENCHMARK(BM_Simplification)
    ->Apply(outline_arguments)
    ->Args({200000, kTraced})->Args({200000, kSpiky})->Args({200000, kStar})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ItemPreparation)
    ->Apply(outline_arguments)
    ->Args({200000, kTraced})->Args({200000, kSpiky})->Args({200000, kStar})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StripItemPreparation)
    ->ArgNames({"vertices", "shape", "turns"})
    ->ArgsProduct({{2000, 10000}, {kTraced, kStar}, {0, 16}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PoleSearch)->Apply(outline_arguments)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransformFrom)
    ->ArgNames({"vertices", "shape"})->Args({500, kTraced})->Args({2000, kTraced})->Args({10000, kTraced})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ContainsPoint)
    ->ArgNames({"vertices", "shape"})->Args({500, kTraced})->Args({2000, kTraced})->Args({10000, kTraced})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  spdlog::set_level(spdlog::level::off);  // simplification logs one line per call
  return brennholt::bench::run_benchmarks_writing_json(argc, argv, "tivver_geometry_bench_" TIVVER_BENCH_LEVEL ".json");
}
