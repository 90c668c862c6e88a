// Table tests of the polygon services: preflight, gap audit, proxy polygon and hull,
// vector proxy and proxy normalisation.

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "records/proxy_records.hpp"
#include "records/record_writer.hpp"
#include "nesting/raster/gap_audit.hpp"
#include "nesting/raster/polygon_preflight.hpp"
#include "nesting/raster/proxy_normalize.hpp"
#include "nesting/raster/proxy_polygon.hpp"
#include "nesting/raster/vector_proxy.hpp"

namespace brennholt::raster {
namespace {

using models::PointPair;
using Points = std::vector<PointPair>;

const CancelFlag kRunning{false};
// Set before the call, so a stop shows at the service's first check, with no second thread and no
// timing involved.
const CancelFlag kStopped{true};

// A refusal and an answer become one string, so a table row needs a single expected column; an
// empty optional is written as null.
std::string text_of(const std::expected<std::optional<PreflightHit>, std::string>& answer) {
  if (!answer) return answer.error();
  return models::polygon_preflight::write_preflight_hit(*answer);
}

// The outline stays open, with no repeat of the first corner, and runs counterclockwise if y
// points up.
Points square(double x, double y, double side) { return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}}; }

// Edge i runs from point i to the next, and the last edge wraps to point 0. The expected hit is
// the first by edgeA, then by edgeB, so a changed search order breaks rows even where it finds a
// real defect.
TEST(PolygonPreflight, FirstDefectInEdgeOrder) {
  struct Case {
    const char* name;
    Points points;
    std::string expected;
  };
  // With the repeated vertex, edge 1 has no length, but edge 0 already meets edge 2 at (1,0), so 0
  // and 2 are reported. In the spike, edge 2 ends at (2,4), which lies on edge 4 from (2,6) to
  // (2,1); edges 3 and 4 overlap unreported because neighbours are not compared. A vertex 2e-9
  // above edge 0 and one 1e-6 above it hold the tolerance from both sides.
  const Case cases[] = {
      {"triangle", {{0, 0}, {1, 0}, {0, 1}}, "null"},
      {"closing repeat leaves two points", {{0, 0}, {1, 0}, {0, 0}}, "null"},
      {"square closed by a repeat", {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, "null"},
      {"zero-length first edge", {{0, 0}, {0, 0}, {1, 0}, {0, 1}}, R"({"edgeA":0,"edgeB":0,"degenerate":true})"},
      {"repeated vertex touches first",
       {{0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}},
       R"({"edgeA":0,"edgeB":2,"degenerate":false})"},
      {"bow tie", {{0, 0}, {1, 1}, {1, 0}, {0, 1}}, R"({"edgeA":0,"edgeB":2,"degenerate":false})"},
      {"figure of eight touching at a vertex",
       {{0, 0}, {2, 2}, {4, 0}, {4, 4}, {2, 2}, {0, 4}},
       R"({"edgeA":0,"edgeB":3,"degenerate":false})"},
      {"spike doubling back over its vertex",
       {{0, 0}, {4, 0}, {4, 4}, {2, 4}, {2, 6}, {2, 1}, {0, 4}},
       R"({"edgeA":2,"edgeB":4,"degenerate":false})"},
      {"within tolerance counts as touching",
       {{0, 0}, {4, 0}, {4, 4}, {2, 2e-9}, {0, 4}},
       R"({"edgeA":0,"edgeB":2,"degenerate":false})"},
      {"just beyond tolerance is clean", {{0, 0}, {4, 0}, {4, 4}, {2, 1e-6}, {0, 4}}, "null"},
      {"fewer than two points", {{0, 0}}, "null"},
      {"coordinate beyond 1e9", {{0, 0}, {1e9 + 1, 0}, {0, 1}}, "Invalid preflight coordinate"},
      {"NaN", {{0, 0}, {NAN, 0}, {0, 1}}, "Invalid preflight coordinate"},
  };
  for (const Case& c : cases) EXPECT_EQ(text_of(preflight_polygon(c.points, kRunning)), c.expected) << c.name;
  // The points are all equal, so edge 0 would be degenerate; the limit text shows that the count
  // is refused before the edges are looked at.
  EXPECT_EQ(text_of(preflight_polygon(Points(100'001), kRunning)), "Preflight point limit");
  EXPECT_EQ(text_of(preflight_polygon(square(0, 0, 1), kStopped)), "stopped");
}

// The answer through the edge grid equals the pair-by-pair walk of every later edge.
TEST(PolygonPreflight, GridAgreesWithTheWalkOverAllPairs) {
  // The reference takes about n squared steps and borrows the library's edges_meet, so it is
  // independent in how it finds pairs, not in how it judges one. It needs at least one point.
  auto walk = [](const Points& raw) -> std::optional<PreflightHit> {
    Points ring = raw;
    // One closing repeat is dropped, and only from the copy, as it would otherwise count as a
    // defect itself.
    if (std::fabs(ring.front().x - ring.back().x) <= 1e-8 && std::fabs(ring.front().y - ring.back().y) <= 1e-8)
      ring.pop_back();
    const std::size_t n = ring.size();
    for (std::size_t i = 0; i < n; ++i) {
      const PointPair &a = ring[i], &b = ring[(i + 1) % n];
      if (std::fabs(a.x - b.x) <= 1e-8 && std::fabs(a.y - b.y) <= 1e-8) return PreflightHit{i, i, true};
      // Starting at i + 2 leaves out the next edge, which shares a vertex with this one. Edges 0
      // and n - 1 are neighbours through the wrap and are left out likewise.
      for (std::size_t j = i + 2; j < n; ++j)
        if (!(i == 0 && j == n - 1) && edges_meet(a, b, ring[j], ring[(j + 1) % n])) return PreflightHit{i, j, false};
    }
    return std::nullopt;
  };
  std::uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    // The top 24 bits divided by 2^24 give a value from 0 up to but not including 1.
    return static_cast<double>(seed >> 8) / 16777216.0;
  };
  for (int trial = 0; trial < 300; ++trial) {
    // The product stays below 60, so n runs from 3 to 62.
    const std::size_t n = 3 + static_cast<std::size_t>(next() * 60);
    Points ring;
    // Even trials put vertices at rising angles around the origin with radii between 5 and 15, so
    // the outline does not cross itself. Odd trials draw from a 21 by 21 grid, where points may
    // repeat and edges overlap.
    const bool star = trial % 2 == 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (star) {
        const double angle = 2 * M_PI * static_cast<double>(i) / static_cast<double>(n);
        const double radius = 5 + 10 * next();
        ring.push_back({radius * std::cos(angle), radius * std::sin(angle)});
      } else {
        ring.push_back({std::round(next() * 20), std::round(next() * 20)});  // grid points: touches and overlaps
      }
    }
    auto answer = preflight_polygon(ring, kRunning);
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer, walk(ring)) << "trial " << trial;
  }
}

// Ids start at 10, so an expected pair such as [10,11] cannot be mistaken for positions 0 and 1.
// The default strip height of 100 keeps the top so far away that another side sets minBoundary.
models::gap_audit::Request audit_of(std::vector<Points> outlines, double target, double margin = 0, double offset = 0,
                                    double height = 100) {
  models::gap_audit::Request request{{}, target, margin, offset, height};
  std::uint64_t id = 10;
  for (auto& outline : outlines) request.placed.push_back({std::move(outline), id++});
  return request;
}

std::string text_of(const std::expected<models::gap_audit::GapAudit, std::string>& answer) {
  return answer ? models::write_record(*answer) : answer.error();
}

TEST(GapAudit, Cases) {
  struct Case {
    const char* name;
    models::gap_audit::Request request;
    std::string expected;
  };
  // minBoundary includes the offset: a left side at 2 plus 0.5 gives 2.5, below the margin of 3. A
  // null minGap can mean that no pair was near enough to measure, as with squares 5 apart. Of the
  // three squares the outer two are 2 apart, yet all three pairs are checked, and the second gap
  // of 0.5 does not replace the first. The nested square is 4 away from the outer outline, but
  // lying inside counts as gap 0.
  const Case cases[] = {
      {"empty", audit_of({}, 1),
       R"({"minGap":null,"minBoundary":null,"pair":null,"checked":0,"gapOk":true,"marginOk":true})"},
      {"one part", audit_of({square(2, 3, 1)}, 1, 3, 0.5),
       R"({"minGap":null,"minBoundary":2.5,"pair":null,"checked":0,"gapOk":true,"marginOk":false})"},
      {"squares 0.5 apart", audit_of({square(0, 10, 1), square(1.5, 10, 1)}, 1),
       R"({"minGap":0.5,"minBoundary":0.0,"pair":[10,11],"checked":1,"gapOk":false,"marginOk":true})"},
      {"squares 5 apart are not measured", audit_of({square(0, 10, 1), square(6, 10, 1)}, 1),
       R"({"minGap":null,"minBoundary":0.0,"pair":null,"checked":0,"gapOk":true,"marginOk":true})"},
      {"overlapping", audit_of({square(0, 10, 2), square(1, 11, 2)}, 1),
       R"({"minGap":0.0,"minBoundary":0.0,"pair":[10,11],"checked":1,"gapOk":false,"marginOk":true})"},
      {"touching at target 0", audit_of({square(0, 10, 1), square(1, 10, 1)}, 0),
       R"({"minGap":0.0,"minBoundary":0.0,"pair":[10,11],"checked":1,"gapOk":true,"marginOk":true})"},
      {"nested without touching overlaps", audit_of({square(10, 10, 10), square(14, 14, 2)}, 1),
       R"({"minGap":0.0,"minBoundary":10.0,"pair":[10,11],"checked":1,"gapOk":false,"marginOk":true})"},
      {"in the notch of a U is measured",
       audit_of({{{0, 0}, {9, 0}, {9, 9}, {6, 9}, {6, 3}, {3, 3}, {3, 9}, {0, 9}}, square(4, 5, 1)}, 2, 0, 0, 20),
       R"({"minGap":1.0,"minBoundary":0.0,"pair":[10,11],"checked":1,"gapOk":false,"marginOk":true})"},
      {"top near the strip's edge", audit_of({square(5, 5, 4)}, 1, 0, 0.25, 10),
       R"({"minGap":null,"minBoundary":1.25,"pair":null,"checked":0,"gapOk":true,"marginOk":true})"},
      {"an equal distance later keeps the first pair",
       audit_of({square(0, 10, 1), square(1.5, 10, 1), square(3, 10, 1)}, 1),
       R"({"minGap":0.5,"minBoundary":0.0,"pair":[10,11],"checked":3,"gapOk":false,"marginOk":true})"},
      {"negative target", audit_of({}, -0.1), "Invalid gap audit dimensions"},
      {"huge strip", audit_of({}, 1, 0, 0, 2e9), "Invalid gap audit dimensions"},
      {"two points", audit_of({{{0, 0}, {1, 1}}}, 1), "Gap audit polygon needs three points"},
      {"bad coordinate", audit_of({{{0, 0}, {1, INFINITY}, {1, 1}}}, 1), "Invalid gap audit coordinate"},
  };
  for (const Case& c : cases) EXPECT_EQ(text_of(audit_layout_gaps(c.request, kRunning)), c.expected) << c.name;

  auto many = audit_of(std::vector<Points>(10'001, square(0, 0, 1)), -1);  // the count is checked first
  EXPECT_EQ(text_of(audit_layout_gaps(many, kRunning)), "Gap audit placement limit");
  auto heavy = audit_of(std::vector<Points>(2, Points(1'000'001, PointPair{0, 0})), 1);
  EXPECT_EQ(text_of(audit_layout_gaps(heavy, kRunning)), "Gap audit point limit");
  EXPECT_EQ(text_of(audit_layout_gaps(audit_of({}, 1), kStopped)), "stopped");
}

TEST(GapAudit, SegmentDistances) {
  EXPECT_DOUBLE_EQ(point_segment_distance({0, 1}, {-1, 0}, {1, 0}), 1);
  // A segment with equal ends has length zero, so projecting onto it would divide by zero; the
  // distance to that one point is expected.
  EXPECT_DOUBLE_EQ(point_segment_distance({3, 4}, {0, 0}, {0, 0}), 5);
  // Squaring 1e300 overflows a double, while the distance, about 1.4e300, still fits; a plain sum
  // of squares would fail here.
  EXPECT_DOUBLE_EQ(point_segment_distance({1e300, 1e300}, {0, 0}, {0, 0}), std::sqrt(2.0) * 1e300);
  EXPECT_EQ(segment_distance({0, 0}, {2, 2}, {0, 2}, {2, 0}), 0);  // crossing
  EXPECT_EQ(segment_distance({0, 0}, {2, 0}, {1, 0}, {1, 5}), 0);  // an end on the other
  EXPECT_DOUBLE_EQ(segment_distance({0, 0}, {2, 0}, {3, 1}, {3, 5}), std::sqrt(2.0));
}

std::string text_of(const std::expected<std::optional<models::ProxyPolygon>, std::string>& answer) {
  return answer ? models::write_proxy_polygon(*answer) : answer.error();
}

TEST(ProxyPolygon, Cases) {
  struct Case {
    const char* name;
    models::proxy_polygon::Request request;
    std::string expected;
  };
  // A single path gives way to its cleaned copy, unless that is too short, as with two points; the
  // path itself is then used. Several paths merge into a hull, which drops (1,0) and (1,1) from
  // the squares side by side. Three points in all keep their given order, shifted by the minimum:
  // (5,5) less (1,1) is (4,4). Points on one line enclose nothing and give null.
  const Case cases[] = {
      {"no path", {{}, {{0, 0}, {1, 0}, {0, 1}}}, "null"},
      {"one path, cleaned copy used",
       {{square(0, 0, 2)}, {{5, 5}, {7, 5}, {5, 6}}},
       R"({"points":[{"x":0.0,"y":0.0},{"x":2.0,"y":0.0},{"x":0.0,"y":1.0}],"minX":5.0,"minY":5.0,"components":1,"usedHull":false})"},
      {"one path, cleaned too short",
       {{{{-1, -2}, {1, -2}}}, {{0, 0}, {1, 1}}},
       R"({"points":[{"x":0.0,"y":0.0},{"x":2.0,"y":0.0}],"minX":-1.0,"minY":-2.0,"components":1,"usedHull":false})"},
      {"one empty path", {{{}}, {}}, "null"},
      {"two squares side by side",
       {{square(0, 0, 1), square(1, 0, 1)}, {}},
       R"({"points":[{"x":0.0,"y":0.0},{"x":2.0,"y":0.0},{"x":2.0,"y":1.0},{"x":0.0,"y":1.0}],"minX":0.0,"minY":0.0,"components":2,"usedHull":true})"},
      {"three points in all, unsorted",
       {{{{5, 5}, {1, 9}}, {{3, 1}}}, {}},
       R"({"points":[{"x":4.0,"y":4.0},{"x":0.0,"y":8.0},{"x":2.0,"y":0.0}],"minX":1.0,"minY":1.0,"components":2,"usedHull":true})"},
      {"collinear", {{{{0, 0}, {1, 1}}, {{2, 2}, {3, 3}, {1, 1}}}, {}}, "null"},
      {"bad coordinate", {{{{0, 0}, {1'000'000'001, 0}, {0, 1}}}, {}}, "Invalid proxy coordinate"},
      {"bad cleaned coordinate", {{}, {{NAN, 0}}}, "Invalid proxy coordinate"},
  };
  for (const Case& c : cases) EXPECT_EQ(text_of(build_proxy_polygon(c.request, kRunning)), c.expected) << c.name;
  models::proxy_polygon::Request many{std::vector<Points>(100'001), {}};
  // The bad coordinate is planted so that the answer also shows the order of the checks: the
  // number of paths comes first.
  many.paths[5].push_back({NAN, 0});
  EXPECT_EQ(text_of(build_proxy_polygon(many, kRunning)), "Proxy component limit");
  EXPECT_EQ(text_of(build_proxy_polygon({{}, {}}, kStopped)), "stopped");
}

TEST(ProxyPolygon, HullStartsLeftmostAndTurnsOneWay) {
  auto hull = convex_hull({{2, 2}, {0, 0}, {4, 0}, {2, 1}, {4, 4}, {0, 4}, {0, 4}, {2, 0}}, kRunning);
  ASSERT_TRUE(hull);
  // The comparison depends on order: from (0,0) counterclockwise with y up. The repeated (0,4),
  // the inner points and (2,0), which lies on an edge, are gone.
  EXPECT_EQ(*hull, (Points{{0, 0}, {4, 0}, {4, 4}, {0, 4}}));
}

std::string text_of(const std::expected<std::optional<models::vector_proxy::VectorProxy>, std::string>& answer) {
  return answer ? models::vector_proxy::write_vector_proxy(*answer) : answer.error();
}

// Square i starts at x = i, so the smallest x of the proxy tells which candidate was taken. The
// areas are only stated, while each square really covers 1, so a choice by measured area would
// fail.
models::vector_proxy::Request vector_request(std::vector<double> areas,
                                             std::array<double, 6> matrix = {1, 0, 0, 1, 0, 0}, double upm = 1) {
  models::vector_proxy::Request request{{}, matrix, upm};
  for (std::size_t i = 0; i < areas.size(); ++i)
    request.candidates.push_back({square(static_cast<double>(i), 0, 1), areas[i]});
  return request;
}

TEST(VectorProxy, Cases) {
  // Reading the index from the x position holds for the identity matrix and upm 1. The mirror maps
  // x from 0..1 to -1..0, hence the -1 in its row.
  auto chosen_index = [](const models::vector_proxy::Request& request) -> std::string {
    auto proxy = build_vector_proxy(request, kRunning);
    if (!proxy) return proxy.error();
    if (!*proxy) return "null";
    return std::to_string(static_cast<int>((*proxy)->absolute_min_x_mm)) + " of " +
           std::to_string((*proxy)->source_polygons);
  };
  struct Case {
    const char* name;
    models::vector_proxy::Request request;
    std::string expected;
  };
  // Among equal areas the first wins, and a candidate of area 0 is not counted: 0 and 4 give 1 of
  // 1. Doubling yields an error of 2*2 - 1 = 3, and the skew yields the dot product of the axes,
  // 1e-5. An error of 1e-6 still passes. A mirror keeps lengths and angles and so counts as rigid.
  const Case cases[] = {
      {"areas 5, 9, 9", vector_request({5, 9, 9}), "1 of 3"},
      {"areas 0, 4", vector_request({0, 4}), "1 of 1"},
      {"all areas 0", vector_request({0, 0}), "null"},
      {"a scaling matrix", vector_request({1}, {2, 0, 0, 2, 0, 0}),
       "VECTOR proxy detected non-rigid part transform · error 3"},
      {"a tiny skew", vector_request({1}, {1, 0, 1e-5, 1, 0, 0}),
       "VECTOR proxy detected non-rigid part transform · error 0.00001"},
      {"rigid error of exactly 1e-6", vector_request({1}, {1, 0, 1e-6, 1, 0, 0}), "0 of 1"},
      {"a mirror", vector_request({1}, {-1, 0, 0, 1, 0, 0}), "-1 of 1"},
      {"upm 0", vector_request({1}, {1, 0, 0, 1, 0, 0}, 0), "Invalid vector proxy transform"},
      {"matrix beyond 1e9", vector_request({1}, {1, 0, 0, 1, 2e9, 0}), "Invalid vector proxy transform"},
      {"negative area", vector_request({-1}), "Invalid vector proxy component"},
  };
  for (const Case& c : cases) EXPECT_EQ(chosen_index(c.request), c.expected) << c.name;

  models::vector_proxy::Request two_points{{{{{0, 0}, {1, 1}}, 0}}, {1, 0, 0, 1, 0, 0}, 1};
  EXPECT_EQ(text_of(build_vector_proxy(two_points, kRunning)), "Invalid vector proxy component");
  models::vector_proxy::Request rect{{{{{10, 10}, {20, 10}, {20, 30}, {10, 30}}, 200}}, {1, 0, 0, 1, 0, 0}, 1};
  EXPECT_EQ(text_of(build_vector_proxy(rect, kRunning)),
            R"({"points":[{"x":0.0,"y":0.0},{"x":10.0,"y":0.0},{"x":10.0,"y":20.0},{"x":0.0,"y":20.0}],)"
            R"("absoluteMinXmm":10.0,"absoluteMinYmm":10.0,"width":10.0,"height":20.0,"sourcePolygons":1,)"
            R"("pointCount":4,"vector":true,"rigidError":0.0})");

  EXPECT_EQ(text_of(build_vector_proxy(vector_request(std::vector<double>(100'001, 1)), kRunning)),
            "Vector proxy component limit");
  // Success here means only that no error came back. Together with the call above it fixes the
  // limit at exactly 100,000 candidates.
  EXPECT_TRUE(build_vector_proxy(vector_request(std::vector<double>(100'000, 1)), kRunning));
  models::vector_proxy::Request heavy{{{Points(2'000'000, PointPair{0, 0}), 1}}, {1, 0, 0, 1, 0, 0}, 1};
  EXPECT_TRUE(build_vector_proxy(heavy, kRunning));
  // Four more points push the sum to 2,000,004, so the limit counts all candidates together.
  heavy.candidates.push_back({square(0, 0, 1), 1});
  EXPECT_EQ(text_of(build_vector_proxy(heavy, kRunning)), "Vector proxy point limit");
  EXPECT_EQ(text_of(build_vector_proxy(rect, kStopped)), "stopped");
}

// The rigid error text of the cases above relies on this form. 0.1 + 0.2 needs 17 digits to read
// back as the same double, while 3 needs one.
TEST(VectorProxy, PlainDecimalNeverUsesAnExponent) {
  EXPECT_EQ(plain_decimal(3), "3");
  EXPECT_EQ(plain_decimal(1e-7), "0.0000001");
  EXPECT_EQ(plain_decimal(0.1 + 0.2), "0.30000000000000004");
  EXPECT_EQ(plain_decimal(1.5e20), "150000000000000000000");
}

std::string text_of(const std::expected<std::optional<models::proxy_normalize::NormalizedProxy>, std::string>& a) {
  return a ? models::proxy_normalize::write_normalized_proxy(*a) : a.error();
}

TEST(ProxyNormalize, Cases) {
  using models::proxy_normalize::Mode;
  using Request = models::proxy_normalize::Request;
  auto scaled = [](Points points, double by) {
    for (auto& p : points) p = {p.x * by, p.y * by};
    return points;
  };
  auto picked = [](const Request& request) -> std::string {
    auto answer = normalize_proxy(request, kRunning);
    if (!answer) return answer.error();
    if (!*answer) return "null";
    return std::to_string((*answer)->selected) + " of " + std::to_string((*answer)->components) +
           ((*answer)->hit ? " hit" : "");
  };
  struct Case {
    const char* name;
    Request request;
    std::string expected;
  };
  // Offset coordinates are divided by 10000, so 2e9 stands for 200,000 and passes, while plain
  // mode refuses it. A preflight hit is reported in offset mode alongside the proxy, not instead
  // of it, but a preflight refusal ends the call. The bow tie has a signed area of 0 and is still
  // selected.
  const Case cases[] = {
      {"plain, no path", {Mode::plain, {}}, "null"},
      {"plain, two points", {Mode::plain, {{{0, 0}, {1, 1}}}}, "null"},
      {"plain, two paths", {Mode::plain, {square(0, 0, 1), square(0, 0, 1)}}, "Plain proxy requires one component"},
      {"offset, areas 4 and 9", {Mode::offset, {square(0, 0, 2), square(0, 0, 3)}}, "1 of 2"},
      {"offset, equal areas", {Mode::offset, {square(0, 0, 2), square(5, 5, 2)}}, "0 of 2"},
      {"offset, a first path of two points", {Mode::offset, {{{0, 0}, {1, 1}}, square(0, 0, 1)}}, "1 of 2"},
      {"offset, bow tie", {Mode::offset, {{{0, 0}, {10000, 10000}, {10000, 0}, {0, 10000}}}}, "0 of 1 hit"},
      {"plain never reports a hit", {Mode::plain, {{{0, 0}, {1, 1}, {1, 0}, {0, 1}}}}, "0 of 1"},
      {"plain, 2e9", {Mode::plain, {{{0, 0}, {2e9, 0}, {0, 1}}}}, "Invalid proxy normalization coordinate"},
      {"offset, 2e9", {Mode::offset, {{{0, 0}, {2e9, 0}, {0, 1}}}}, "0 of 1"},
      {"offset, a long outline fails the preflight",
       {Mode::offset, {scaled(Points(100'001, PointPair{0, 0}), 1)}},
       "Preflight point limit"},
  };
  for (const Case& c : cases) EXPECT_EQ(picked(c.request), c.expected) << c.name;

  EXPECT_EQ(text_of(normalize_proxy({Mode::offset, {scaled(square(0, 0, 1), 10000)}}, kRunning)),
            R"({"points":[{"x":0.0,"y":0.0},{"x":1.0,"y":0.0},{"x":1.0,"y":1.0},{"x":0.0,"y":1.0}],)"
            R"("data":[[0.0,0.0],[1.0,0.0],[1.0,1.0],[0.0,1.0]],"minX":0.0,"minY":0.0,"maxX":1.0,"maxY":1.0,)"
            R"("components":1,"selected":0,"hit":null})");
  EXPECT_EQ(text_of(normalize_proxy({Mode::offset, {{{0, 0}, {10000, 10000}, {10000, 0}, {0, 10000}}}}, kRunning)),
            R"({"points":[{"x":0.0,"y":0.0},{"x":1.0,"y":1.0},{"x":1.0,"y":0.0},{"x":0.0,"y":1.0}],)"
            R"("data":[[0.0,0.0],[1.0,1.0],[1.0,0.0],[0.0,1.0]],"minX":0.0,"minY":0.0,"maxX":1.0,"maxY":1.0,)"
            R"("components":1,"selected":0,"hit":{"edgeA":0,"edgeB":2,"degenerate":false}})");
  EXPECT_EQ(text_of(normalize_proxy({Mode::plain, {square(-3, 2, 1)}}, kRunning)).substr(0, 10), R"({"points":)");
  EXPECT_EQ(text_of(normalize_proxy({Mode::offset, std::vector<Points>(100'001)}, kRunning)),
            "Proxy normalization component limit");
  // Three paths of 700,000 points make 2,100,000 in all, though no single path reaches a million.
  EXPECT_EQ(text_of(normalize_proxy({Mode::offset, std::vector<Points>(3, Points(700'000))}, kRunning)),
            "Proxy normalization point limit");
  EXPECT_EQ(text_of(normalize_proxy({Mode::plain, {}}, kStopped)), "stopped");
}

}  // namespace
}  // namespace brennholt::raster
