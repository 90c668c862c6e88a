/*
 * Plans the braces between two rails. The planner first takes manual braces or spreads structural
 * ones over the width, and where the rail gap is too large it adds supports for letters and
 * strokes that no member holds. Strokes come from scanning letter lines at nine heights and
 * fitting a straight line to each complete track. Structural braces are picked from a pool of
 * candidates by dynamic programming, with a plain vertical search as fallback. Results gather in
 * answer_, which later stages read as existing members and for taken ids, so the order of stages
 * affects the outcome.
 */
#include "frames/brace_plan.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>

namespace brennholt::frames {
namespace {

constexpr int kScanLevels = 9;           // at 0.12, 0.215, … 0.88 of the rail gap
constexpr double kFirstLevel = 0.12;
constexpr double kLevelStep = 0.095;
// Slightly above 10, so a stroke at exactly ten degrees counts as vertical despite rounding.
constexpr double kNearVertical = 10.00000001;  // degrees
constexpr double kStrokeHidden = 0.35;   // least hidden share of a brace along a stroke
constexpr double kPoolHidden = 0.75;     // least hidden share of a structural candidate
// Candidates that agree within this distance on both rails are one and the same.
constexpr double kPoolSame = 0.1;
// Weighs the share of a brace left uncovered against uneven spacing when a chain is chosen.
constexpr double kHiddenWeight = 0.15;
constexpr int kFollowedSamples = 5;      // of nine: a brace follows a stroke
constexpr double kDegrees = 180 / std::numbers::pi;
// The number is part of the text, so it has to be changed together with kMaxPlanBraces.
constexpr std::string_view kTooManyBraces = "Забагато перемичок (максимум 100).";

// Level 8 is 0.12 + 8 * 0.095 = 0.88, so the scan keeps the same distance from both rails.
double level_fraction(int k) { return kFirstLevel + kLevelStep * k; }

braces::Brace brace_at(BraceAxis axis) { return {axis.top_x, axis.bottom_x, nlohmann::json::object()}; }

// Throws when the key is absent. Use it for braces whose hidden share has been stored, as those
// kept for a stroke and those in the pool are.
double hidden_of(const braces::Brace& brace) { return brace.other_keys.at(kHiddenFraction).get<double>(); }

// The brace's x range on one rail, its strip kept on the rail.
struct RailRange {
  double lo;
  double hi;
  bool holds(double x) const { return x >= lo && x <= hi; }
  // std::clamp needs lo <= hi, so the rail must be at least one profile wide.
  double clamp(double x) const { return std::clamp(x, lo, hi); }
};

class BracePlanner {
 public:
  // Keeps references into the request, which has to outlive the planner. The rail ranges are drawn
  // in by half a width so that the strip does not overhang the rail.
  BracePlanner(const braces::Request& request, FrameWorkBudget& budget)
      : request_(request), budget_(budget), letters_(request.parts), indexed_(index_brace_letters(request.parts)),
        w_(request.shape.width),
        gap_(request.shape.rows[1] - request.shape.rows[0]),
        top_{request.shape.rail_ends[0].left + w_ / 2, request.shape.rail_ends[0].right - w_ / 2},
        bottom_{request.shape.rail_ends[1].left + w_ / 2, request.shape.rail_ends[1].right - w_ / 2} {}

  FrameResult<std::vector<braces::Brace>> run() {
    const bool settings = request_.settings.has_value();
    // The clear height between the rails is the gap less one width. The small tolerance keeps a
    // gap exactly at the limit from counting as exceeded.
    const bool gap_exceeded = gap_ - w_ > request_.frame.brace_gap_mm + 1e-6;
    const bool automatic = !request_.manual;
    // Sized even when tracking is skipped, because the later stages index it by letter.
    strokes_.resize(letters_.size());
    // Tracking costs budget, so it runs just where strokes are used: for supports across a large
    // gap, or for structural braces when the width needs more than one bay.
    if (settings && (gap_exceeded || (automatic && request_.shape.bounds.width > request_.frame.brace_step_mm)))
      for (std::size_t i = 0; i < letters_.size(); ++i) {
        auto found = track_strokes(letters_[i]);
        if (!found) return std::unexpected(found.error());
        strokes_[i] = std::move(*found);
      }
    if (auto done = automatic ? add_structural() : add_manual(); !done) return std::unexpected(done.error());
    // Letter supports go before stroke supports, since a brace added for a letter may already hold
    // one of its strokes.
    if (settings && gap_exceeded) {
      if (auto done = add_letter_supports(); !done) return std::unexpected(done.error());
      if (auto done = add_stroke_supports(); !done) return std::unexpected(done.error());
    }
    // Moves the answer out, so run() serves a planner once.
    return std::move(answer_);
  }

 private:
  // --- stroke tracking ---

  FrameResult<std::vector<StrokeCandidate>> track_strokes(const braces::Part& letter) {
    std::vector<StrokeTrack> tracks;
    // The largest sideways step between neighbouring levels that still counts as the same stroke.
    // With a width of 20 and a gap of 500 it is 100.
    const double reach = std::max(3 * w_, 0.2 * gap_);
    for (int k = 0; k < kScanLevels; ++k) {
      const double f = level_fraction(k);
      const double y = request_.shape.rows[0] + f * gap_;
      std::vector<double> found;
      for (const Ring& line : letter.lines) {
        for (std::size_t i = 0; i + 1 < line.size(); ++i) {
          if (auto step = budget_.tick(); !step) return std::unexpected(step.error());
          const Point& a = line[i];
          const Point& b = line[i + 1];
          // A nearly level segment has no usable crossing, and dividing by its height would blow
          // up.
          if (std::fabs(b.y - a.y) < 1e-8) continue;
          const double s = (y - a.y) / (b.y - a.y);
          // The half-open range counts a vertex shared by two segments once when the line passes
          // through it at scan height.
          if (s >= 0 && s < 1) found.push_back(a.x + (b.x - a.x) * s);
        }
      }
      std::ranges::sort(found);
      std::vector<double> crossings;
      // Compares with the previous crossing found, not the last one kept. With a width of 10,
      // crossings at 0, 8 and 16 merge into 0.
      for (std::size_t i = 0; i < found.size(); ++i)
        if (i == 0 || found[i] - found[i - 1] > w_) crossings.push_back(found[i]);
      if (k == 0) {
        // Tracks start at the first level alone; a stroke that begins lower down is not followed.
        for (double x : crossings) tracks.push_back({{f, x}});
        continue;
      }
      for (StrokeTrack& track : tracks) {
        // A track that missed a level is shorter than k, so it stays ended and is dropped by the
        // line fit.
        if (track.size() != static_cast<std::size_t>(k) || crossings.empty()) continue;
        const double last = track.back().second;
        std::ranges::stable_sort(crossings, {}, [last](double x) { return std::fabs(x - last); });
        if (std::fabs(crossings.front() - last) > reach) continue;
        track.emplace_back(f, crossings.front());
        // A crossing belongs to one track, and earlier tracks choose first.
        crossings.erase(crossings.begin());
      }
    }
    return fit_stroke_lines(tracks);
  }

  // Whether the brace runs within 2w of at least five of the stroke's samples.
  bool follows(BraceAxis brace, const StrokeCandidate& stroke) const {
    // The distance is measured horizontally at the height of the sample, for which f serves as the
    // interpolation weight.
    return std::ranges::count_if(stroke.samples, [&](const auto& sample) {
             const auto [f, x] = sample;
             return std::fabs(brace.top_x + f * (brace.bottom_x - brace.top_x) - x) <= 2 * w_;
           }) >= kFollowedSamples;
  }

  // With a gap of 500, a sideways run of 88 gives 9.98 degrees and counts as near vertical, while
  // 89 gives 10.09 and does not.
  double angle_from_vertical(BraceAxis brace) const {
    return std::atan2(std::fabs(brace.bottom_x - brace.top_x), gap_) * kDegrees;
  }

  // One brace along the stroke: the most hidden behind the letter, then the cheapest shift,
  // that follows the stroke and holds the letter.
  FrameResult<std::optional<braces::Brace>> fit_stroke_brace(const StrokeCandidate& stroke,
                                                             const BraceLetter& letter,
                                                             std::span<const BraceAxis> existing) {
    struct Option {
      BraceAxis axis;
      double cost;
    };
    std::vector<Option> options;
    const double t = stroke.axis.top_x;
    const double b = stroke.axis.bottom_x;
    // A nearly vertical stroke gets vertical options only, limited to the range where both rails
    // can carry the strip.
    if (angle_from_vertical(stroke.axis) <= kNearVertical) {
      const double e = std::max(request_.shape.rail_ends[0].left, request_.shape.rail_ends[1].left) + w_ / 2;
      const double inner = std::min(request_.shape.rail_ends[0].right, request_.shape.rail_ends[1].right) - w_ / 2;
      if (inner >= e) {
        const double m = (t + b) / 2;
        const double lo = std::max(std::min(t, b) - 2 * w_, e);
        const double hi = std::min(std::max(t, b) + 2 * w_, inner);
        // The middle, both ends and the samples of the stroke, then 21 even positions within two
        // widths around it. The cost is the distance from the middle.
        std::vector<double> xs{m, t, b};
        for (const auto& sample : stroke.samples) xs.push_back(sample.second);
        for (int i = 0; i <= 20; ++i) xs.push_back(lo + (hi - lo) * i / 20);
        for (double x : xs)
          if (x >= e && x <= inner) options.push_back({{x, x}, std::fabs(x - m)});
      }
    } else {
      // Five shifts and three tilts give 15 options. A shift moves both ends the same way, a tilt
      // moves them apart. The cost is taken from the amounts asked for, not from what clamping
      // leaves.
      for (double shift : {0.0, -w_, w_, -2 * w_, 2 * w_}) {
        for (double tilt : {0.0, -w_, w_}) {
          BraceAxis axis{top_.clamp(t + shift - tilt), bottom_.clamp(b + shift + tilt)};
          // Clamping and tilting can leave an axis close to upright; it is then made exactly
          // vertical at its middle.
          if (angle_from_vertical(axis) <= kNearVertical) axis.top_x = axis.bottom_x = mid_x(axis);
          options.push_back({axis, std::fabs(shift) + std::fabs(tilt)});
        }
      }
    }
    std::vector<braces::Brace> kept;
    for (const Option& option : options) {
      // Still needed after clamping, because the middle of a straightened brace may lie off one
      // rail when the rails differ in extent.
      if (!top_.holds(option.axis.top_x) || !bottom_.holds(option.axis.bottom_x)) continue;
      // Rejected only when close on both rails; braces may come near each other on one rail.
      if (std::ranges::any_of(existing, [&](const BraceAxis& other) {
            return std::fabs(other.top_x - option.axis.top_x) < 2 * w_ &&
                   std::fabs(other.bottom_x - option.axis.bottom_x) < 2 * w_;
          }))
        continue;
      // Measured against this letter alone, so cover by a neighbouring letter does not count.
      auto hidden = brace_hidden_fraction(option.axis, std::span(&letter, 1), request_, budget_);
      if (!hidden) return std::unexpected(hidden.error());
      if (*hidden < kStrokeHidden) continue;
      braces::Brace brace = brace_at(option.axis);
      brace.other_keys[std::string(kHiddenFraction)] = *hidden;
      brace.other_keys["cost"] = option.cost;
      kept.push_back(std::move(brace));
    }
    // The stable sort keeps the order of the options for equal share and cost, which makes the
    // choice repeatable.
    std::ranges::stable_sort(kept, [](const braces::Brace& x, const braces::Brace& y) {
      const double hx = hidden_of(x), hy = hidden_of(y);
      if (hx != hy) return hx > hy;
      return x.other_keys.at("cost").get<double>() < y.other_keys.at("cost").get<double>();
    });
    // The drilling test runs in order of preference and stops at the first brace that holds, so
    // worse options cost no budget.
    for (braces::Brace& brace : kept) {
      if (!follows(axis_of(brace), stroke)) continue;
      auto holds = brace_supports_part(axis_of(brace), letter, request_, budget_);
      if (!holds) return std::unexpected(holds.error());
      if (*holds) return std::move(brace);
    }
    return std::nullopt;
  }

  // --- structural braces ---

  struct Sides {
    // The x positions of the left and right side on both rails, from which spacing is measured.
    double left_top, left_bottom, right_top, right_bottom;
  };

  // Starts from the ends of the rail ranges and replaces them where a connection named side-left
  // or side-right exists. Its first point belongs to the top rail, the second to the bottom.
  Sides sides() const {
    Sides s{top_.lo, bottom_.lo, top_.hi, bottom_.hi};
    const auto& shape = request_.shape;
    auto side = [&](std::string_view id) -> const std::array<Point, 2>* {
      for (std::size_t i = 0; i < shape.connection_ids.size(); ++i)
        if (shape.connection_ids[i] == id) return &shape.connections[i];
      return nullptr;
    };
    if (const auto* left = side("side-left")) s.left_top = (*left)[0].x, s.left_bottom = (*left)[1].x;
    if (const auto* right = side("side-right")) s.right_top = (*right)[0].x, s.right_bottom = (*right)[1].x;
    return s;
  }

  // Admits the brace into the pool with the first letter (of `owner`, when given) it holds.
  FrameStatus add_pool_brace(std::vector<braces::Brace>& pool, braces::Brace brace,
                             std::optional<std::int64_t> owner, const Sides& s) {
    const BraceAxis axis = axis_of(brace);
    // Candidates too near a side, duplicates and braces with too little cover are left out
    // quietly; an error is returned just for a failed measurement.
    if (axis.top_x < s.left_top + 2 * w_ || axis.bottom_x < s.left_bottom + 2 * w_ ||
        axis.top_x > s.right_top - 2 * w_ || axis.bottom_x > s.right_bottom - 2 * w_)
      return {};
    // The first of two equal braces stays. Stroke braces are offered before plain verticals, so
    // they win.
    if (std::ranges::any_of(pool, [&](const braces::Brace& other) {
          return std::fabs(other.top_x - axis.top_x) <= kPoolSame && std::fabs(other.bottom_x - axis.bottom_x) <= kPoolSame;
        }))
      return {};
    // Here all letters count, unlike in fit_stroke_brace, so a brace can gain cover from
    // neighbours.
    auto hidden = brace_hidden_fraction(axis, indexed_, request_, budget_);
    if (!hidden) return std::unexpected(hidden.error());
    if (*hidden < kPoolHidden) return {};
    for (const BraceLetter& letter : indexed_) {
      if (owner && letter.part->owner != *owner) continue;
      auto holds = brace_supports_part(axis, letter, request_, budget_);
      if (!holds) return std::unexpected(holds.error());
      if (!*holds) continue;
      brace.other_keys[std::string(kHiddenFraction)] = *hidden;
      brace.other_keys["owner"] = letter.part->owner;
      pool.push_back(std::move(brace));
      return {};
    }
    return {};
  }

  FrameStatus add_structural() {
    const double width = request_.shape.bounds.width;
    // A width of 1700 with a step of 600 needs 3 bays and so 2 braces. One bay needs none.
    const auto bays = static_cast<std::size_t>(std::max(1.0, std::ceil(width / request_.frame.brace_step_mm)));
    const std::size_t n = bays - 1;
    if (n == 0) return {};
    // Without drilling settings no brace supports a letter, so the pool would stay empty.
    if (!request_.settings) return add_fallback(bays);
    const Sides s = sides();
    std::vector<braces::Brace> pool;
    for (std::size_t l = 0; l < letters_.size(); ++l) {
      for (const StrokeCandidate& stroke : strokes_[l]) {
        // No existing braces are passed: candidates may lie close together, as choose_spread keeps
        // the distance later.
        auto brace = fit_stroke_brace(stroke, indexed_[l], {});
        if (!brace) return std::unexpected(brace.error());
        if (*brace)
          if (auto done = add_pool_brace(pool, std::move(**brace), letters_[l].owner, s); !done) return done;
      }
    }
    std::vector<double> xs;
    const double lo = std::max(s.left_top, s.left_bottom) + 2 * w_;
    const double hi = std::min(s.right_top, s.right_bottom) - 2 * w_;
    // The grid grows with the number of braces up to 240 intervals. For two braces it has 100
    // intervals, so 101 positions.
    const std::size_t grid = std::min<std::size_t>(20 * n + 60, 240);
    for (std::size_t i = 0; i <= grid; ++i) xs.push_back(lo + (hi - lo) * static_cast<double>(i) / static_cast<double>(grid));
    const double left = s.left_top + s.left_bottom;
    const double right = s.right_top + s.right_bottom;
    // The ideal positions at equal bays. left and right are sums over both rails, hence the
    // halving: sides at 0 and 900 with 3 bays give 300 and 600.
    for (std::size_t l = 1; l <= n; ++l)
      xs.push_back(left / 2 + static_cast<double>(l) * (right - left) / (2 * static_cast<double>(bays)));
    for (const braces::Part& letter : letters_) {
      xs.push_back(letter.box.x + letter.box.width / 2);
      xs.insert(xs.end(), letter.vertical_xs.begin(), letter.vertical_xs.end());
    }
    for (double x : xs)
      if (auto done = add_pool_brace(pool, brace_at({x, x}), std::nullopt, s); !done) return done;

    // choose_spread looks for predecessors at lower indices, so the pool has to run from left to
    // right.
    std::ranges::stable_sort(pool, {}, [](const braces::Brace& b) { return b.top_x + b.bottom_x; });
    // Too few candidates cannot fill the bays, and too many would make the pairwise search
    // expensive.
    if (pool.size() < n || pool.size() > kMaxBracePool) return add_fallback(bays);
    auto chosen = choose_spread(pool, n, bays, s);
    if (!chosen) return std::unexpected(chosen.error());
    if (chosen->empty()) return add_fallback(bays);
    // The chain runs left to right, so the ids do as well.
    for (std::size_t k = 0; k < chosen->size(); ++k) {
      braces::Brace brace = pool[(*chosen)[k]];
      brace.other_keys["id"] = "auto-" + std::to_string(k + 1);
      brace.other_keys["structural"] = true;
      if (auto done = append(std::move(brace)); !done) return done;
    }
    return {};
  }

  // n braces of the pool, left to right, whose spacing on both rails comes nearest the bays
  // and which lie most behind letters; empty when no such chain exists.
  FrameResult<std::vector<std::size_t>> choose_spread(const std::vector<braces::Brace>& pool, std::size_t n,
                                                      std::size_t bays, const Sides& s) {
    // Dynamic programming over chain length: previous[i] is the least cost of a chain of the
    // current length that ends at brace i, and parents remembers the brace before it. Infinity
    // marks an end that no chain reaches. n must be at least 1, which add_structural sees to.
    const std::size_t size = pool.size();
    const double sp_top = (s.right_top - s.left_top) / static_cast<double>(bays);
    const double sp_bottom = (s.right_bottom - s.left_bottom) / static_cast<double>(bays);
    // The squared relative deviation, averaged over both rails. At an ideal spacing of 300, a
    // distance of 360 on both gives 0.2 * 0.2 = 0.04.
    auto spacing = [&](double d_top, double d_bottom) {
      const double u = d_top / sp_top - 1;
      const double v = d_bottom / sp_bottom - 1;
      return 0.5 * (u * u + v * v);
    };
    // A brace hidden to 0.8 costs 0.15 * 0.2 = 0.03, a little less than the spacing error above.
    auto missing = [&](std::size_t i) { return kHiddenWeight * (1 - hidden_of(pool[i])); };
    constexpr double kNone = std::numeric_limits<double>::infinity();
    std::vector<double> previous(size), current(size);
    std::vector<std::vector<std::size_t>> parents(n, std::vector<std::size_t>(size, 0));
    for (std::size_t i = 0; i < size; ++i)
      previous[i] = spacing(pool[i].top_x - s.left_top, pool[i].bottom_x - s.left_bottom) + missing(i);
    for (std::size_t layer = 1; layer < n; ++layer) {
      for (std::size_t i = 0; i < size; ++i) {
        // One step for every pair j < i, taken before the pairs are looked at.
        if (auto step = budget_.tick(i); !step) return std::unexpected(step.error());
        double best = kNone;
        std::size_t parent = 0;
        for (std::size_t j = 0; j < i; ++j) {
          if (!std::isfinite(previous[j])) continue;
          const double d_top = pool[i].top_x - pool[j].top_x;
          const double d_bottom = pool[i].bottom_x - pool[j].bottom_x;
          // Keeps two widths on both rails, so chosen braces can neither touch nor cross.
          if (d_top < 2 * w_ || d_bottom < 2 * w_) continue;
          const double total = previous[j] + spacing(d_top, d_bottom) + missing(i);
          // The strict comparison keeps the lower index at equal cost.
          if (total < best) {
            best = total;
            parent = j;
          }
        }
        current[i] = best;
        parents[layer][i] = parent;
      }
      std::swap(previous, current);
    }
    std::optional<std::size_t> end;
    double end_total = kNone;
    for (std::size_t i = 0; i < size; ++i) {
      // The last bay, up to the right side, is charged here because no later brace does it.
      const double total = previous[i] + spacing(s.right_top - pool[i].top_x, s.right_bottom - pool[i].bottom_x);
      if (std::isfinite(total) && total < end_total) {
        end = i;
        end_total = total;
      }
    }
    if (!end) return std::vector<std::size_t>{};
    std::vector<std::size_t> chain(n);
    chain[n - 1] = *end;
    // Walks back from the best end; parents[layer] names the brace one place further left.
    for (std::size_t layer = n - 1; layer > 0; --layer) chain[layer - 1] = parents[layer][chain[layer]];
    return chain;
  }

  // Searches a vertical brace near each inner bay limit, without asking that it hold a letter.
  // Bounds from 100 with a width of 900 and 3 bays give the targets 400 and 700.
  FrameStatus add_fallback(std::size_t bays) {
    const auto& bounds = request_.shape.bounds;
    std::vector<BraceAxis> placed;
    for (std::size_t i = 1; i < bays; ++i) {
      const double target = bounds.x + static_cast<double>(i) * bounds.width / static_cast<double>(bays);
      auto brace = find_vertical_brace(request_, indexed_, target, placed, std::nullopt, nullptr, budget_);
      if (!brace) return std::unexpected(brace.error());
      // A target without a fitting brace is skipped and its number stays unused.
      if (!*brace) continue;
      (*brace)->other_keys["id"] = "auto-" + std::to_string(i);
      // The axis is copied before the brace is moved into the answer, and keeps later targets two
      // widths away.
      placed.push_back(axis_of(**brace));
      if (auto done = append(std::move(**brace)); !done) return done;
    }
    return {};
  }

  // Manual braces are kept in their order and pulled onto the rails, without a test for cover or
  // support.
  FrameStatus add_manual() {
    for (std::size_t i = 0; i < request_.manual->size(); ++i) {
      braces::Brace brace = (*request_.manual)[i];
      brace.top_x = top_.clamp(brace.top_x);
      brace.bottom_x = bottom_.clamp(brace.bottom_x);
      const auto id = brace.other_keys.find("id");
      // A usable id from the request is kept; a missing, non-text or empty one is replaced by the
      // brace's index.
      if (id == brace.other_keys.end() || !id->is_string() || id->get_ref<const std::string&>().empty())
        brace.other_keys["id"] = "extra-" + std::to_string(i);
      auto hidden = brace_hidden_fraction(axis_of(brace), indexed_, request_, budget_);
      if (!hidden) return std::unexpected(hidden.error());
      // Overwrites a share that came with the request, since clamping may have moved the brace.
      brace.other_keys[std::string(kHiddenFraction)] = *hidden;
      if (auto done = append(std::move(brace)); !done) return done;
    }
    return {};
  }

  // --- supports behind letters and strokes that no member holds ---

  bool suppressed(const braces::Part& letter) const {
    return std::ranges::find(request_.frame.suppressed_owners, letter.owner) != request_.frame.suppressed_owners.end();
  }

  // The connections, then the braces answered so far.
  std::vector<BraceAxis> members() const {
    std::vector<BraceAxis> found;
    for (const auto& connection : request_.shape.connections) found.push_back({connection[0].x, connection[1].x});
    for (const braces::Brace& brace : answer_) found.push_back(axis_of(brace));
    return found;
  }

  FrameStatus add_letter_supports() {
    for (const BraceLetter& indexed : indexed_) {
      const braces::Part& letter = *indexed.part;
      if (suppressed(letter)) continue;
      // Collected anew for each letter, because a brace added for the one before may hold this one
      // too.
      const std::vector<BraceAxis> existing = members();
      bool held = false;
      for (const BraceAxis& member : existing) {
        auto holds = brace_supports_part(member, indexed, request_, budget_);
        if (!holds) return std::unexpected(holds.error());
        // The assignment is intended: it stores the result and leaves the loop at the first member
        // that holds.
        if ((held = *holds)) break;
      }
      if (held) continue;
      // Keeps the whole strip within the letter's box. A box narrower than one profile leaves the
      // window empty, so no brace is found.
      const BraceWindow window{letter.box.x + w_ / 2, letter.box.x + letter.box.width - w_ / 2};
      auto brace = find_vertical_brace(request_, std::span(&indexed, 1), letter.box.x + letter.box.width / 2, existing,
                                       window, &indexed, budget_);
      if (!brace) return std::unexpected(brace.error());
      // A letter for which no brace fits stays unsupported; the plan goes on without an error.
      if (!*brace) continue;
      (*brace)->other_keys["id"] = unique_brace_id("letter-" + std::to_string(letter.owner), answer_);
      (*brace)->other_keys["owner"] = letter.owner;
      if (auto done = append(std::move(**brace)); !done) return done;
    }
    return {};
  }

  FrameStatus add_stroke_supports() {
    for (std::size_t l = 0; l < letters_.size(); ++l) {
      const braces::Part& letter = letters_[l];
      if (suppressed(letter)) continue;
      for (std::size_t k = 0; k < strokes_[l].size(); ++k) {
        const StrokeCandidate& stroke = strokes_[l][k];
        // Includes supports added for earlier strokes, which may follow this stroke as well.
        const std::vector<BraceAxis> existing = members();
        bool held = false;
        for (const BraceAxis& member : existing) {
          // A member has to run along the stroke and also hold the letter; holding it somewhere
          // else is not enough.
          if (!follows(member, stroke)) continue;
          auto holds = brace_supports_part(member, indexed_[l], request_, budget_);
          if (!holds) return std::unexpected(holds.error());
          if ((held = *holds)) break;
        }
        if (held) continue;
        auto brace = fit_stroke_brace(stroke, indexed_[l], existing);
        if (!brace) return std::unexpected(brace.error());
        if (!*brace) continue;
        (*brace)->other_keys["id"] =
            unique_brace_id("stroke-" + std::to_string(letter.owner) + "-" + std::to_string(k), answer_);
        (*brace)->other_keys["owner"] = letter.owner;
        (*brace)->other_keys["strokeSupport"] = true;
        if (auto done = append(std::move(**brace)); !done) return done;
      }
    }
    return {};
  }

  // The one way into answer_, so the limit covers manual, structural and support braces together.
  // Exceeding it fails the whole plan instead of cutting it short.
  FrameStatus append(braces::Brace brace) {
    if (answer_.size() >= kMaxPlanBraces) return std::unexpected(std::string(kTooManyBraces));
    answer_.push_back(std::move(brace));
    return {};
  }

  const braces::Request& request_;
  FrameWorkBudget& budget_;
  // letters_, indexed_ and strokes_ share one index per letter; keep them parallel.
  std::span<const braces::Part> letters_;
  std::vector<BraceLetter> indexed_;  // the letters in request order, rings indexed
  // The width must stay declared before the rail ranges: members are initialised in this order,
  // and both ranges use it.
  double w_;
  double gap_;
  RailRange top_;
  RailRange bottom_;
  std::vector<std::vector<StrokeCandidate>> strokes_;  // per letter
  std::vector<braces::Brace> answer_;
};

}  // namespace

std::vector<StrokeCandidate> fit_stroke_lines(const std::vector<StrokeTrack>& tracks) {
  std::vector<StrokeCandidate> lines;
  for (const StrokeTrack& track : tracks) {
    // A track that lacks a level ended on the way and is no stroke from rail to rail.
    if (track.size() != kScanLevels) continue;
    // A least-squares line of x over the fraction f. The levels differ, so the variance is not
    // zero. Samples on x = 10 + 20f give slope 20, top 10 at f = 0 and bottom 30 at f = 1.
    double mean_f = 0, mean_x = 0;
    for (const auto& [f, x] : track) mean_f += f, mean_x += x;
    mean_f /= kScanLevels;
    mean_x /= kScanLevels;
    double covariance = 0, variance = 0;
    for (const auto& [f, x] : track) {
      covariance += (f - mean_f) * (x - mean_x);
      variance += (f - mean_f) * (f - mean_f);
    }
    const double slope = covariance / variance;
    const double top = mean_x - slope * mean_f;
    lines.push_back({track, {top, top + slope}});
  }
  return lines;
}

// A base that is free is used as it stands; otherwise numbering starts at 2, so a second letter-4
// becomes letter-4-2. The loop ends because the answer is finite.
std::string unique_brace_id(const std::string& base, const std::vector<braces::Brace>& answer) {
  auto taken = [&](const std::string& id) {
    return std::ranges::any_of(answer, [&](const braces::Brace& brace) {
      const auto found = brace.other_keys.find("id");
      return found != brace.other_keys.end() && found->is_string() && found->get_ref<const std::string&>() == id;
    });
  };
  if (!taken(base)) return base;
  for (std::size_t n = 2;; ++n)
    if (std::string id = base + "-" + std::to_string(n); !taken(id)) return id;
}

// The planner lives for this one call. The braces come back in the order they were added: manual
// or structural first, then letter supports, then stroke supports.
FrameResult<std::vector<braces::Brace>> place_frame_braces(const braces::Request& request, FrameWorkBudget& budget) {
  return BracePlanner(request, budget).run();
}

}  // namespace brennholt::frames
