/*
 * Feeds small DXF texts to read_dxf_drawing and compares the drawing, or the error text, that
 * comes back; the last test checks the mapping between $ACADVER codes and release names. One large
 * drawing covers the reading of fields, and its entities are looked up by position, so an entity
 * inserted in the middle shifts every later index. The refusals are compared as whole messages,
 * line number included, and that number depends on how many pairs dxf_file writes before the first
 * entity.
 */
#include "exchange/dxf_reader.hpp"

#include <gtest/gtest.h>

#include "exchange/dxf_version.hpp"
#include "exchange/tests/dxf_text.hpp"

namespace brennholt::exchange {
namespace {

using testing::dxf_file;
using testing::pairs;

TEST(DxfReader, ReadsHeaderBlocksAndEntityFields) {
  // The text holds 13 records that start with group 0 but gives seven entities: VERTEX and SEQEND
  // belong to the POLYLINE before them, ATTRIB and SEQEND to the INSERT.
  const std::string entities =
      pairs({{0, "LINE"}, {5, "2A"}, {102, "{ACAD_REACTORS"}, {330, "1F"}, {10, 99.0}, {102, "}"}, {100, "AcDbEntity"},
             {8, "CUT"}, {62, 1}, {420, 16711680}, {100, "AcDbLine"}, {10, 1.5}, {20, 2.5}, {30, 0.0}, {11, 3.0},
             {21, 4.0}, {31, 0.0}, {1001, "APP"}, {1010, 7.0}, {1020, 8.0}, {1040, 9.0}}) +
      pairs({{0, "LWPOLYLINE"}, {90, 2}, {70, 1}, {43, 0.0}, {38, 0.5}, {10, 0.0}, {20, 0.0}, {42, 1.0}, {10, 10.0},
             {20, 0.0}, {40, 0.25}, {41, 0.5}, {42, -1.0}}) +
      pairs({{0, "POLYLINE"}, {66, 1}, {10, 0.0}, {20, 0.0}, {30, 2.0}, {70, 1}, {0, "VERTEX"}, {10, 1.0}, {20, 2.0},
             {30, 0.0}, {42, 0.5}, {0, "VERTEX"}, {10, 3.0}, {20, 4.0}, {30, 0.0}, {0, "SEQEND"}}) +
      pairs({{0, "SPLINE"}, {70, 8}, {71, 2}, {72, 6}, {73, 3}, {40, 0.0}, {40, 0.0}, {40, 0.0}, {40, 1.0}, {40, 1.0},
             {40, 1.0}, {41, 1.0}, {41, 2.0}, {41, 1.0}, {10, 0.0}, {20, 0.0}, {30, 0.0}, {10, 5.0}, {20, 5.0},
             {30, 0.0}, {10, 10.0}, {20, 0.0}, {30, 0.0}, {11, 1.0}, {21, 1.0}, {31, 0.0}, {12, 1.0}, {22, 0.0},
             {32, 0.0}}) +
      pairs({{0, "INSERT"}, {66, 1}, {2, "B"}, {10, 5.0}, {20, 6.0}, {41, -2.0}, {42, 2.0}, {50, 30.0}, {0, "ATTRIB"},
             {2, "TAG"}, {1, "value"}, {0, "ATTRIB"}, {2, "TAG2"}, {0, "SEQEND"}}) +
      pairs({{0, "ELLIPSE"}, {10, 1.0}, {20, 1.0}, {11, 4.0}, {21, 0.0}, {40, 0.5}, {41, 0.0}, {42, 3.0}}) +
      pairs({{0, "HATCH"}, {8, "FILL"}, {67, 1}});
  // B has base point (1, 2) and one circle. XREF goes from its own fields straight to ENDBLK, so a
  // block without entities must still be kept.
  const std::string blocks = testing::block("B", testing::circle(0, 0, 1), 1, 2) +
                             pairs({{0, "BLOCK"}, {2, "XREF"}, {70, 4}, {10, 0.0}, {20, 0.0}, {0, "ENDBLK"}});
  auto drawing = read_dxf_drawing(dxf_file(entities, 1, blocks, "AC1032"));
  ASSERT_TRUE(drawing) << drawing.error();
  EXPECT_EQ(drawing->acadver, "AC1032");
  EXPECT_EQ(drawing->insunits, 1);
  ASSERT_EQ(drawing->blocks.size(), 2u);
  EXPECT_EQ(drawing->blocks[0].name, "B");
  EXPECT_EQ(drawing->blocks[0].base_point.y, 2);
  EXPECT_EQ(drawing->blocks[0].entities.size(), 1u);
  EXPECT_EQ(drawing->blocks[1].flags, 4);
  ASSERT_EQ(drawing->entities.size(), 7u);

  const auto& line = drawing->entities[0];
  EXPECT_EQ(line.layer, "CUT");
  EXPECT_EQ(line.color, 1);
  // Group 420 holds the colour as a decimal number: 16711680 is 0xFF0000. It stands beside the
  // colour index from group 62 and does not replace it.
  EXPECT_EQ(line.true_color, 0xFF0000u);
  const auto& segment = std::get<DxfLine>(line.geometry);
  EXPECT_EQ(segment.start.x, 1.5);  // the 10 inside the 102 group and the extended data are skipped
  EXPECT_EQ(segment.end.y, 4.0);

  const auto& lw = std::get<DxfLwPolyline>(drawing->entities[1].geometry);
  EXPECT_TRUE(lw.closed);
  // The elevation, here from group 38, is kept on the entity record and not in the polyline's
  // geometry.
  EXPECT_EQ(drawing->entities[1].elevation, 0.5);
  ASSERT_EQ(lw.vertices.size(), 2u);
  EXPECT_EQ(lw.vertices[0].bulge, 1.0);
  // Groups 40, 41 and 42 belong to the vertex opened by the last 10, so 0.25, 0.5 and -1.0 land on
  // the second vertex while the first keeps its bulge of 1.0.
  EXPECT_EQ(lw.vertices[1].start_width, 0.25);
  EXPECT_EQ(lw.vertices[1].end_width, 0.5);
  EXPECT_EQ(lw.vertices[1].bulge, -1.0);

  const auto& polyline = std::get<DxfPolyline>(drawing->entities[2].geometry);
  EXPECT_TRUE(polyline.closed());
  // The POLYLINE's own group 30 gives 2.0; the zeros in the 30 groups of its vertices must not
  // overwrite it.
  EXPECT_EQ(drawing->entities[2].elevation, 2.0);
  ASSERT_EQ(polyline.vertices.size(), 2u);
  EXPECT_EQ(polyline.vertices[0].bulge, 0.5);
  EXPECT_EQ(polyline.vertices[1].y, 4.0);

  const auto& spline = std::get<DxfSpline>(drawing->entities[3].geometry);
  EXPECT_EQ(spline.degree, 2);
  // Repeated 40 groups collect in file order. The counts agree: 3 control points + degree 2 + 1 =
  // 6 knots.
  EXPECT_EQ(spline.knots, (std::vector<double>{0, 0, 0, 1, 1, 1}));
  EXPECT_EQ(spline.weights, (std::vector<double>{1, 2, 1}));
  EXPECT_EQ(spline.control_points.size(), 3u);
  EXPECT_EQ(spline.control_points[1].x, 5.0);
  EXPECT_EQ(spline.fit_points.size(), 1u);
  // Groups 12, 22 and 32 are written and 13, 23 and 33 are not, so just the start tangent holds a
  // value.
  EXPECT_TRUE(spline.start_tangent && !spline.end_tangent);

  const auto& insert = std::get<DxfInsert>(drawing->entities[4].geometry);
  // Each ATTRIB has a group 2 as well. The name stays B because TAG and TAG2 are read as fields of
  // the attributes, not of the INSERT.
  EXPECT_EQ(insert.block_name, "B");
  EXPECT_EQ(insert.x_scale, -2.0);
  EXPECT_EQ(insert.rotation, 30.0);
  EXPECT_EQ(insert.attribute_count, 2u);

  const auto& ellipse = std::get<DxfEllipse>(drawing->entities[5].geometry);
  EXPECT_EQ(ellipse.ratio, 0.5);
  EXPECT_EQ(ellipse.end_param, 3.0);

  // An entity type such as HATCH is kept under its type name instead of being dropped, and still
  // gets common fields: group 67 with value 1 sets paper_space.
  EXPECT_EQ(std::get<DxfOtherEntity>(drawing->entities[6].geometry).type_name, "HATCH");
  EXPECT_TRUE(drawing->entities[6].paper_space);
}

// Drawing programs write comments (group code 999) before the first section, between entities
// and inside sections and entities: each is skipped, and the lines keep their numbers.
TEST(DxfReader, SkipsCommentsWhereverTheyStand) {
  const std::string comment = pairs({{999, "\"DXF R12 Output\" (www.example.org)"}});
  const std::string drawing = comment + pairs({{0, "SECTION"}}) + comment +
                              pairs({{2, "HEADER"}, {9, "$ACADVER"}}) + comment +
                              pairs({{1, "AC1009"}, {9, "$INSUNITS"}, {70, 4}, {0, "ENDSEC"}, {0, "SECTION"},
                                     {2, "ENTITIES"}}) +
                              comment + testing::line(0, 0, 10, 0) + comment +
                              pairs({{0, "LINE"}, {10, 10.0}}) + comment + pairs({{20, 0.0}, {11, 10.0}, {21, 5.0}}) +
                              comment + pairs({{0, "ENDSEC"}}) + comment + pairs({{0, "EOF"}});
  auto read = read_dxf_drawing(drawing);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->acadver, "AC1009");
  EXPECT_EQ(read->insunits, 4);
  ASSERT_EQ(read->entities.size(), 2u);
  // A comment splits this LINE between its 10 and 20 groups. The end point stands after it, so an
  // end.y of 5.0 shows that the comment did not cut the entity short.
  const auto& second = std::get<DxfLine>(read->entities[1].geometry);
  EXPECT_EQ(second.start.y, 0.0);
  EXPECT_EQ(second.end.y, 5.0);
  EXPECT_EQ(read_dxf_drawing(comment + pairs({{0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"}, {10, "x"}})).error(),
            "DXF parser: invalid number \"x\" (group code 10, line 9)");
}

TEST(DxfReader, RefusesMalformedDrawingsWithItsOwnText) {
  const struct Case {
    std::string text;
    std::string expected;
  } cases[] = {
      {dxf_file(pairs({{0, "LINE"}, {10, "1,5"}})), "DXF parser: invalid number \"1,5\" (group code 10, line 27)"},
      {dxf_file(pairs({{0, "LWPOLYLINE"}, {20, 1.0}})), "DXF parser: LWPOLYLINE vertex field before its x (group code 20, line 27)"},
      {pairs({{0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"}, {0, "EOF"}}), "DXF parser: section ENTITIES has no ENDSEC"},
      {pairs({{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {2, "A"}, {0, "ENDSEC"}, {0, "EOF"}}),
       "DXF parser: block A has no ENDBLK"},
      {pairs({{0, "SECTION"}, {2, "ENTITIES"}, {0, "ENDSEC"}}), "DXF parser: EOF marker is missing"},
      {"0\nSECTION\n2\n", "DXF parser: Incomplete DXF code pair"},
      // Text quoted from the file is cut to 80 characters (whole UTF-8 sequences).
      {pairs({{0, "SECTION"}, {2, std::string(10'000'000, 'S')}, {0, "EOF"}}),
       "DXF parser: section " + std::string(80, 'S') + "\u2026 has no ENDSEC"},
      {dxf_file(pairs({{0, "LINE"}, {10, "1,5" + std::string(100, 'x')}})),
       "DXF parser: invalid number \"1,5" + std::string(77, 'x') + "\u2026\" (group code 10, line 27)"},
      {pairs({{0, "SECTION"}, {2, "\u0416" + std::string(79, 'x') + "\u0416\u0416"}, {0, "EOF"}}),
       "DXF parser: section \u0416" + std::string(79, 'x') + "\u2026 has no ENDSEC"},
      {"\xEF\xBB\xBF" + pairs({{0, "SECTION"}, {2, "ENTITIES"}, {0, "ENDSEC"}, {0, "EOF"}}), "ok"},
  };
  for (const Case& c : cases) {
    auto drawing = read_dxf_drawing(c.text);
    // A text that reads counts as "ok", which lets the accepted byte-order mark case share the
    // table with the refusals.
    EXPECT_EQ(drawing ? "ok" : drawing.error(), c.expected);
  }
}

// A code without a name of its own takes that of the nearest lower one: AC1016 reads as R2000 like
// AC1015, and AC1036 as R2018 like AC1032.
TEST(DxfReader, VersionNames) {
  const struct Case {
    std::string_view acadver, name;
  } cases[] = {{"AC1009", "R12"}, {"AC1012", "R13"}, {"AC1015", "R2000"}, {"AC1024", "R2010"},
               {"AC1032", "R2018"}, {"AC1.50", "Version_2_05"}, {"", "R12"}, {"AC1036", "R2018"}, {"AC1016", "R2000"}};
  for (const Case& c : cases) EXPECT_EQ(dxf_version_name(c.acadver), c.name) << c.acadver;
  EXPECT_EQ(dxf_export_acadver("R13"), "AC1012");
  EXPECT_EQ(dxf_export_acadver("R2018"), "AC1032");
  // Release names are matched by case, so a lower-case r finds no export code.
  EXPECT_FALSE(dxf_export_acadver("r2000"));
}

}  // namespace
}  // namespace brennholt::exchange
