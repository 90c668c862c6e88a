// The optimiser's inner loop on a strip of 192 items (the swim instance, every demand times
// four): separation evaluations per second in the two forms of the overlap proxy (AVX2 and
// scalar), with the heap allocations each evaluation makes, whole placement searches of the
// separation worker, and the left-bottom fill that builds the layout.
//
// The layout is the left-bottom fill narrowed by 10 %; the items it pushed across the strip's
// end are put back at random places inside, so the colliding items overlap other items as well
// as the exterior, as in the middle of a separation. The tracker's weights are raised a few
// times, as a separator does between iterations.
//   tivver_placement_bench_<level> [--benchmark_filter=...]
//   (writes tivver_placement_bench_<level>.json)

#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>

#include <cstring>
#include <deque>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "../tivver_cde/allocation_counter.hpp"
#include "tivver/eval/separation_evaluator.hpp"
#include "tivver/io/import_instance.hpp"
#include "tivver/io/instance_json.hpp"
#include "tivver/optimizer/engine_config.hpp"
#include "tivver/optimizer/lbf.hpp"
#include "tivver/quantify/collision_tracker.hpp"
#include "tivver/sample/search_placement.hpp"
#include "tivver/sample/uniform_sampler.hpp"

namespace {

namespace geometry = tivver::geometry;
namespace layout = tivver::layout;
namespace eval = tivver::eval;
namespace quantify = tivver::quantify;
namespace sample = tivver::sample;
using brennholt::bench::allocation_count;
using tivver::Xoshiro256PlusPlus;

constexpr const char* kInstance = "swim";
constexpr std::uint64_t kDemandFactor = 4;
constexpr float kNarrowing = 0.9f;
constexpr int kWeightRounds = 5;
constexpr std::size_t kSamplesPerItem = 256;

layout::SPInstance load_instance() {
  std::ifstream stream(std::string(TIVVER_BENCH_DATA_DIR) + "/" + kInstance + ".json");
  std::stringstream text;
  text << stream.rdbuf();
  auto document = tivver::read_ext_instance(text.str());
  if (!document) throw std::runtime_error(document.error());
  for (tivver::ExtItem& item : document->items) item.demand *= kDemandFactor;
  const tivver::EngineConfig& config = tivver::kDefaultEngineConfig;
  auto instance = tivver::import_instance(
      *document, {config.cde, config.poly_simplification_tolerance, std::nullopt,
                  config.narrow_concavity_cutoff, config.narrow_concavity_max_area});
  if (!instance) throw std::runtime_error(instance.error());
  return std::move(*instance);
}

layout::SPProblem lbf_fill(const layout::SPInstance& instance) {
  auto filled = tivver::optimizer::lbf_construct(instance, layout::SPProblem(instance),
                                                 Xoshiro256PlusPlus::from_seed(1),
                                                 tivver::optimizer::kLbfSampleConfig);
  if (!filled) throw std::runtime_error(filled.error());
  return std::move(*filled);
}

struct Fixture {
  layout::SPInstance instance;
  layout::SPProblem problem;
  quantify::CollisionTracker tracker;
  std::vector<layout::PlacedItemKey> colliding;
  // kSamplesPerItem container samples of each colliding item, in the order of `colliding`.
  std::vector<geometry::DTransformation> samples;
};

Fixture build_fixture() {
  layout::SPInstance instance = load_instance();
  layout::SPProblem problem = lbf_fill(instance);
  problem.change_strip_width(problem.strip().width() * kNarrowing);
  const geometry::Rect strip_box = problem.layout().container().outer_cd->bbox();

  Xoshiro256PlusPlus generator = Xoshiro256PlusPlus::from_seed(2);
  std::vector<layout::PlacedItemKey> outside;
  problem.layout().placed_items().for_each([&](layout::PlacedItemKey key, const layout::PlacedItem& p) {
    if (p.shape->bbox().x_max > strip_box.x_max) outside.push_back(key);
  });
  for (const layout::PlacedItemKey key : outside) {
    const layout::RemovedItem removed = problem.remove_item(key);
    const auto sampler =
        sample::UniformSampler::create(strip_box, instance.item(removed.item_id), strip_box);
    problem.place_item(removed.item_id, sampler->sample(generator));
  }

  quantify::CollisionTracker tracker = quantify::CollisionTracker::from_layout(problem.layout());
  for (int round = 0; round < kWeightRounds; ++round) tracker.adjust_weights();
  std::vector<layout::PlacedItemKey> colliding;
  std::vector<geometry::DTransformation> samples;
  problem.layout().placed_items().for_each([&](layout::PlacedItemKey key, const layout::PlacedItem& p) {
    if (!(tracker.item_overlap_sum(key) > 0.0f)) return;
    colliding.push_back(key);
    const auto sampler =
        sample::UniformSampler::create(strip_box, instance.item(p.item_id), strip_box);
    for (std::size_t k = 0; k < kSamplesPerItem; ++k) samples.push_back(sampler->sample(generator));
  });
  return {std::move(instance), std::move(problem), std::move(tracker), std::move(colliding),
          std::move(samples)};
}

Fixture& fixture() {
  static const std::unique_ptr<Fixture> built = std::make_unique<Fixture>(build_fixture());
  return *built;
}

std::optional<quantify::ProxyForm> form_of(benchmark::State& state) {
  const auto form = state.range(0) == 0 ? quantify::ProxyForm::scalar : quantify::ProxyForm::avx2;
  if (form == quantify::ProxyForm::avx2 && !quantify::avx2_supported()) {
    state.SkipWithError("the processor has no AVX2");
    return std::nullopt;
  }
  return form;
}

// One evaluation per iteration, the samples of the colliding items in turn. Bounded: against
// the item's current loss, as the descent and a full shortlist bound most evaluations;
// unbounded: every query and proxy sum runs to its end.
void BM_SeparationEvaluation(benchmark::State& state) {
  const std::optional<quantify::ProxyForm> form = form_of(state);
  if (!form) return;
  const bool bounded = state.range(1) != 0;
  Fixture& f = fixture();
  std::deque<eval::SeparationEvaluator> evaluators;  // made in place
  std::vector<eval::SampleEval> bounds;
  for (const layout::PlacedItemKey key : f.colliding) {
    evaluators.emplace_back(f.problem, f.tracker, key, *form);
    const layout::PlacedItem& placed = f.problem.layout().placed_item(key);
    bounds.push_back(bounded ? evaluators.back().evaluate(placed.dt, eval::SampleEval::refused())
                             : eval::SampleEval::refused());
  }

  std::size_t next = 0;
  std::uint64_t refused = 0;
  std::uint64_t clear = 0;
  const std::uint64_t before = allocation_count();
  for (auto _ : state) {
    const std::size_t item = (next / kSamplesPerItem) % f.colliding.size();
    const eval::SampleEval result = evaluators[item].evaluate(f.samples[next % f.samples.size()], bounds[item]);
    benchmark::DoNotOptimize(result);
    refused += result.kind == eval::SampleEvalKind::refused;
    clear += result.kind == eval::SampleEvalKind::clear;
    ++next;
  }
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["allocs_per_eval"] = static_cast<double>(allocation_count() - before) / iterations;
  state.counters["refused_share"] = static_cast<double>(refused) / iterations;
  state.counters["clear_share"] = static_cast<double>(clear) / iterations;
  state.counters["colliding_items"] = static_cast<double>(f.colliding.size());
  state.SetItemsProcessed(state.iterations());
}

// The separation worker's search for one colliding item per iteration (50 container and 25
// focussed samples, 3 descents), without moving it: evaluations per second as the worker
// spends them.
void BM_SearchPlacement(benchmark::State& state) {
  const std::optional<quantify::ProxyForm> form = form_of(state);
  if (!form) return;
  Fixture& f = fixture();
  const tivver::SampleConfig counts = tivver::kDefaultEngineConfig.exploration.separator.sample_config;
  const geometry::Rect strip_box = f.problem.layout().container().outer_cd->bbox();
  Xoshiro256PlusPlus generator = Xoshiro256PlusPlus::from_seed(3);
  std::size_t next = 0;
  std::uint64_t evaluations = 0;
  for (auto _ : state) {
    const layout::PlacedItemKey key = f.colliding[next++ % f.colliding.size()];
    const layout::PlacedItem& placed = f.problem.layout().placed_item(key);
    eval::SeparationEvaluator evaluator(f.problem, f.tracker, key, *form);
    const auto found = sample::search_placement(
        f.problem.instance().item(placed.item_id), sample::CurrentPlacement{placed.dt, placed.shape->bbox()},
        evaluator, counts, strip_box, generator);
    benchmark::DoNotOptimize(found);
    evaluations += evaluator.eval_count();
  }
  state.counters["evals_per_second"] =
      benchmark::Counter(static_cast<double>(evaluations), benchmark::Counter::kIsRate);
  state.counters["evals_per_search"] =
      static_cast<double>(evaluations) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations());
}

// The whole left-bottom fill of the 192 items.
void BM_LbfConstruct(benchmark::State& state) {
  const layout::SPInstance& instance = fixture().instance;
  float width = 0.0f;
  for (auto _ : state) width = lbf_fill(instance).strip().width();
  state.counters["strip_width"] = width;
  state.counters["copies"] = static_cast<double>(fixture().problem.layout().placed_count());
}

BENCHMARK(BM_SeparationEvaluation)
    ->ArgNames({"avx2", "bounded"})
    ->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1})
    ->Unit(benchmark::kNanosecond);
BENCHMARK(BM_SearchPlacement)->ArgNames({"avx2"})->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LbfConstruct)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  spdlog::set_level(spdlog::level::off);  // shape modification logs one line per item
  std::vector<char*> args(argv, argv + argc);
  bool has_out = false;
  for (int i = 1; i < argc; ++i) has_out |= std::strncmp(argv[i], "--benchmark_out=", 16) == 0;
  std::string out = "--benchmark_out=tivver_placement_bench_" TIVVER_BENCH_LEVEL ".json";
  std::string format = "--benchmark_out_format=json";
  if (!has_out) {
    args.push_back(out.data());
    args.push_back(format.data());
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
