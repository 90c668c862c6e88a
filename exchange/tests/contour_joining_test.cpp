#include "exchange/contour_joining.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace brennholt::exchange {
namespace {

bool joinable(const DxfContour& contour) {
  return !contour.closed && !contour.points.empty() && !ends_meet(contour.points.front(), contour.points.back());
}

// The joining as the rule states it, with no grid: after every join the whole list is scanned
// again from its start, each contour against every later one.
void join_by_rescanning(std::vector<DxfContour>& contours) {
  for (bool joined = true; joined;) {
    joined = false;
    for (std::size_t i = 0; i < contours.size() && !joined; ++i) {
      if (!joinable(contours[i])) continue;
      for (std::size_t j = i + 1; j < contours.size() && !joined; ++j) {
        DxfContour &a = contours[i], &b = contours[j];
        if (!joinable(b)) continue;
        bool reverse_a = false, reverse_b = false;
        if (ends_meet(a.points.back(), b.points.front())) {
        } else if (ends_meet(a.points.back(), b.points.back())) {
          reverse_b = true;
        } else if (ends_meet(a.points.front(), b.points.front())) {
          reverse_a = true;
        } else if (ends_meet(a.points.front(), b.points.back())) {
          reverse_a = reverse_b = true;
        } else {
          continue;
        }
        if (reverse_a) std::reverse(a.points.begin(), a.points.end());
        if (reverse_b) std::reverse(b.points.begin(), b.points.end());
        a.points.insert(a.points.end(), b.points.begin() + 1, b.points.end());
        a.natives.insert(a.natives.end(), b.natives.begin(), b.natives.end());
        if (ends_meet(a.points.front(), a.points.back())) close_loop(a);
        contours.erase(contours.begin() + static_cast<std::ptrdiff_t>(j));
        joined = true;
      }
    }
  }
}

// An open contour through `points`; its native entity's layer names it.
DxfContour piece(std::vector<Vec2> points, int name) {
  DxfEntityRecord entity;
  entity.geometry = DxfLine{{points.front().x, points.front().y, 0}, {points.back().x, points.back().y, 0}};
  entity.layer = std::to_string(name);
  return {std::move(points), {entity}, false};
}

std::string described(const std::vector<DxfContour>& contours) {
  std::string out;
  for (const DxfContour& contour : contours) {
    out += contour.closed ? "closed [" : "open [";
    for (const DxfEntityRecord& native : contour.natives) out += native.layer + " ";
    out += "]";
    for (const Vec2 p : contour.points) out += " " + std::to_string(p.x) + "," + std::to_string(p.y);
    out += "\n";
  }
  return out;
}

// Drawings made to branch: pieces between the points of a small lattice meet three or four at
// a time, so the joins depend on which contour looks first and which end it tries first. Some
// ends are moved by less than the gap (they still meet), some by a little more (they lie in
// the next cell and do not).
std::vector<DxfContour> branching_drawing(std::mt19937& random, int pieces) {
  std::uniform_int_distribution<int> lattice(0, 4), kind(0, 9), inner(1, 3);
  const auto lattice_point = [&] { return Vec2{lattice(random) * 10.0, lattice(random) * 10.0}; };
  std::vector<DxfContour> contours;
  for (int n = 0; n < pieces; ++n) {
    Vec2 a = lattice_point(), b = lattice_point();
    if (distance(a, b) == 0) b.x += 10;
    std::vector<Vec2> points = {a};
    for (int k = inner(random); k > 1; --k) points.push_back({a.x + (b.x - a.x) / k, a.y + (b.y - a.y) / k + 1});
    points.push_back(b);
    switch (kind(random)) {
      case 0: points.back().x += 0.6 * kJoinGap; break;
      case 1: points.front().y -= 0.9 * kJoinGap; break;
      case 2: points.back().y += 1.5 * kJoinGap; break;
      default: break;
    }
    contours.push_back(piece(std::move(points), n));
  }
  return contours;
}

// Whether the contour's path passes each native LINE once, each from where the last one ended,
// from the contour's first point to its last.
bool path_runs_along(const DxfContour& contour) {
  std::vector<char> passed(contour.natives.size(), 0);
  Vec2 at = contour.points.front();
  for (const DxfPathPiece& piece : contour.path) {
    if (piece.native >= passed.size() || passed[piece.native]++) return false;
    const auto& line = std::get<DxfLine>(contour.natives[piece.native].geometry);
    const Vec2 start{line.start.x, line.start.y}, end{line.end.x, line.end.y};
    if (!ends_meet(piece.backwards ? end : start, at)) return false;
    at = piece.backwards ? start : end;
  }
  return contour.path.size() == contour.natives.size() && ends_meet(at, contour.points.back());
}

TEST(ContourJoining, MakesTheJoinsOfTheRescanInTheSameOrder) {
  std::mt19937 random(90);
  for (int round = 0; round < 300; ++round) {
    std::vector<DxfContour> contours = branching_drawing(random, 2 + round % 40);
    if (round % 7 == 0) {
      DxfContour closed = piece({{0, 0}, {5, 0}, {0, 5}, {0, 0}}, 1000);
      closed.closed = true;
      contours.insert(contours.begin() + static_cast<std::ptrdiff_t>(contours.size() / 2), closed);
    }
    std::vector<DxfContour> expected = contours;
    join_by_rescanning(expected);
    ASSERT_TRUE(join_open_contours(contours));
    ASSERT_EQ(described(contours), described(expected)) << "round " << round;
    for (const DxfContour& contour : contours)
      EXPECT_TRUE(contour.natives.size() == 1 || path_runs_along(contour)) << "round " << round;
  }
}

// A ring cut into pieces that lie in any order and direction: one contour, closed, whose
// points are the ring's.
TEST(ContourJoining, PiecesOfARingInAnyOrderCloseIntoIt) {
  std::vector<Vec2> ring;
  for (int k = 0; k < 600; ++k) ring.push_back({std::cos(k * 0.010471975511965976) * 50, std::sin(k * 0.010471975511965976) * 50});
  std::vector<DxfContour> contours;
  for (int k = 0; k < 600; k += 3) {
    std::vector<Vec2> points(ring.begin() + k, ring.begin() + k + 3);
    points.push_back(ring[(k + 3) % 600]);
    if (k % 2 != 0) std::reverse(points.begin(), points.end());
    contours.push_back(piece(std::move(points), k));
  }
  std::shuffle(contours.begin(), contours.end(), std::mt19937(12));
  std::vector<DxfContour> expected = contours;
  join_by_rescanning(expected);
  ASSERT_TRUE(join_open_contours(contours));
  EXPECT_EQ(described(contours), described(expected));
  ASSERT_EQ(contours.size(), 1u);
  EXPECT_TRUE(contours[0].closed);
  EXPECT_EQ(contours[0].natives.size(), 200u);
  EXPECT_EQ(contours[0].points.size(), 601u);
  EXPECT_TRUE(path_runs_along(contours[0]));
}

// 3,000 squares as 12,000 lines in any order and direction: a few looks at the grid per line.
// Past the bound the drawing is refused instead of searched on.
TEST(ContourJoining, WorkGrowsWithThePiecesAndIsBounded) {
  std::vector<DxfContour> squares;
  for (int n = 0; n < 3'000; ++n) {
    const Vec2 corner{(n % 60) * 10.0, (n / 60) * 10.0};
    const Vec2 corners[] = {corner, corner + Vec2{5, 0}, corner + Vec2{5, 5}, corner + Vec2{0, 5}};
    for (int k = 0; k < 4; ++k) squares.push_back(piece({corners[k], corners[(k + 1) % 4]}, 4 * n + k));
  }
  std::mt19937 random(3);
  for (DxfContour& line : squares)
    if (random() % 2) std::reverse(line.points.begin(), line.points.end());
  std::shuffle(squares.begin(), squares.end(), random);
  std::vector<DxfContour> joined = squares;
  auto work = join_open_contours(joined);
  ASSERT_TRUE(work);
  EXPECT_EQ(joined.size(), 3'000u);
  EXPECT_LT(*work, 10u * squares.size()) << "looks at the grid";
  EXPECT_EQ(join_open_contours(squares, *work - 1).error(),
            "DXF endpoint-joining work limit; simplify or combine source curves");
}

}  // namespace
}  // namespace brennholt::exchange
