/*
 * Builds small point outlines and checks which ones match_copy_identity reports as rotated and
 * shifted copies of an earlier one. Each shape pairs a role string with its points and a cyclic
 * flag, and the answer holds one transform per entry whose base is the index of the shape it
 * copies, or its own index when it copies none. Some tests only compare these bases through
 * bases_of, while others apply the returned rotation and translation to the base points with
 * carries. The last two tests fix the limits on points, shifts, total work and input size, with
 * the error text for each.
 */
#include "nesting/raster/copy_identity.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace brennholt::raster {
namespace {

using models::PointPair;
using models::copy_identity::Request;
using models::copy_identity::Shape;
using Points = std::vector<PointPair>;

const CancelFlag kRunning{false};
const CancelFlag kStopped{true};

const std::string kOutline = R"(["node:polygon:solid","solid:E","solid:E","solid:E","solid:E","closed"])";

// Turns each point about (cx, cy), then shifts it by (dx, dy). With a quarter turn about (2, 1.5)
// and dx 100, (0, 0) becomes (103.5, -0.5). The order of the points is kept, so a moved shape
// matches its source at shift 0.
Points moved(const Points& points, double angle, double cx, double cy, double dx, double dy) {
  Points out;
  for (const PointPair& p : points) {
    const double x = p.x - cx, y = p.y - cy;
    out.push_back(
        {std::cos(angle) * x - std::sin(angle) * y + cx + dx, std::sin(angle) * x + std::cos(angle) * y + cy + dy});
  }
  return out;
}

// Whether transform t carries shape `base` onto `shape` with cyclic shift k within the tolerance.
bool carries(const models::copy_identity::CopyTransform& t, const Points& base, const Points& shape, std::size_t k) {
  // Base point m is compared with shape point m + k, wrapping at the end, so both lists need the
  // same length. A distance of exactly 0.01 already fails.
  for (std::size_t m = 0; m < base.size(); ++m) {
    const PointPair& q = shape[(m + k) % shape.size()];
    if (std::hypot(t.c * base[m].x - t.s * base[m].y + t.tx - q.x, t.s * base[m].x + t.c * base[m].y + t.ty - q.y) >=
        0.01)
      return false;
  }
  return true;
}

std::vector<std::size_t> bases_of(const Request& request) {
  auto answer = match_copy_identity(request, kRunning);
  EXPECT_TRUE(answer) << answer.error();
  // A refused request leaves this empty, so a comparison with the expected list fails as well and
  // nothing is read from the missing answer.
  std::vector<std::size_t> bases;
  if (answer)
    for (const auto& t : *answer) bases.push_back(t.base);
  return bases;
}

TEST(CopyIdentity, RotatedCopiesShiftsMirrorsAndRoles) {
  const Points letter = {{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 3}, {0, 3}};  // an L
  const std::string roles =
      R"(["node:path:solid","solid:E","solid:E","solid:E","solid:E","solid:E","solid:E","closed"])";
  const Points turned = moved(letter, std::numbers::pi / 2, 2, 1.5, 100, 0);
  auto answer = match_copy_identity({{Shape{roles, letter, false}, Shape{roles, turned, false}}}, kRunning);
  ASSERT_TRUE(answer);
  // The first shape has nothing before it to copy, so it answers itself with the identity: c is 1
  // and the rest is 0.
  EXPECT_EQ((*answer)[0], (models::copy_identity::CopyTransform{0, 0, 1, 0, 0, 0, 0}));
  EXPECT_EQ((*answer)[1].base, 0u);
  EXPECT_NEAR((*answer)[1].angle, std::numbers::pi / 2, 1e-12);
  EXPECT_LT((*answer)[1].error, 1e-9);
  EXPECT_TRUE(carries((*answer)[1], letter, turned, 0));

  // The rectangle listed from (20, 0): a half turn at shift 1 when both are cyclic.
  const Points rect = {{0, 0}, {20, 0}, {20, 10}, {0, 10}};
  // The same corners one step on. Shift 1 fits with a half turn, (x, y) to (20 - x, 10 - y), and
  // shift 3 would fit with no turn at all; the checks below pin the answer to shift 1. Shift 0
  // cannot fit, as it would lay a side of 20 on one of 10.
  const Points from_corner = {{20, 0}, {20, 10}, {0, 10}, {0, 0}};
  answer = match_copy_identity({{Shape{kOutline, rect, true}, Shape{kOutline, from_corner, true}}}, kRunning);
  ASSERT_TRUE(answer);
  EXPECT_EQ((*answer)[1].base, 0u);
  EXPECT_DOUBLE_EQ((*answer)[1].angle, std::numbers::pi);
  EXPECT_DOUBLE_EQ((*answer)[1].c, -1);
  EXPECT_TRUE(carries((*answer)[1], rect, from_corner, 1));
  EXPECT_FALSE(carries((*answer)[1], rect, from_corner, 3));

  struct Case {
    const char* name;
    Request request;
    std::vector<std::size_t> bases;
  };
  Points mirrored = letter;
  for (auto& p : mirrored) p.x = -p.x;
  const std::string hole_roles = R"(["node:path:hole","hole:E","hole:E","hole:E","hole:E","hole:E","hole:E","closed"])";
  // An expected base equal to the entry's own index means that no copy was found. With one side
  // not cyclic the rectangle fails, since only a shift would align it. The third L was made from
  // the second but must name 0, so chains of copies do not form.
  const Case cases[] = {
      {"one side not cyclic", {{Shape{kOutline, rect, true}, Shape{kOutline, from_corner, false}}}, {0, 1}},
      {"a mirrored copy", {{Shape{roles, letter, false}, Shape{roles, mirrored, false}}}, {0, 1}},
      {"solid and hole", {{Shape{roles, letter, false}, Shape{hole_roles, letter, false}}}, {0, 1}},
      {"a copy of a copy answers the first",
       {{Shape{roles, letter, false}, Shape{roles, turned, false}, Shape{roles, moved(turned, 1, 0, 0, 5, 5), false}}},
       {0, 0, 0}},
      {"null entries stay their own", {{std::nullopt, Shape{roles, letter, false}, std::nullopt}}, {0, 1, 2}},
      {"one point is never a copy", {{Shape{"[]", {{0, 0}}, false}, Shape{"[]", {{5, 5}}, false}}}, {0, 1}},
  };
  for (const Case& c : cases) EXPECT_EQ(bases_of(c.request), c.bases) << c.name;
}

Points circle(std::size_t n, double radius, double phase = 0) {
  Points points;
  for (std::size_t i = 0; i < n; ++i) {
    const double angle = phase + 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n);
    points.push_back({radius * std::cos(angle), radius * std::sin(angle)});
  }
  return points;
}

TEST(CopyIdentity, CyclicShiftsUpTo2000PointsAndTheWorkLimit) {
  // The two sizes sit on either side of the cyclic limit: the same pair of rings matches at 2000
  // points and stays apart at 2001.
  for (const std::size_t n : {2000u, 2001u}) {
    Points ring = circle(n, 50);
    ring[0].x += 1;  // so that only the one shift matches
    // Point i here is ring point i + 7, so ring point m is found at shift n - 7, which is 1993 for
    // 2000 points. The match therefore comes late in the range of shifts.
    Points shifted(ring.begin() + 7, ring.end());
    shifted.insert(shifted.end(), ring.begin(), ring.begin() + 7);
    const auto bases = bases_of({{Shape{"ring", ring, true}, Shape{"ring", shifted, true}}});
    EXPECT_EQ(bases[1], n == 2000 ? 0u : 1u) << n;
  }
  // Distinct circles each become a base; every later one tries all 2000 shifts against each.
  auto circles = [](std::size_t count) {
    Request request;
    for (std::size_t i = 0; i < count; ++i)
      request.shapes.push_back(Shape{"ring", circle(2000, 10.0 * static_cast<double>(i + 1)), true});
    return request;
  };
  // Seven circles form 21 pairs, or 42,000 shifts to try; eight form 28 pairs, or 56,000. The work
  // limit lies between the two.
  EXPECT_TRUE(match_copy_identity(circles(7), kRunning));
  EXPECT_EQ(match_copy_identity(circles(8), kRunning).error(), "Copy identity stopped or work limit");
}

TEST(CopyIdentity, Refusals) {
  const Points two = {{0, 0}, {1, 0}};
  EXPECT_EQ(match_copy_identity({std::vector<std::optional<Shape>>(50'001)}, kRunning).error(),
            "Copy identity part limit");
  EXPECT_TRUE(match_copy_identity({std::vector<std::optional<Shape>>(50'000)}, kRunning));
  EXPECT_EQ(match_copy_identity({{Shape{"r", {{0, 0}, {2e9, 0}}, false}}}, kRunning).error(), "Invalid copy geometry");
  EXPECT_EQ(match_copy_identity({{Shape{"r", {{0, 0}, {NAN, 0}}, false}}}, kRunning).error(), "Invalid copy geometry");
  EXPECT_EQ(match_copy_identity({{Shape{std::string(2'000'001, 'r'), two, false}}}, kRunning).error(),
            "Invalid copy geometry");
  // The two shapes hold 2,000,001 points together, so this refusal covers a request whose points
  // are spread over several shapes.
  EXPECT_EQ(
      match_copy_identity({{Shape{"r", Points(1'000'001), false}, Shape{"r", Points(1'000'000), false}}}, kRunning)
          .error(),
      "Invalid copy geometry");
  EXPECT_EQ(match_copy_identity({{Shape{"r", two, false}}}, kStopped).error(), "Copy identity stopped");
}

}  // namespace
}  // namespace brennholt::raster
