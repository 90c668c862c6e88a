// Benchmarks of the pattern sheet stages. Run: brennholt_pattern_sheet_bench (figures on
// standard output, JSON in results/pattern_sheet.json); one core: taskset -c 0 ….
//
// BM_SheetStage: the stages the workbench runs for one sheet of 2500 × 1250 mm at 0.5 mm per
// pixel (5000 × 2500 px), filled with 100 mm and 50 mm letters on the densest lattice that
// learning finds at a 2 mm gap: the layout with an 8 × 8 phase grid at sheet angles 0, 90
// and 30 (and at an angle that leaves the first vector near its axis, which refits), the
// 24-phase refinement of the 0° layout, and its compaction with derived solid boxes.
// BM_FitAtBound: one fit whose phases × copies × lattice steps come to the 150,000,000 bound.
// BM_Families: 1,000 parts of 200 × 200 pixels with 50-point loops, the request read from
// its JSON text.
// BM_Chain: the whole road of one sheet for the 100 mm letter: the families of a drawing of 24
// letters, the pipeline on the family's part (16 relative angles, free growth), the layout of
// its densest pattern at 0° and the compaction of that layout; seconds per stage.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <numbers>
#include <optional>
#include <string>

#include "bench/common/json_results_main.hpp"
#include "bench/pattern/bench_parts.hpp"
#include "bench/pattern/lattice_reference.hpp"
#include "records/record_reader.hpp"
#include "nesting/pattern/lattice_learning.hpp"
#include "nesting/pattern/pattern_compact.hpp"
#include "nesting/pattern/pattern_family.hpp"
#include "nesting/pattern/pattern_fit.hpp"
#include "nesting/pattern/pattern_layout.hpp"
#include "nesting/pattern/pattern_pipeline.hpp"

namespace {

using namespace brennholt;
using bench::ReferenceRaster;

// Handed to each stage as its stop flag; it is const and false, so no run is cut short by it.
const pattern::StopFlag kRunning{false};
// In pixels: at 0.5 mm per pixel, 5000 × 2500 px are 2500 × 1250 mm.
constexpr double kSheetW = 5000, kSheetH = 2500;
// The 2 mm gap in pixels. Learning, the variants' pad and the compaction all take this one value,
// so the lattice and the later stages agree on the spacing.
constexpr std::size_t kGapPx = 4;

// Turns the dense cells into runs, row by row. A run holds its first and last filled column, both
// inclusive: the row 0 1 1 0 1 gives {1, 2} and {4, 4}. An empty row still gets its begin_row, so
// that the row number stays equal to y.
models::pattern::Variant raw_variant(const ReferenceRaster& raster) {
  models::pattern::Variant v;
  v.w = raster.w;
  v.h = raster.h;
  v.pad = kGapPx;
  models::RunRows runs;
  for (std::int32_t y = 0; y < raster.h; ++y) {
    runs.begin_row();
    for (std::int32_t x = 0; x < raster.w;) {
      if (!raster.cells[static_cast<std::size_t>(y * raster.w + x)]) {
        ++x;
        continue;
      }
      // The scan stops one past the last filled cell, or at the raster's edge, hence the x - 1
      // below.
      const std::int32_t start = x;
      while (x < raster.w && raster.cells[static_cast<std::size_t>(y * raster.w + x)]) ++x;
      runs.add_run() = {start, x - 1};
    }
  }
  // The raster keeps the bare size of the part; the gap travels apart from it in v.pad.
  v.raw_raster = models::pattern::RawRaster{static_cast<std::size_t>(raster.w), static_cast<std::size_t>(raster.h),
                                            std::move(runs)};
  return v;
}

// One letter height's part and its densest learned lattice, made once.
struct SheetPart {
  // The part at 0°; v1 and v2 below are its lattice vectors in pixels, also at 0°. Whoever turns
  // one has to turn the others by the same angle.
  ReferenceRaster raster;
  models::pattern::Vector v1, v2;
};

// Learns on the first call for a height and answers later calls from the map. The callers ask
// before their timed loop, so learning never counts as stage time. Map nodes do not move on
// insertion, so a returned reference stays valid when the other height is added.
const SheetPart& sheet_part(std::int32_t height) {
  static std::map<std::int32_t, SheetPart> parts;
  auto [found, added] = parts.try_emplace(height);
  if (added) {
    found->second.raster = bench::letter_part(0, height).raster;  // the letter A
    const auto& r = found->second.raster;
    auto learned = pattern::learn_patterns({static_cast<std::size_t>(r.w), static_cast<std::size_t>(r.h), r.cells,
                                            kGapPx, 0, 36},
                                           kRunning, {});
    // Among equally dense patterns the first one wins.
    const auto best = std::max_element(learned->macro_patterns.begin(), learned->macro_patterns.end(),
                                       [](const auto& a, const auto& b) { return a.density < b.density; });
    found->second.v1 = best->v1;
    found->second.v2 = best->v2;
  }
  return found->second;
}

// A plain rotation about the origin: {10, 0} at 90° becomes {0, 10}, up to a rounding residue in
// the cosine.
models::StrictPoint turned(models::pattern::Vector v, double degrees) {
  const double a = degrees * std::numbers::pi / 180, c = std::cos(a), s = std::sin(a);
  return {c * v.dx - s * v.dy, s * v.dx + c * v.dy};
}

// Turns the raster and both lattice vectors by the same angle, so the copies keep their places
// relative to each other. The part's size is given unturned, while the basis entry carries the
// size of the turned raster.
pattern::LayoutRequest layout_request(const SheetPart& part, double degrees) {
  const ReferenceRaster raster = bench::turn_raster(part.raster, degrees);
  pattern::LayoutRequest r;
  r.angle = degrees;
  r.fit.part_w = part.raster.w;
  r.fit.part_h = part.raster.h;
  // More than the sheet can take: 100,000 copies would leave each only 125 of its 12,500,000
  // pixels.
  r.fit.family_count = 100000;
  r.fit.sheet_w = kSheetW;
  r.fit.sheet_h = kSheetH;
  r.fit.v1 = turned(part.v1, degrees);
  r.fit.v2 = turned(part.v2, degrees);
  r.fit.basis = {{0, 0, degrees, static_cast<double>(raster.w), static_cast<double>(raster.h), std::nullopt}};
  r.fit.phase_grid = 8;
  // The turned raster goes along only if the lattice is near an axis and the angle is no quarter
  // turn. Otherwise the variants stay empty and the counter variants_sent shows 0.
  if (pattern::is_near_axis(r.fit.v1, r.fit.v2) && !pattern::is_quarter_turn(degrees)) r.variants = {raw_variant(raster)};
  return r;
}

// An angle that leaves the first vector a fifth of a degree off its axis: close enough for
// its cross component to stay below 1.5 pixels.
double near_axis_angle(const SheetPart& part) {
  // Takes away the first vector's own direction and adds 0.2°. For {100, 10}, which points at
  // 5.71°, this gives -5.51°; the turned vector then rises by 100.5 × sin 0.2° = 0.35 pixels. The
  // 1.5 pixels hold for vectors up to about 430 pixels long.
  return 0.2 - std::atan2(part.v1.dy, part.v1.dx) * 180 / std::numbers::pi;
}

// Measures run_pattern_layout alone, since part, angle and request are ready before the loop. An
// empty angle selects the near-axis one, which depends on the learned lattice and so cannot be
// written down at registration.
void layout(benchmark::State& state, std::int32_t height, std::optional<double> angle) {
  const SheetPart& part = sheet_part(height);
  const double degrees = angle ? *angle : near_axis_angle(part);
  const pattern::LayoutRequest request = layout_request(part, degrees);
  std::optional<pattern::LayoutResult> result;
  for (auto _ : state) {
    auto laid = pattern::run_pattern_layout(request, kRunning);
    if (!laid) {
      // The result may still be empty here, so the return also keeps the counters below from
      // reading it.
      state.SkipWithError(laid.error().c_str());
      return;
    }
    result = std::move(*laid);
  }
  state.counters["copies"] = static_cast<double>(result->count);
  state.counters["refit_applied"] = result->refit_applied;
  state.counters["variants_sent"] = static_cast<double>(request.variants.size());
  state.counters["angle"] = degrees;
}

// The starting point of refine and compact. It is computed anew on each call, so both call it
// outside their timed loops.
pattern::LayoutResult flat_layout(std::int32_t height) {
  return *pattern::run_pattern_layout(layout_request(sheet_part(height), 0), kRunning);
}

// Calls the fit directly, without the layout around it. The request is the one that the base
// layout was made from, with the same lattice, basis and sheet, so the figures of base and
// refinement are comparable.
void refine(benchmark::State& state, std::int32_t height) {
  const pattern::LayoutResult base = flat_layout(height);
  pattern::FitRequest request = layout_request(sheet_part(height), 0).fit;
  // Centres the search on the phase that the base layout chose; both of its coordinates must be
  // set.
  request.phase_center = {{*base.phase_fu, *base.phase_fv}};
  request.refinement_base = models::pattern_fit::RefinementBase{base.count, base.capacity, base.used_w, base.used_h};
  std::optional<pattern::FitResult> result;
  for (auto _ : state) result = *pattern::fit_pattern_phases(request, kRunning);
  state.counters["copies"] = static_cast<double>(result->count);
  state.counters["accepted"] = *result->refinement_accepted;
}

// Compacts the 0° layout, so the raster of the unturned part serves all copies as the single
// variant.
void compact(benchmark::State& state, std::int32_t height) {
  const SheetPart& part = sheet_part(height);
  const pattern::LayoutResult base = flat_layout(height);
  pattern::CompactRequest request{{}, {raw_variant(part.raster)}, static_cast<double>(kGapPx), true};
  // The last value of each item is an index into the request's variants, here 0 for the only one.
  for (const auto& p : base.placed)
    request.items.push_back({p.x, p.y, p.cx, p.cy, static_cast<double>(part.raster.w),
                             static_cast<double>(part.raster.h), {}, 0});
  pattern::CompactStatistics statistics;
  std::optional<pattern::CompactResult> result;
  for (auto _ : state) {
    // The request is passed without a move and keeps its items, so each iteration starts from the
    // same layout.
    auto compacted = pattern::compact_pattern_layout(request, kRunning, &statistics);
    if (!compacted) {
      state.SkipWithError(compacted.error().c_str());
      return;
    }
    result = std::move(*compacted);
  }
  state.counters["copies"] = static_cast<double>(request.items.size());
  state.counters["rows"] = static_cast<double>(statistics.rows);
  state.counters["rows_shifted"] = static_cast<double>(result->edge_rows_shifted);
  state.counters["work_steps"] = static_cast<double>(statistics.work_steps);
  // The share of 500,000,000 steps: 50,000,000 steps show as 0.1.
  state.counters["budget_share"] = static_cast<double>(statistics.work_steps) / 500'000'000.0;
}

// 485 phases × 3 copies × 321² lattice points = 149,924,655 steps, just within the bound.
void fit_at_bound(benchmark::State& state) {
  pattern::FitRequest r;
  r.part_w = r.part_h = 30;
  r.family_count = 100000;
  r.sheet_w = kSheetW;
  r.sheet_h = kSheetH;
  r.v1 = {36, 0};
  r.v2 = {0, 36};
  for (double c : {-6.0, 0.0, 6.0}) r.basis.push_back({c, c, 0, 30, 30, std::nullopt});
  // Spreads the phases over a 23 × 23 grid in [0, 1) without repeats. The second division is an
  // integer one, so k = 484 gives 1/23 and 21/23. One phase more would add 3 × 321² = 309,123
  // steps and pass the bound.
  for (int k = 0; k < 485; ++k) r.phases.push_back({(k % 23) / 23.0, (k / 23) / 23.0});
  std::optional<pattern::FitResult> result;
  for (auto _ : state) result = *pattern::fit_pattern_phases(r, kRunning);
  state.counters["capacity"] = static_cast<double>(result->capacity);
  state.counters["phases"] = static_cast<double>(r.phases.size());
}

// 1,000 parts: ten shapes of 50-point loops, each at a hundred places and turns.
std::string families_request_text() {
  // Writes the JSON by hand. The mask text is built once and appended to each part; at 79,999
  // characters it makes up nearly all of the roughly 80 MB.
  std::string text = R"({"mode":"families","upm":2,"parts":[)";
  const std::string mask = [] {
    std::string cells;
    // The comma goes before each cell but the first, as JSON allows none at the end of an array.
    for (int i = 0; i < 200 * 200; ++i) cells += i ? ",1" : "1";
    return cells;
  }();
  for (int part = 0; part < 1000; ++part) {
    const int shape = part % 10;
    // The turn is in radians. Part 13 has shape 3, turned by 4.81 and moved by (169, 91), so it
    // differs from part 3 only by a rigid motion.
    const double turn = part * 0.37, dx = part * 13.0, dy = part * 7.0;
    text += part ? "," : "";
    text += R"({"loops":[{"tag":"path","points":[)";
    for (int k = 0; k < 50; ++k) {
      const double a = 2 * std::numbers::pi * k / 50;
      // A wave of shape + 2 lobes with a radius from 80 to 120. It depends on the angle before the
      // turn, which keeps the outlines of one shape congruent.
      const double radius = 100 + 20 * std::sin((shape + 2) * a);
      const double x = radius * std::cos(a + turn) + dx, y = radius * std::sin(a + turn) + dy;
      text += k ? ",[" : "[";
      // Six decimals are written, so the loops of one shape agree only up to that rounding.
      text += std::to_string(x);
      text += ',';
      text += std::to_string(y);
      text += ']';
    }
    text += R"(]}],"w":200,"h":200,"count":40000,"mask":[)";
    text += mask;
    text += R"(],"areaMm2":)";
    text += std::to_string(1000 + part);
    text += '}';
  }
  text += "]}";
  return text;
}

// What the command does: read the request from its text, then group. `read` and `group`
// choose the parts measured.
void families(benchmark::State& state, bool read, bool group) {
  const std::string text = families_request_text();
  // Parsed once ahead of the loop: it supplies the group-only case and proves the text readable,
  // which is why the timed read below takes its result unchecked.
  const auto request = models::read_record<models::pattern_family::Request>(text);
  if (!request) {
    state.SkipWithError(request.error().c_str());
    return;
  }
  std::size_t family_count = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Grouping consumes its input, so each iteration needs a fresh request. The copy is made while
    // the clock is stopped; where reading is measured, an empty one is enough.
    models::pattern_family::Request parts = read ? models::pattern_family::Request{} : *request;
    state.ResumeTiming();
    if (read) parts = *models::read_record<models::pattern_family::Request>(text);
    // Without grouping the family count stays 0 in the counters.
    if (!group) continue;
    auto result = pattern::build_pattern_families(std::move(parts), kRunning);
    if (!result) {
      state.SkipWithError(result.error().c_str());
      return;
    }
    family_count = std::get<models::pattern_family::FamiliesAnswer>(*result).families.size();
  }
  state.counters["families"] = static_cast<double>(family_count);
  state.counters["request_mb"] = static_cast<double>(text.size()) / 1e6;
}

// One row per half degree from 0 to 359.5, each with cosine and sine of the angle and of its
// negative. The chain's relative angles fall on whole rows: 22.5° is row 45.
std::vector<models::pattern::Trig> trig_table() {
  std::vector<models::pattern::Trig> rows;
  for (int i = 0; i < 720; ++i) {
    const double a = i * 0.5 * std::numbers::pi / 180;
    rows.push_back({std::cos(a), std::sin(a), std::cos(-a), std::sin(-a)});
  }
  return rows;
}

// A missing or non-numeric entry counts as 0, so a pattern without a density ranks below those
// with a positive one.
double number_at(const nlohmann::json& record, const char* key) {
  const auto it = record.find(key);
  return it != record.end() && it->is_number() ? it->get<double>() : 0.0;
}

// Each stage works on the output of the one before. Preparing a stage's input counts towards that
// stage: the trigonometry table towards the pipeline, turning the rasters towards the layout.
void chain(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const ReferenceRaster letter = bench::letter_part(0, 200).raster;
  models::pattern_family::Families drawing{1, {}};
  for (int k = 0; k < 24; ++k)
    drawing.parts.push_back({std::nullopt, {}, static_cast<std::size_t>(letter.w), static_cast<std::size_t>(letter.h),
                             1, letter.cells, 1000});
  std::map<std::string, double> seconds;
  std::size_t copies = 0;
  double density = 0;
  for (auto _ : state) {
    auto mark = Clock::now();
    // Books the time since the last mark and moves the mark to the same instant, so no time is
    // lost between stages. Laps at 2 s and 5 s book 2 s and 3 s.
    const auto lap = [&](const char* stage) {
      const auto now = Clock::now();
      seconds[stage] += std::chrono::duration<double>(now - mark).count();
      mark = now;
    };
    // The drawing is copied into the call, because its parts are read again through the member
    // index below.
    auto families = pattern::build_pattern_families({drawing}, kRunning);
    if (!families) return state.SkipWithError(families.error().c_str());
    const std::size_t member =
        std::get<models::pattern_family::FamiliesAnswer>(*families).families.front().indices.front();
    const models::pattern_family::Part& part = drawing.parts[member];
    lap("families");

    pattern::PipelineRequest run;
    run.w = part.w, run.h = part.h, run.mask = part.mask, run.gap_px = kGapPx;
    // The area in pixels; it counts cells equal to 1, so the mask has to consist of 0 and 1.
    run.area = static_cast<double>(std::count(part.mask.begin(), part.mask.end(), 1));
    run.max_pairs = 36, run.max_patterns = 12, run.res_mm = 0.5, run.free_growth = true, run.growth_window_mm = 100;
    for (int k = 0; k < 16; ++k) run.rel_angles.push_back(22.5 * k);
    run.trig = trig_table();
    auto found = pattern::run_pattern_pipeline(std::move(run), kRunning, {});
    if (!found) return state.SkipWithError(found.error().c_str());
    const auto best = std::max_element(found->patterns.begin(), found->patterns.end(), [](const auto& a, const auto& b) {
      return number_at(a, "density") < number_at(b, "density");
    });
    if (best == found->patterns.end()) return state.SkipWithError("no pattern");
    density = number_at(*best, "density");
    lap("pipeline");

    // The copies of the pattern's basis, each with the raster of its turn.
    std::vector<double> angles;
    pattern::LayoutRequest layout;
    layout.fit.part_w = static_cast<double>(letter.w), layout.fit.part_h = static_cast<double>(letter.h);
    layout.fit.family_count = 100000, layout.fit.sheet_w = kSheetW, layout.fit.sheet_h = kSheetH;
    layout.fit.v1 = {number_at((*best)["v1"], "dx"), number_at((*best)["v1"], "dy")};
    layout.fit.v2 = {number_at((*best)["v2"], "dx"), number_at((*best)["v2"], "dy")};
    layout.fit.phase_grid = 8;
    std::vector<models::pattern::Variant> variants;
    // A pattern without a basis is treated as one unturned copy at the origin.
    const nlohmann::json basis = best->contains("basis") ? (*best)["basis"]
                                                         : nlohmann::json::array({{{"cx", 0}, {"cy", 0}, {"angle", 0}}});
    // The basis, angles and variants grow together, so one index means the same copy in all three.
    // The lookup after the layout relies on this.
    for (const auto& b : basis) {
      const double angle = number_at(b, "angle");
      const ReferenceRaster raster = bench::turn_raster(letter, angle);
      layout.fit.basis.push_back({number_at(b, "cx"), number_at(b, "cy"), angle, static_cast<double>(raster.w),
                                  static_cast<double>(raster.h), std::nullopt});
      angles.push_back(angle);
      variants.push_back(raw_variant(raster));
    }
    auto laid = pattern::run_pattern_layout(layout, kRunning);
    if (!laid) return state.SkipWithError(laid.error().c_str());
    lap("layout");

    pattern::CompactRequest compact{{}, variants, static_cast<double>(kGapPx), true};
    for (const auto& p : laid->placed) {
      // Finds the variant by exact comparison of angles; one that matches none falls back to
      // variant 0. Copies sharing an angle all get the first such variant, whose raster is the
      // same.
      const auto k = static_cast<std::size_t>(std::find(angles.begin(), angles.end(), p.angle) - angles.begin());
      const std::size_t v = k < variants.size() ? k : 0;
      compact.items.push_back({p.x, p.y, p.cx, p.cy, static_cast<double>(variants[v].w),
                               static_cast<double>(variants[v].h), {}, v});
    }
    auto compacted = pattern::compact_pattern_layout(std::move(compact), kRunning);
    if (!compacted) return state.SkipWithError(compacted.error().c_str());
    copies = compacted->placed.size();
    lap("compaction");
  }
  // Averages over the iterations, under names such as pipeline_s.
  for (const auto& [stage, s] : seconds) state.counters[stage + "_s"] = s / static_cast<double>(state.iterations());
  state.counters["copies"] = static_cast<double>(copies);
  state.counters["density"] = density;
}

// Builds names such as BM_SheetStage/100mm/layout_30, which a benchmark filter can select by size
// or stage.
std::string stage_name(std::string_view size, std::string_view stage) {
  std::string name = "BM_SheetStage/";
  name += size;
  name += '/';
  name += stage;
  return name;
}

// The heights are in pixels, so 200 stands for 100 mm. The lambdas capture height and angle by
// value, because they run only after this loop has ended.
void register_benchmarks() {
  for (std::int32_t height : {200, 100}) {
    const std::string_view size = height == 200 ? "100mm" : "50mm";
    for (const auto& [name, angle] : std::initializer_list<std::pair<std::string, std::optional<double>>>{
             {"layout_0", 0.0}, {"layout_90", 90.0}, {"layout_30", 30.0}, {"layout_near_axis", std::nullopt}})
      benchmark::RegisterBenchmark(stage_name(size, name).c_str(),
                                   [height, angle](benchmark::State& s) { layout(s, height, angle); })
          ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(stage_name(size, "refine_24").c_str(),
                                 [height](benchmark::State& s) { refine(s, height); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(stage_name(size, "compact").c_str(),
                                 [height](benchmark::State& s) { compact(s, height); })
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("BM_FitAtBound", fit_at_bound)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_Families/read_and_group", [](benchmark::State& s) { families(s, true, true); })
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_Families/read_only", [](benchmark::State& s) { families(s, true, false); })
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_Families/group_only", [](benchmark::State& s) { families(s, false, true); })
      ->Unit(benchmark::kMillisecond);
  // One iteration is fixed; otherwise the library would choose the number of repeats itself.
  benchmark::RegisterBenchmark("BM_Chain/100mm", chain)->Unit(benchmark::kSecond)->Iterations(1);
}

}  // namespace

// Registration has to come first, as the runner sees only benchmarks already registered.
int main(int argc, char** argv) {
  register_benchmarks();
  return brennholt::bench::run_benchmarks_writing_json(argc, argv, BRENNHOLT_SHEET_BENCH_RESULTS);
}
