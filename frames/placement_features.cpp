/*
 * Finds corners, bends and junctions of stroke paths in two ways. plan_placement_features checks
 * the whole request before any detection, then answers item by item with junctions and, where
 * features are wanted, the corners and bends per plan. collect_placement_features starts from
 * plain lines: line_path gives them arc lengths, the corner positions found there are turned back
 * into points, and drillable keeps the points where a hole fits both letter and frame. Both share
 * the junction sweep and the caller's budget, and an error from any step ends the call without a
 * partial answer.
 */
#include "frames/placement_features.hpp"

#include <algorithm>
#include <cmath>

#include "frames/feature_detectors.hpp"
#include "frames/frame_shapes.hpp"
#include "frames/path_junctions.hpp"

namespace brennholt::frames {
namespace {

namespace rails = models::frame_rails;

constexpr std::size_t kMaxItems = 10'000;
constexpr std::size_t kMaxPlans = 10'000;
constexpr std::uint64_t kMaxInputValues = 500'000;
constexpr double kMaxArc = 1e15;

std::string text(std::string_view s) { return std::string(s); }

bool valid_points(const models::Polyline& points) {
  return std::ranges::all_of(points, [](const Point& p) { return valid_frame_point(p); });
}

// One plan's checks, its values counted into `values`.
FrameStatus check_plan(const rails::RawPlan& plan, std::uint64_t& values, FrameWorkBudget& budget) {
  // The count runs on over all plans and curves of the request, so the limit holds for their sum
  // and not per plan.
  values += plan.points.size() + plan.ls.size();
  const auto invalid_plan = [] { return std::unexpected(text("Invalid placement feature plan")); };
  // Empty lists must be refused here, before front() and back() are read below.
  if (values > kMaxInputValues || plan.points.empty() || plan.ls.size() != plan.points.size()) return invalid_plan();
  if (!std::isfinite(plan.length) || plan.length < 0 || plan.length > kMaxArc) return invalid_plan();
  if (!std::isfinite(plan.lo) || !std::isfinite(plan.hi) || std::fabs(plan.lo) > kMaxArc || std::fabs(plan.hi) > kMaxArc)
    return invalid_plan();
  // ls holds the running distance along the points, so it has to start at exactly 0 and end at
  // exactly length.
  if (plan.ls.front() != 0 || plan.ls.back() != plan.length) return invalid_plan();
  for (std::size_t i = 0; i < plan.points.size(); ++i) {
    if (auto step = budget.tick(); !step) return step;
    const double at = plan.ls[i];
    bool ok = valid_frame_point(plan.points[i]) && std::isfinite(at) && at >= 0;
    if (ok && i > 0) {
      const double distance = frame_distance(plan.points[i - 1], plan.points[i]);
      // A step in ls may differ from the distance between its points by one part in ten million,
      // counted on at least 1: a distance of 50 allows 5e-6, a distance of 0.2 allows 1e-7.
      ok = at >= plan.ls[i - 1] && std::fabs((at - plan.ls[i - 1]) - distance) <= std::max(distance, 1.0) * 1e-7;
    }
    if (!ok) return std::unexpected(text("Invalid placement path distances"));
  }
  return {};
}

FrameStatus check_curve(const rails::Line& curve, std::uint64_t& values, FrameWorkBudget& budget) {
  values += curve.points.size();
  if (curve.points.empty() || values > kMaxInputValues || !valid_points(curve.points))
    return std::unexpected(text("Invalid placement curve points"));
  for (const rails::LineSegment& segment : curve.segments) {
    if (auto step = budget.tick(); !step) return step;
    values += segment.p.size();
    // The number of control points each kind needs; an unknown kind gives 0 and is refused.
    const std::size_t wanted = segment.kind == "L" ? 2 : segment.kind == "Q" ? 3 : segment.kind == "C" ? 4 : 0;
    if (wanted == 0 || segment.p.size() != wanted || values > kMaxInputValues || !valid_points(segment.p))
      return std::unexpected(text("Invalid placement curve segment"));
  }
  return {};
}

FrameStatus check_request(const rails::RawRequest& request, FrameWorkBudget& budget) {
  std::uint64_t values = 0;
  for (const rails::RawItem& item : request.items) {
    // With features on there must be one curve per plan, because plan_placement_features reads
    // curves[i] beside plans[i]; with features off there must be none.
    const std::size_t curves_wanted = item.features ? item.plans.size() : 0;
    if (item.plans.size() > kMaxPlans || item.curves.size() != curves_wanted)
      return std::unexpected(text("Invalid placement feature item"));
    for (const rails::RawPlan& plan : item.plans)
      if (auto checked = check_plan(plan, values, budget); !checked) return checked;
    for (const rails::Line& curve : item.curves)
      if (auto checked = check_curve(curve, values, budget); !checked) return checked;
  }
  return {};
}

FlaggedPoint feature_point(const Point& p, std::string_view kind) {
  FlaggedPoint point{p.x, p.y, {}};
  set_flag(point, kTerminal, true);
  set_flag(point, kAnchor, true);
  set_flag(point, kind, true);
  return point;
}

// A path over the line: a loop closed once and started at its lowest point, an open line
// with its free ends lengthened to the letter's outline.
FrameResult<rails::RawPlan> line_path(const rails::Line& line, const models::Polylines& polys,
                                      FrameWorkBudget& budget) {
  rails::RawPlan path;
  path.points = line.points;
  path.looped = line.looped;
  if (line.looped) {
    // The closing point repeats the start. Left in, it would end up as a doubled point inside the
    // path after the rotation. A single point is not compared with itself.
    if (path.points.size() > 1 && frame_distance(path.points.front(), path.points.back()) < 0.001)
      path.points.pop_back();
    if (!path.points.empty()) {
      std::size_t lowest = 0;
      for (std::size_t i = 1; i < path.points.size(); ++i) {
        const Point& p = path.points[i];
        const Point& best = path.points[lowest];
        // Heights within 1e-6 count as equal and the smaller x wins. For the loop (10,10), (0,10),
        // (0,0), (10,0) the start becomes (0,0), and the closed path runs over (10,0), (10,10) and
        // (0,10) back to (0,0).
        if (p.y < best.y - 1e-6 || (std::fabs(p.y - best.y) <= 1e-6 && p.x < best.x)) lowest = i;
      }
      std::ranges::rotate(path.points, path.points.begin() + static_cast<std::ptrdiff_t>(lowest));
      path.points.push_back(path.points.front());
    }
  } else {
    if (line.start_end)
      if (auto extended = extend_line_end(path.points, true, polys, budget); !extended)
        return std::unexpected(extended.error());
    if (line.end_end)
      if (auto extended = extend_line_end(path.points, false, polys, budget); !extended)
        return std::unexpected(extended.error());
  }
  // Measured after the rotation or the lengthening, so ls has one entry per final point and length
  // covers the added ends.
  double arc = 0;
  for (std::size_t i = 0; i < path.points.size(); ++i) {
    if (auto step = budget.tick(); !step) return std::unexpected(step.error());
    if (i > 0) arc += frame_distance(path.points[i - 1], path.points[i]);
    path.ls.push_back(arc);
  }
  path.length = arc;
  path.hi = arc;
  return path;
}

// Whether a feature point may carry a hole: in the letter's material with the hole's
// margin, and in the first frame bar that holds it with the profile's margin.
FrameResult<bool> drillable(const Point& p, const models::Polylines& polys, const models::Polylines& bars,
                            const FeatureHoleSettings& settings, FrameWorkBudget& budget) {
  auto in_letter = point_clearance(p, polys, budget);
  if (!in_letter) return std::unexpected(in_letter.error());
  // The letter's edge distance is counted from the rim of the hole: diameter 4 and edge 1.5 need a
  // clearance of 1.5 + 2 + 0.1 = 3.6 at its centre.
  if (*in_letter < settings.edge + settings.diameter / 2 + 0.1) return false;
  // In the frame the edge distance is counted from the hole's centre, so the larger value decides:
  // diameter 4 and frame_edge 3 give max(2.1, 3) = 3.
  const double margin = std::max(settings.diameter / 2 + 0.1, settings.frame_edge);
  for (const Ring& bar : bars) {
    // Each bar is measured alone, so the margin must be met inside a single bar, whatever other
    // bars lie beside it.
    auto in_bar = point_clearance(p, Rings{bar}, budget);
    if (!in_bar) return std::unexpected(in_bar.error());
    if (*in_bar >= margin) return true;
  }
  return false;
}

}  // namespace

FrameResult<std::vector<FeatureResult>> plan_placement_features(const rails::RawRequest& request,
                                                                FrameWorkBudget& budget) {
  if (auto step = budget.tick(); !step) return std::unexpected(step.error());
  if (request.items.size() > kMaxItems) return std::unexpected(text("Placement feature item limit"));
  // Later code indexes curves and reads arc lengths without checking them again, so this has to
  // come first.
  if (auto checked = check_request(request, budget); !checked) return std::unexpected(checked.error());

  std::vector<FeatureResult> answers;
  std::uint64_t output = 0;
  const auto over = [] { return std::unexpected(text("Placement feature output limit")); };
  for (const rails::RawItem& item : request.items) {
    std::vector<const Ring*> paths;
    // Paths are listed in plan order, which makes a hit's index the index of its plan within the
    // item.
    for (const rails::RawPlan& plan : item.plans) paths.push_back(&plan.points);
    auto nodes = find_path_junctions(paths, true, budget);
    if (!nodes) return std::unexpected(nodes.error());
    FeatureResult& answer = answers.emplace_back();
    for (JunctionNode& node : *nodes) {
      output += 1 + node.hits.size();
      auto& written = answer.nodes.emplace_back();
      written.q = node.q;
      for (const JunctionHit& hit : node.hits) written.hits.push_back({hit.index, hit.pos});
    }
    if (output > kMaxFeatureOutput) return over();
    for (std::size_t i = 0; i < item.plans.size(); ++i) {
      // Both lists get an entry even when features are off, so their indexes keep matching the
      // plans.
      auto& corners = answer.corners.emplace_back();
      auto& curved = answer.curved.emplace_back();
      if (!item.features) continue;
      const rails::RawPlan& plan = item.plans[i];
      auto found = find_path_corners(plan, plan.lo, plan.hi, budget);
      if (!found) return std::unexpected(found.error());
      corners = std::move(*found);
      auto bends = find_curve_corners(item.curves[i], budget);
      if (!bends) return std::unexpected(bends.error());
      curved = std::move(*bends);
      // output keeps adding up over all items, so the limit applies to the whole answer.
      output += corners.size() + curved.size();
      if (output > kMaxFeatureOutput) return over();
    }
  }
  if (auto step = budget.tick(); !step) return std::unexpected(step.error());
  return answers;
}

FrameResult<FlaggedPoints> collect_placement_features(const std::vector<rails::Line>& lines,
                                                      const models::Polylines& polys, const models::Polylines& bars,
                                                      const FeatureHoleSettings& settings, FrameWorkBudget& budget) {
  if (auto step = budget.tick(); !step) return std::unexpected(step.error());
  std::vector<const Ring*> paths;
  // Junctions are sought on the lines as given, before line_path lengthens any free end.
  for (const rails::Line& line : lines) paths.push_back(&line.points);
  auto nodes = find_path_junctions(paths, false, budget);
  if (!nodes) return std::unexpected(nodes.error());
  FlaggedPoints junctions;
  for (const JunctionNode& node : *nodes) {
    auto ok = drillable(node.q, polys, bars, settings, budget);
    if (!ok) return std::unexpected(ok.error());
    if (*ok) junctions.push_back(feature_point(node.q, kJunction));
  }

  std::vector<Point> candidates;
  for (const rails::Line& line : lines) {
    auto path = line_path(line, polys, budget);
    if (!path) return std::unexpected(path.error());
    auto positions = find_path_corners(*path, 0, path->length, budget);
    if (!positions) return std::unexpected(positions.error());
    // find_path_corners answers with distances along the path, which only fit the path they were
    // measured on; they are turned into points while it is still at hand.
    for (double pos : *positions) {
      auto at = point_at_distance(*path, pos, budget);
      if (!at) return std::unexpected(at.error());
      candidates.push_back(*at);
    }
    auto bends = find_curve_corners(line, budget);
    if (!bends) return std::unexpected(bends.error());
    candidates.insert(candidates.end(), bends->begin(), bends->end());
  }
  FlaggedPoints corners;
  for (const Point& candidate : candidates) {
    // Tested before the duplicate check, so that a corner where no hole fits cannot push out a
    // usable one close by.
    auto ok = drillable(candidate, polys, bars, settings, budget);
    if (!ok) return std::unexpected(ok.error());
    if (!*ok) continue;
    bool near = false;
    for (const FlaggedPoint& kept : corners) {
      if (auto step = budget.tick(); !step) return std::unexpected(step.error());
      // The first of several close corners stays: after (10,10), a candidate at (10.03,10) is
      // dropped. Only corners are compared, so a corner at a junction is listed beside it.
      if (frame_distance(kept, candidate) <= 0.05) {
        near = true;
        break;
      }
    }
    if (near) continue;
    if (junctions.size() + corners.size() >= kMaxFeatureOutput)
      return std::unexpected(text("Frame feature output limit"));
    corners.push_back(feature_point(candidate, kCorner));
  }
  junctions.insert(junctions.end(), std::make_move_iterator(corners.begin()), std::make_move_iterator(corners.end()));
  return junctions;
}

}  // namespace brennholt::frames
