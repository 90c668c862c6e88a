/*
 * Cuts chains of bars so that neighbours meet in a shared mitre and rooted chain ends lie flush on
 * the rail's face. Each segment first becomes a square-ended quad, then the joints are cut from
 * the start of the chain to its end, and the two outer ends follow. The functions rely on corners
 * 0 and 3 belonging to end a and corners 1 and 2 to end b. A chain with an unreachable joint gets
 * an empty entry, while bad parameters, a stop or a nonfinite result fail the whole request.
 */
#include "frames/frame_trim.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

namespace brennholt::frames {
namespace {

constexpr std::size_t kMaxChains = 10'000;
constexpr std::size_t kMaxSegments = 100'000;
constexpr double kMaxWidth = 100'000;
constexpr double kParallel = 1e-8;
constexpr double kJointReach = 4;     // widths from a member's end to its joint
constexpr double kOnRail = 0.01;
constexpr double kShortest = 0.1;

std::unexpected<std::string> fault(std::string_view text) { return std::unexpected(std::string(text)); }

// The two points must differ, or the division is by zero.
Point unit(const Point& from, const Point& to) {
  const double length = frame_distance(from, to);
  return {(to.x - from.x) / length, (to.y - from.y) / length};
}

Point along(const Point& p, const Point& direction, double t) { return {p.x + direction.x * t, p.y + direction.y * t}; }

// The crossing of the lines through `p` along `u` and through `q` along `v`, with s = u × v.
Point crossing(const Point& p, const Point& u, const Point& q, const Point& v, double s) {
  // `s` must not be near zero; mitre takes another way for parallel axes.
  const double t = ((q.x - p.x) * v.y - (q.y - p.y) * v.x) / s;
  return along(p, u, t);
}

bool finite_member(const TrimmedMember& m) {
  auto finite = [](const Point& p) { return std::isfinite(p.x) && std::isfinite(p.y); };
  return finite(m.a) && finite(m.b) && std::ranges::all_of(m.poly, finite) && std::isfinite(m.length_mm);
}

// Mitres the joint of `previous` and `next`; false when the joint lies too far away.
bool mitre(TrimmedMember& previous, TrimmedMember& next, double width) {
  // With width 20, a bar (0,0)→(100,0) followed by (100,0)→(100,50) has its joint at (100,0), its
  // right corner at (110,−10) and its left corner at (90,10). Both bars receive the same two
  // corners, so no gap or overlap is left between them.
  const Point f = previous.a, g = previous.b, w = next.a;
  const Point u = unit(f, g);
  const Point v = unit(w, next.b);
  const double s = u.x * v.y - u.y * v.x;
  const bool parallel = std::fabs(s) < kParallel;
  // Parallel axes have no single crossing, so the joint is the midpoint between the two ends and
  // the cut is square to the previous bar.
  const Point joint = parallel ? Point{g.x + (w.x - g.x) / 2, g.y + (w.y - g.y) / 2} : crossing(f, u, w, v, s);
  // Nearly parallel axes can cross far away, which would draw the bars out into long spikes. At
  // width 20 the joint may lie at most 80 from either end.
  if (frame_distance(g, joint) > kJointReach * width || frame_distance(w, joint) > kJointReach * width) return false;
  const Point nl{-u.y * width / 2, u.x * width / 2};
  const Point nr{-v.y * width / 2, v.x * width / 2};
  Point right, left;
  if (parallel) {
    right = {joint.x - nl.x, joint.y - nl.y};
    left = {joint.x + nl.x, joint.y + nl.y};
  } else {
    right = crossing({f.x - nl.x, f.y - nl.y}, u, {w.x - nr.x, w.y - nr.y}, v, s);
    left = crossing({f.x + nl.x, f.y + nl.y}, u, {w.x + nr.x, w.y + nr.y}, v, s);
  }
  previous.b = joint;
  previous.poly[1] = right;
  previous.poly[2] = left;
  next.a = joint;
  next.poly[0] = right;
  next.poly[3] = left;
  return true;
}

// Moves the end's two corners along the axis onto the face height and the end between them.
void root_end(TrimmedMember& member, bool at_start, double face) {
  const Point u = unit(member.a, member.b);
  // A level bar never reaches the face by moving along its axis, so its end stays as it is.
  if (std::fabs(u.y) < kParallel) return;
  const std::size_t c1 = at_start ? 0 : 1;
  const std::size_t c2 = at_start ? 3 : 2;
  // On a slanted bar the two corners move by different amounts, which makes the cut level. An
  // upright bar of width 20 from (50,0), with the face at 10, gets corners (60,10) and (40,10) and
  // its end at (50,10).
  for (std::size_t c : {c1, c2}) member.poly[c] = along(member.poly[c], u, (face - member.poly[c].y) / u.y);
  const Point end{(member.poly[c1].x + member.poly[c2].x) / 2, (member.poly[c1].y + member.poly[c2].y) / 2};
  (at_start ? member.a : member.b) = end;
}

}  // namespace

// The caller must pass segments with distinct ends. Each member carries its segment's index, so it
// can still be matched after others are dropped; the length stays 0 until trim_frame sets it.
std::vector<TrimmedMember> trim_member_quads(std::span<const models::frame_trim::Segment> segments, double width) {
  std::vector<TrimmedMember> members;
  for (std::size_t k = 0; k < segments.size(); ++k) {
    const Point a = segments[k].a, b = segments[k].b;
    const Point u = unit(a, b);
    const Point n{-u.y * width / 2, u.x * width / 2};
    members.push_back({k, a, b, {{{a.x - n.x, a.y - n.y}, {b.x - n.x, b.y - n.y}, {b.x + n.x, b.y + n.y},
                                  {a.x + n.x, a.y + n.y}}}, 0});
  }
  return members;
}

FrameResult<models::frame_trim::Answer> trim_frame(const models::frame_trim::Request& request,
                                                   const std::atomic<bool>& stop) {
  const auto stopped = [&stop] { return stop.load(std::memory_order_relaxed); };
  if (stopped()) return fault(kStoppedText);
  const double w = request.width;
  if (request.chains.size() > kMaxChains || !std::isfinite(w) || w <= 0 || w > kMaxWidth ||
      !valid_frame_coordinate(request.root_y) || (request.sign != 1 && request.sign != -1))
    return fault("Invalid frame trim parameters");
  std::size_t segments = 0;
  for (const auto& chain : request.chains) {
    segments += chain.size();
    if (segments > kMaxSegments || !std::ranges::all_of(chain, [](const models::frame_trim::Segment& s) {
          return valid_frame_point(s.a) && valid_frame_point(s.b) && frame_distance(s.a, s.b) > 1e-9;
        }))
      return fault("Invalid frame trim segments");
  }
  // The face lies half a width from the rail's axis, on the side given by the sign: root 0, sign 1
  // and width 20 put it at 10.
  const double face = request.root_y + request.sign * w / 2;
  auto rooted = [&](const Point& original, std::size_t end) {
    // Given root flags replace the height test and hold for every chain, the first for its start
    // and the second for its end.
    return request.roots ? (*request.roots)[end] : std::fabs(original.y - request.root_y) <= kOnRail;
  };
  models::frame_trim::Answer answer;
  for (const auto& chain : request.chains) {
    if (stopped()) return fault(kStoppedText);
    std::vector<TrimmedMember> members = trim_member_quads(chain, w);
    bool cut = true;
    for (std::size_t k = 1; k < members.size() && cut; ++k) {
      if (stopped()) return fault(kStoppedText);
      cut = mitre(members[k - 1], members[k], w);
    }
    if (!cut) {
      // An empty entry keeps the answer in step with the chains and differs from the empty list
      // that an empty chain gives.
      answer.emplace_back(std::nullopt);
      continue;
    }
    if (!members.empty()) {
      if (stopped()) return fault(kStoppedText);
      if (rooted(chain.front().a, 0)) root_end(members.front(), true, face);
      if (stopped()) return fault(kStoppedText);
      if (rooted(chain.back().b, 1)) root_end(members.back(), false, face);
    }
    std::vector<TrimmedMember> kept;
    for (TrimmedMember& member : members) {
      member.length_mm = frame_distance(member.a, member.b);
      // The negated comparison also drops a member whose length is not a number.
      if (!(member.length_mm > kShortest)) continue;
      if (!finite_member(member)) return fault("Nonfinite frame trim output");
      kept.push_back(member);
    }
    answer.emplace_back(std::move(kept));
  }
  if (stopped()) return fault(kStoppedText);
  return answer;
}

}  // namespace brennholt::frames
