/*
 * Runs the host-filling loop as one object that owns the working copy of the parts. Each pass
 * plans the hosts among the current roots, and for each host a loop rasterises the free hole
 * pixels, plans the candidates, scans them for a position and hands the first hit to a final check
 * that moves the cluster or restores it. The parts, their membership table and the host's raster
 * must stay in step, so a placement rebuilds the table and discards the raster. Errors and stops
 * return early without a reply; a finished run ranks its near misses and moves its state into the
 * reply.
 */
#include "nesting/raster/prefill_engine.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <optional>
#include <unordered_map>

#include "records/record_writer.hpp"
#include "nesting/raster/cluster_variants.hpp"
#include "nesting/raster/detail/prefill_steps.hpp"
#include "nesting/raster/mask_components.hpp"
#include "nesting/raster/prefill_nearmiss.hpp"
#include "nesting/raster/prefill_plan.hpp"
#include "nesting/raster/prefill_scan.hpp"
#include "nesting/raster/prefill_windows.hpp"
#include "nesting/raster/raster_prepare.hpp"

namespace brennholt::raster {
namespace {

using detail::ClusterBounds;
using detail::Membership;
using detail::Parts;
using models::RunRows;
using models::prefill::Component;
using models::prefill::NearMiss;
using models::prefill_engine::Action;
using models::prefill_engine::Reply;
using models::prefill_engine::Request;
using models::prefill_scan::ScanResult;
using models::prefill_windows::WindowsResult;
using Clock = std::chrono::steady_clock;

// The limit messages are string views, while the error side of each result needs an owning string.
std::string text(std::string_view value) { return std::string(value); }

// A scan result that failed verification: never offered again for that host, root revision
// and angle.
struct RejectedPlacement {
  std::size_t host = 0;
  std::size_t root = 0;
  std::uint64_t rev = 0;
  double angle = 0;
  std::int64_t x = 0, y = 0;
};

// The rotated variants of one root revision, with the JSON of each variant's scan parts for
// the scan cache's keys.
struct VariantEntry {
  // Both vectors have the same order and length: part_texts[v] belongs to variants[v], and the
  // scan relies on that pairing.
  std::vector<models::cluster_variants::Variant> variants;
  std::vector<std::string> part_texts;
};

// A host's free pixels as the scans read them, with the JSON of the raster for their keys.
struct HostState {
  // The text is written once from the same runs and is not refreshed separately, so a change to
  // the free pixels needs a whole new HostState.
  RunRows blocked;
  std::string blocked_text;
};

// A position found by the scan but not yet applied. The slots in members refer to parts_, and x
// and y are where the corner of the turned cluster's bounds should land. A lower score is better.
struct Target {
  std::size_t root = 0;
  std::vector<std::size_t> members;
  double angle = 0;
  std::int64_t x = 0, y = 0;
  double score = 0;
};

// Holds the state of a single run. It is used once, since finish moves the actions and statistics
// out of it.
class PrefillRun {
 public:
  PrefillRun(Request request, const CancelFlag& stop, const PrefillProgressSink& progress)
      : request_(std::move(request)),
        parts_(std::move(request_.parts)),
        membership_(detail::membership_of(parts_)),
        stop_(stop),
        progress_(progress),
        // The first host-loop round reports at once.
        last_progress_(Clock::now() - std::chrono::seconds(1)),
        step_(std::max<std::int64_t>(1, std::llround(2 / request_.res_mm))) {
    // Reads the angles from request_, which still holds them: only its parts were moved away by
    // the initialisers.
    for (const auto& angle : request_.angles) stats_.angles.push_back(angle.angle);
    stats_.search_mode = request_.fast_mode ? "fast" : "full";
    stats_.res_mm = request_.res_mm;
  }

  std::expected<Reply, std::string> run() {
    // A small job still gets up to 4 passes: 3 parts allow 4, 10 parts allow 10. The loop normally
    // ends sooner, after the first pass that places nothing.
    const std::uint64_t most_passes = std::max<std::uint64_t>(4, parts_.size());
    bool placed = false;
    while (pass_ < most_passes && (pass_ == 0 || placed)) {
      if (stop_requested(stop_)) return std::unexpected(stopped_text());
      stats_.passes = ++pass_;
      placed = false;
      // Roots are listed afresh in each pass because a placement turns a root into a member. The
      // plan answers with positions in this list, not with slots of parts_, hence the lookup
      // through roots.
      const std::vector<std::size_t> roots = detail::list_root_parts(parts_);
      auto hosts = plan_prefill({models::prefill_plan::Hosts{detail::plan_host_records(parts_, roots)}}, stop_);
      if (!hosts) return std::unexpected(hosts.error());
      for (const std::size_t position : hosts->indices) {
        const std::size_t host = roots[position];
        if (parts_[host].parent) continue;  // placed into another host earlier in this pass
        auto filled = fill_host(host);
        if (!filled) return std::unexpected(filled.error());
        placed = placed || *filled;
      }
    }
    return finish();
  }

 private:
  std::expected<Reply, std::string> finish() {
    models::prefill_nearmiss::Request entries;
    entries.entries.reserve(near_misses_.size());
    // Entries are pushed in the order of near_misses_, so the positions in the shortlist can index
    // that vector directly.
    for (const NearMiss& miss : near_misses_)
      entries.entries.push_back({miss.host_index, miss.root_index, miss.root_rev, miss.base_angle, miss.comp.min_x,
                                 miss.comp.min_y, miss.comp.max_x, miss.comp.max_y, miss.score, miss.overflow});
    auto shortlist = collect_prefill_near_misses(entries, stop_);
    if (!shortlist) return std::unexpected(shortlist.error());
    for (const std::size_t position : shortlist->indices) stats_.near_misses.push_back(near_misses_[position]);
    stats_.near_miss_count = shortlist->unique_count;
    if (stop_requested(stop_)) return std::unexpected(stopped_text());
    // Must come before the moves below, because the report reads the size of actions_ and the test
    // count in stats_.
    send_progress();

    Reply reply;
    reply.actions = std::move(actions_);
    for (const auto& part : parts_)
      reply.states.push_back({part.index, part.parent, part.rev, part.x, part.y, part.w, part.h, part.dw, part.dh});
    for (const auto& [angle, count] : histogram_) stats_.accepted_by_angle[angle] = count;
    // The two reuse counters are written only when nonzero, so a run without reuse leaves these
    // fields of the statistics untouched.
    if (reused_tests_ != 0) stats_.reused_position_tests = reused_tests_;
    if (cache_hits_ != 0) stats_.scan_cache_hits = cache_hits_;
    reply.stats = std::move(stats_);
    if (stop_requested(stop_)) return std::unexpected(stopped_text());
    return reply;
  }

  // An empty sink is allowed. The time is taken after the sink returns, so a slow sink does not
  // use up the waiting period.
  void send_progress() {
    if (progress_) progress_({pass_, actions_.size(), stats_.position_tests});
    last_progress_ = Clock::now();
  }

  // The raster of a part starts pad pixels before its position: x 100 with pad 8 gives 92. The
  // cast keeps the subtraction signed, as the result may be negative.
  std::int64_t frame_x(std::size_t host) const { return parts_[host].x - static_cast<std::int64_t>(parts_[host].pad); }
  std::int64_t frame_y(std::size_t host) const { return parts_[host].y - static_cast<std::int64_t>(parts_[host].pad); }

  // Free pixels are hole pixels of the host that nothing nested in it covers.
  std::expected<RunRows, std::string> build_host_blocked_runs(std::size_t host) {
    std::vector<std::size_t> members;
    for (std::size_t slot = 0; slot < parts_.size(); ++slot)
      if (detail::descends_from(membership_, slot, host)) members.push_back(slot);
    const auto& h = parts_[host];
    auto placements = detail::gather_occupancy_placements(parts_, members, h);
    if (!placements) return std::unexpected(placements.error());
    auto occupancy = measure_host_occupancy(h.dw, h.dh, *placements, stop_);
    // A stop during the measurement is reported with the common stop text instead of whatever
    // error the helper returned.
    if (!occupancy) return std::unexpected(stop_requested(stop_) ? stopped_text() : occupancy.error());
    // Starts fully blocked, then opens the holes, then blocks what nested parts cover. The order
    // matters: opening the holes last would free covered pixels again. Run ends are inclusive,
    // hence the + 1: with width 10, a run 3 to 5 in row 2 fills cells 23 to 25.
    std::vector<std::uint8_t> grid(h.dw * h.dh, 1);
    for (std::size_t y = 0; y < h.dh; ++y) {
      for (const auto& run : h.hole_runs.row(y))
        std::fill(grid.begin() + static_cast<std::ptrdiff_t>(y * h.dw + static_cast<std::size_t>(run.start)),
                  grid.begin() + static_cast<std::ptrdiff_t>(y * h.dw + static_cast<std::size_t>(run.end) + 1), 0);
      for (const auto& run : (*occupancy)[y])
        std::fill(grid.begin() + static_cast<std::ptrdiff_t>(y * h.dw + run[0]),
                  grid.begin() + static_cast<std::ptrdiff_t>(y * h.dw + run[1] + 1), 1);
    }
    return bitmap_to_runs(grid, h.dw, h.dh, stop_);
  }

  // Repeated rounds may push the same near miss again; duplicates count towards this limit and are
  // merged only in finish. The size is tested first, so the list never exceeds the limit.
  std::expected<void, std::string> push_near_miss(NearMiss miss) {
    if (near_misses_.size() >= kMaxPrefillNearMisses) return std::unexpected(text(kPrefillNearMissLimit));
    near_misses_.push_back(std::move(miss));
    return {};
  }

  std::expected<const VariantEntry*, std::string> variants_of(std::size_t root,
                                                              const std::vector<std::size_t>& members) {
    // The revision is part of the key because a root that receives a part gets a new revision, and
    // its old variants no longer show the whole cluster.
    const auto key = std::make_pair(root, parts_[root].rev);
    auto found = variants_.find(key);
    if (found == variants_.end()) {
      auto built = build_cluster_variants({detail::cluster_variant_parts(parts_, members), request_.angles}, stop_);
      if (!built) return std::unexpected(built.error());
      stats_.variant_builds += built->size();
      VariantEntry entry{std::move(*built), {}};
      // Empty windows suffice here, as only the parts of each scan variant are written to text.
      // This keeps the texts independent of the host and reusable for the next one.
      const std::vector<WindowsResult> no_windows(entry.variants.size());
      for (const auto& variant : detail::scan_variants_from_windows(entry.variants, no_windows))
        entry.part_texts.push_back(models::write_json(variant.parts));
      found = variants_.emplace(key, std::move(entry)).first;
    }
    // The pointer stays valid when more entries are added, because std::map does not move its
    // elements on insertion.
    return &found->second;
  }

  // The best position of one candidate in the host, or nothing.
  std::expected<std::optional<Target>, std::string> try_candidate(std::size_t host, HostState& state,
                                                                  std::size_t root) {
    const Part& h = parts_[host];
    std::vector<std::size_t> members = detail::cluster_member_positions(membership_, root);
    const ClusterBounds bounds = detail::cluster_bounds(parts_, members);
    auto variants = variants_of(root, members);
    if (!variants) return std::unexpected(variants.error());
    // From here on list, windows and scans share the index v, one element per variant.
    const auto& list = (*variants)->variants;
    const double hx0 = static_cast<double>(frame_x(host)), hy0 = static_cast<double>(frame_y(host));
    const double material = static_cast<double>(bounds.pixels);

    std::vector<models::prefill_windows::Variant> boxes;
    for (const auto& variant : list) boxes.push_back({variant.w, variant.h, variant.angle});
    std::vector<WindowsResult> windows;
    // Fast mode looks up the hole components of this host with at(), which throws if they are
    // absent; fill_host must have stored them before this call. Full mode needs no components.
    if (request_.fast_mode) {
      auto found =
          find_prefill_host_windows({hx0, hy0, h.dw, h.dh, h.hole_pixels, h.index, parts_[root].index, parts_[root].rev,
                                     request_.res_mm, material, members.size(), components_.at(host), boxes},
                                    stop_);
      if (!found) return std::unexpected(found.error());
      windows = std::move(*found);
    } else {
      windows = whole_host_windows(boxes, h.dw, h.dh, hx0, hy0);
    }

    // With no window at all the scan is skipped and these results stay at their defaults; the loop
    // below skips variants without windows before reading them.
    std::vector<ScanResult> scans(list.size());
    const bool any_window =
        std::any_of(windows.begin(), windows.end(), [](const WindowsResult& w) { return !w.windows.empty(); });
    if (any_window) {
      models::prefill_scan::Request scan;
      scan.w = h.dw;
      scan.h = h.dh;
      scan.hx0 = frame_x(host);
      scan.hy0 = frame_y(host);
      scan.step = step_;
      // Comparing angles exactly is sound because a refused angle was copied from this same
      // variant list. The host's revision is not compared: its free pixels only shrink during a
      // run, so a refused position stays refused.
      for (const RejectedPlacement& rejected : rejected_)
        if (rejected.host == host && rejected.root == root && rejected.rev == parts_[root].rev)
          for (std::size_t v = 0; v < list.size(); ++v)
            if (list[v].angle == rejected.angle) scan.rejected.push_back({v, rejected.x, rejected.y});
      scan.variants = detail::scan_variants_from_windows(list, windows);
      // Holds pointers, not copies, into the host state and the variant cache; both outlive the
      // scan call.
      ScanKeyTexts known{&state.blocked_text, {}};
      for (const std::string& text : (*variants)->part_texts) known.variant_parts.push_back(&text);
      // The host's raster is lent to the request for the scan, not copied.
      scan.blocked = std::move(state.blocked);
      auto scanned = scan_prefill_windows(scan, stop_, known);
      // Takes the raster back before the result is examined. Without it the next candidate and
      // accept would work on a moved-from raster.
      state.blocked = std::move(scan.blocked);
      if (!scanned) return std::unexpected(scanned.error());
      scans = std::move(*scanned);
    }

    std::optional<Target> held;
    for (std::size_t v = 0; v < list.size(); ++v) {
      const WindowsResult& answer = windows[v];
      if (request_.fast_mode) {
        if (answer.multi_hole_fallback) ++stats_.multi_hole_fallbacks;
        if (answer.near_miss) {
          NearMiss miss = *answer.near_miss;
          miss.material_px = material;
          if (auto pushed = push_near_miss(std::move(miss)); !pushed) return std::unexpected(pushed.error());
        }
        if (answer.windows.empty()) {
          // The same counter also receives the candidates dropped by the plan in fill_host, so it
          // mixes skipped candidates with skipped variants.
          ++stats_.prefilter_skipped;
          continue;
        }
        stats_.component_windows += answer.windows.size();
      } else if (answer.windows.empty()) {
        continue;
      }
      const ScanResult& scan = scans[v];
      stats_.position_tests += scan.position_tests;
      if (scan.reused_position_tests.value_or(0) > 0) {
        reused_tests_ += *scan.reused_position_tests;
        ++cache_hits_;
      }
      // The strict comparison keeps the earlier variant when two scores are equal, which makes the
      // choice depend on the order of the variants.
      if (scan.best && (!held || scan.best->score < held->score))
        held = Target{root, members, list[v].angle, scan.best->x, scan.best->y, scan.best->score};
      // The variant had windows but no position fitted. It is recorded with the component of its
      // tightest window; windows without a component cannot serve.
      if (request_.fast_mode && !scan.fit) {
        const models::prefill_windows::WindowCandidate* tightest = nullptr;
        for (const auto& window : answer.windows)
          if (window.comp && (!tightest || window.tight > tightest->tight)) tightest = &window;
        if (tightest) {
          const double area = static_cast<double>(tightest->comp->area);
          // Grows with the cluster's pixels, the tightness and the share of the hole it fills, the
          // last two capped at 1. For material 100, tightness 0.9 and area 400: 100 * 1.5 * 1.1 =
          // 165. The max avoids a division by zero.
          const double score = material * (0.6 + std::min(1.0, tightest->tight)) *
                               (0.6 + std::min(1.0, 2 * material / std::max(1.0, area)));
          if (auto pushed = push_near_miss({h.index, parts_[root].index, parts_[root].rev, list[v].angle,
                                            *tightest->comp, "shape", 0, score, material});
              !pushed)
            return std::unexpected(pushed.error());
        }
      }
    }
    return held;
  }

  // Turns and moves the candidate's cluster to the target when every member pixel lands on a
  // free pixel of the host; otherwise puts it back exactly and remembers the refusal.
  std::expected<bool, std::string> accept(std::size_t host, HostState& state, const Target& target) {
    // Taken before the turn, since the turn changes the parts in place and a refusal must undo it.
    auto snapshot = detail::snapshot_cluster_parts(parts_, target.members);
    if (auto turned = detail::rotate_cluster_quarter(parts_, target.members, target.angle, stop_); !turned)
      return std::unexpected(turned.error());
    const ClusterBounds bounds = detail::cluster_bounds(parts_, target.members);
    // The bounds are measured after the turn, so the shift leads from the turned cluster's corner
    // to the target: corner 40 and target 100 give 60.
    const std::int64_t dx = target.x - bounds.min_x, dy = target.y - bounds.min_y;
    const Part& h = parts_[host];
    models::prefill_scan::Request check;
    check.w = h.dw;
    check.h = h.dh;
    check.hx0 = frame_x(host);
    check.hy0 = frame_y(host);
    // The window holds the single shift (dx, dy), so the search answers yes or no for exactly this
    // position. One variant goes in, so front() below is its result.
    check.step = 1;
    check.variants.push_back({detail::scan_parts_of_cluster(parts_, target.members), {{dx, dy, dx, dy}}});
    check.blocked = std::move(state.blocked);
    auto verified = search_prefill_positions(check, stop_);
    state.blocked = std::move(check.blocked);
    if (!verified) return std::unexpected(verified.error());
    if (!verified->front().fit) {
      detail::restore_cluster_parts(parts_, std::move(snapshot));
      // Recorded after the restore, with the root's revision, so that try_candidate can exclude
      // the position in the next round. Without this entry the same target could come back.
      rejected_.push_back({host, target.root, parts_[target.root].rev, target.angle, target.x, target.y});
      if (rejected_.size() > kMaxPrefillRejected) return std::unexpected(text(kPrefillRejectedLimit));
      return false;
    }
    for (const std::size_t slot : target.members) {
      parts_[slot].x += dx;
      parts_[slot].y += dy;
    }
    // The parent is stored as the part's index, not its slot. The host's revision changes with its
    // contents, and the membership table must be rebuilt before anything asks for the cluster
    // again.
    parts_[target.root].parent = parts_[host].index;
    ++parts_[host].rev;
    membership_ = detail::membership_of(parts_);
    actions_.push_back(Action{parts_[target.root].index, parts_[host].index, target.angle, target.x, target.y});
    // Keys are whole degrees as text, such as "90"; an angle of zero or below counts under "0".
    ++histogram_[std::to_string(target.angle > 0 ? static_cast<std::int64_t>(target.angle) : 0)];
    return true;
  }

  // Places candidates into the host until none fits; answers whether one was placed.
  std::expected<bool, std::string> fill_host(std::size_t host) {
    std::optional<HostState> state;
    bool placed = false;
    for (;;) {
      if (stop_requested(stop_)) return std::unexpected(stopped_text());
      if (Clock::now() - last_progress_ >= std::chrono::milliseconds(kPrefillProgressPeriodMs)) send_progress();
      // Built on the first round and after each placement. A refusal keeps it, because the parts
      // were put back and the free pixels are unchanged.
      if (!state) {
        auto built = build_host_blocked_runs(host);
        if (!built) return std::unexpected(built.error());
        std::string text = models::write_json(*built);
        state = HostState{std::move(*built), std::move(text)};
      }
      const Part& h = parts_[host];
      // Kept by host slot for the whole run: components describe the host's own holes, regardless
      // of what is nested in them.
      if (request_.fast_mode && !components_.contains(host)) {
        auto found = find_mask_components({h.dw, h.dh, kPrefillHoleComponentArea, h.hole_runs}, stop_);
        if (!found) return std::unexpected(found.error());
        components_.emplace(host, std::move(*found));
      }

      const std::vector<std::size_t> candidates = detail::list_candidate_roots(parts_, host);
      models::prefill_plan::Candidates records{{}, h.area, h.hole_pixels, request_.fast_mode};
      // One record per candidate in the same order, so the plan's positions index candidates.
      for (const std::size_t root : candidates) {
        const auto members = detail::cluster_member_positions(membership_, root);
        const ClusterBounds bounds = detail::cluster_bounds(parts_, members);
        records.records.push_back({bounds.area, static_cast<double>(bounds.width()), bounds.pixels});
      }
      auto plan = plan_prefill({std::move(records)}, stop_);
      if (!plan) return std::unexpected(plan.error());
      stats_.candidate_pairs += plan->candidate_pairs;
      stats_.prefilter_skipped += plan->prefilter_skipped;
      // The count runs over the whole run, not per host or pass.
      if (stats_.candidate_pairs > kMaxPrefillCandidatePairs) return std::unexpected(text(kPrefillCandidateWorkLimit));

      std::optional<Target> target;
      // Takes the first candidate in plan order that has a position; scores are compared only
      // between the variants of one candidate.
      for (const std::size_t position : plan->indices) {
        if (stop_requested(stop_)) return std::unexpected(stopped_text());
        auto tried = try_candidate(host, *state, candidates[position]);
        if (!tried) return std::unexpected(tried.error());
        if (*tried) {
          target = std::move(*tried);
          break;
        }
      }
      if (!target) return placed;
      auto accepted = accept(host, *state, *target);
      if (!accepted) return std::unexpected(accepted.error());
      if (*accepted) {
        placed = true;
        // Drops the raster, which no longer matches the host. The loop then plans again, as the
        // placed cluster is no longer a root.
        state.reset();
      }
    }
  }

  using Part = models::prefill_engine::Part;

  // The order of these three members matters, as members are initialised in declaration order:
  // parts_ is moved out of request_, and membership_ is computed from parts_.
  Request request_;
  Parts parts_;
  Membership membership_;
  // Both references point to the caller's objects, which must outlive the run.
  const CancelFlag& stop_;
  const PrefillProgressSink& progress_;
  Clock::time_point last_progress_;
  std::int64_t step_;
  std::uint64_t pass_ = 0;
  models::prefill_engine::Stats stats_;
  std::vector<Action> actions_;
  std::map<std::string, std::uint64_t> histogram_;
  std::map<std::pair<std::size_t, std::uint64_t>, VariantEntry> variants_;
  std::unordered_map<std::size_t, std::vector<Component>> components_;
  std::vector<RejectedPlacement> rejected_;
  std::vector<NearMiss> near_misses_;
  std::uint64_t reused_tests_ = 0;
  std::uint64_t cache_hits_ = 0;
};

}  // namespace

std::expected<Reply, std::string> run_prefill_engine(Request request, const CancelFlag& stop,
                                                     const PrefillProgressSink& progress) {
  // Must precede the move, and also the constructor, which already derives the membership from the
  // parts.
  if (auto checked = check_prefill_request(request, stop); !checked) return std::unexpected(checked.error());
  return PrefillRun(std::move(request), stop, progress).run();
}

}  // namespace brennholt::raster
