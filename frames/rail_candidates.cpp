/*
 * Works out where holes can go along a horizontal rail for a group of letter parts that share one
 * reference shape. Generator first collects the crossings, off-axis points and level stretches of
 * all lines into one BandCandidates, then turns crossings, free stroke ends and filled stretches
 * into candidates, and at last merges those that nearly coincide. candidate_valid_in_group is the
 * shared test for a position and looks at all parts of the group. The LetterIndex list must come
 * from the same group in the same order, as index_group_parts builds it, because parts are matched
 * by index.
 */
#include "frames/rail_candidates.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <unordered_map>

#include "frames/feature_detectors.hpp"
#include "frames/frame_shapes.hpp"

namespace brennholt::frames {
namespace {

constexpr double kOnAxis = 0.02;        // a point this close to the axis in height lies on it
constexpr double kSpanJoin = 0.02;      // spans this close join
constexpr double kPieceJoin = 0.01;     // band pieces this close continue
constexpr double kSamePlace = 0.05;     // candidates this close merge
constexpr std::int64_t kMaxOutput = 200'000;
constexpr EndReach kStrokeEndReach{1e-6, false, 1e-8, 1e-6, -1e-8, 1.00000001};

std::string output_limit() { return "Frame candidate output limit"; }

// What one call derives from the request.
struct Derived {
  double half;       // h: the rail band's half-width for hole centres
  double tolerance;  // τ: how near the axis a stroke counts as on it
  double sampling;   // σ: the step of the samples along spans
  double spacing;    // m: the support spacing
};

Derived derived(const CandidateRequest& r) {
  // With profile 20, frame_edge 3 and diameter 4, half is 10 - max(3, 2.1) = 7, tolerance is
  // min(0.4, 0.4) = 0.4, sampling is 2 and spacing is at least 4.2. half turns negative when the
  // rail is too narrow for the hole and its margin.
  return {r.profile / 2 - std::max(r.frame_edge, r.diameter / 2 + 0.1), std::min(0.02 * r.profile, 0.4),
          std::clamp(r.diameter / 2, 0.5, 2.0), std::max(r.minimum, r.diameter + 0.2)};
}

FlaggedPoint flagged(double x, double y) { return {x, y, {}}; }

double distance(const Point& a, const Point& b) { return std::hypot(b.x - a.x, b.y - a.y); }

// The stretches of the polyline inside the band |Y − axis| ≤ half, as point lists.
std::vector<Ring> band_pieces(const Ring& points, double axis, double half) {
  std::vector<Ring> pieces;
  Ring current;
  auto close = [&] {
    if (!current.empty()) pieces.push_back(std::move(current));
    // A vector that was moved from has an unspecified content, so it is cleared before it is used
    // again.
    current.clear();
  };
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const Point& a = points[i];
    const Point& b = points[i + 1];
    double enter = 0, leave = 1;
    const double dy = b.y - a.y;
    // A level edge would divide by almost zero. It lies wholly inside or outside the band, and
    // enter above leave marks it as outside.
    if (std::fabs(dy) < 1e-10) {
      if (std::fabs(a.y - axis) > half + 1e-8) enter = 1, leave = 0;
    } else {
      // Where the edge meets the two band limits, as fractions of its length. With axis 0 and half
      // 7, an edge from y = -10 to y = 10 gives 0.15 and 0.85, so the part from -7 to 7 is kept.
      // The min and max below handle falling edges too.
      const double t1 = (axis - half - a.y) / dy;
      const double t2 = (axis + half - a.y) / dy;
      enter = std::max(0.0, std::min(t1, t2));
      leave = std::min(1.0, std::max(t1, t2));
    }
    if (enter > leave) {
      close();
      continue;
    }
    const Point entry{a.x + enter * (b.x - a.x), a.y + enter * dy};
    if (current.empty() || distance(current.back(), entry) > kPieceJoin) {
      close();
      current.push_back(entry);
    }
    current.push_back({a.x + leave * (b.x - a.x), a.y + leave * dy});
    // The edge left the band before its end, so whatever follows belongs to a new piece even if it
    // comes back close by.
    if (leave < 0.99999999) close();
  }
  close();
  return pieces;
}

// A piece that dips into the band without touching the axis gives its valid point nearest
// the axis, marked off the axis.
FrameStatus nearest_off_axis(const Ring& piece, const std::vector<StrokeSpan>& axis_spans, double axis,
                             double tolerance, const CandidateTest& valid, FlaggedPoints& found,
                             FrameWorkBudget& budget) {
  std::optional<Point> nearest;
  double nearest_gap = 0;
  bool touches = false;
  auto consider = [&](const Point& p) -> FrameStatus {
    if (auto step = budget.tick(); !step) return step;
    auto ok = valid(p.x, p.y);
    if (!ok) return std::unexpected(ok.error());
    // Invalid points do not count as touching the axis either, so a piece whose crossing has no
    // room for a hole can still give a point off the axis.
    if (!*ok) return {};
    const double gap = std::fabs(p.y - axis);
    if (gap < kOnAxis) {
      touches = true;
    } else {
      auto span = std::ranges::find_if(axis_spans, [&](const StrokeSpan& s) { return p.x >= s.x0 && p.x <= s.x1; });
      // A stroke that wavers slightly around the axis is already covered by the axis span at this
      // x. If a hole fits on the axis there, no off-axis point is needed.
      if (span != axis_spans.end() && gap <= tolerance) {
        auto on_axis = valid(p.x, axis);
        if (!on_axis) return std::unexpected(on_axis.error());
        if (*on_axis) touches = true;
      }
    }
    // The small allowance keeps the earlier point when two are equally near, so rounding does not
    // decide.
    if (!nearest || gap < nearest_gap - 1e-8) {
      nearest = p;
      nearest_gap = gap;
    }
    return {};
  };
  for (std::size_t i = 0; i + 1 < piece.size(); ++i) {
    const Point& a = piece[i];
    const Point& b = piece[i + 1];
    // Samples lie at most 1 apart up to a length of 2000: an edge of 7.4 is cut into 8 steps.
    // Longer edges get wider steps.
    const auto m = static_cast<std::size_t>(std::clamp(std::ceil(distance(a, b)), 1.0, 2000.0));
    for (std::size_t k = 0; k <= m; ++k) {
      const double t = static_cast<double>(k) / static_cast<double>(m);
      if (auto done = consider({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)}); !done) return done;
    }
    const double dy = b.y - a.y;
    if (std::fabs(dy) > 1e-10) {
      // The samples may step over the axis, so the exact crossing is tested as well.
      const double t = (axis - a.y) / dy;
      if (t >= 0 && t <= 1)
        if (auto done = consider({a.x + t * (b.x - a.x), a.y + t * dy}); !done) return done;
    }
  }
  if (nearest && !touches) {
    FlaggedPoint point = flagged(nearest->x, nearest->y);
    set_flag(point, kOffAxis, true);
    found.push_back(std::move(point));
  }
  return {};
}

// Keeps references to the arguments of one call and gathers its results in band_, main_ and
// extra_, so an instance serves a single run.
class Generator {
 public:
  Generator(const CandidateGroup& group, std::span<const LetterIndex> parts, const Query& query,
            const CandidateRequest& request, FrameWorkBudget& budget)
      : group_(group), parts_(parts), query_(query), request_(request), budget_(budget), d_(derived(request)) {}

  FrameResult<Row> run() {
    Row row;
    // The rail has no room for a hole centre, so the row stays empty; this is not an error.
    if (d_.half < 0) return row;
    // All lines are collected before any free end is handled, because an end may be anchored to a
    // crossing that another line made.
    for (const Line& line : group_.lines)
      if (auto done = collect(line); !done) return std::unexpected(done.error());
    for (const FlaggedPoint& c : band_.points) {
      auto ok = valid(c.x, c.y);
      if (!ok) return std::unexpected(ok.error());
      if (!*ok) continue;
      FlaggedPoint point = c;
      set_flag(point, kTerminal, true);
      main_.push_back(std::move(point));
    }
    for (const Line& line : group_.lines) {
      if (line.start_end && !line.points.empty())
        if (auto done = anchor_free_end(line.points.front()); !done) return std::unexpected(done.error());
      if (line.end_end && !line.points.empty())
        if (auto done = anchor_free_end(line.points.back()); !done) return std::unexpected(done.error());
    }
    // Filled last: merging keeps the position of the earliest point, so crossings and stroke ends
    // hold their place against the evenly spaced ones.
    for (const StrokeSpan& span : band_.spans)
      if (auto done = fill_span(span); !done) return std::unexpected(done.error());
    auto points = merge_close_candidates(main_, budget_);
    if (!points) return std::unexpected(points.error());
    auto extra = merge_close_candidates(extra_, budget_);
    if (!extra) return std::unexpected(extra.error());
    row.points = std::move(*points);
    row.extra = std::move(*extra);
    return row;
  }

 private:
  FrameResult<bool> valid(double x, double y) {
    return candidate_valid_in_group(x, y, group_, parts_, query_, request_, budget_);
  }

  FrameStatus collect(const Line& line) {
    const CandidateTest test = [this](double x, double y) { return valid(x, y); };
    return collect_band_candidates(line, group_.reference.polys, query_.y, d_.half, d_.tolerance, test, band_, budget_);
  }

  // A free stroke end near the rail anchors the nearest on-axis candidate within a profile of
  // it, or itself.
  FrameStatus anchor_free_end(const Point& end) {
    // Ends outside the band for hole centres are left alone.
    if (std::fabs(end.y - query_.y) > d_.half) return {};
    const FlaggedPoint* chosen = nullptr;
    double chosen_distance = 0;
    for (const FlaggedPoint& c : band_.points) {
      const double d = distance(end, {c.x, c.y});
      // Example: with the axis at 0, half 7 and profile 20, an end at (12,5) takes an on-axis
      // candidate at (12,0) and records an end distance of 5. With no such candidate the end
      // itself is used, with distance 0.
      if (std::fabs(c.y - query_.y) < kOnAxis && d <= request_.profile && (!chosen || d < chosen_distance)) {
        chosen = &c;
        chosen_distance = d;
      }
    }
    FlaggedPoint point = chosen ? *chosen : flagged(end.x, end.y);
    auto ok = valid(point.x, point.y);
    if (!ok) return std::unexpected(ok.error());
    if (!*ok) return {};
    set_flag(point, kTerminal, true);
    set_flag(point, kAnchor, true);
    set_flag(point, kFreeEnd, true);
    point.keys[std::string(kEndDistance)] = chosen ? chosen_distance : 0.0;
    main_.push_back(std::move(point));
    return {};
  }

  FrameStatus fill_span(const StrokeSpan& span) {
    // Spans are cut to the query's range, and what has no length left gives nothing.
    const double from = std::max(span.x0, query_.lo);
    const double to = std::min(span.x1, query_.hi);
    if (!(to > from)) return {};
    const double length = to - from;
    const double height = query_.y + span.dz;
    // At least 2 steps, so the middle of a short span is tested too, and at most 1500, which makes
    // the steps wider on very long spans.
    const auto n = static_cast<std::size_t>(std::clamp(std::ceil(length / d_.sampling), 2.0, 1500.0));
    std::optional<double> run_start, run_end;
    for (std::size_t k = 0; k <= n; ++k) {
      if (auto step = budget_.tick(); !step) return step;
      const double x = from + static_cast<double>(k) * length / static_cast<double>(n);
      auto ok = valid(x, height);
      if (!ok) return std::unexpected(ok.error());
      // Valid samples are gathered into runs that end on samples known to be valid. Over 0 to 100
      // in steps of 2, with 40 to 46 invalid, the runs are 0 to 38 and 48 to 100.
      if (*ok) {
        if (!run_start) run_start = x;
        run_end = x;
      } else if (run_start) {
        if (auto done = fill_interval(*run_start, *run_end, height); !done) return done;
        run_start.reset();
      }
    }
    // A run that reaches the end of the span has no invalid sample to close it.
    if (run_start)
      if (auto done = fill_interval(*run_start, *run_end, height); !done) return done;
    return {};
  }

  FrameStatus fill_interval(double a, double b, double height) {
    const double width = b - a;
    // Rounding down keeps the gaps at least one step wide, unless the interval is shorter than a
    // step. A width of 95 with step 30 gives 3 gaps of about 31.7, so 4 points.
    const double steps = std::max(1.0, std::floor(width / request_.step));
    // Rounding up keeps the extra points at most one spacing apart: a width of 95 with spacing 20
    // gives 5 gaps of 19.
    const double extras = std::max(2.0, std::ceil(width / d_.spacing));
    // Compared as doubles before the casts, since converting a value too large for std::int64_t is
    // undefined.
    if (steps > kMaxOutput || extras > kMaxOutput) return std::unexpected(output_limit());
    const auto c = static_cast<std::int64_t>(steps);
    const auto e = static_cast<std::int64_t>(extras);
    // The interval adds c + 1 main points and e extra ones, the middle included, so the total is
    // checked before any is made.
    if (static_cast<std::int64_t>(main_.size() + extra_.size()) >= kMaxOutput - 1 - c - e)
      return std::unexpected(output_limit());
    for (std::int64_t w = 0; w <= c; ++w) {
      // A run of a single sample has no width; its two equal points become one in the merge.
      const double x = width < 1e-5 ? a : a + static_cast<double>(w) * width / static_cast<double>(c);
      FlaggedPoint point = flagged(x, height);
      const bool end = w == 0 || w == c;
      set_flag(point, kTerminal, end);
      set_flag(point, kAnchor, end);
      main_.push_back(std::move(point));
    }
    for (std::int64_t i = 1; i < e; ++i) {
      FlaggedPoint point = flagged(a + static_cast<double>(i) * width / static_cast<double>(e), height);
      set_flag(point, kTerminal, false);
      extra_.push_back(std::move(point));
    }
    // An odd number of gaps leaves no extra point at the middle, so it is added by itself. With an
    // even number it doubles one, which the merge removes.
    FlaggedPoint middle = flagged((a + b) / 2, height);
    set_flag(middle, kTerminal, false);
    extra_.push_back(std::move(middle));
    return {};
  }

  const CandidateGroup& group_;
  std::span<const LetterIndex> parts_;
  const Query& query_;
  const CandidateRequest& request_;
  FrameWorkBudget& budget_;
  Derived d_;
  BandCandidates band_;
  FlaggedPoints main_, extra_;
};

}  // namespace

// Results are appended to found, so calls for several lines add up. Points are tested with valid
// before they are added, but spans are not: whoever fills them has to test the positions.
FrameStatus collect_band_candidates(const Line& line, const Rings& polygons, double axis, double half,
                                    double tolerance, const CandidateTest& valid, BandCandidates& found,
                                    FrameWorkBudget& budget) {
  // The ends are lengthened first, so a stroke whose centre line stops short of the axis can still
  // cross it inside the letter.
  auto extended = extend_stroke_ends(line, polygons, budget);
  if (!extended) return std::unexpected(extended.error());
  auto crossings = rail_axis_crossings(*extended, axis, tolerance, budget);
  if (!crossings) return std::unexpected(crossings.error());
  for (const FlaggedPoint& c : crossings->points) {
    auto ok = valid(c.x, c.y);
    if (!ok) return std::unexpected(ok.error());
    if (*ok) found.points.push_back(c);
  }
  found.spans.insert(found.spans.end(), crossings->spans.begin(), crossings->spans.end());
  // Only this line's own axis spans are passed on, not those that earlier calls left in found.
  for (const Ring& piece : band_pieces(extended->points, axis, half))
    if (auto done = nearest_off_axis(piece, crossings->spans, axis, tolerance, valid, found.points, budget); !done)
      return done;
  for (const auto& segment : extended->segments) {
    if (segment.kind != "L" || segment.p.size() < 2) continue;
    const Point& a = segment.p.front();
    const Point& b = segment.p.back();
    const double middle = (a.y + b.y) / 2;
    // Straight strokes that run level beside the axis but inside the band become spans with an
    // offset. With the axis at 100 and tolerance 0.4, a stroke from y = 103 to 103.2 gives dz =
    // 3.1. Those within the tolerance were already handled as axis spans.
    if (std::fabs(a.y - b.y) <= tolerance && std::fabs(middle - axis) > tolerance &&
        std::fabs(a.y - axis) <= half + 1e-8 && std::fabs(b.y - axis) <= half + 1e-8)
      found.spans.push_back({std::min(a.x, b.x), std::max(a.x, b.x), middle - axis});
  }
  return {};
}

// The position is given on the reference shape and must hold for all parts at once, since one
// failing part refuses it. The reference bounds need a width and height other than zero, because
// they are divided by. A group without parts accepts any position.
FrameResult<bool> candidate_valid_in_group(double x, double y, const CandidateGroup& group,
                                           std::span<const LetterIndex> parts, const Query& query,
                                           const CandidateRequest& request, FrameWorkBudget& budget) {
  const Derived d = derived(request);
  const auto& ref = group.reference.bounds;
  const double margin = request.diameter / 2 + request.edge + 0.1;
  for (std::size_t i = 0; i < group.parts.size(); ++i) {
    const auto& part = group.parts[i];
    if (auto step = budget.tick(); !step) return std::unexpected(step.error());
    // Carried over in proportion to the bounds: x = 40 on a reference from 0 with width 100
    // becomes 40 / 100 * 50 + 200 = 220 on a part from 200 with width 50.
    const double px = (x - ref.x) / ref.width * part.bounds.width + part.bounds.x;
    const double py = (y - ref.y) / ref.height * part.bounds.height + part.bounds.y;
    if (px < query.lo || px > query.hi || std::fabs(py - query.y) > d.half) return false;
    auto clearance = parts[i].clearance({px, py}, budget);
    if (!clearance) return std::unexpected(clearance.error());
    if (*clearance < margin) return false;
  }
  return true;
}

FrameResult<Line> extend_stroke_ends(const Line& line, const models::Polylines& polygons, FrameWorkBudget& budget) {
  Line extended = line;
  if (line.looped) return extended;
  if (line.start_end) {
    auto exit = stroke_end_exit(extended.points, true, polygons, kStrokeEndReach, budget);
    if (!exit) return std::unexpected(exit.error());
    if (*exit) {
      // Copied before the insert, which shifts the points; a reference would no longer name the
      // old end.
      const Point end = extended.points.front();
      extended.points.insert(extended.points.begin(), **exit);
      // Points and segments grow together, with the new segment running in stroke order from the
      // outline to the old end, because later steps read both lists. Without an exit the end stays
      // as it is.
      extended.segments.insert(extended.segments.begin(), {"L", {**exit, end}});
    }
  }
  if (line.end_end) {
    auto exit = stroke_end_exit(extended.points, false, polygons, kStrokeEndReach, budget);
    if (!exit) return std::unexpected(exit.error());
    if (*exit) {
      const Point end = extended.points.back();
      extended.points.push_back(**exit);
      extended.segments.push_back({"L", {end, **exit}});
    }
  }
  return extended;
}

// Goes over the line twice: its straight segments give the spans along the axis, then the edges of
// its polyline give the crossings and any remaining level stretches. The spans come back sorted by
// x and joined.
FrameResult<AxisCrossings> rail_axis_crossings(const Line& line, double axis, double tolerance,
                                               FrameWorkBudget& budget) {
  AxisCrossings found;
  std::vector<std::pair<Point, Point>> on_axis;  // straight segments along the axis
  for (const auto& segment : line.segments) {
    if (segment.kind != "L" || segment.p.size() < 2) continue;
    const Point& a = segment.p.front();
    const Point& b = segment.p.back();
    if (distance(a, b) > 2 && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.y - axis) <= tolerance &&
        std::fabs(b.y - axis) <= tolerance) {
      on_axis.emplace_back(a, b);
      found.spans.push_back({std::min(a.x, b.x), std::max(a.x, b.x), 0});
    }
  }
  const auto& points = line.points;
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    if (auto step = budget.tick(); !step) return std::unexpected(step.error());
    const Point& a = points[i];
    const Point& b = points[i + 1];
    // A segment along the axis may slope within the tolerance and so also cut it. Its edge, drawn
    // in either direction, is skipped to avoid a stray crossing within the span.
    const bool part_of_axis_segment = std::ranges::any_of(on_axis, [&](const auto& s) {
      return (distance(a, s.first) <= tolerance && distance(b, s.second) <= tolerance) ||
             (distance(a, s.second) <= tolerance && distance(b, s.first) <= tolerance);
    });
    if (part_of_axis_segment) continue;
    const double dy = b.y - a.y;
    if (std::fabs(dy) < 1e-8) {
      if (std::fabs(a.y - axis) < kOnAxis) found.spans.push_back({std::min(a.x, b.x), std::max(a.x, b.x), 0});
      continue;
    }
    const double s = (axis - a.y) / dy;
    // The range reaches slightly past both ends, so a vertex on the axis is not lost to rounding.
    // Both edges at that vertex may report it, and merge_close_candidates joins the two.
    if (s >= -1e-9 && s <= 1.000000001) found.points.push_back(flagged(a.x + s * (b.x - a.x), axis));
  }
  std::ranges::stable_sort(found.spans, {}, &StrokeSpan::x0);
  std::vector<StrokeSpan> merged;
  for (const StrokeSpan& span : found.spans) {
    // Needs the spans in order of x0. The max matters when a span lies inside the previous one; 0
    // to 10 and 10.01 to 25 join to 0 to 25.
    if (!merged.empty() && span.x0 <= merged.back().x1 + kSpanJoin) merged.back().x1 = std::max(merged.back().x1, span.x1);
    else merged.push_back(span);
  }
  found.spans = std::move(merged);
  return found;
}

// The kept points are found through a grid of cells as wide as the merge distance, so that a
// long list does not compare every pair; the steps still count every comparison of the rule
// (the kept points in order, up to the first one close enough).
FrameResult<FlaggedPoints> merge_close_candidates(const FlaggedPoints& points, FrameWorkBudget& budget) {
  // Points are compared with kept points only, so closeness does not chain: of x = 10, 10.03 and
  // 10.06 at one height, the second joins the first and the third is kept.
  FlaggedPoints kept;
  std::unordered_map<std::uint64_t, std::vector<std::size_t>> cells;
  auto cell = [](double v) { return static_cast<std::int64_t>(std::floor(v / kSamePlace)); };
  auto key = [](std::int64_t x, std::int64_t y) {
    return static_cast<std::uint64_t>(x) * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(y);
  };
  for (const FlaggedPoint& p : points) {
    const std::int64_t cx = cell(p.x), cy = cell(p.y);
    std::size_t first = kept.size();
    for (std::int64_t dx = -1; dx <= 1; ++dx)
      for (std::int64_t dy = -1; dy <= 1; ++dy) {
        auto found = cells.find(key(cx + dx, cy + dy));
        if (found == cells.end()) continue;
        for (std::size_t index : found->second)
          if (index < first && frame_distance(p, kept[index]) < kSamePlace) first = index;
      }
    if (auto step = budget.tick(first == kept.size() ? kept.size() : first + 1); !step)
      return std::unexpected(step.error());
    if (first == kept.size()) {
      cells[key(cx, cy)].push_back(kept.size());
      kept.push_back(p);
      continue;
    }
    // The kept point does not move; it gains those of these flags that the dropped point has set,
    // and a flag once set is not cleared.
    for (std::string_view flag : {kTerminal, kAnchor, kFreeEnd})
      if (has_flag(p, flag)) set_flag(kept[first], flag, true);
  }
  return kept;
}

std::vector<LetterIndex> index_group_parts(const CandidateGroup& group) {
  std::vector<LetterIndex> parts;
  parts.reserve(group.parts.size());
  // Built in the order of group.parts, on which the lookup by index in candidate_valid_in_group
  // depends.
  for (const auto& part : group.parts) parts.emplace_back(part.polys);
  return parts;
}

FrameResult<Row> generate_frame_candidates(const CandidateGroup& group, std::span<const LetterIndex> parts,
                                           const Query& query, const CandidateRequest& request,
                                           FrameWorkBudget& budget) {
  return Generator(group, parts, query, request, budget).run();
}

}  // namespace brennholt::frames
