/*
 * Finds where one end of a piece can be butted against the sides of other pieces, and works out
 * the shortened piece for each. After the request is checked, the chosen end is tested against
 * each other piece in turn: near its axis, away from its ends, and nearly square to it. A piece
 * that passes has its face line computed, and the two corners at the moving end are slid onto that
 * line. Each proposal starts from the unchanged input piece, so the proposals are alternatives and
 * do not build on one another.
 */
#include "frames/frame_butt.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace brennholt::frames {
namespace {

constexpr std::size_t kMaxPieces = 500;
constexpr double kMaxWidth = 100'000;
constexpr double kOnAxis = 0.6;       // mm from the other piece's axis line
constexpr double kMostCosine = 0.25;  // the pieces meet nearly square
constexpr double kShortest = 0.1;

std::unexpected<std::string> fault(std::string_view text) { return std::unexpected(std::string(text)); }

double dot(const Point& p, const Point& q) { return p.x * q.x + p.y * q.y; }
double cross(const Point& p, const Point& q) { return p.x * q.y - p.y * q.x; }
Point minus(const Point& p, const Point& q) { return {p.x - q.x, p.y - q.y}; }

// The index test also refuses an empty list. The least distance between a and b keeps unit from
// dividing by zero.
bool valid_request(const models::frame_butt::Request& r) {
  return r.pieces.size() <= kMaxPieces && r.i < r.pieces.size() && std::isfinite(r.width) && r.width > 0 &&
         r.width <= kMaxWidth && std::ranges::all_of(r.pieces, [](const MeasuredSegment& s) {
           return valid_frame_point(s.a) && valid_frame_point(s.b) &&
                  std::ranges::all_of(s.poly, [](const Point& p) { return valid_frame_point(p); }) &&
                  frame_distance(s.a, s.b) > 1e-9 && std::isfinite(s.length_mm) && s.length_mm > 0;
         });
}

Point unit(const Point& from, const Point& to) {
  const double length = frame_distance(from, to);
  return {(to.x - from.x) / length, (to.y - from.y) / length};
}

}  // namespace

FrameResult<std::vector<ButtProposal>> run_frame_butt(const models::frame_butt::Request& request,
                                                      const std::atomic<bool>& stop) {
  const auto stopped = [&stop] { return stop.load(std::memory_order_relaxed); };
  if (stopped()) return fault(kStoppedText);
  if (!valid_request(request)) return fault("Invalid frame butt input");
  const MeasuredSegment& piece = request.pieces[request.i];
  const Point moving = request.start ? piece.a : piece.b;
  const Point other = request.start ? piece.b : piece.a;
  // The corners at the moving end: 0 and 3 at the start, 1 and 2 at the end.
  const std::size_t c1 = request.start ? 0 : 1;
  const std::size_t c2 = request.start ? 3 : 2;
  const Point v = unit(piece.a, piece.b);
  const double half = request.width / 2;
  std::vector<ButtProposal> proposals;
  for (std::size_t j = 0; j < request.pieces.size(); ++j) {
    if (stopped()) return fault(kStoppedText);
    if (j == request.i) continue;
    const MeasuredSegment& q = request.pieces[j];
    const Point u = unit(q.a, q.b);
    const Point n{-u.y, u.x};
    if (std::fabs(dot(minus(moving, q.a), n)) > kOnAxis) continue;
    const double along = dot(minus(moving, q.a), u);
    // Contacts within half a width of either end are left out. On a piece 1000 long with width 40,
    // the end must lie strictly between 20 and 980.
    if (!(along > half && along < frame_distance(q.a, q.b) - half)) continue;
    // Both vectors have length 1, so this is the cosine of the angle between the axes; 0.25 allows
    // about 14.5 degrees off square.
    if (std::fabs(dot(u, v)) > kMostCosine) continue;
    const double k = cross(v, u);
    if (std::fabs(k) < 1e-8) continue;
    // The face of q that looks towards the piece's other end.
    const double side = dot(minus(other, q.a), n) < 0 ? -1 : 1;
    const Point face{q.a.x + side * half * n.x, q.a.y + side * half * n.y};
    // Moves a corner along the piece's own direction until it meets the face line, so the sides
    // keep their direction and a slanted piece gets a slanted cut. For q along the x axis, width
    // 40 and a piece rising from (500, 0), the face is y = 20 and the corner (480, 0) moves to
    // (480, 20).
    auto onto_face = [&](const Point& c) {
      const double t = cross(minus(face, c), u) / k;
      return Point{c.x + t * v.x, c.y + t * v.y};
    };
    std::array<Point, 4> poly = piece.poly;
    poly[c1] = onto_face(poly[c1]);
    poly[c2] = onto_face(poly[c2]);
    const Point end{(poly[c1].x + poly[c2].x) / 2, (poly[c1].y + poly[c2].y) / 2};
    const Point a = request.start ? end : piece.a;
    const Point b = request.start ? piece.b : end;
    const double length = frame_distance(a, b);
    // Only a real shortening counts: in that example a piece of 300 becomes 280 and is proposed.
    if (length > kShortest && length < piece.length_mm) proposals.push_back({j, a, b, poly, length});
  }
  if (stopped()) return fault(kStoppedText);
  return proposals;
}

}  // namespace brennholt::frames
