// The scans over the relative angles, the FAST gap continuation and the driver of the
// relative-angle search.

#include "nesting/pattern/pattern_angle.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "records/json_writer.hpp"
#include "records/record_reader.hpp"
#include "records/record_writer.hpp"
#include "nesting/pattern/detail/stable_merge_sort.hpp"
#include "nesting/pattern/detail/total_order.hpp"
#include "nesting/pattern/pattern_policy.hpp"

namespace brennholt::pattern {
namespace {

using Json = nlohmann::json;
using models::pattern_policy::Mode;

constexpr std::string_view kDot = " \u00b7 ";
constexpr std::string_view kDegree = "\u00b0";
constexpr std::string_view kContinuationSource = "ANGLE16 GAP CONTINUATION FAST";

// Binds the context's stop flag to the policy call. The list is taken by value: callers move it in
// when they are done with it and pass a copy when they still need it.
std::expected<std::vector<Json>, std::string> run_policy(const AngleSearchContext& context, Mode mode,
                                                         std::vector<Json> list, std::size_t limit,
                                                         std::vector<double> angles = {}) {
  return evaluate_pattern_policy(PolicyRequest{mode, std::move(list), limit, std::move(angles)}, context.stop);
}

std::string angle_text(double degrees) { return policy_number_text(degrees); }

// The key of the continuation order: `angleProbeScore` as a number, else 0.
double probe_score(const Json& lattice) {
  const auto it = lattice.find("angleProbeScore");
  return it != lattice.end() && it->is_number() ? it->get<double>() : 0.0;
}

// Higher scores come first.
void sort_by_probe_score(std::vector<Json>& lattices) {
  detail::stable_merge_sort(lattices, [](const Json& a, const Json& b) {
    return detail::total_greater(probe_score(a), probe_score(b));
  });
}

// Rounds for display only, 0.296 to "0.30"; snprintf keeps within the buffer.
std::string two_decimals(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

// The density a pattern counts with for the deep-recovery test.
double pattern_density(const Json& pattern) {
  for (const char* key : {"tileDensity", "windowDensity"}) {
    const auto it = pattern.find(key);
    if (it != pattern.end() && it->is_number() && it->get<double>() != 0) return it->get<double>();
  }
  const auto it = pattern.find("density");
  return it != pattern.end() && it->is_number() ? it->get<double>() : 0.0;
}

}  // namespace

// For one angle after another, finds pairs, grows a lattice from each of the first few, and lets
// the policy keep the best of that angle before the next one starts. The survivors of all angles
// are then weighed against each other in a last policy run. A deep scan follows 16 pairs instead
// of 10 and keeps 4 lattices per angle instead of 3.
std::expected<std::vector<Json>, std::string> scan_relative_angle_pairs(AngleSearchContext& context, bool deep) {
  const std::vector<double> angles = context.request.rel_angles;
  const std::size_t take = deep ? 16 : 10, keep = deep ? 4 : 3;
  std::vector<Json> portfolio;
  for (std::size_t k = 0; k < angles.size(); ++k) {
    const double angle = angles[k];
    auto pairs = relative_pairs_at_angle(context, angle, std::nullopt, 0, 2, context.request.gap_px, false, 24);
    if (!pairs) return std::unexpected(pairs.error());
    // Cut before the debug record, so the number of candidates it reports is the number followed
    // up here.
    if (pairs->size() > take) pairs->resize(take);
    if (!pairs->empty()) {
      if (auto sent = build_pair_candidate(context, "PAIR BEST", angle, pairs->front(),
                                           std::to_string(pairs->size()) + " pair candidates", true);
          !sent)
        return std::unexpected(sent.error());
    } else {
      // An angle without pairs does not end the scan. It passes an empty list on, so a reject
      // record follows this one and progress still advances.
      angle_debug_payload(context, "PAIR NONE", angle, Json{{"reason", "scanRelAngle found no valid pair"}});
    }
    std::vector<Json> lattices;
    for (const PatternPair& pair : *pairs) {
      auto lattice = search_direct_lattice(context, pair, deep);
      if (!lattice) return std::unexpected(lattice.error());
      // A pair that supports no lattice is an empty optional, not an error, and simply adds
      // nothing.
      if (*lattice) lattices.push_back(std::move(**lattice));
    }
    auto survivors = run_policy(context, Mode::angle_local, std::move(lattices), keep);
    if (!survivors) return std::unexpected(survivors.error());
    if (!survivors->empty()) {
      send_lattice_debug_record(context, "ANGLE PORTFOLIO", angle, survivors->front(), std::nullopt,
                                "survived to ANGLE16 portfolio" + std::string(kDot) +
                                    std::to_string(survivors->size()) + " variants kept");
    } else {
      angle_debug_payload(context, "ANGLE REJECT", angle,
                          Json{{"reason", "all pair candidates rejected before 16-copy/window"}});
    }
    for (Json& s : *survivors) portfolio.push_back(std::move(s));
    // Counts finished angles, so with 16 angles the fourth reports 0.25 and the last exactly 1.
    angle_progress_payload(context, "ANGLE16" + std::string(kDot) + angle_text(angle) + std::string(kDegree),
                           static_cast<double>(k + 1) / static_cast<double>(angles.size()));
  }
  return run_policy(context, Mode::angle_portfolio, std::move(portfolio), 0, angles);
}

// Pools the pairs of all angles and ranks them in one policy run, without growing lattices. The
// pairs go to the policy as JSON values and are read back into records afterwards.
std::expected<std::vector<PatternPair>, std::string> rank_angle_pairs(AngleSearchContext& context) {
  const std::vector<double> angles = context.request.rel_angles;
  std::vector<PatternPair> pool;
  for (std::size_t k = 0; k < angles.size(); ++k) {
    auto pairs = relative_pairs_at_angle(context, angles[k], std::nullopt, 0, 2, context.request.gap_px, false, 24);
    if (!pairs) return std::unexpected(pairs.error());
    pool.insert(pool.end(), pairs->begin(), pairs->end());
    angle_progress_payload(context, "REL ROT" + std::string(kDot) + "POLICY",
                           static_cast<double>(k + 1) / static_cast<double>(angles.size()));
  }
  // The request's own limit holds only between 24 and 36: 10 becomes 24, 30 stays, 100 becomes 36.
  const std::size_t limit = std::clamp<std::size_t>(context.request.max_pairs, 24, 36);
  auto ranked = run_policy(context, Mode::pair_pool, pairs_to_values(pool), limit);
  if (!ranked) return std::unexpected(ranked.error());
  return collect_angle_pairs(*ranked);
}

// Finds pairs at a smaller gap first, then searches near each of them for pairs that hold the real
// gap. The refitted pairs grow plain lattices, the two with the best probe score are searched
// again in depth, and the results of all angles meet in a final policy run that may keep 8.
std::expected<std::vector<Json>, std::string> continue_gap_fast(AngleSearchContext& context,
                                                                std::vector<double> angles) {
  const std::size_t g = context.request.gap_px;
  // Needs a smaller gap of at least one pixel to start from. The test also keeps g - 1 below from
  // wrapping round when g is 0.
  if (g <= 1) return std::vector<Json>{};
  // Millimetres per pixel; the floor of 0.05 keeps the division below finite and the seed gap
  // small.
  const double m = std::max(context.request.res_mm, 0.05);
  const auto p = static_cast<std::size_t>(std::ceil(1 / m));
  // The seed gap is about 1 mm in pixels but stays below the real gap. With 0.5 mm pixels and g =
  // 6, p is 2 and f is 2.
  const std::size_t f = std::min(g - 1, p);
  // The wider the step from seed gap to real gap, the farther the refit may look: for g = 6 and f
  // = 2 it is 2.5 * 4 + 4 = 14 pixels.
  const double radius = std::max(std::ceil(2.5 * static_cast<double>(g - f) + 4), 5.0);

  std::vector<Json> run;
  for (std::size_t k = 0; k < angles.size(); ++k) {
    const double t = angles[k];
    auto seeds = relative_pairs_at_angle(context, t, std::nullopt, 0, 2, f, true, 6);
    if (!seeds) return std::unexpected(seeds.error());
    std::vector<Json> pool;
    for (std::size_t i = 0; i < seeds->size(); ++i) {
      const PatternPair& seed = (*seeds)[i];
      // Limits the debug records only; later seeds are refitted all the same.
      if (i < 3) {
        std::string reason = "FAST topology @ " + two_decimals(static_cast<double>(f) * m) + "mm \u2192 target " +
                             two_decimals(static_cast<double>(g) * m) + "mm" + std::string(kDot) + "seed " +
                             std::to_string(i + 1);
        if (auto sent = build_pair_candidate(context, "GAP SEED", t, seed, std::move(reason), false); !sent)
          return std::unexpected(sent.error());
      }
      // Searches around the seed, now with the full gap g. At most two results per seed go on, so
      // one seed cannot fill the pool.
      auto refit = relative_pairs_at_angle(context, t, seed, radius, 1, g, false, 24);
      if (!refit) return std::unexpected(refit.error());
      if (refit->size() > 2) refit->resize(2);
      for (Json& value : pairs_to_values(*refit)) pool.push_back(std::move(value));
    }
    auto chosen = run_policy(context, Mode::refit_pool, std::move(pool), 0);
    if (!chosen) return std::unexpected(chosen.error());
    std::vector<Json> winners;
    for (std::size_t r = 0; r < chosen->size(); ++r) {
      auto pair = models::read_record<PatternPair>((*chosen)[r]);
      if (!pair) return std::unexpected(pair.error());
      if (r < 4) {
        std::string reason = "FAST REAL-gap refit " + std::to_string(r + 1) + "/" + std::to_string(chosen->size()) +
                             std::string(kDot) + "radius " + angle_text(radius) + "px";
        if (auto sent = build_pair_candidate(context, "GAP REFIT PAIR", t, *pair, std::move(reason), true); !sent)
          return std::unexpected(sent.error());
      }
      auto lattice = search_direct_lattice(context, *pair, false);
      if (!lattice) return std::unexpected(lattice.error());
      if (!*lattice) continue;
      (**lattice)["_continuationPair"] = (*chosen)[r];
      winners.push_back(std::move(**lattice));
    }
    sort_by_probe_score(winners);
    std::vector<Json> validated;
    // The deep search is kept to the two best winners, and a stop request is looked for before
    // each.
    for (std::size_t i = 0; i < std::min<std::size_t>(2, winners.size()); ++i) {
      if (stop_requested(context.stop)) return fail(kPatternStopped);
      auto pair = models::read_record<PatternPair>(winners[i]["_continuationPair"]);
      if (!pair) return std::unexpected(pair.error());
      auto deep = search_direct_lattice(context, *pair, true);
      if (!deep) return std::unexpected(deep.error());
      // When the deep search finds nothing, the lattice from the plain search stands.
      Json lattice = *deep ? std::move(**deep) : winners[i];
      // The helper key must go before the lattice leaves this function, or it would show up in the
      // results.
      lattice.erase("_continuationPair");
      lattice["source"] = kContinuationSource;
      lattice["gapContinuation"] = true;
      lattice["fastContinuation"] = true;
      validated.push_back(std::move(lattice));
    }
    if (!validated.empty()) {
      // Sorted again on a copy, since the deep search can change the scores. The record shows the
      // best one, while the run keeps the earlier order.
      std::vector<Json> ordered = validated;
      sort_by_probe_score(ordered);
      send_lattice_debug_record(context, "GAP WINNER", t, ordered.front(), std::nullopt,
                                "FAST continuation winner validated at REAL gap");
    }
    for (Json& v : validated) run.push_back(std::move(v));
    angle_progress_payload(context, "FAST GAP CONTINUATION" + std::string(kDot) + angle_text(t) + std::string(kDegree),
                           static_cast<double>(k + 1) / static_cast<double>(angles.size()));
  }
  return run_policy(context, Mode::continuation, std::move(run), 8);
}

// Scans all angles first. If the gap is at least two pixels and some angle really turns, gap
// continuation and, for a weak first scan, a deep scan add patterns, and everything is merged. The
// wide pair ranking comes last, since it depends on whether any pattern was found.
std::expected<AngleResult, std::string> search_pattern_angles(AngleRequest request, const StopFlag& stop,
                                                              const PatternEventSink& sink, AngleStatistics* statistics) {
  // Checked before the request is moved into the context; from then on `r` refers to the context's
  // copy.
  if (!angle_request_is_valid(request)) return fail(kInvalidAngleRequest);
  AngleSearchContext context(std::move(request), stop, sink);
  const AngleRequest& r = context.request;
  if (stop_requested(stop)) return fail(kPatternStopped);

  auto first = scan_relative_angle_pairs(context, false);
  if (!first) return std::unexpected(first.error());
  AngleResult result;
  result.patterns = std::move(*first);
  double best = 0;
  for (const Json& pattern : result.patterns)
    if (const double d = pattern_density(pattern); d > best) best = d;
  // The first scan is good enough only at 6 percent above the baseline and at 0.5 or more: a
  // baseline of 0.6 asks for 0.636, one of 0.4 asks for 0.5.
  const bool deep_needed = result.patterns.empty() || best < std::max(1.06 * r.baseline_tile, 0.5);

  // Angles within 0.25 degrees of zero do not count as turned. With only such angles the first
  // scan's patterns go on unmerged.
  const bool turns = std::any_of(r.rel_angles.begin(), r.rel_angles.end(), [](double a) { return std::abs(a) > 0.25; });
  if (r.gap_px >= 2 && turns) {
    // Passes a copy, because the patterns are still needed for the merge.
    auto preferred = run_policy(context, Mode::preferred, result.patterns, 0, r.rel_angles);
    if (!preferred) return std::unexpected(preferred.error());
    std::vector<double> angles;
    for (const Json& value : *preferred) angles.push_back(value.is_number() ? value.get<double>() : 0.0);
    auto extra = continue_gap_fast(context, std::move(angles));
    if (!extra) return std::unexpected(extra.error());
    if (!extra->empty()) {
      // Records that continuation found something, even if the merge below drops it again;
      // gap_recovery works the same way.
      result.gap_continuation = true;
      for (Json& e : *extra) result.patterns.push_back(std::move(e));
    }
    if (deep_needed) {
      const std::string phase = "ANGLE16" + std::string(kDot) + "DEEP GAP RECOVERY";
      angle_progress_payload(context, phase, 0);
      auto deep = scan_relative_angle_pairs(context, true);
      if (!deep) return std::unexpected(deep.error());
      result.gap_recovery = !deep->empty();
      for (Json& d : *deep) result.patterns.push_back(std::move(d));
      angle_progress_payload(context, phase, 1);
    }
    auto merged = run_policy(context, Mode::merge_angle, std::move(result.patterns), 24);
    if (!merged) return std::unexpected(merged.error());
    result.patterns = std::move(*merged);
  }
  // Left unset otherwise, which the JSON shows as null, apart from a ranking that ran and found no
  // pairs.
  if (r.free_growth || result.patterns.empty()) {
    auto wide = rank_angle_pairs(context);
    if (!wide) return std::unexpected(wide.error());
    result.wide = std::move(*wide);
  }
  // A stop that arrives late still gives the stop error rather than a result, and the statistics
  // stay untouched.
  if (stop_requested(stop)) return fail(kPatternStopped);
  if (statistics) *statistics = {context.searches, context.cached_pixels};
  return result;
}

// Writes the keys in a fixed order. Patterns are already JSON values and go in one by one; the
// wide pairs are turned into JSON text first and inserted as they are.
std::string angle_result_to_json(const AngleResult& result) {
  models::JsonWriter writer;
  writer.begin_object();
  writer.key("patterns");
  writer.begin_array();
  for (const Json& pattern : result.patterns) writer.json(pattern);
  writer.end_array();
  writer.key("gapRecovery");
  writer.boolean(result.gap_recovery);
  writer.key("gapContinuation");
  writer.boolean(result.gap_continuation);
  writer.key("wide");
  if (result.wide)
    writer.raw(models::write_json(*result.wide));
  else
    writer.null();
  writer.end_object();
  return writer.take();
}

}  // namespace brennholt::pattern
