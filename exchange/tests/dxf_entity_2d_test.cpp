/*
 * Tests the two steps that reduce DXF entities to flat geometry: check_dxf_entity_2d, which
 * refuses or transforms a single entity, and expand_dxf_inserts, which replaces block insertions
 * by the entities they place. Most refusals are tested through tables of cases, with helpers that
 * turn a result into "ok" or its error text, so that accepted and refused input share one
 * comparison. The expansion cases are written as DXF text and go through the real reader first.
 * The other tests follow coordinates through mirroring, insertion and the composition of two maps.
 */
#include "exchange/dxf_entity_2d.hpp"

#include <gtest/gtest.h>

#include "exchange/dxf_reader.hpp"
#include "exchange/tests/dxf_text.hpp"

namespace brennholt::exchange {
namespace {

using testing::pairs;

// Leaves everything but the geometry at the record's defaults, so that a refusal can be put down
// to the geometry or to the one field a test sets afterwards.
DxfEntityRecord entity(DxfGeometry geometry) {
  DxfEntityRecord record;
  record.geometry = std::move(geometry);
  return record;
}

std::string check_outcome(const DxfEntityRecord& record, const Affine2D& t = {}) {
  auto checked = check_dxf_entity_2d(record, t);
  return checked ? "ok" : checked.error();
}

TEST(DxfEntity2d, RefusesEverythingThatIsNotFlatModelSpaceGeometry) {
  DxfEntityRecord elevated = entity(DxfLine{});
  elevated.elevation = 0.001;
  DxfEntityRecord paper = entity(DxfLine{});
  paper.paper_space = true;
  DxfLwPolyline wide;
  // Only the second vertex carries a width, so a check that stopped at the first would miss it.
  wide.vertices = {{0, 0}, {1, 0, 0, 0.5, 0, 0}};
  DxfLwPolyline constant;
  constant.constant_width = 0.1;
  DxfPolyline fitted;
  fitted.flags = 1 | 4;
  DxfPolyline lifted;
  lifted.vertices = {{0, 0, 0.1}};
  DxfSpline tilted_fit;
  tilted_fit.fit_points = {{0, 0, 1}};
  // Several cases sit on either side of a limit: a z of 1e-9 still counts as flat while 1e-7 does
  // not, and an ellipse ratio of 1 passes while 0 and 1.0001 are refused.
  const struct Case {
    DxfEntityRecord record;
    std::string expected;
  } cases[] = {
      {elevated, "Paper space/elevated geometry is not supported"},
      {paper, "Paper space/elevated geometry is not supported"},
      {entity(DxfLine{{0, 0, 1e-9}, {1, 0, 0}}), "ok"},
      {entity(DxfLine{{0, 0, 1e-7}, {1, 0, 0}}), "Non-finite or 3D coordinates are not supported"},
      {entity(DxfLine{{NAN, 0, 0}, {1, 0, 0}}), "Non-finite or 3D coordinates are not supported"},
      {entity(DxfLine{{}, {1, 0, 0}, 0, {0, 0, -1}}), "Tilted/reflected OCS is not supported in this 2D lab"},
      {entity(DxfLine{{}, {1, 0, 0}, 0, {0.1, 0, 1}}), "Tilted/reflected OCS is not supported in this 2D lab"},
      {entity(DxfLine{{}, {1, 0, 0}, 2}), "3D thickness"},
      {entity(DxfCircle{{}, 0}), "Invalid circle or 3D thickness"},
      {entity(DxfArc{{}, 1, 0, 90, 1}), "Invalid arc or 3D thickness"},
      {entity(DxfEllipse{{}, {1, 0, 0}, 1}), "ok"},
      {entity(DxfEllipse{{}, {1, 0, 0}, 0}), "Invalid ellipse ratio"},
      {entity(DxfEllipse{{}, {1, 0, 0}, 1.0001}), "Invalid ellipse ratio"},
      {entity(wide), "Polyline width is not supported"},
      {entity(constant), "Polyline width/thickness is not supported"},
      {entity(fitted), "3D/fitted/wide POLYLINE is not supported"},
      {entity(lifted), "Non-finite or 3D coordinates are not supported"},
      {entity(tilted_fit), "Non-finite or 3D coordinates are not supported"},
      {entity(DxfInsert{}), "Unsupported DXF entity (no geometry was silently discarded)"},
      {entity(DxfOtherEntity{"HATCH"}), "Unsupported DXF entity (no geometry was silently discarded)"},
  };
  for (const Case& c : cases) EXPECT_EQ(check_outcome(c.record), c.expected) << dxf_type_name(c.record);
}

TEST(DxfEntity2d, MirrorSwapsArcAnglesNegatesBulgesAndEllipseParameters) {
  // Maps (x, y) to (-2x, 2y): a uniform scale of 2 with x flipped. The determinant is -4, and its
  // negative sign means that the direction of turning is reversed.
  const Affine2D mirror{-2, 0, 0, 2, 0, 0};
  auto arc = check_dxf_entity_2d(entity(DxfArc{{1, 1, 0}, 1, 0, 90}), mirror);
  ASSERT_TRUE(arc);
  const auto& mirrored = std::get<DxfArc>(arc->geometry);
  EXPECT_EQ(mirrored.center.x, -2);
  EXPECT_EQ(mirrored.radius, 2);
  // 0° maps to 180°, 90° stays: swapped, the arc runs 90° → 180° counter-clockwise.
  EXPECT_NEAR(mirrored.start_angle, 90, 1e-12);
  EXPECT_NEAR(mirrored.end_angle, 180, 1e-12);

  DxfLwPolyline lw;
  lw.vertices = {{0, 0, 0, 0, 0, 0.5}, {1, 0}};
  auto polyline = check_dxf_entity_2d(entity(lw), mirror);
  // A bulge is a ratio, so the scale leaves its size at 0.5; the reversed turning only changes its
  // sign.
  EXPECT_EQ(std::get<DxfLwPolyline>(polyline->geometry).vertices[0].bulge, -0.5);

  auto ellipse = check_dxf_entity_2d(entity(DxfEllipse{{}, {1, 0, 0}, 0.5, 0.25, 1}), mirror);
  const auto& e = std::get<DxfEllipse>(ellipse->geometry);
  // The minor axis follows from the major one by a quarter turn, so after mirroring it points the
  // other way and each parameter t becomes -t. The two ends also change places to keep start below
  // end: 0.25 to 1 becomes -1 to -0.25.
  EXPECT_EQ(e.start_param, -1);
  EXPECT_EQ(e.end_param, -0.25);
  EXPECT_EQ(e.major_axis.x, -2);
}

std::string expand_outcome(const std::string& entities, const std::string& blocks) {
  auto drawing = read_dxf_drawing(testing::dxf_file(entities, 4, blocks));
  // A refusal by the reader counts as an outcome too, so a case does not tell which of the two
  // steps refused.
  if (!drawing) return drawing.error();
  // One `out` and one `stack` serve all entities of the drawing, so the entity and point limits
  // count over the whole drawing and not per INSERT.
  ExpandedEntities out;
  std::vector<std::string_view> stack;
  for (const DxfEntityRecord& e : drawing->entities)
    if (auto expanded = expand_dxf_inserts(*drawing, e, {}, stack, out); !expanded) return expanded.error();
  return "ok";
}

// A SPLINE of three control points listing `knots` knots (too many for a curve, but only the
// sampling says so).
std::string spline_of_knots(int knots) {
  std::string out = pairs({{0, "SPLINE"}, {70, 8}, {71, 1}});
  for (int i = 0; i < knots; ++i) out += "40\n0\n";
  for (int i = 0; i < 3; ++i) out += pairs({{10, i * 1.0}, {20, 0.0}, {30, 0.0}});
  return out;
}

// Block B0 holds a circle; block Bi inserts B(i-1).
std::string chain(int depth) {
  // `depth` counts the blocks, B0 included. chain(16) ends at B15, the deepest nesting that
  // passes; chain(17) ends at B16 and is refused.
  std::string blocks = testing::block("B0", testing::circle(0, 0, 1));
  for (int i = 1; i < depth; ++i)
    blocks += testing::block("B" + std::to_string(i), testing::insert("B" + std::to_string(i - 1), 1, 0));
  return blocks;
}

TEST(DxfEntity2d, ExpandsInsertsWithinTheirLimits) {
  const std::string square = testing::rectangle(0, 0, 1, 1);
  std::string many_blocks = testing::block("S", square);
  std::string many;
  // Each insertion of S adds one entity, so `many` fills the limit exactly. One entity more, drawn
  // directly or through another INSERT, passes it.
  for (std::size_t i = 0; i < kMaxExpandedEntities; ++i) many += testing::insert("S", static_cast<double>(i) * 2, 0);
  // A copy of K counts its 1,000,000 knots and 3 control points. Three copies make 3,000,009 and
  // fit; four make 4,000,012 and pass the limit of 4,000,000.
  const std::string knots = spline_of_knots(1'000'000);
  const std::string knot_block = testing::block("K", knots);
  // Scales of -2 and 2 pass because only their sizes have to agree, so a mirrored block is
  // allowed; 2 by 1 and 0 by 0 are not.
  const struct Case {
    std::string entities, blocks, expected;
  } cases[] = {
      {testing::insert("B15", 0, 0), chain(16), "ok"},
      {testing::insert("B16", 0, 0), chain(17), "Recursive/deep INSERT"},
      {testing::insert("A", 0, 0), testing::block("A", testing::insert("A", 1, 1)), "Recursive/deep INSERT"},
      {testing::insert("S", 0, 0, -2, 2), many_blocks, "ok"},
      {testing::insert("S", 0, 0, 2, 1), many_blocks, "Nonuniform/array/attributed INSERT is not supported"},
      {testing::insert("S", 0, 0, 0, 0), many_blocks, "Nonuniform/array/attributed INSERT is not supported"},
      {testing::insert("S", 0, 0) + pairs({{70, 2}}), many_blocks, "Nonuniform/array/attributed INSERT is not supported"},
      {testing::insert("T", 0, 0), many_blocks, "INSERT block not found"},
      {testing::insert("X", 0, 0), pairs({{0, "BLOCK"}, {2, "X"}, {70, 4}, {0, "ENDBLK"}}), "External blocks are not supported"},
      {testing::insert("S", 0, 0) + pairs({{30, 1.0}}), many_blocks, "Non-finite or 3D coordinates are not supported"},
      {testing::insert("S", 0, 0) + pairs({{230, -1.0}}), many_blocks, "Tilted/reflected OCS is not supported in this 2D lab"},
      {many, many_blocks, "ok"},
      {many + square, many_blocks, "Expanded entity limit: 12000"},
      {many + testing::insert("S", 0, 0), many_blocks, "Expanded entity limit: 12000"},
      // Copies of a large block are bounded by what they hold, long before memory runs out.
      {testing::insert("K", 0, 0) + testing::insert("K", 0, 0) + testing::insert("K", 0, 0), knot_block, "ok"},
      {testing::insert("K", 0, 0) + testing::insert("K", 0, 0) + testing::insert("K", 0, 0) + testing::insert("K", 0, 0),
       knot_block, "Expanded point limit: 4000000"},
      // A closed polyline holds the point it closes on too: four vertices and a spline filling the
      // rest of the bound fit open, and pass it by one closed.
      {spline_of_knots(3'999'993) + testing::lwpolyline({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, false), "", "ok"},
      {spline_of_knots(3'999'993) + testing::lwpolyline({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true), "",
       "Expanded point limit: 4000000"},
  };
  // The label is cut to 80 characters because some cases hold millions of knots.
  for (const Case& c : cases) EXPECT_EQ(expand_outcome(c.entities, c.blocks), c.expected) << c.entities.substr(0, 80);
}

TEST(DxfEntity2d, InsertPlacesTheBlockByBasePointScaleRotationAndInsertionPoint) {
  auto drawing = read_dxf_drawing(testing::dxf_file(testing::insert("B", 10, 20, 2, 2, 90), 4,
                                                    testing::block("B", testing::line(1, 1, 2, 1), 1, 1)));
  ASSERT_TRUE(drawing);
  ExpandedEntities out;
  std::vector<std::string_view> stack;
  // The map passed in applies after the insertion's own placement. The line's end (2, 1) becomes
  // (1, 0) from the base point, (2, 0) scaled, (0, 2) turned, (10, 22) placed and finally (100,
  // 220).
  ASSERT_TRUE(expand_dxf_inserts(*drawing, drawing->entities[0], Affine2D::scaling(10, 10), stack, out));
  ASSERT_EQ(out.entities.size(), 1u);
  const auto& line = std::get<DxfLine>(out.entities[0].geometry);
  EXPECT_NEAR(line.start.x, 100, 1e-9);
  EXPECT_NEAR(line.start.y, 200, 1e-9);
  EXPECT_NEAR(line.end.x, 100, 1e-9);  // (1, 0) from the base point, doubled and turned 90°
  EXPECT_NEAR(line.end.y, 220, 1e-9);
  // The stack has to come back as it went in, since callers such as expand_outcome pass the same
  // one on for the next entity.
  EXPECT_TRUE(stack.empty());
}

TEST(DxfEntity2d, ComposeAffineAppliesFirstThenSecond) {
  // The coefficients are chosen so that the order shows: (0, 0) goes to (5, 6) and then to (14,
  // 12.5), while the opposite order would give (-12, -12).
  const Affine2D first{1, 2, 3, 4, 5, 6};
  const Affine2D second{-1, 0.5, 2, 3, 7, -8};
  const Affine2D both = compose_affine(first, second);
  for (Vec2 p : {Vec2{0, 0}, Vec2{1, -2}, Vec2{3.5, 7}}) {
    const Vec2 expected = second.apply(first.apply(p));
    EXPECT_DOUBLE_EQ(both.apply(p).x, expected.x);
    EXPECT_DOUBLE_EQ(both.apply(p).y, expected.y);
  }
}

}  // namespace
}  // namespace brennholt::exchange
