// Benchmarks of the turned-copy searches. Run: brennholt_pattern_angle_bench (figures on
// standard output, JSON in results/pattern_angle.json); one core: taskset -c 0 ….
//
// BM_Angle: the relative-angle search on a 200 px bench letter, gap 8, the 16 multiples of
// 22.5°, window 400 px, 0.25 mm per pixel: seconds per angle of the first pass, of the FAST
// continuation and of the deep pass, searches per run, peak RSS.
// BM_Basis: the basis search alone on a 300 × 300 motif (a letter and its half turn), deep.
// BM_AngleOptimum: gap 0, relative angle 180°, a 200 px triangle and regular pentagon,
// against their densest double lattices (1 and (5 − √5)/3).
// BM_Pipeline: the pipeline on the letters at 120 and 300 px and on square, disk, triangle
// and pentagon, gaps 0 and 8, the 16 angles, free growth, 36 pairs: the best answered density
// against the densest single-orientation lattice over every part angle 0° … 179° (exhaustive
// reference, outside the timing), seconds per stage, peak RSS.
// BM_Staged: the staged search alone on its widest path (28 pairs, baselineTile 0).
//
// Figures of 17 Dec 2026, one core each (taskset), on a shared machine at load 34–39, so the
// wall times run four to six times the processor times; processor times in brackets:
//   BM_Angle A200 gap 8: 23.4 s wall (5.1 s) in all; first pass 1.25 s wall per angle (about
//     0.25 s processor); FAST continuation 3.3 s wall; deep pass not needed; 217 searches;
//     786,120 variant pixels; peak RSS 11 MB; best cell density 0.68; 15 patterns.
//   BM_Basis 300 × 300 deep: 212 ms wall (51 ms), 120 repeat vectors, density 0.79, 9 MB.
//   BM_AngleOptimum triangle 200: 0.990 (target ≥ 0.95) in 0.47 s; pentagon 200: 0.895
//     (target ≥ 0.88, optimum 0.921) in 0.66 s.
//   BM_Pipeline, best answered density against the single-orientation reference (ratio), in
//     processor seconds: square 1.000/1.000 (7.9 s) and 0.857/0.863 = 0.994 (18.4 s); disk
//     0.896/0.911 = 0.984 (6.9 s) and 0.778/0.783 = 0.993 (7.4 s); triangle 0.986/0.689 = 1.43
//     (5.1 s) and 0.776/0.577 = 1.34 (2.8 s); pentagon 0.897/0.831 = 1.08 (6.1 s) and
//     0.763/0.713 = 1.07 (8.6 s); A120 0.819/0.669 = 1.22 (4.5 s) and 0.617/0.563 = 1.10
//     (2.2 s), at gaps 0 and 8; A300 at gap 0 0.833/0.666 = 1.25 (7.6 s processor, 99 s
//     wall); peak RSS 13–16 MB, 44 MB for A300. The angle search's first pass takes most
//     of every run.
//   BM_Staged widest (28 pairs of A120): 0.18 s, no record.
//
// BM_Pipeline, 18 Dec 2026, no core pinning, load 18–29 (processor seconds; ratio against the
// single-orientation reference, gaps 0 and 8):
//   A300 0.833/0.666 = 1.25 (8.2 s) and 0.745/0.620 = 1.20 (8.3 s; 6.9 s at a quieter
//     moment), peak RSS 43 and 47 MB. At gap 8 the growth search used to fail with "Pattern
//     growth exceeds work limit": re-dilating every copy of every cluster at each growth
//     step counted some 2.3 billion steps. The growth steps now stamp zones dilated once
//     per angle; the whole growth search counts 0.91 billion steps, 0.42 billion of them in
//     its four lattice evaluations.
//   A120 1.22 and 1.10 (4.2 s, 3.0 s); square 1.000 and 0.994 (8.4 s, 23.5 s); disk 0.984
//     and 0.993 (8.6 s, 10.2 s); triangle 1.43 and 1.34; pentagon 1.08 and 1.07 (under 10 s).
//   Other letters at 120 px, all under 14 s: B 0.993/0.978, C 1.38/1.27, E 1.65/1.38,
//     H 0.999/0.987, L 1.000/0.976, O 0.969/0.983, T 1.61/1.36, V 0.989/1.000,
//     X 0.961/0.897, Z 1.000/0.996, D 1.04/1.03.
//   Other letters at 300 px (processor seconds, all under 20 s; peak RSS under 75 MB):
//     B 0.998 (gap 0), C 1.38 (0), L 1.000/0.994, O 0.970/0.972, T 1.62 (0), V 1.000 (8),
//     X 0.961 (0), Z 0.991/1.000, D 1.05/1.04;
//     B300 8, C300 8, E300 0 and 8, H300 0 and 8, T300 8, V300 0 and X300 8 failed with
//     "Pattern pair search exceeds work limit": the lattice evaluation of a tall or wide
//     32-copy cluster (E300 at gap 0: 1010 × 3175 px) walked about H rows for each of its
//     several hundred thousand scan offsets, past the 500,000,000 steps of its mask.
//
// BM_Pipeline, 18 Dec 2026, after the evaluation scans answer a row of offsets per pass over
// the cluster rows (and offset tests start at the row of the last collision): four processes,
// each pinned to one core, at load 8–21 (processor seconds; results/pattern_angle.json merges
// their outputs). Every run answers. The 47 runs that answered before give the same best
// lattice, density and source. The scans of the B300, H300 and X300 clusters now count 13–65
// million steps each (H300 at gap 0, 687 × 5146 px: 53 million, where it passed 500 million).
//   Newly answered: B300 0.997 at gap 8 (17.5 s), C300 1.36 (4.9 s), E300 1.48/1.45 (4.5 s,
//     5.1 s), H300 0.864/0.850 (7.5 s, 5.5 s), T300 1.39 (6.9 s), V300 0.966 at gap 0
//     (4.5 s), X300 0.934 at gap 8 (5.1 s); peak RSS at most 87 MB (E300 at gap 8).
//   Every 300 px run takes under 21 s (O300 at gap 8: 20.0 s); the 120 px runs take 1.4–9.8 s
//     except O120 at gap 8: 13.2 s, and 12.9 s again at load 8.5–10.6 (16.2 s wall, of
//     which 11.1 s in the deep pass).
//   Under 0.98 × the reference: X120 0.961/0.897, O120 0.969 (0), L120 0.976 (8), B120 0.978
//     (8), O300 0.970/0.972, X300 0.973/0.934, H300 0.864/0.850, V300 0.966 (0). The pair
//     vectors that learning keeps are ranked by the box of the two copies and kept 2 px apart,
//     so at 300 px all 36 of H's lie in (±42…50, 171…186), and those of X120 at gap 8
//     lie near the axes; the densest lattices, (−84, 171)/(−207, 0) for H300 and
//     (−67, 53)/(−36, −99) for X120 at gap 8, have no basis vector among them.
//
// BM_Pipeline, 18 Dec 2026, 120 px letters, after the basis probe steps its lattice points in
// whole pixels and the vector scan selects its seeds without sorting every coarse vector: two
// processes, each pinned to one core, at load 9.1–9.9 (processor seconds). The 24 runs answer
// exactly as before (the whole pipeline reply compared byte for byte). O120 at gap 8: 5.8 s
// (13.9 s before, at load 8–13; deep pass 3.8 s, was 11.2 s); every 120 px run takes 1.1–5.8 s;
// peak RSS under 20 MB. The probe had taken about half the processor time of O120 at gap 8.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench/common/json_results_main.hpp"
#include "bench/pattern/bench_parts.hpp"
#include "bench/pattern/lattice_reference.hpp"
#include "bench/pattern/peak_rss.hpp"
#include "nesting/pattern/pattern_angle.hpp"
#include "nesting/pattern/pattern_basis.hpp"
#include "nesting/pattern/pattern_pipeline.hpp"
#include "nesting/pattern/pattern_staged.hpp"

namespace {

using namespace brennholt;
using bench::BenchPart;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

const pattern::StopFlag kRunning{false};

std::vector<models::pattern::Trig> trig_table() {
  std::vector<models::pattern::Trig> rows;
  for (int i = 0; i < 720; ++i) {
    const double a = i * 0.5 * 3.141592653589793 / 180;
    rows.push_back({std::cos(a), std::sin(a), std::cos(-a), std::sin(-a)});
  }
  return rows;
}

std::vector<double> sixteen_angles() {
  std::vector<double> angles;
  for (int k = 0; k < 16; ++k) angles.push_back(22.5 * k);
  return angles;
}

double area_of(const bench::ReferenceRaster& raster) {
  return static_cast<double>(std::count(raster.cells.begin(), raster.cells.end(), 1));
}

pattern::AngleRequest angle_request(const BenchPart& part, std::size_t gap, std::vector<double> angles, double window) {
  pattern::AngleRequest r;
  r.w = static_cast<std::size_t>(part.raster.w);
  r.h = static_cast<std::size_t>(part.raster.h);
  r.mask = part.raster.cells;
  r.gap_px = gap;
  r.area = area_of(part.raster);
  r.rel_angles = std::move(angles);
  r.res_mm = 0.25;
  r.window_px = window;
  r.max_pairs = 36;
  r.trig = trig_table();
  return r;
}

double best_density(const std::vector<json>& patterns) {
  double best = 0;
  for (const json& p : patterns)
    if (p.contains("density") && p["density"].is_number()) best = std::max(best, p["density"].get<double>());
  return best;
}

// Seconds between progress records: first pass, continuation and deep pass of the angle search.
struct StageClock {
  Clock::time_point start = Clock::now(), mark = start;
  std::map<std::string, double> seconds;
  std::string stage = "first";
  void on(const json& record) {
    if (record.value("type", "") != "progress") return;
    const std::string phase = record.value("phase", "");
    const double progress = record.value("progress", 0.0);
    std::string next = stage;
    if (phase.starts_with("PAIR SCAN") || phase.starts_with("LARGE TILE")) next = "learning";
    else if (phase.starts_with("FAST GAP")) next = "continuation";
    else if (phase.find("DEEP GAP RECOVERY") != std::string::npos) next = progress == 0 ? "deep" : "after_deep";
    else if (phase.starts_with("ANGLE16") && stage == "learning") next = "first";
    else if (phase.starts_with("REL ROT")) next = "pair_pool";
    else if (phase.starts_with("PAIR \u2192") || phase.starts_with("4 COPY") || phase.starts_with("8 COPY")) next = "staged";
    else if (phase.starts_with("FREE GROWTH")) next = "growth";
    else if (phase == "LATTICE + FREE GROWTH") next = "policy";
    const auto now = Clock::now();
    if (next != stage) {
      seconds[stage] += std::chrono::duration<double>(now - mark).count();
      mark = now;
      stage = next;
    }
  }
  void finish() { seconds[stage] += std::chrono::duration<double>(Clock::now() - mark).count(); }
};

void angle_search(benchmark::State& state, int letter, std::int32_t height) {
  const BenchPart part = bench::letter_part(letter, height);
  pattern::AngleStatistics statistics;
  StageClock clock;
  std::size_t patterns = 0;
  bool continuation = false, recovery = false;
  double density = 0;
  bench::reset_peak_rss();
  for (auto _ : state) {
    clock = StageClock{};
    auto result = pattern::search_pattern_angles(angle_request(part, 8, sixteen_angles(), 400), kRunning,
                                                 [&](const json& r) { clock.on(r); }, &statistics);
    clock.finish();
    if (!result) {
      state.SkipWithError(result.error().c_str());
      return;
    }
    patterns = result->patterns.size();
    continuation = result->gap_continuation, recovery = result->gap_recovery;
    density = best_density(result->patterns);
  }
  state.counters["peak_rss_mb"] = bench::peak_rss_mb();
  state.counters["first_pass_s_per_angle"] = clock.seconds["first"] / 16;
  state.counters["continuation_s"] = clock.seconds["continuation"];
  state.counters["deep_pass_s"] = clock.seconds["deep"];
  state.counters["pair_pool_s"] = clock.seconds["pair_pool"];
  state.counters["searches"] = static_cast<double>(statistics.searches);
  state.counters["variant_pixels"] = static_cast<double>(statistics.cached_pixels);
  state.counters["patterns"] = static_cast<double>(patterns);
  state.counters["best_density"] = density;
  state.counters["gap_continuation"] = continuation;
  state.counters["gap_recovery"] = recovery;
  state.SetLabel(part.name + " " + std::to_string(height) + " px, gap 8");
}

void basis_search(benchmark::State& state) {
  // A 300 px letter and its half turn side by side in one 300 × 300 motif.
  const BenchPart part = bench::letter_part(0, 300);
  const bench::ReferenceRaster turned = bench::turn_raster(part.raster, 180);
  pattern::BasisRequest r;
  r.w = r.h = 300;
  r.mask.assign(300 * 300, 0);
  const auto paint = [&](const bench::ReferenceRaster& raster, std::int32_t at_x) {
    for (std::int32_t y = 0; y < std::min(raster.h, 300); ++y)
      for (std::int32_t x = 0; x < raster.w; ++x)
        if (x + at_x >= 0 && x + at_x < 300 && raster.cells[static_cast<std::size_t>(y * raster.w + x)])
          r.mask[static_cast<std::size_t>(y * 300 + x + at_x)] = 1;
  };
  paint(part.raster, 0);
  paint(turned, 300 - turned.w);
  r.item_area = static_cast<double>(std::count(r.mask.begin(), r.mask.end(), 1));
  r.gap_px = 8;
  r.basis = {{part.raster.w / 2.0, 150, 0}, {300 - turned.w / 2.0, 150, 180}};
  r.angle = 180;
  r.window_px = 400;
  r.res_mm = 0.25;
  r.deep = true;
  double density = 0, vectors = 0;
  bench::reset_peak_rss();
  for (auto _ : state) {
    auto result = pattern::search_pattern_basis(r, kRunning);
    if (!result) {
      state.SkipWithError(result.error().c_str());
      return;
    }
    density = result->candidate ? result->candidate->density : 0;
    vectors = static_cast<double>(result->repeat_vectors);
  }
  state.counters["density"] = density;
  state.counters["repeat_vectors"] = vectors;
  state.counters["peak_rss_mb"] = bench::peak_rss_mb();
}

void angle_optimum(benchmark::State& state, const std::function<BenchPart()>& make, double optimum) {
  const BenchPart part = make();
  double density = 0;
  for (auto _ : state) {
    auto result = pattern::search_pattern_angles(angle_request(part, 0, {180}, 400), kRunning, {});
    if (!result) {
      state.SkipWithError(result.error().c_str());
      return;
    }
    density = best_density(result->patterns);
  }
  state.counters["density"] = density;
  state.counters["optimum"] = optimum;
  state.counters["ratio"] = density / optimum;
  state.SetLabel(part.name);
}

pattern::PipelineRequest pipeline_request(const BenchPart& part, std::size_t gap) {
  pattern::PipelineRequest r;
  r.w = static_cast<std::size_t>(part.raster.w);
  r.h = static_cast<std::size_t>(part.raster.h);
  r.mask = part.raster.cells;
  r.area = area_of(part.raster);
  r.gap_px = gap;
  r.max_pairs = 36;
  r.max_patterns = 12;
  r.res_mm = 0.25;
  r.rel_angles = sixteen_angles();
  r.free_growth = true;
  r.growth_window_mm = 100;
  r.trig = trig_table();
  return r;
}

void pipeline(benchmark::State& state, const std::function<BenchPart()>& make, std::size_t gap) {
  const BenchPart part = make();
  StageClock clock;
  double density = 0;
  std::string best_source;
  bench::reset_peak_rss();
  for (auto _ : state) {
    clock = StageClock{};
    clock.stage = "learning";
    auto result = pattern::run_pattern_pipeline(pipeline_request(part, gap), kRunning, [&](const json& r) { clock.on(r); });
    clock.finish();
    if (!result) {
      state.SkipWithError(result.error().c_str());
      return;
    }
    density = 0;
    for (const json& p : result->patterns)
      if (p.contains("density") && p["density"].is_number() && p["density"].get<double>() > density)
        density = p["density"].get<double>(), best_source = p.value("source", "");
  }
  state.counters["peak_rss_mb"] = bench::peak_rss_mb();
  for (const auto& [stage, seconds] : clock.seconds) state.counters[stage + "_s"] = seconds;
  double reference = 0;
  for (int degrees = 0; degrees < 180; ++degrees)
    if (auto lattice = bench::densest_lattice(part.raster, static_cast<std::int32_t>(gap), degrees))
      reference = std::max(reference, lattice->density);
  state.counters["density"] = density;
  state.counters["reference"] = reference;
  state.counters["ratio"] = reference > 0 ? density / reference : 0;
  state.SetLabel(part.name + " gap " + std::to_string(gap) + " best " + best_source);
}

void staged_widest(benchmark::State& state) {
  const BenchPart part = bench::letter_part(0, 120);
  pattern::AngleRequest angle = angle_request(part, 0, sixteen_angles(), 400);
  pattern::AngleSearchContext context(angle, kRunning, {});
  std::vector<models::PatternPair> pairs;
  for (double a : context.request.rel_angles) {
    auto found = pattern::relative_pairs_at_angle(context, a, std::nullopt, 0, 2, 0, false, 24);
    if (found) pairs.insert(pairs.end(), found->begin(), found->end());
    if (pairs.size() >= 28) break;
  }
  pairs.resize(std::min<std::size_t>(pairs.size(), 28));
  pattern::StagedRequest r{angle.w, angle.h, angle.mask, 0, angle.area, pairs, 0, angle.trig};
  std::size_t records = 0;
  bench::reset_peak_rss();
  for (auto _ : state) {
    auto found = pattern::run_staged_patterns(r, kRunning, {});
    if (!found) {
      state.SkipWithError(found.error().c_str());
      return;
    }
    records = found->size();
  }
  state.counters["records"] = static_cast<double>(records);
  state.counters["pairs"] = static_cast<double>(pairs.size());
  state.counters["peak_rss_mb"] = bench::peak_rss_mb();
}

void register_benchmarks() {
  benchmark::RegisterBenchmark("BM_Angle/A200/gap:8", [](benchmark::State& s) { angle_search(s, 0, 200); })
      ->Unit(benchmark::kSecond)->Iterations(1);
  benchmark::RegisterBenchmark("BM_Basis/300x300/deep", basis_search)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_AngleOptimum/triangle200",
                               [](benchmark::State& s) { angle_optimum(s, [] { return bench::triangle_part(200); }, 1.0); })
      ->Unit(benchmark::kSecond)->Iterations(1);
  benchmark::RegisterBenchmark("BM_AngleOptimum/pentagon200", [](benchmark::State& s) {
    angle_optimum(s, [] { return bench::pentagon_part(200); }, (5 - std::sqrt(5.0)) / 3);
  })->Unit(benchmark::kSecond)->Iterations(1);
  static const std::string kLetters = "ABCEHLOTVXZD";
  std::vector<std::pair<std::string, std::function<BenchPart()>>> parts;
  for (std::int32_t height : {120, 300})
    for (int i = 0; i < bench::kLetterCount; ++i)
      parts.emplace_back(kLetters.substr(static_cast<std::size_t>(i), 1) + std::to_string(height),
                         [i, height] { return bench::letter_part(i, height); });
  parts.emplace_back("square", [] { return bench::square_part(100); });
  parts.emplace_back("disk", [] { return bench::disk_part(100); });
  parts.emplace_back("triangle", [] { return bench::triangle_part(100); });
  parts.emplace_back("pentagon", [] { return bench::pentagon_part(100); });
  for (const auto& [name, make] : parts)
    for (std::size_t gap : {0u, 8u})
      benchmark::RegisterBenchmark(("BM_Pipeline/" + name + "/gap:" + std::to_string(gap)).c_str(),
                                   [make, gap](benchmark::State& s) { pipeline(s, make, gap); })
          ->Unit(benchmark::kSecond)->Iterations(1);
  benchmark::RegisterBenchmark("BM_Staged/widest", staged_widest)->Unit(benchmark::kSecond)->Iterations(1);
}

}  // namespace

int main(int argc, char** argv) {
  register_benchmarks();
  return brennholt::bench::run_benchmarks_writing_json(argc, argv, BRENNHOLT_ANGLE_BENCH_RESULTS);
}
