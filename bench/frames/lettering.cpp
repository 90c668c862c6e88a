/*
 * Cuts glyph outlines out of an SVG text and pairs each with stroke centrelines to make the
 * letters the frame benchmarks run on. Each glyph's path data is tokenised, flattened into rings
 * and sorted, so that ring 0 gives the letter's box. The centrelines of H, L and T are fixed
 * coordinates in the drawing's own system and must match it, while O's is computed from its two
 * rings.
 */
#include "bench/frames/lettering.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace brennholt::bench {
namespace {

using models::FramePoint;
using models::Polyline;
using models::frame_rails::Line;

// The glyph's rings from its absolute M, L, H, V, Q, Z path data, curves in 8 steps, the
// largest ring first.
models::Polylines glyph_rings(const std::string& svg, const std::string& id) {
  // The match is literal: id comes first, then d after one space, both in double quotes.
  const std::string opening = "<path id=\"" + id + "\" d=\"";
  const std::size_t start = svg.find(opening);
  if (start == std::string::npos) throw std::runtime_error("no glyph " + id);
  const std::size_t begin = start + opening.size();
  const std::string d = svg.substr(begin, svg.find('"', begin) - begin);
  // Commands are single letters; numbers are everything up to the next separator or command
  // (the files write no implicit separators such as "1-2" or "1.5.5").
  std::vector<std::string> tokens;
  for (std::size_t k = 0; k < d.size();) {
    const char c = d[k];
    if (c == ' ' || c == ',') {
      ++k;
    } else if (std::string_view("MLHVQZ").find(c) != std::string_view::npos) {
      tokens.emplace_back(1, c);
      ++k;
    } else {
      // After the last number end is npos; substr then clamps the length to the rest of the text.
      const std::size_t end = d.find_first_of(" ,MLHVQZ", k);
      tokens.push_back(d.substr(k, end - k));
      k = end == std::string::npos ? d.size() : end;
    }
  }
  models::Polylines rings;
  FramePoint pen;
  std::size_t i = 0;
  // A path that breaks off within a command throws from at(), and a token that isn't numeric
  // throws from stod.
  auto number = [&] { return std::stod(tokens.at(i++)); };
  while (i < tokens.size()) {
    const std::string command = tokens[i++];
    if (command == "M") {
      // Braces evaluate left to right, so x is read before y.
      pen = {number(), number()};
      rings.push_back({pen});
    } else if (command == "L") {
      pen = {number(), number()};
      rings.back().push_back(pen);
    } else if (command == "H") {
      pen.x = number();
      rings.back().push_back(pen);
    } else if (command == "V") {
      pen.y = number();
      rings.back().push_back(pen);
    } else if (command == "Q") {
      const double cx = number(), cy = number(), x = number(), y = number();
      // Starts at 1 because the pen's point is already in the ring; k = 8 lands on the end point.
      // From (0, 0) with control (4, 0) and end (4, 4), k = 4 gives (3, 1). The pen moves only
      // after the loop, since each step needs the curve's start.
      for (int k = 1; k <= 8; ++k) {
        const double t = k / 8.0, u = 1 - t;
        rings.back().push_back({u * u * pen.x + 2 * u * t * cx + t * t * x, u * u * pen.y + 2 * u * t * cy + t * t * y});
      }
      pen = {x, y};
    }
  }
  // Twice the shoelace area, enough for ordering; fabs makes the winding direction irrelevant.
  auto area = [](const Polyline& r) {
    double twice = 0;
    for (std::size_t k = 0; k < r.size(); ++k) {
      const FramePoint& a = r[(k + r.size() - 1) % r.size()];
      twice += a.x * r[k].y - r[k].x * a.y;
    }
    return std::fabs(twice);
  };
  // Rings leave their closing edge implicit, so a last point equal to the first is dropped.
  for (auto& r : rings)
    if (r.size() > 1 && r.front() == r.back()) r.pop_back();
  std::ranges::stable_sort(rings, [&](const Polyline& a, const Polyline& b) { return area(a) > area(b); });
  return rings;
}

models::frame_rails::Box box_of(const Polyline& ring) {
  double x0 = 1e18, y0 = 1e18, x1 = -1e18, y1 = -1e18;
  for (const FramePoint& p : ring) x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  return {x0, y0, x1 - x0, y1 - y0};
}

Line straight(Polyline points, bool start_end, bool end_end) {
  Line line{points, {}, start_end, end_end, false};
  for (std::size_t i = 0; i + 1 < points.size(); ++i) line.segments.push_back({"L", {points[i], points[i + 1]}});
  return line;
}

// An ellipse as a loop of 64 points and four cubic quarters.
Line ellipse(double cx, double cy, double rx, double ry) {
  constexpr double k = 0.5522847498;
  auto at = [&](double a) { return FramePoint{cx + rx * std::cos(a), cy + ry * std::sin(a)}; };
  Line line{{}, {}, false, false, true};
  // The modulo makes point 64 exactly equal to point 0, without rounding from a full turn.
  for (int i = 0; i <= 64; ++i) line.points.push_back(at((i % 64) * std::numbers::pi / 32));
  for (int q = 0; q < 4; ++q) {
    const double a0 = q * std::numbers::pi / 2, a1 = a0 + std::numbers::pi / 2;
    const FramePoint p0 = at(a0), p3 = at(a1);
    // The inner control points lie on the tangents at p0 and p3; for q = 0 the first is (cx + rx,
    // cy + k * ry).
    line.segments.push_back({"C", {p0, {p0.x - k * rx * std::sin(a0), p0.y + k * ry * std::cos(a0)},
                                   {p3.x + k * rx * std::sin(a1), p3.y - k * ry * std::cos(a1)}, p3}});
  }
  return line;
}

}  // namespace

std::vector<FrameLetter> lettering_letters() {
  std::ifstream file(BRENNHOLT_LETTERING_SVG);
  std::stringstream text;
  // A file that can't be opened leaves the text empty, which ends in the "no glyph" exception.
  text << file.rdbuf();
  const std::string svg = text.str();
  std::vector<FrameLetter> letters;
  auto add = [&](std::string name, const std::string& id, std::vector<Line> lines) {
    models::Polylines polys = glyph_rings(svg, id);
    const auto box = box_of(polys[0]);
    letters.push_back({std::move(name), std::move(polys), box, std::move(lines)});
  };
  // The flags are false where a line's end lies on another stroke, as both ends of this crossbar
  // do.
  add("H", "g6", {straight({{592.136, 38.46}, {592.136, 142.603}}, true, true),
                  straight({{658.612, 38.46}, {658.612, 142.603}}, true, true),
                  straight({{592.136, 88.3}, {658.612, 88.3}}, false, false)});
  const models::Polylines o = glyph_rings(svg, "g7");
  const auto outer = box_of(o[0]), inner = box_of(o[1]);
  // A quarter of the summed widths is the mean of the two radii: widths 100 and 60 give 40, midway
  // between 50 and 30.
  add("O", "g7", {ellipse(outer.x + outer.width / 2, outer.y + outer.height / 2, (outer.width + inner.width) / 4,
                          (outer.height + inner.height) / 4)});
  add("L", "g8", {straight({{833.137, 38.46}, {833.137, 132.454}, {893.719, 132.454}}, true, true)});
  add("T", "g9", {straight({{898.323, 48.609}, {994.305, 48.609}}, true, true),
                  straight({{946.349, 48.609}, {946.349, 142.603}}, false, true)});
  return letters;
}

}  // namespace brennholt::bench
