#include "exchange/dxf_reading.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "exchange/contour_joining.hpp"
#include "exchange/dxf_import.hpp"
#include "exchange/spline_interpolation.hpp"
#include "exchange/tests/dxf_text.hpp"

namespace brennholt::exchange {
namespace {

using testing::arc;
using testing::circle;
using testing::dxf_file;
using testing::line;
using testing::lwpolyline;
using testing::rectangle;

std::string outcome(const std::string& entities, std::string_view units = "auto", std::optional<int> insunits = 4) {
  auto reading = read_dxf_entities(dxf_file(entities, insunits), units);
  if (!reading) return reading.error();
  std::size_t holes = 0;
  for (const DxfPart& part : reading->parts) holes += part.members.size() - 1;
  return std::to_string(reading->contours.size()) + " contours, " + std::to_string(reading->parts.size()) + " parts, " +
         std::to_string(holes) + " holes, " + std::to_string(reading->open_contours.size()) + " open";
}

TEST(DxfReading, JoinsAuditsAndGroupsContours) {
  const std::string square_in_any_order = line(10, 0, 10, 10) + line(0, 0, 10, 0) + line(0, 10, 0, 0) + line(0, 10, 10, 10);
  // Closed 12-gons far apart: 12,000 analysis segments pass, 12,001 are refused.
  const auto polygon = [](double x, int corners) {
    std::vector<testing::Vertex> vertices;
    for (int k = 0; k < corners; ++k)
      vertices.push_back({x + std::cos(k * 6.283185307179586 / corners), std::sin(k * 6.283185307179586 / corners)});
    return lwpolyline(vertices, true);
  };
  std::string polygons;
  for (int i = 0; i < 999; ++i) polygons += polygon(i * 10.0, 12);
  const struct Case {
    std::string entities, expected;
  } cases[] = {
      {square_in_any_order, "1 contours, 1 parts, 0 holes, 0 open"},
      {lwpolyline({{0, 0}, {5, 0}}, false) + lwpolyline({{5, 0}, {5, 5}}, false), "1 contours, 0 parts, 0 holes, 1 open"},
      {lwpolyline({{0, 0}, {5, 0}, {5, 5}}, false) + arc(2.5, 5, 2.5, 0, 180) + line(0, 5, 0, 0),
       "1 contours, 1 parts, 0 holes, 0 open"},
      {rectangle(0, 0, 100, 100) + rectangle(10, 10, 80, 80) + rectangle(20, 20, 10, 10) + circle(70, 70, 5),
       "4 contours, 3 parts, 1 holes, 0 open"},
      {rectangle(0, 0, 100, 100) + rectangle(1e-9, 1e-9, 50, 50),
       "Intersecting/touching CUT contours; resolve topology in the source drawing"},
      {lwpolyline({{0, 0}, {10, 10}, {10, 0}, {0, 20}}, true),
       "Intersecting/touching CUT contours; resolve topology in the source drawing"},
      {circle(0, 0, 5) + circle(0, 0, 5), "Intersecting/touching CUT contours; resolve topology in the source drawing"},
      {lwpolyline({{0, 0}, {5, 0}, {10, 0}}, true), "Degenerate closed contour"},
      // A curve whose ends meet is closed without the flag; one that encloses nothing stays open.
      {lwpolyline({{0, 0}, {10, 0}, {10, 10}, {5e-8, 0}}, false), "1 contours, 1 parts, 0 holes, 0 open"},
      {lwpolyline({{0, 0}, {10, 0}, {0, 0}}, false), "1 contours, 0 parts, 0 holes, 1 open"},
      // A path whose rounded end misses its start by 0.0006 mm crosses its first piece on the way
      // back: a sliver below the sampling tolerance, left out. At 0.01 mm it is a crossing.
      {line(0, 0, 10, 0) + line(10, 0, 10, 10) + line(10, 10, 0, 10) + line(0, 10, 0.0003, -0.0005) +
           line(0.0003, -0.0005, 0, 0),
       "1 contours, 1 parts, 0 holes, 0 open"},
      {lwpolyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0.0003, -0.0005}}, true), "1 contours, 1 parts, 0 holes, 0 open"},
      {lwpolyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0.006, -0.008}}, true),
       "Intersecting/touching CUT contours; resolve topology in the source drawing"},
      {rectangle(0, 0, 1, 1) + line(5, 5, 6, 6) + line(7, 7, 8, 9) + arc(20, 20, 1, 0, 45), "4 contours, 1 parts, 0 holes, 3 open"},
      {polygons + polygon(-10, 12), "1000 contours, 1000 parts, 0 holes, 0 open"},
      {polygons + polygon(-10, 13), "Topology audit limit: 12000 analysis segments"},
      {"", "No supported geometry in model space"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(c.entities), c.expected) << c.entities.substr(0, 200);
}

// A cubic SPLINE of one Bézier piece.
std::string bezier(Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
  std::string out = testing::pairs({{0, "SPLINE"}, {70, 8}, {71, 3}});
  for (double knot : {0, 0, 0, 0, 1, 1, 1, 1}) out += testing::pairs({{40, knot}});
  for (Vec2 p : {a, b, c, d}) out += testing::pairs({{10, p.x}, {20, p.y}, {30, 0.0}});
  return out;
}

// A circle of radius 10 around (cx, 0) as four Bézier quarters, as drawing programs write a path.
std::string bezier_circle(double cx) {
  constexpr double k = 5.522847498;  // 10 · 4(√2 − 1)/3
  return bezier({cx + 10, 0}, {cx + 10, k}, {cx + k, 10}, {cx, 10}) +
         bezier({cx, 10}, {cx - k, 10}, {cx - 10, k}, {cx - 10, 0}) +
         bezier({cx - 10, 0}, {cx - 10, -k}, {cx - k, -10}, {cx, -10}) +
         bezier({cx, -10}, {cx + k, -10}, {cx + 10, -k}, {cx + 10, 0});
}

// Drawing programs write five or six decimals and round a point reached through two pieces
// twice: a lettering's polyline and spline may end 0.00001 mm apart where they meet. Ends within
// the join gap join, a curve whose ends lie within it closes, one declared closed reads, and a
// piece that lies wholly within it is a point between the pieces that meet across it; ends
// 0.01 mm apart stay open.
TEST(DxfReading, EndsWithinTheRoundingOfDrawingProgramsMeet) {
  // A D: straight runs as one open polyline, the bow as a spline, its ends moved by `gap`.
  const auto letter_d = [](double gap) {
    return lwpolyline({{10, 0}, {0, 0}, {0, 20}, {10, 20}}, false) +
           bezier({10 + gap, 20}, {24, 20}, {24, 0}, {10, -gap});
  };
  const auto ring = [](double gap, bool flagged) {
    std::string out = testing::pairs({{0, "SPLINE"}, {70, flagged ? 9 : 8}, {71, 3}});
    for (double knot : {0, 0, 0, 0, 1, 1, 1, 1}) out += testing::pairs({{40, knot}});
    for (Vec2 p : {Vec2{0, 0}, Vec2{30, 40}, Vec2{-30, 40}, Vec2{gap, 0}})
      out += testing::pairs({{10, p.x}, {20, p.y}, {30, 0.0}});
    return out;
  };
  const struct Case {
    std::string entities, expected;
  } cases[] = {
      {letter_d(0.00001), "1 contours, 1 parts, 0 holes, 0 open"},
      {letter_d(0.0007), "1 contours, 1 parts, 0 holes, 0 open"},
      {letter_d(0.0015), "2 contours, 0 parts, 0 holes, 2 open"},
      {letter_d(0.01), "2 contours, 0 parts, 0 holes, 2 open"},
      {ring(0.00001, false), "1 contours, 1 parts, 0 holes, 0 open"},
      {ring(0.00001, true), "1 contours, 1 parts, 0 holes, 0 open"},
      {ring(0.01, false), "1 contours, 0 parts, 0 holes, 1 open"},
      {ring(0.01, true), "Entity declares closed but endpoints differ; no automatic repair"},
      {line(0, 0, 10, 0) + line(10, 0, 10.0005, 0.0003) + line(10.0005, 0.0003, 0, 5),
       "1 contours, 0 parts, 0 holes, 1 open"},
      {line(0, 0, 10, 0) + line(10.0005, 0, 10.0005, 0.0003) + line(10.0005, 0.0003, 5, 8) + line(5, 8, 0, 0),
       "1 contours, 1 parts, 0 holes, 0 open"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(c.entities), c.expected) << c.entities.substr(0, 200);

  // The joined D is drawn closed, as the page's audit reads it: one path ending in Z.
  auto reading = read_dxf_entities(dxf_file(letter_d(0.00001)), "auto");
  ASSERT_TRUE(reading) << reading.error();
  ASSERT_EQ(reading->contours.size(), 1u);
  EXPECT_TRUE(reading->warnings.front().starts_with("Analysis curves"));
  auto d = write_svg_path_data(reading->contours[0]);
  ASSERT_TRUE(d) << d.error();
  EXPECT_TRUE(d->starts_with("M10 0L0 0L0 20L10 20C")) << *d;
  EXPECT_TRUE(d->ends_with("10 -0.00001Z")) << *d;
}

// Drawing programs close a path that ends on a curve with a polyline of its one start vertex,
// or with a line of no length back to its start. Entities that are a single point carry no
// geometry: they are dropped, and a warning counts them.
TEST(DxfReading, SinglePointEntitiesAreDroppedWithAWarning) {
  const std::string one_vertex = lwpolyline({{10, 0}}, true);
  const std::string old_polyline = testing::pairs({{0, "POLYLINE"}, {66, 1}, {70, 1}, {0, "VERTEX"}, {10, 40.0},
                                                   {20, 0.0}, {30, 0.0}, {0, "SEQEND"}});
  const std::string points = line(5, 5, 5, 5) + lwpolyline({{7, 7}, {7, 7}}, false) +
                             lwpolyline({{8, 8}, {8, 8, 1}}, true) + arc(60, 0, 5, 30, 30);
  auto reading =
      read_dxf_entities(dxf_file(bezier_circle(0) + one_vertex + bezier_circle(30) + old_polyline + points), "auto");
  ASSERT_TRUE(reading) << reading.error();
  EXPECT_EQ(reading->contours.size(), 2u);
  EXPECT_EQ(reading->parts.size(), 2u);
  EXPECT_TRUE(reading->open_contours.empty());
  EXPECT_EQ(reading->warnings.front(), "6 single-point entity(ies) dropped: they carry no geometry.");
  EXPECT_EQ(read_dxf_entities(dxf_file(one_vertex + points), "auto").error(), "No supported geometry in model space");
  // A polyline without any vertex is no drawing program's output: it is still refused.
  EXPECT_EQ(read_dxf_entities(dxf_file(lwpolyline({}, true)), "auto").error(), "Polyline has fewer than two vertices");
}

// Lettering written as short lines, as drawing programs flatten every curve: 100 rings of 120
// lines each in drawing order. 12,000 entities import, one more is refused.
TEST(DxfReading, TwelveThousandLinesImportAndOneMoreIsRefused) {
  std::string lines;
  for (int ring = 0; ring < 100; ++ring) {
    const double cx = (ring % 10) * 30.0, cy = (ring / 10) * 30.0;
    const auto at = [&](int k) { return Vec2{cx + 10 * std::cos(k * 6.283185307179586 / 120), cy + 10 * std::sin(k * 6.283185307179586 / 120)}; };
    for (int k = 0; k < 120; ++k) {
      const Vec2 a = at(k), b = at((k + 1) % 120);
      lines += line(a.x, a.y, b.x, b.y);
    }
  }
  EXPECT_EQ(outcome(lines), "100 contours, 100 parts, 0 holes, 0 open");
  EXPECT_EQ(outcome(lines + line(500, 0, 510, 0)), "Expanded entity limit: 12000");
}

// Fit points that make no curve are named in the refusal; a non-finite tangent is refused like
// any non-finite number, whether or not the spline is built through its fit points.
TEST(DxfReading, SplinesRefusedForTheirFitPointsOrTangents) {
  const auto fit_spline = [](int count, bool same, std::string tangents) {
    std::string out = testing::pairs({{0, "SPLINE"}, {70, 8}, {71, 3}});
    for (int i = 0; i < count; ++i)
      out += testing::pairs({{11, same ? 1.0 : i * 1.0}, {21, same ? 1.0 : (i % 2) * 1.0}, {31, 0.0}});
    return out + tangents;
  };
  const std::string nan_end = testing::pairs({{13, "nan"}, {23, 0.0}, {33, 0.0}});
  const std::string infinite_start = testing::pairs({{12, 1.0}, {22, "inf"}, {32, 0.0}});
  const struct Case {
    std::string entities, expected;
  } cases[] = {
      {fit_spline(6, false, ""), "1 contours, 0 parts, 0 holes, 1 open"},
      {fit_spline(6, true, ""), "Unsupported/invalid SPLINE: fit points"},
      {fit_spline(static_cast<int>(kMaxSplineFitPoints) + 1, false, ""), "Unsupported/invalid SPLINE: fit points"},
      {fit_spline(6, false, nan_end), "Non-finite or 3D coordinates are not supported"},
      {fit_spline(6, false, infinite_start), "Non-finite or 3D coordinates are not supported"},
      {bezier({0, 0}, {1, 1}, {2, 1}, {3, 0}) + nan_end, "Non-finite or 3D coordinates are not supported"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(c.entities), c.expected) << c.entities.substr(0, 120);
}

DxfContour line_contour(Vec2 a, Vec2 b) {
  DxfEntityRecord entity;
  entity.geometry = DxfLine{{a.x, a.y, 0}, {b.x, b.y, 0}};
  return {{a, b}, {entity}, false};
}

// The joined contours leave the list and the others keep their order.
TEST(DxfReading, JoiningKeepsTheOrderOfTheOtherContours) {
  DxfContour closed = line_contour({50, 50}, {60, 50});
  closed.closed = true;
  std::vector<DxfContour> contours = {line_contour({100, 0}, {110, 0}), line_contour({0, 0}, {10, 0}), closed,
                                      line_contour({10, 10}, {10, 0}), line_contour({10, 10}, {0, 0})};
  ASSERT_TRUE(join_open_contours(contours));
  ASSERT_EQ(contours.size(), 3u);
  EXPECT_EQ(contours[0].points.front().x, 100);
  EXPECT_TRUE(contours[1].closed);
  EXPECT_EQ(contours[1].natives.size(), 3u);
  const std::vector<Vec2> chain = {{0, 0}, {10, 0}, {10, 10}, {0, 0}};
  ASSERT_EQ(contours[1].points.size(), chain.size());
  for (std::size_t k = 0; k < chain.size(); ++k) EXPECT_EQ(distance(contours[1].points[k], chain[k]), 0) << k;
  EXPECT_EQ(contours[2].points.front().x, 50);

}

// A closed contour's points from its least point on, in the direction whose second point is
// the lesser: the same loop gives the same text whatever piece it was joined from.
std::string loop_text(std::vector<Vec2> points) {
  const auto less = [](Vec2 p, Vec2 q) { return p.x < q.x || (p.x == q.x && p.y < q.y); };
  points.pop_back();  // the first point again
  std::rotate(points.begin(), std::min_element(points.begin(), points.end(), less), points.end());
  if (less(points.back(), points[1])) std::reverse(points.begin() + 1, points.end());
  std::string out;
  for (const Vec2 p : points) out += std::to_string(p.x) + "," + std::to_string(p.y) + " ";
  return out;
}

// The parts of a reading, each as its loops, in an order of their own.
std::vector<std::string> part_texts(const DxfReading& reading) {
  std::vector<std::string> parts;
  for (const DxfPart& part : reading.parts) {
    std::vector<std::string> loops;
    for (const std::size_t member : part.members) loops.push_back(loop_text(reading.contours[member].points));
    std::sort(loops.begin() + 1, loops.end());
    std::string text;
    for (const std::string& loop : loops) text += loop + "| ";
    parts.push_back(text);
  }
  std::sort(parts.begin(), parts.end());
  return parts;
}

// Drawing programs list the lines of a drawing by layer or by creation, not along its paths:
// 3,000 squares as 12,000 lines, and a 12,000-gon as 12,000 polyline pieces, in any order and
// direction, give the parts that the same pieces give in path order.
TEST(DxfReading, PiecesInAnyOrderJoinToThePartsOfPathOrder) {
  struct Piece {
    Vec2 a, b;
  };
  std::vector<Piece> square_lines, ring_pieces;
  for (int n = 0; n < 3'000; ++n) {
    const double x = (n % 60) * 10.0, y = (n / 60) * 10.0;
    const Vec2 corners[] = {{x, y}, {x + 5, y}, {x + 5, y + 5}, {x, y + 5}};
    for (int k = 0; k < 4; ++k) square_lines.push_back({corners[k], corners[(k + 1) % 4]});
  }
  const auto ring = [](int k) {
    const double angle = (k % 12'000) * 6.283185307179586 / 12'000;
    return Vec2{400 * std::cos(angle), 400 * std::sin(angle)};
  };
  for (int k = 0; k < 12'000; ++k) ring_pieces.push_back({ring(k), ring(k + 1)});
  std::mt19937 random(83);
  for (std::vector<Piece>* pieces : {&square_lines, &ring_pieces}) {
    const bool as_lines = pieces == &square_lines;
    const auto drawing = [&] {
      std::string entities;
      for (const auto& [a, b] : *pieces)
        entities += as_lines ? line(a.x, a.y, b.x, b.y) : lwpolyline({{a.x, a.y}, {b.x, b.y}}, false);
      return dxf_file(entities);
    };
    auto path_order = read_dxf_entities(drawing(), "auto");
    for (Piece& piece : *pieces)
      if (random() % 2) std::swap(piece.a, piece.b);
    std::shuffle(pieces->begin(), pieces->end(), random);
    auto any_order = read_dxf_entities(drawing(), "auto");
    ASSERT_TRUE(path_order) << path_order.error();
    ASSERT_TRUE(any_order) << any_order.error();
    EXPECT_TRUE(any_order->open_contours.empty());
    EXPECT_EQ(any_order->parts.size(), as_lines ? 3'000u : 1u);
    EXPECT_EQ(part_texts(*any_order), part_texts(*path_order));
  }
}

// A hatching: 12,000 lines that never meet stay open contours.
TEST(DxfReading, TwelveThousandLinesThatNeverMeetStayOpen) {
  std::string hatching;
  for (int k = 0; k < 12'000; ++k) hatching += line(k * 0.5, 0, k * 0.5 + 3, 40);
  auto reading = read_dxf_entities(dxf_file(hatching), "mm");
  ASSERT_TRUE(reading) << reading.error();
  EXPECT_EQ(reading->contours.size(), 12'000u);
  EXPECT_EQ(reading->open_contours.size(), 12'000u);
  EXPECT_TRUE(reading->parts.empty());
  EXPECT_EQ(reading->warnings[0], "12000 open contour(s): nesting/export blocked. No automatic closing.");
}

TEST(DxfReading, TwoArcsMeetingStartToStartJoinWithTheFirstReversed) {
  auto reading = read_dxf_entities(dxf_file(arc(0, 0, 10, 0, 90) + arc(0, 0, 10, 270, 0)), "mm");
  ASSERT_TRUE(reading) << reading.error();
  ASSERT_EQ(reading->contours.size(), 1u);
  const DxfContour& joined = reading->contours[0];
  EXPECT_NEAR(joined.points.front().x, 0, 1e-9);  // starts at the first arc's end, (0, 10)
  EXPECT_NEAR(joined.points.front().y, 10, 1e-9);
  EXPECT_NEAR(joined.points.back().y, -10, 1e-9);
  EXPECT_EQ(joined.natives.size(), 2u);
  EXPECT_FALSE(joined.closed);
}

TEST(DxfReading, UnitsAndWarnings) {
  const std::string drawing = rectangle(0, 0, 10, 10) + line(20, 0, 30, 0) + line(40, 0, 50, 0) + line(60, 0, 70, 0);
  const std::string standing =
      "Analysis curves: adaptive sampling 0.01 mm; original native curves retained for DXF export. Blocks expanded; "
      "source grouping is not a physical-part rule.";
  const std::string open = "3 open contour(s): nesting/export blocked. No automatic closing.";
  const std::string no_units = "File has no supported explicit units. Choose units before nesting.";
  const struct Case {
    std::string units;
    std::optional<int> insunits;
    std::string label;
    bool confirmed;
    double width;
    std::vector<std::string> warnings;
  } cases[] = {
      {"auto", std::nullopt, "not specified", false, 10, {no_units, open, standing}},
      {"", 4, "mm", true, 10, {open, standing}},
      {"auto", 1, "inch", true, 254, {open, standing}},
      {"auto", 6, "m", true, 10'000, {open, standing}},
      {"auto", 2, "not specified", false, 10, {no_units, open, standing}},
      {"auto", 0, "not specified", false, 10, {no_units, open, "Header units are unitless.", standing}},
      {"mm", 0, "mm", true, 10, {open, "Header units are unitless.", standing}},
      {"cm", 1, "cm", true, 100, {open, standing}},
  };
  for (const Case& c : cases) {
    auto reading = read_dxf_entities(dxf_file(drawing, c.insunits), c.units);
    ASSERT_TRUE(reading) << reading.error();
    EXPECT_EQ(reading->units_label, c.label) << c.units;
    EXPECT_EQ(reading->units_confirmed, c.confirmed) << c.units;
    EXPECT_DOUBLE_EQ(reading->contours[0].points[1].x, c.width) << c.units;
    EXPECT_EQ(reading->warnings, c.warnings) << c.units;
    EXPECT_EQ(reading->version, "R2000");
  }
  EXPECT_EQ(read_dxf_entities(dxf_file(drawing), "MM").error(), "Unsupported unit choice");
}

}  // namespace
}  // namespace brennholt::exchange
