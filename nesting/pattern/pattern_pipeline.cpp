/*
 * Runs one part through a fixed chain of searches and gathers their finds into one ranked list.
 * Lattice learning comes first, and the best tile density among its patterns becomes the baseline
 * for the searches after it. The angle search then supplies both patterns and a wide pool of
 * pairs; that pool feeds the staged search, which runs only when the angle search gave no
 * patterns, and the free growth, which runs on request. The first failure ends the run with its
 * text, and the stop flag is read between stages.
 */
#include "nesting/pattern/pattern_pipeline.hpp"

#include <algorithm>
#include <cmath>

#include "records/json_writer.hpp"
#include "records/record_writer.hpp"
#include "nesting/pattern/lattice_learning.hpp"
#include "nesting/pattern/pattern_angle.hpp"
#include "nesting/pattern/pattern_growth.hpp"
#include "nesting/pattern/pattern_policy.hpp"
#include "nesting/pattern/pattern_staged.hpp"

namespace brennholt::pattern {
namespace {

using Json = nlohmann::json;

StepStatus stop_check(const StopFlag& stop) {
  if (stop_requested(stop)) return fail(kPatternStopped);
  return {};
}

}  // namespace

double pipeline_window_px(double growth_window_mm, double res_mm) {
  return std::floor(growth_window_mm / std::max(res_mm, 0.05) + 0.5);
}

std::expected<PipelineResult, std::string> run_pattern_pipeline(PipelineRequest request, const StopFlag& stop,
                                                                const PatternEventSink& sink) {
  const PipelineRequest& r = request;
  if (auto s = stop_check(stop); !s) return std::unexpected(s.error());
  // NaN compares false with every bound, so finiteness has to be tested apart from the sign.
  if (!std::isfinite(r.res_mm) || r.res_mm <= 0 || !std::isfinite(r.growth_window_mm) || r.growth_window_mm <= 0 ||
      r.max_patterns > 4096)
    return fail(kInvalidPipelineLimits);
  const double window = pipeline_window_px(r.growth_window_mm, r.res_mm);
  // With the resolution held at 0.05 or more, a growth window of up to 5000 mm passes at any
  // resolution.
  if (window > 100'000) return fail(kPipelineWindowTooLarge);

  const ProgressSink progress = [&sink](std::string_view phase, double value) { send_progress_record(sink, phase, value); };
  auto learned = learn_patterns({r.w, r.h, r.mask, r.gap_px, r.area, r.max_pairs}, stop, progress);
  if (!learned) return std::unexpected(learned.error());
  if (auto s = stop_check(stop); !s) return std::unexpected(s.error());
  // Stays 0 when nothing was learned.
  double baseline = 0;
  for (const auto& pattern : learned->macro_patterns)
    if (pattern.tile_density > baseline) baseline = pattern.tile_density;

  // This search gets a window of at least 24 pixels, the growth below at least 16: a window of 20
  // becomes 24 here and stays 20 there.
  AngleRequest angle_request{r.w,        r.h,           r.mask,      r.gap_px,    r.area,
                             r.rel_angles, r.res_mm,     std::max(window, 24.0), baseline, r.max_pairs,
                             r.free_growth, r.trig,      r.debug,     r.debug_angle};
  auto angles = search_pattern_angles(std::move(angle_request), stop, sink);
  if (!angles) return std::unexpected(angles.error());
  if (auto s = stop_check(stop); !s) return std::unexpected(s.error());

  std::vector<Json> staged;
  if (angles->patterns.empty()) {
    if (!angles->wide) return fail(kMissingWidePool);
    StagedRequest staged_request{r.w, r.h, r.mask, r.gap_px, r.area, *angles->wide, baseline, r.trig};
    auto found = run_staged_patterns(std::move(staged_request), stop, progress);
    if (!found) return std::unexpected(found.error());
    staged = std::move(*found);
  }
  if (auto s = stop_check(stop); !s) return std::unexpected(s.error());

  std::vector<Json> grown;
  if (r.free_growth) {
    // An absent pool is an error, while an empty one just skips the growth and leaves its count at
    // 0.
    if (!angles->wide) return fail(kMissingWidePool);
    if (!angles->wide->empty()) {
      // The cast loses nothing, as the window is a whole number from 16 to 100000 here.
      GrowthRequest growth{r.w, r.h, r.mask, r.gap_px, r.area, static_cast<std::size_t>(std::max(window, 16.0)), {}, r.trig};
      for (const PatternPair& pair : *angles->wide) growth.motifs.push_back({pair.dcx, pair.dcy, pair.angle});
      auto found = run_free_growth(std::move(growth), stop, sink, GrowthRecordForm::pipeline);
      if (!found) return std::unexpected(found.error());
      grown = std::move(*found);
    }
  }
  if (auto s = stop_check(stop); !s) return std::unexpected(s.error());

  std::vector<Json> pool;
  // Learned patterns go through their text form, so that the ranking sees the same kind of record
  // from every search.
  for (const auto& pattern : learned->macro_patterns)
    pool.push_back(Json::parse(models::pattern::pattern_to_value(pattern).dump()));
  // Only the elements are moved out; each list keeps its length, which the growth count below
  // relies on.
  for (auto* list : {&angles->patterns, &staged, &grown})
    for (Json& record : *list) pool.push_back(std::move(record));
  // The limit never drops below 12, so a request for 3 patterns may still be answered with 12.
  auto chosen = evaluate_pattern_policy(
      PolicyRequest{models::pattern_policy::Mode::final, std::move(pool), std::max<std::size_t>(r.max_patterns, 12), {}},
      stop);
  if (!chosen) return std::unexpected(chosen.error());
  if (auto s = stop_check(stop); !s) return std::unexpected(s.error());
  if (sink) sink(Json{{"type", "progress"}, {"phase", kPipelinePhase}, {"progress", 1}});
  // A stop raised while the sink handled the last progress record still turns the run into a
  // failure.
  if (auto s = stop_check(stop); !s) return std::unexpected(s.error());

  PipelineResult result;
  result.pairs.assign(learned->pairs.begin(),
                      learned->pairs.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(12, learned->pairs.size())));
  result.patterns = std::move(*chosen);
  result.checks = learned->checks;
  result.lattice_tests = learned->lattice_tests;
  result.raw_pairs = learned->raw_pairs;
  // Counted before the ranking, so it can exceed the number of patterns answered.
  result.growth_found = grown.size();
  result.gap_recovery = angles->gap_recovery;
  result.gap_continuation = angles->gap_continuation;
  return result;
}

// The pairs arrive as finished JSON text and are spliced in raw; the patterns are written one by
// one as the ranking left them.
std::string write_pipeline_result(const PipelineResult& result) {
  models::JsonWriter writer;
  writer.begin_object();
  writer.key("pairs");
  writer.raw(models::write_json(result.pairs));
  writer.key("patterns");
  writer.begin_array();
  for (const Json& pattern : result.patterns) writer.json(pattern);
  writer.end_array();
  writer.key("checks");
  writer.unsigned_integer(result.checks);
  writer.key("latticeTests");
  writer.unsigned_integer(result.lattice_tests);
  writer.key("rawPairs");
  writer.unsigned_integer(result.raw_pairs);
  writer.key("growthFound");
  writer.unsigned_integer(result.growth_found);
  writer.key("gapRecovery");
  writer.boolean(result.gap_recovery);
  writer.key("gapContinuation");
  writer.boolean(result.gap_continuation);
  writer.end_object();
  return writer.take();
}

}  // namespace brennholt::pattern
