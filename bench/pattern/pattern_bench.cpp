// Benchmarks of the pattern engines. Run: brennholt_pattern_bench (figures on standard
// output, JSON in results/pattern.json); one core: taskset -c 0 brennholt_pattern_bench.
//
// BM_Learn: lattice learning on the letters at 120 and 300 px and gaps 0, 4 and 8, and on
// four shapes of known optimum, against the exhaustive reference (computed once per case,
// outside the timing). BM_Relative: the relative pair search of a letter against its turn
// by 90 degrees at scan steps 1 and 2. BM_Policy: each policy mode on 4096 records.

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bench/common/json_results_main.hpp"
#include "bench/pattern/bench_parts.hpp"
#include "bench/pattern/lattice_reference.hpp"
#include "bench/pattern/peak_rss.hpp"
#include "nesting/pattern/lattice_learning.hpp"
#include "nesting/pattern/pattern_policy.hpp"
#include "nesting/pattern/pattern_relative.hpp"

namespace {

using namespace brennholt;
using bench::BenchPart;
using pattern::Json;

// Constant and false, so no engine call made with it is asked to stop.
const pattern::StopFlag kRunning{false};

// The views may point into std::to_string temporaries: those live until the calling expression
// ends, and by then the text has been copied.
std::string join(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (std::string_view part : parts) text += part;
  return text;
}

// A case names its part; the part is drawn when the case runs, so that a filtered run
// draws only its own.
struct LearnCase {
  std::string name;
  std::function<BenchPart()> part;
  std::int32_t gap = 0;
};

// Gives 72 letter cases (2 heights, 3 gaps, 12 letters) and 4 shapes of size 100 without gap. The
// letter lambdas copy i and height because they run after these loops have ended.
std::vector<LearnCase> learn_cases() {
  std::vector<LearnCase> cases;
  // Has to list the letters in the order letter_part uses. The case name comes from here and the
  // label from the drawn part, so a difference would make the two disagree.
  static constexpr std::string_view kLetters = "ABCEHLOTVXZD";
  for (std::int32_t height : {120, 300})
    for (std::int32_t gap : {0, 4, 8})
      for (int i = 0; i < bench::kLetterCount; ++i)
        cases.push_back({join({kLetters.substr(static_cast<std::size_t>(i), 1), std::to_string(height)}),
                         [i, height] { return bench::letter_part(i, height); }, gap});
  cases.push_back({"square", [] { return bench::square_part(100); }, 0});
  cases.push_back({"hexagon", [] { return bench::hexagon_part(100); }, 0});
  cases.push_back({"disk", [] { return bench::disk_part(100); }, 0});
  cases.push_back({"triangle", [] { return bench::triangle_part(100); }, 0});
  return cases;
}

// Times the learner alone, then compares its densest pattern with the exhaustive search on the
// same raster and gap. Drawing the part, the reference and the counters lie outside the timed
// loop.
void learn(benchmark::State& state, const LearnCase& c) {
  const BenchPart part = c.part();
  const models::pattern_learn::Request request{static_cast<std::size_t>(part.raster.w),
                                               static_cast<std::size_t>(part.raster.h), part.raster.cells,
                                               static_cast<std::size_t>(c.gap), 0, 36};
  pattern::LearnStatistics statistics;
  std::optional<models::pattern_learn::LearnResult> result;
  bench::reset_peak_rss();
  for (auto _ : state) {
    auto learned = pattern::learn_patterns(request, kRunning, {}, &statistics);
    if (!learned) {
      // On an error result may still be empty, so the return also keeps the code after the loop
      // from reading it.
      state.SkipWithError(learned.error().c_str());
      return;
    }
    result = std::move(*learned);
  }
  // Read straight after the loop, before the reference search and its tables can add to the peak.
  state.counters["peak_rss_mb"] = bench::peak_rss_mb();

  // Points into result, which must stay unchanged from here on. Of equal densities the first wins.
  // With no pattern it stays null, and density, ratio and clear_by_reference all come out as 0.
  const models::pattern::Pattern* best = nullptr;
  for (const auto& p : result->macro_patterns)
    if (!best || p.density > best->density) best = &p;
  const auto start = std::chrono::steady_clock::now();
  // densest_lattice returns nothing only for a raster without material, so the part of each case
  // needs at least one set pixel for the reads of reference below.
  const auto reference = bench::densest_lattice(part.raster, c.gap, 0);
  const double reference_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The table inside densest_lattice is gone once it returns, so a second one is built to judge
  // the learner's own vectors.
  const bench::CollisionTable table(part.raster, c.gap);
  const double density = best ? best->density : 0;
  state.counters["density"] = density;
  state.counters["reference"] = reference->density;
  // A learned density of 0.72 against a reference of 0.75 gives 0.96.
  state.counters["ratio"] = density / reference->density;
  // Letters carry 0, not known, and so get no such counter.
  if (part.known_optimum > 0) state.counters["known_optimum"] = part.known_optimum;
  // The null test has to come first. The counter is 1 when single copies placed at v1 and v2 keep
  // the gap by the reference's table, and 0 otherwise; read the ratio together with it.
  state.counters["clear_by_reference"] = best && bench::lattice_clear(table, best->v1.dx, best->v1.dy, best->v2.dx, best->v2.dy);
  state.counters["reference_s"] = reference_s;
  // Takes the checks of the last run as the count for each iteration, and the rate flag divides
  // the product by the measured time: 1000 checks over 50 iterations in 2 s report 25000 per
  // second.
  state.counters["checks_per_s"] =
      benchmark::Counter(static_cast<double>(result->checks * state.iterations()), benchmark::Counter::kIsRate);
  // Without lookups the rate is reported as 0 instead of dividing by zero.
  state.counters["memo_hit_rate"] =
      statistics.memo_lookups ? static_cast<double>(statistics.memo_hits) / static_cast<double>(statistics.memo_lookups) : 0;
  state.counters["work_steps"] = static_cast<double>(statistics.work);
  state.counters["patterns"] = static_cast<double>(result->macro_patterns.size());
  state.SetLabel(join({part.name, " gap ", std::to_string(c.gap)}));
}

// Uses letter 0, A, as the fixed part and its quarter turn as the moving one. Both rasters and the
// pixel count are made before the loop, so only the pair search is timed; the pair count reported
// is that of the last iteration.
void relative(benchmark::State& state, std::int32_t height, std::size_t step) {
  const BenchPart part = bench::letter_part(0, height);
  const bench::ReferenceRaster turned = bench::turn_raster(part.raster, 90);
  const auto area = static_cast<double>(std::count(part.raster.cells.begin(), part.raster.cells.end(), 1));
  const models::pattern_relative::Request request{
      static_cast<std::size_t>(part.raster.w), static_cast<std::size_t>(part.raster.h), part.raster.cells,
      static_cast<std::size_t>(turned.w), static_cast<std::size_t>(turned.h), turned.cells, 90, area, 4,
      std::nullopt, 0, step, false, 24};
  std::size_t pairs = 0;
  bench::reset_peak_rss();
  for (auto _ : state) {
    auto found = pattern::search_relative_pairs(request, kRunning);
    if (!found) {
      state.SkipWithError(found.error().c_str());
      return;
    }
    pairs = found->size();
  }
  state.counters["pairs"] = static_cast<double>(pairs);
  state.counters["peak_rss_mb"] = bench::peak_rss_mb();
  // The gap in this label is plain text and doesn't follow a change in the request; the step does.
  state.SetLabel(join({part.name, " against its quarter turn, gap 4, step ", std::to_string(step)}));
}

// 4096 records of the kind each mode reads, from a fixed seed.
std::vector<Json> policy_records(pattern::Mode mode) {
  // The fixed seed repeats the same records from run to run with one standard library; the
  // distributions may draw differently in another. Values are drawn in the order written inside
  // the braces, so adding or moving a draw changes the records after it.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> unit(0, 1);
  std::uniform_int_distribution<int> coordinate(-120, 120);
  std::vector<Json> list;
  // frame_choice gets just two records, one for the slot "any" and one for "clean".
  const std::size_t count = mode == pattern::Mode::frame_choice ? 2 : 4096;
  for (std::size_t i = 0; i < count; ++i) {
    switch (mode) {
      case pattern::Mode::pair_pool:
      case pattern::Mode::refit_pool:
        list.push_back({{"angle", 0.5 * coordinate(random)}, {"dx", coordinate(random)}, {"dy", coordinate(random)},
                        {"dcx", coordinate(random)}, {"dcy", coordinate(random)}, {"density", unit(random)},
                        {"inter", unit(random)}, {"pre", unit(random)}, {"contact", unit(random)}, {"score", unit(random)}});
        break;
      case pattern::Mode::fit_winners:
        // Counts fall in 80 to 320 and capacities in 280 to 520. They are drawn separately, so a
        // count can exceed its capacity. The angles repeat every 24 records.
        list.push_back({{"count", coordinate(random) + 200}, {"capacity", coordinate(random) + 400},
                        {"usedW", 1000 + coordinate(random)}, {"usedH", 800 + coordinate(random)},
                        {"density", unit(random)}, {"angle", 15 * (i % 24)}});
        break;
      case pattern::Mode::frame_choice:
        list.push_back({{"slot", i == 0 ? "any" : "clean"}, {"angle", i == 0 ? 30 : 0}, {"count", 400},
                        {"usedW", 1000 + coordinate(random)}, {"usedH", 800}});
        break;
      // The modes not named above share this record. Its index-driven fields cycle: relativeAngle
      // runs from 0 to 359.5 in half degrees and repeats after 720 records, and "FREE GROWTH"
      // comes at every seventh.
      default: {
        // Drawn ahead of the record because two fields use it: density itself and tileDensity,
        // which is 0.9 of it.
        const double density = unit(random);
        Json phases = Json::array();
        for (int k = 0; k < 8; ++k) phases.push_back(unit(random));
        list.push_back({{"v1", {{"dx", coordinate(random)}, {"dy", coordinate(random)}}},
                        {"v2", {{"dx", coordinate(random)}, {"dy", coordinate(random)}}},
                        {"basis", {{{"cx", 0}, {"cy", 0}, {"angle", 0}}, {{"cx", coordinate(random)}, {"cy", coordinate(random)}, {"angle", 180}}}},
                        {"basisCount", 1 + static_cast<int>(i % 3)},
                        {"relativeAngle", 0.5 * (i % 720)},
                        {"density", density},
                        {"contact", unit(random)},
                        {"tileDensity", density * 0.9},
                        {"score", unit(random)},
                        {"angleProbeScore", i % 5 ? unit(random) : 0.0},
                        {"source", i % 7 ? "ANGLE16 DIRECT BASIS2" : "FREE GROWTH"},
                        {"windowPhases", phases}});
      }
    }
  }
  return list;
}

void policy(benchmark::State& state, pattern::Mode mode, std::size_t limit) {
  std::vector<double> angles;
  for (int k = 0; k < 24; ++k) angles.push_back(15.0 * k);
  // Built once and never handed over, so each iteration starts from the same records, limit and 24
  // angles (0 to 345 in steps of 15).
  const pattern::PolicyRequest base{mode, policy_records(mode), limit, angles};
  std::size_t answered = 0;
  for (auto _ : state) {
    // The call takes the request by move, so each iteration needs a fresh copy, made while the
    // clock is stopped. The answer is destroyed at the end of the loop body, inside the timed
    // stretch.
    state.PauseTiming();
    pattern::PolicyRequest request = base;
    state.ResumeTiming();
    auto answer = pattern::evaluate_pattern_policy(std::move(request), kRunning);
    if (!answer) {
      state.SkipWithError(answer.error().c_str());
      return;
    }
    answered = answer->size();
  }
  state.counters["records"] = static_cast<double>(base.list.size());
  state.counters["answered"] = static_cast<double>(answered);
}

// What releasing the 4096 records costs alone: every mode's call consumes its list.
void release_records(benchmark::State& state) {
  // The final mode takes the default branch of policy_records, so these are the records with
  // nested objects and arrays.
  const std::vector<Json> list = policy_records(pattern::Mode::final);
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<Json> copy = list;
    state.ResumeTiming();
    // Destroys the records with the clock running; the copy that made them is not timed. The
    // result can be set against the BM_Policy times to see how much of them is release.
    copy = {};
  }
}

void register_benchmarks() {
  // Has to be static: the lambdas below hold references to its elements and run only after this
  // function has returned. The vector must not be changed after registration.
  static const std::vector<LearnCase> cases = learn_cases();
  for (const LearnCase& c : cases)
    benchmark::RegisterBenchmark(join({"BM_Learn/", c.name, "/gap:", std::to_string(c.gap)}).c_str(),
                                 [&c](benchmark::State& state) { learn(state, c); })
        ->Unit(benchmark::kMillisecond);
  // Height and step are captured by value because both loop variables are gone when the benchmark
  // runs. A name reads BM_Relative/300/step:2.
  for (std::int32_t height : {120, 300})
    for (std::size_t step : {1u, 2u})
      benchmark::RegisterBenchmark(join({"BM_Relative/", std::to_string(height), "/step:", std::to_string(step)}).c_str(),
                                   [height, step](benchmark::State& state) { relative(state, height, step); })
          ->Unit(benchmark::kMillisecond);
  // Each mode with the limit that policy passes on in its request. A mode left out of this table
  // gets no benchmark.
  const std::pair<pattern::Mode, std::size_t> modes[] = {
      {pattern::Mode::pair_pool, 36},     {pattern::Mode::angle_local, 4},       {pattern::Mode::angle_portfolio, 0},
      {pattern::Mode::continuation, 8},   {pattern::Mode::merge_angle, 24},      {pattern::Mode::final, 12},
      {pattern::Mode::preferred, 0},      {pattern::Mode::refit_pool, 0},        {pattern::Mode::finite_portfolio, 5},
      {pattern::Mode::frame_choice, 0},   {pattern::Mode::fit_winners, 0}};
  benchmark::RegisterBenchmark("BM_Policy/release_records_only", release_records)->Unit(benchmark::kMillisecond);
  for (const auto& [mode, limit] : modes) {
    // The name is looked up by the numeric value of the mode, so the enum's values have to be the
    // positions in the name list.
    const std::string name(models::pattern_policy::enum_names(std::type_identity<pattern::Mode>{})[static_cast<std::size_t>(mode)]);
    benchmark::RegisterBenchmark(join({"BM_Policy/", name}).c_str(),
                                 [mode, limit](benchmark::State& state) { policy(state, mode, limit); })
        ->Unit(benchmark::kMillisecond);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Registration comes first, since the runner can only select and run benchmarks that exist when
  // it starts.
  register_benchmarks();
  return brennholt::bench::run_benchmarks_writing_json(argc, argv, BRENNHOLT_BENCH_RESULTS);
}
