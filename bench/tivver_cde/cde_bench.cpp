// The collision detection engine under the optimiser's load: placement tests (left-bottom fill
// and coordinate descent) and sample evaluations (separator) against layouts of 50 and 200
// placed items of a benchmark instance, and solution restores. Candidates are either uniform
// over the used strip (most collide deep inside something and fail fast) or "tight": places
// where an item was found to fit, jittered by up to 1 % of its size (contact cases that need
// the full edge tests). Each timed loop counts the heap allocations it makes.
//   tivver_cde_bench_<level> [--benchmark_filter=...]   (writes tivver_cde_bench_<level>.json)

#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>

#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "allocation_counter.hpp"
#include "bench_layouts.hpp"
#include "tivver/collision_detection/evaluation.hpp"
#include "common/json_results_main.hpp"

namespace {

namespace geometry = tivver::geometry;
namespace layout = tivver::layout;
namespace cd = tivver::collision_detection;
using brennholt::bench::allocation_count;
using brennholt::bench::Placement;

// The benchmarks pass an index into this list, and the names are also the file names of the
// instances. It must stay above the registrations at the end, which read its size during static
// initialisation.
const std::vector<std::string> kInstances = {"swim", "shirts"};
constexpr std::size_t kCandidates = 4096;  // a power of two
// With 4096 candidates, each of the 64 spare placements is jittered 64 times.
constexpr std::size_t kSpare = 64;

// Everything the benchmarks share for one instance and number of placed items. The candidates'
// item ids index instance.items, so the members belong together and must come from the same build.
struct Fixture {
  layout::SPInstance instance;
  brennholt::bench::FilledProblem filled;
  std::vector<Placement> uniform;
  std::vector<Placement> tight;
};

// An empty angle list stands for free rotation and draws from the full circle in radians;
// otherwise one of the listed angles is picked with equal chance.
float random_rotation(const layout::Item& item, std::mt19937& random) {
  const auto& angles = item.allowed_orientations.angles;
  if (angles.empty()) return std::uniform_real_distribution<float>(0, 6.2831853f)(random);
  return angles[std::uniform_int_distribution<std::size_t>(0, angles.size() - 1)(random)];
}

// Builds the layout and both candidate sets on first use and then returns the cached ones. The
// benchmark library may call a benchmark function several times to settle its iteration count, and
// the cache keeps the slow fill from being repeated. Callers share the returned object, so one
// that changes the problem has to work on a copy.
Fixture& fixture(std::size_t instance_index, std::size_t placed) {
  static std::map<std::pair<std::size_t, std::size_t>, std::unique_ptr<Fixture>> cache;
  // A new key gets a null pointer first. If the build below throws, the slot stays null and the
  // next call tries again.
  auto& slot = cache[{instance_index, placed}];
  if (slot) return *slot;

  layout::SPInstance instance = brennholt::bench::load_instance(kInstances[instance_index], placed);
  auto filled = brennholt::bench::fill(instance, placed, kSpare);
  // A fixed seed gives the same candidates on each run with the same standard library, so timings
  // can be compared.
  std::mt19937 random(7);
  std::vector<Placement> uniform;
  std::uniform_int_distribution<std::size_t> item(0, instance.items.size() - 1);
  std::uniform_real_distribution<float> x(0, filled.used_width);
  std::uniform_real_distribution<float> y(0, instance.strip.height());
  for (std::size_t i = 0; i < kCandidates; ++i) {
    const std::size_t id = item(random);
    // The braces fix the order of the draws: rotation, then x, then y. Plain function arguments
    // would leave that order to the compiler and change the candidates.
    uniform.push_back({id, {random_rotation(instance.items[id].item, random), {x(random), y(random)}}});
  }
  std::vector<Placement> tight;
  std::uniform_real_distribution<float> jitter(-0.01f, 0.01f);
  for (std::size_t i = 0; i < kCandidates; ++i) {
    const Placement& fit = filled.spare[i % filled.spare.size()];
    const float size = instance.items[fit.item_id].item.shape_cd->diameter();
    // The rotation is kept, and x and y get separate offsets. An item of diameter 200 moves by at
    // most about 2 in each direction.
    tight.push_back({fit.item_id,
                     {fit.dt.rotation,
                      {fit.dt.translation.x + jitter(random) * size,
                       fit.dt.translation.y + jitter(random) * size}}});
  }
  // The moves come last because both candidate loops above still read the instance and the filled
  // layout.
  slot = std::make_unique<Fixture>(
      Fixture{std::move(instance), std::move(filled), std::move(uniform), std::move(tight)});
  return *slot;
}

struct Args {
  std::size_t instance;
  std::size_t placed;
  bool tight;
};

// The positions must match the order in which evaluation_arguments() registers them: instance,
// placed, tight.
Args args_of(const benchmark::State& state) {
  return {static_cast<std::size_t>(state.range(0)), static_cast<std::size_t>(state.range(1)),
          state.range(2) != 0};
}

// Reports the mean per iteration, so 3000 allocations in 1000 iterations show as 3. The count
// covers the whole process, which is why callers read it directly around the loop, before they add
// counters of their own.
void report_allocations(benchmark::State& state, std::uint64_t before, std::uint64_t after) {
  state.counters["allocs_per_op"] =
      static_cast<double>(after - before) / static_cast<double>(state.iterations());
}

// Times evaluate_placement, which yields a score when the item fits and no value when it does not.
// The layout is only read, so the shared fixture can be used without a copy.
void BM_PlacementTest(benchmark::State& state) {
  const Args args = args_of(state);
  Fixture& f = fixture(args.instance, args.placed);
  const std::vector<Placement>& candidates = args.tight ? f.tight : f.uniform;
  const cd::CDE& cde = f.filled.problem.layout().cde();
  // Scratch polygons are copied before the first counter reading, so their allocations do not show
  // up in the result.
  std::vector<geometry::SimplePolygon> working;
  for (const auto& entry : f.instance.items) working.push_back(*entry.item.shape_cd);

  std::size_t i = 0;
  std::uint64_t clear = 0;
  const std::uint64_t before = allocation_count();
  for (auto _ : state) {
    // The mask wraps the index without a division: 4095 is followed by 0. This holds only while
    // kCandidates is a power of two.
    const Placement& c = candidates[i++ & (kCandidates - 1)];
    const auto score = cd::evaluate_placement(cde, *f.instance.items[c.item_id].item.shape_cd,
                                              working[c.item_id], c.dt);
    // Keeps the compiler from dropping work whose result is otherwise barely used.
    benchmark::DoNotOptimize(score);
    clear += score.has_value();
  }
  report_allocations(state, before, allocation_count());
  // Share of candidates that fit. It tells how much of the time went to full tests rather than
  // early rejections, so timings are comparable only at a similar share.
  state.counters["clear_share"] = static_cast<double>(clear) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations());
}

// Weighs every hazard 1, with no bound: the whole collection runs every time.
struct UnitLossCollector {
  cd::HazardCollector entries{256};
  float running = 0;
  bool contains(cd::HazardKey key) const { return entries.contains(key); }
  void insert(cd::HazardKey key, const cd::HazardEntity& entity) { entries.insert(key, entity); }
  // Adds one per reported hazard, so three reports give a loss of 3. Returning false never asks
  // for an early end.
  bool report(cd::HazardKey, const cd::HazardEntity&) {
    running += 1.0f;
    return false;
  }
  // Prepares the collector for the next candidate with the moved item's own hazard already
  // entered, so contains() is true for it. Clearing has to come first or that entry would be lost.
  // The entry goes in through insert(), which leaves the loss at 0.
  void reset(cd::HazardKey key, const cd::HazardEntity& entity) {
    entries.clear();
    entries.insert(key, entity);
    running = 0;
  }
  std::size_t size() const { return entries.size(); }
  float loss() const { return running; }
};

// Times evaluate_sample on the same candidates as BM_PlacementTest, but with a collector that
// gathers the colliding hazards instead of stopping at a yes or no.
void BM_SampleEvaluation(benchmark::State& state) {
  const Args args = args_of(state);
  Fixture& f = fixture(args.instance, args.placed);
  const std::vector<Placement>& candidates = args.tight ? f.tight : f.uniform;
  const cd::CDE& cde = f.filled.problem.layout().cde();
  std::vector<geometry::SimplePolygon> working;
  // Each candidate moves one placed copy of its item, whose own hazard is ignored.
  std::vector<std::pair<cd::HazardKey, cd::HazardEntity>> own(f.instance.items.size());
  for (const auto& entry : f.instance.items) working.push_back(*entry.item.shape_cd);
  // Maps each item id to the hazard of one placed copy. Items usually have several copies, and
  // each visit overwrites the one before, so the last visited copy is used. An item without a
  // placed copy would keep a default key, so the layouts must hold at least one of each.
  cde.hazards().for_each([&](cd::HazardKey key, const cd::Hazard& h) {
    if (h.dynamic) own[h.entity.item_id] = {key, h.entity};
  });

  // One collector serves the whole loop and is made before the count starts, so its construction
  // is not counted.
  UnitLossCollector collector;
  std::size_t i = 0;
  std::uint64_t clear = 0;
  const std::uint64_t before = allocation_count();
  for (auto _ : state) {
    const Placement& c = candidates[i++ & (kCandidates - 1)];
    const auto verdict = cd::evaluate_sample(cde, *f.instance.items[c.item_id].item.shape_cd,
                                             working[c.item_id], c.dt, own[c.item_id].first,
                                             own[c.item_id].second, collector);
    benchmark::DoNotOptimize(verdict);
    clear += verdict.kind == cd::SampleVerdict::Kind::clear;
  }
  report_allocations(state, before, allocation_count());
  state.counters["clear_share"] = static_cast<double>(clear) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations());
}

// Alternates between the filled layout and one where `changed` items were moved: each restore
// touches only the moved items' hazards.
void BM_SolutionRestore(benchmark::State& state) {
  const std::size_t placed = static_cast<std::size_t>(state.range(1));
  const std::size_t changed = static_cast<std::size_t>(state.range(2));
  Fixture& f = fixture(static_cast<std::size_t>(state.range(0)), placed);
  // Works on a copy because the moves below would otherwise alter the cached layout for later
  // benchmarks. The keys stored in the fixture are used on this copy too.
  layout::SPProblem problem = f.filled.problem;
  const layout::SPSolution filled = problem.save_solution();
  std::mt19937 random(3);
  std::uniform_real_distribution<float> nudge(-0.05f, 0.05f);
  // Spreads the moved items over the placement order: 10 of 50 gives a stride of 5 and the keys 0,
  // 5, up to 45. `changed` must lie between 1 and `placed`, since 0 would divide by zero and a
  // larger value would give stride 0.
  const std::size_t stride = placed / changed;
  for (std::size_t k = 0; k < changed; ++k) {
    const layout::RemovedItem removed = problem.remove_item(f.filled.keys[k * stride]);
    const float size = f.instance.items[removed.item_id].item.shape_cd->diameter();
    // Puts the item back up to 5 % of its diameter away on each axis. No collision test comes
    // first, so the moved layout may contain overlaps.
    problem.place_item(removed.item_id,
                       {removed.dt.rotation,
                        {removed.dt.translation.x + nudge(random) * size,
                         removed.dt.translation.y + nudge(random) * size}});
  }
  // The problem is left in the moved state, so the first restore in the loop already has changes
  // to undo.
  const layout::SPSolution moved = problem.save_solution();

  const std::uint64_t before = allocation_count();
  for (auto _ : state) {
    problem.restore_solution(filled);
    problem.restore_solution(moved);
  }
  report_allocations(state, before, allocation_count());
  state.SetItemsProcessed(state.iterations() * 2);
  // The inverted rate is elapsed time divided by restores, two per iteration: 1000 iterations in 1
  // ms come to 0.5 microseconds each.
  state.counters["ns_per_restore"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * 2,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// A solution saved at another strip width: the layout is rebuilt from its snapshot.
void BM_SolutionRestoreOtherWidth(benchmark::State& state) {
  Fixture& f = fixture(static_cast<std::size_t>(state.range(0)), static_cast<std::size_t>(state.range(1)));
  layout::SPProblem problem = f.filled.problem;
  const layout::SPSolution wide = problem.save_solution();
  // One percent is enough to make the widths differ. The problem stays at the wider one, so each
  // restore in the loop, the first included, changes the width.
  problem.change_strip_width(problem.strip().width() * 1.01f);
  const layout::SPSolution wider = problem.save_solution();
  for (auto _ : state) {
    problem.restore_solution(wide);
    problem.restore_solution(wider);
  }
  state.SetItemsProcessed(state.iterations() * 2);
}

// Registers every combination: two instances, two layout sizes and both candidate kinds make eight
// runs per benchmark.
void evaluation_arguments(benchmark::internal::Benchmark* b) {
  b->ArgNames({"instance", "placed", "tight"});
  for (std::int64_t instance = 0; instance < static_cast<std::int64_t>(kInstances.size()); ++instance) {
    for (std::int64_t placed : {50, 200}) {
      for (std::int64_t tight : {0, 1}) b->Args({instance, placed, tight});
    }
  }
}

BENCHMARK(BM_PlacementTest)->Apply(evaluation_arguments)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_SampleEvaluation)->Apply(evaluation_arguments)->Unit(benchmark::kNanosecond);
// The last argument runs from a single moved item to all of them, which shows how the cost of a
// restore grows with the number of changes. Instance 0 is the first name in kInstances.
BENCHMARK(BM_SolutionRestore)
    ->ArgNames({"instance", "placed", "changed"})
    ->Args({0, 50, 1})->Args({0, 50, 10})->Args({0, 50, 50})
    ->Args({0, 200, 1})->Args({0, 200, 10})->Args({0, 200, 200})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SolutionRestoreOtherWidth)
    ->ArgNames({"instance", "placed"})->Args({0, 50})->Args({0, 200})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // Must precede the run, because the fixtures import their shapes only when a benchmark first
  // asks for them.
  spdlog::set_level(spdlog::level::off);  // shape modification logs one line per item
  // The file name is joined from adjacent literals at compile time, so TIVVER_BENCH_LEVEL has to
  // be defined as a quoted string.
  return brennholt::bench::run_benchmarks_writing_json(argc, argv, "tivver_cde_bench_" TIVVER_BENCH_LEVEL ".json");
}
