/*
 * Gathers candidate hole positions for connection members and overhangs, as rows of sparse points,
 * spaced by about the step, and denser extra ones. A connection goes through stroke crossings,
 * free stroke ends, stroke spans and pins; what lies in no bar is then dropped, and a structural
 * member gets a support point. These stages append to one shared row and later ones read it, so
 * their order matters. Overhangs are served from their pins alone. Both ways draw on the caller's
 * work budget, and evenly spaced runs are checked against the output limit before they are made.
 */
#include "frames/member_candidates.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "frames/member_candidate_services.hpp"
#include "frames/ring_clearance.hpp"

namespace brennholt::frames {
namespace {

constexpr double kOnStroke = 0.02;        // a crossing this close to a stroke segment lies on it
// Taken off the bar margin, so that a point exactly at the margin is not lost to rounding on its
// way into member coordinates and back.
constexpr double kBarSlack = 1e-6;
constexpr double kMaxPinStations = 2'000;  // the drilling command's stations along a member
constexpr std::string_view kAxisPosition = "axisPositionMm";
constexpr std::string_view kMaterialOverlap = "materialOverlap";
constexpr std::string_view kMemberSupport = "memberSupport";
constexpr std::string_view kOverhang = "overhang";

// What one request derives from its settings.
struct Margins {
  double letter;      // c_L: least clearance of a hole centre in the letter
  double frame;       // c_F: least clearance of a hole centre in the frame
  double half;        // h: how far beside a member's axis a hole centre may lie
  double tolerance;   // τ: how near the axis a stroke counts as on it
  double end_reach;   // R: how far along a stroke a crossing may serve a free end
  double sampling;    // σ: spacing of the extra positions along a span
  double support;     // M: distance of a brace's support point from either rail axis
  double pin_gap;     // S: least distance of a pin pick from the candidates found before
};

// With profile 20, edge 2, diameter 4, frame edge 3, minimum 5 and step 30, the letter margin is 2
// + 2 + 0.1 = 4.1, the frame margin max(3, 2.1) = 3, half 10 − 3 = 7, tolerance 0.4, sampling
// max(5, 4.2) = 5, support max(20, 15, 5) = 20 and the pin gap 15 − 1e-6. Half turns negative when
// the profile is narrower than two frame margins, and the band search then finds nothing.
Margins margins(const MembersRequest& r) {
  const double frame = std::max(r.frame_edge, r.diameter / 2 + 0.1);
  return {r.edge + r.diameter / 2 + 0.1,
          frame,
          r.profile / 2 - frame,
          std::min(0.02 * r.profile, 0.4),
          std::max(r.profile, r.minimum) + 1e-6,
          std::max(r.minimum, r.diameter + 0.2),
          std::max({r.profile, r.step / 2, r.minimum}),
          std::max({r.step / 2, r.minimum, r.diameter + 0.2}) - 1e-6};
}

FlaggedPoint flagged(const Point& p) { return {p.x, p.y, nlohmann::json::object()}; }

// Throws when the pin lacks the key, so pins must carry their axis position before they come here.
double pin_position(const FlaggedPoint& pin) { return pin.keys.at(kAxisPosition).get<double>(); }

// Views the one ring as an outline without holes, without copying it.
FrameResult<bool> inside_ring(const Point& p, const Ring& ring, double margin, FrameWorkBudget& budget) {
  auto clearance = ring_clearance(p, std::span<const Ring>(&ring, 1), budget);
  if (!clearance) return std::unexpected(clearance.error());
  return *clearance >= margin;
}

// The points that lie in some bar of the frame with the frame's margin, in order.
FrameResult<FlaggedPoints> inside_some_bar(FlaggedPoints points, const Rings& bars, double margin,
                                           FrameWorkBudget& budget) {
  FlaggedPoints kept;
  for (FlaggedPoint& point : points) {
    for (const Ring& bar : bars) {
      auto inside = inside_ring({point.x, point.y}, bar, margin, budget);
      if (!inside) return std::unexpected(inside.error());
      if (*inside) {
        kept.push_back(std::move(point));
        // Stops at the first bar that holds the point, so a point where two bars overlap is kept
        // once, and it is not read again after the move.
        break;
      }
    }
  }
  return kept;
}

// The candidates of one connection member, in its own coordinates until they are placed.
class ConnectionCandidates {
 public:
  // validity_ reads its margins from m_, so m_ must stay declared before it: members are
  // initialised in the order of their declaration. The object keeps references and pointers to the
  // item, member, request and budget, which must outlive it.
  ConnectionCandidates(const MemberItem& item, const Member& member, const MembersRequest& request,
                       const MemberFrame& frame, FrameWorkBudget& budget)
      : item_(item), member_(member), request_(request), m_(margins(request)), frame_(frame), budget_(budget),
        validity_{frame, {&item.polys, m_.letter, &request.shape, m_.frame}} {}

  // Serves a single call, since it moves row_ out at the end. add_crossings has to come before
  // add_free_end, which looks up the stored answers by crossing index.
  FrameResult<Row> run() {
    const std::vector<Line> lines = lines_to_member_frame(item_.lines, frame_);
    auto band = member_band_candidates(lines, rings_to_member_frame(item_.polys, frame_), 0, m_.half, m_.tolerance,
                                       validity_, budget_);
    if (!band) return std::unexpected(band.error());
    if (auto done = add_crossings(band->points); !done) return std::unexpected(done.error());
    for (const Line& line : lines) {
      if (line.start_end)
        if (auto done = add_free_end(line, true, band->points); !done) return std::unexpected(done.error());
      if (line.end_end)
        if (auto done = add_free_end(line, false, band->points); !done) return std::unexpected(done.error());
    }
    for (const StrokeSpan& span : band->spans)
      if (auto done = fill_span(span); !done) return std::unexpected(done.error());
    // The stroke candidates found so far go in as `existing`, so that pins are not picked close
    // beside them. The result comes back as a row of its own and is appended only after the call,
    // so the list being read does not change meanwhile.
    auto pins = collect_pin_material(member_, request_, row_.points, budget_);
    if (!pins) return std::unexpected(pins.error());
    std::ranges::move(pins->points, std::back_inserter(row_.points));
    std::ranges::move(pins->extra, std::back_inserter(row_.extra));

    // The earlier tests measured room in the frame's outline as a whole; here a point must also
    // keep the margin within one single bar. Both lists are filtered before the support point is
    // chosen, so that point is always a copy of a position that stays.
    auto points = inside_some_bar(std::move(row_.points), request_.bars, m_.frame - kBarSlack, budget_);
    if (!points) return std::unexpected(points.error());
    auto extra = inside_some_bar(std::move(row_.extra), request_.bars, m_.frame - kBarSlack, budget_);
    if (!extra) return std::unexpected(extra.error());
    row_.points = std::move(*points);
    row_.extra = std::move(*extra);
    if (member_.structural)
      if (auto done = add_structural_support(); !done) return std::unexpected(done.error());
    return std::move(row_);
  }

 private:
  // The admissibility of a crossing is asked again for every free end; the first answer is
  // kept with the steps it took, and every later asking takes the same steps.
  struct Admissible {
    bool ok = false;
    std::uint64_t steps = 0;
  };

  FrameResult<bool> valid(double t, double s) { return member_point_valid(t, s, validity_, budget_); }

  FrameStatus add_crossings(const FlaggedPoints& crossings) {
    for (const FlaggedPoint& c : crossings) {
      const std::uint64_t before = budget_.counter();
      auto ok = valid(c.x, c.y);
      if (!ok) return std::unexpected(ok.error());
      // Refused crossings are recorded too, so that index i here stays the index i of the
      // crossings list.
      admissible_.push_back({*ok, budget_.counter() - before});
      if (!*ok) continue;
      const Point page = from_member_frame(c.x, c.y, frame_);
      FlaggedPoint point{page.x, page.y, c.keys.is_object() ? c.keys : nlohmann::json::object()};
      set_flag(point, kTerminal, true);
      row_.points.push_back(std::move(point));
    }
    return {};
  }

  FrameResult<bool> crossing_admissible(std::size_t index) {
    // Replays the cost of the first test, so the step count is the same as if the clearance had
    // been measured again. The tick also notices a stop.
    if (auto step = budget_.tick(admissible_[index].steps); !step) return std::unexpected(step.error());
    return admissible_[index].ok;
  }

  // A free stroke end takes the admissible crossing nearest along its stroke when it lies
  // within reach, else itself when it may carry a hole.
  FrameStatus add_free_end(const Line& line, bool at_start, const FlaggedPoints& crossings) {
    const Ring& p = line.points;
    const Point end = at_start ? p.front() : p.back();
    // Length along the stroke from its first point to each point, so that a position on segment i
    // can be turned into a distance from either end.
    std::vector<double> cum(p.size(), 0.0);
    for (std::size_t i = 1; i < p.size(); ++i) {
      if (auto step = budget_.tick(); !step) return step;
      cum[i] = cum[i - 1] + frame_distance(p[i - 1], p[i]);
    }
    std::optional<std::size_t> retained;
    double retained_distance = 0;
    for (std::size_t c = 0; c < crossings.size(); ++c) {
      auto ok = crossing_admissible(c);
      if (!ok) return std::unexpected(ok.error());
      if (!*ok || p.size() < 2) continue;
      const Point at{crossings[c].x, crossings[c].y};
      // The crossing is tried on each segment, as a stroke may pass the same place more than once.
      // On a stroke (0, 3), (0, 0), (0, −5) the crossing (0, 0) has q = 3, which is 3 from the
      // start and 8 − 3 = 5 from the end.
      for (std::size_t i = 0; i + 1 < p.size(); ++i) {
        if (auto step = budget_.tick(); !step) return step;
        const double vx = p[i + 1].x - p[i].x;
        const double vy = p[i + 1].y - p[i].y;
        const double length2 = vx * vx + vy * vy;
        // A segment of almost no length has no direction, and the division below would fail on it.
        if (length2 < 1e-12) continue;
        const double w = std::clamp(((at.x - p[i].x) * vx + (at.y - p[i].y) * vy) / length2, 0.0, 1.0);
        if (frame_length(p[i].x + w * vx - at.x, p[i].y + w * vy - at.y) > kOnStroke) continue;
        const double q = cum[i] + w * std::sqrt(length2);
        const double distance = at_start ? q : cum.back() - q;
        // Strictly nearer, so of equal distances the first one found stays.
        if (!retained || distance < retained_distance) {
          retained = c;
          retained_distance = distance;
        }
      }
    }
    Point chosen;
    double end_distance = 0;
    // Reach is asked only of the nearest crossing: if that one is too far along the stroke, so are
    // the others.
    if (retained && m_.end_reach >= retained_distance) {
      chosen = {crossings[*retained].x, crossings[*retained].y};
      end_distance = retained_distance;
    } else {
      // The validity test does not limit the offset from the axis, so the end itself must be
      // checked against the band here. An end that fails either test adds no point, which is not
      // an error.
      if (!(std::fabs(end.y) <= m_.half)) return {};
      auto ok = valid(end.x, end.y);
      if (!ok) return std::unexpected(ok.error());
      if (!*ok) return {};
      chosen = end;
    }
    FlaggedPoint point = flagged(from_member_frame(chosen.x, chosen.y, frame_));
    point.keys = {{"anchor", true}, {"endDistance", end_distance}, {"freeEnd", true}, {"terminal", true}};
    row_.points.push_back(std::move(point));
    return {};
  }

  FrameStatus fill_span(const StrokeSpan& span) {
    // NaN marks a side on which the span has no bound of its own; it then runs to that end of the
    // member. Finite bounds are cut to the member's length.
    const double lo = std::isnan(span.x0) ? 0 : std::max(span.x0, 0.0);
    const double hi = std::isnan(span.x1) ? frame_.length : std::min(span.x1, frame_.length);
    if (!(lo < hi)) return {};
    // Stations at most 2 apart, until the cap of 2000 steps widens them. A span of 101 gives
    // ceil(50.5) = 51 steps of about 1.98, thus 52 stations.
    const auto n = static_cast<std::size_t>(std::clamp(std::ceil((hi - lo) * 0.5), 2.0, 2000.0));
    std::vector<std::pair<double, double>> intervals;
    bool in_run = false;
    for (std::size_t i = 0; i <= n; ++i) {
      if (auto step = budget_.tick(); !step) return step;
      const double t = lo + static_cast<double>(i) * (hi - lo) / static_cast<double>(n);
      auto ok = valid(t, span.dz);
      if (!ok) return std::unexpected(ok.error());
      // Neighbouring valid stations form one interval, and an invalid station closes it. The
      // interval ends on stations that passed, so the room may reach slightly farther than it
      // says.
      if (*ok && !in_run) intervals.emplace_back(t, t);
      if (*ok) intervals.back().second = t;
      in_run = *ok;
    }
    for (const auto& [start, finish] : intervals)
      if (auto done = fill_interval(start, finish, span.dz); !done) return done;
    return {};
  }

  // Lays two even series over one interval: points about a step apart including both ends, and
  // extra positions between the ends. For length 50, step 20 and sampling 12 there are k1 = 3
  // steps, so points at 0, 16.7, 33.3 and 50, and k2 = 5, so extras at 10, 20, 30 and 40.
  FrameStatus fill_interval(double start, double finish, double s) {
    const double length = finish - start;
    const std::size_t held = row_.points.size() + row_.extra.size();
    auto k1 = limited_candidate_count(std::max(1.0, std::ceil(length / request_.step)), held);
    if (!k1) return std::unexpected(k1.error());
    // The k1 + 1 points are counted as held although they are not made yet, so both series are
    // checked before either is written.
    auto k2 = limited_candidate_count(std::max(2.0, std::ceil(length / m_.sampling)), held + *k1 + 1);
    if (!k2) return std::unexpected(k2.error());
    for (std::size_t i = 0; i <= *k1; ++i) {
      if (auto step = budget_.tick(); !step) return step;
      const double t = start + static_cast<double>(i) * length / static_cast<double>(*k1);
      FlaggedPoint point = flagged(from_member_frame(t, s, frame_));
      const bool end = i == 0 || i == *k1;
      set_flag(point, kTerminal, end);
      set_flag(point, kAnchor, end);
      row_.points.push_back(std::move(point));
    }
    for (std::size_t i = 1; i < *k2; ++i) {
      if (auto step = budget_.tick(); !step) return step;
      const double t = start + static_cast<double>(i) * length / static_cast<double>(*k2);
      FlaggedPoint point = flagged(from_member_frame(t, s, frame_));
      set_flag(point, kTerminal, false);
      row_.extra.push_back(std::move(point));
    }
    return {};
  }

  // The kept position nearest midway between the rails, strictly between the support
  // margins, on the brace itself: copied as the brace's support point.
  FrameStatus add_structural_support() {
    // The rows are compared with page y. With rows at 0 and 200 and a support margin of 20, a
    // point must lie strictly between 20 and 180, and the one nearest 100 wins. Rails closer than
    // two margins leave no range, and no support point is added.
    const double lower = request_.rows[0] + m_.support;
    const double upper = request_.rows[1] - m_.support;
    const double middle = (request_.rows[0] + request_.rows[1]) / 2;
    const FlaggedPoint* best = nullptr;
    double best_gap = 0;
    for (const FlaggedPoints* list : {&row_.points, &row_.extra}) {
      for (const FlaggedPoint& point : *list) {
        if (auto step = budget_.tick(); !step) return step;
        if (!(point.y > lower && point.y < upper)) continue;
        auto inside = inside_ring({point.x, point.y}, member_.poly, m_.frame - kBarSlack, budget_);
        if (!inside) return std::unexpected(inside.error());
        if (!*inside) continue;
        const double gap = std::fabs(point.y - middle);
        // The sparse points are searched before the extras, so on equal gaps a sparse point wins.
        if (!best || gap < best_gap) {
          best = &point;
          best_gap = gap;
        }
      }
    }
    if (!best) return {};
    // Copied before the push: `best` points into the row's own lists, and growing row_.points
    // could leave it dangling. The original stays in its list without the support flag.
    FlaggedPoint support = *best;
    set_flag(support, kAnchor, true);
    set_flag(support, kMemberSupport, true);
    row_.points.push_back(std::move(support));
    return {};
  }

  const MemberItem& item_;
  const Member& member_;
  const MembersRequest& request_;
  Margins m_;
  MemberFrame frame_;
  FrameWorkBudget& budget_;
  MemberValidity validity_;
  std::vector<Admissible> admissible_;
  Row row_;
};

FlaggedPoint with_flags(FlaggedPoint point, std::initializer_list<std::pair<std::string_view, bool>> flags) {
  for (const auto& [key, value] : flags) set_flag(point, key, value);
  return point;
}

}  // namespace

// Turns a computed count into a size, or answers the output limit. `held` is what the caller
// already has or is about to add.
FrameResult<std::size_t> limited_candidate_count(double count, std::size_t held) {
  const auto limit = [] { return std::unexpected(std::string(kMemberOutputLimitText)); };
  // Tested while still a double, because converting an infinite or oversized value to an integer
  // is undefined. A quotient that overflowed to infinity ends here.
  if (!std::isfinite(count) || count > static_cast<double>(kMaxMemberCandidates)) return limit();
  const std::size_t n = count > 0 ? static_cast<std::size_t>(count) : 0;
  // n steps make n + 1 positions, which the 2 covers with one to spare.
  if (held + n + 2 > kMaxMemberCandidates) return limit();
  return n;
}

// Needs at least one pin, since it returns an element even when the loop found none. It scans the
// pins at one step each, keeps the earlier of two equally near, and returns a copy that the caller
// may flag.
FrameResult<FlaggedPoint> nearest_pin(std::span<const FlaggedPoint> pins, double position, FrameWorkBudget& budget) {
  std::size_t choice = 0;
  double choice_gap = 0;
  for (std::size_t i = 0; i < pins.size(); ++i) {
    if (auto step = budget.tick(); !step) return std::unexpected(step.error());
    const double gap = std::fabs(pin_position(pins[i]) - position);
    if (i == 0 || gap < choice_gap) {
      choice = i;
      choice_gap = gap;
    }
  }
  return pins[choice];
}

FrameResult<Row> collect_pin_material(const Member& member, const MembersRequest& request,
                                      const FlaggedPoints& existing, FrameWorkBudget& budget) {
  const Margins m = margins(request);
  const double length = frame_distance(member.a, member.b);
  // The widest distance at which two pins still count as neighbours: the station spacing plus 1 %
  // for rounding. A member 100 long has 50 steps of 2, so the gap is 2.02; pins 2 apart stay
  // together, and one missing station makes 4 and starts a new run.
  const double gap = length / std::clamp(std::ceil(0.5 * length), 2.0, kMaxPinStations) * 1.01;
  // Runs as [first, end) ranges of the member's pins.
  std::vector<std::pair<std::size_t, std::size_t>> runs;
  const FlaggedPoints& pins = member.pins;
  // Expects the pins in rising order of axis position, as only neighbours in the list are
  // compared.
  for (std::size_t i = 0; i < pins.size(); ++i) {
    if (auto step = budget.tick(); !step) return std::unexpected(step.error());
    if (i == 0 || pin_position(pins[i]) - pin_position(pins[i - 1]) > gap) runs.emplace_back(i, i);
    runs.back().second = i + 1;
  }
  Row row;
  for (const auto& [first, end] : runs) {
    const std::span<const FlaggedPoint> run(pins.data() + first, end - first);
    const double p0 = pin_position(run.front());
    const double p1 = pin_position(run.back());
    auto k = limited_candidate_count(std::max(1.0, std::ceil((p1 - p0) / request.step)),
                                     run.size() + row.points.size() + row.extra.size());
    if (!k) return std::unexpected(k.error());
    // Even targets from the first to the last pin of the run, each answered by a real pin. For a
    // run of one pin, k is 1 and both targets give that pin.
    for (std::size_t i = 0; i <= *k; ++i) {
      auto pick = nearest_pin(run, p0 + static_cast<double>(i) * (p1 - p0) / static_cast<double>(*k), budget);
      if (!pick) return std::unexpected(pick.error());
      bool crowded = false;
      // Only the candidates handed in are compared, not the picks made here. The first one that is
      // too near settles the matter, which saves the remaining steps.
      for (const FlaggedPoint& point : existing) {
        if (auto step = budget.tick(); !step) return std::unexpected(step.error());
        if (frame_distance(*pick, point) < m.pin_gap) {
          crowded = true;
          break;
        }
      }
      if (crowded) continue;
      row.points.push_back(with_flags(std::move(*pick), {{kTerminal, i == 0 || i == *k}, {kMaterialOverlap, true}}));
    }
    // The whole run goes to the extras, including pins whose pick was left out as crowded.
    std::ranges::move(mark_material_overlap(FlaggedPoints(run.begin(), run.end())), std::back_inserter(row.extra));
  }
  return row;
}

FrameResult<Row> collect_member_candidates(const MemberItem& item, const Member& member,
                                           const MembersRequest& request, FrameWorkBudget& budget) {
  const auto frame = member_frame(member.a, member.b);
  // A member without a direction has no coordinates to search in; it gives an empty row rather
  // than an error.
  if (!frame) return Row{};
  return ConnectionCandidates(item, member, request, *frame, budget).run();
}

FrameResult<Row> finish_member_candidates(const MemberItem& item, const MembersRequest& request,
                                          FrameWorkBudget& budget) {
  const Margins m = margins(request);
  const HoleRoom room{&item.polys, m.letter, &request.shape, m.frame};
  Row row;
  for (const Member& member : item.overhangs) {
    FlaggedPoints admissible;
    for (const FlaggedPoint& pin : member.pins) {
      auto fits = hole_fits({pin.x, pin.y}, room, budget);
      if (!fits) return std::unexpected(fits.error());
      // Pins without room are dropped before the ends are chosen, so the first and last below are
      // the outermost pins that can carry a hole. Their order is kept.
      if (*fits) admissible.push_back(pin);
    }
    if (admissible.empty()) continue;
    const FlaggedPoint& first = admissible.front();
    const FlaggedPoint& last = admissible.back();
    // Copies are flagged, so `admissible` stays as it was for the picks below. With a single
    // admissible pin both ends are that pin.
    for (const FlaggedPoint* end : {&last, &first})
      row.points.push_back(with_flags(*end, {{kTerminal, true}, {kAnchor, true}, {kOverhang, true}}));
    auto k = limited_candidate_count(std::max(1.0, std::ceil(frame_distance(first, last) / request.step)),
                                     admissible.size() + row.points.size() + row.extra.size());
    if (!k) return std::unexpected(k.error());
    const double from = pin_position(first);
    const double to = pin_position(last);
    // The two ends are already in the row, so only the targets between them are served. With ends
    // 50 apart and a step of 20, k is 3 and two pins are picked, near one third and two thirds of
    // the way.
    for (std::size_t i = 1; i < *k; ++i) {
      auto pick = nearest_pin(admissible, from + static_cast<double>(i) * (to - from) / static_cast<double>(*k), budget);
      if (!pick) return std::unexpected(pick.error());
      row.points.push_back(with_flags(std::move(*pick), {{kTerminal, false}, {kOverhang, true}}));
    }
    // Moved last, because `first` and `last` refer into this list.
    std::ranges::move(mark_overhang(std::move(admissible)), std::back_inserter(row.extra));
  }
  return row;
}

}  // namespace brennholt::frames
