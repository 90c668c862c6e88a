/*
 * Writes small hand-built drawings to DXF text and checks that text in two ways: by searching it
 * for literal group code and value lines, and by reading it back with the DXF reader. Most tests
 * start from one shared sample drawing and pass it through a helper that fixes the placement and
 * leaves version and units open. Refusals are compared by their full error text, so rewording a
 * message in the writer breaks a test here. The last test feeds raw text straight to the table
 * patcher, without a drawing.
 */
#include "exchange/dxf_writer.hpp"

#include <gtest/gtest.h>

#include "exchange/dxf_reader.hpp"

namespace brennholt::exchange {
namespace {

// The defaults matter to the colour checks: an entity made without a colour has index 7 and true
// colour 0, and the R2018 case still expects a 420 group for it.
DxfEntityRecord on_layer(DxfGeometry geometry, std::string layer, int color = 7, std::uint32_t rgb = 0) {
  DxfEntityRecord entity;
  entity.geometry = std::move(geometry);
  entity.layer = std::move(layer);
  entity.color = color;
  entity.true_color = rgb;
  return entity;
}

// The bounds are set by hand and do not enclose the geometry: the line runs to x = 110 while the
// bounds stop at x = 30. The header test expects a maximum x of 30.01, so it proves that the
// extents come from the bounds and not from the entities. Change the bounds and the expected
// extents must change too.
ExportDrawing sample_drawing() {
  ExportDrawing drawing;
  DxfLwPolyline square;
  square.closed = true;
  // The sixth value of a vertex is its bulge, so the edge from (30, 20) to (30, 40) is an arc
  // while the other three are straight. The R13 test looks for this 0.5 on vertex 1.
  square.vertices = {{10, 20}, {30, 20, 0, 0, 0, 0.5}, {30, 40}, {10, 40}};
  drawing.entities.push_back(on_layer(square, "S001_CUT"));
  drawing.entities.push_back(on_layer(DxfLine{{10, 20, 0}, {110, 20, 0}}, "S001_CUT"));
  drawing.entities.push_back(on_layer(DxfCircle{{20, 30, 0}, 5}, "S002_GROOVE", 1, 0xFF0000));
  drawing.bounds.add({10, 20});
  drawing.bounds.add({30, 40});
  return drawing;
}

std::expected<std::string, std::string> write(const ExportDrawing& drawing, std::string_view version,
                                              std::string_view units) {
  // The placed drawing holds a pointer, so the drawing has to outlive the call. The single element
  // is passed as a sequence of length one.
  const PlacedDrawing placed{&drawing, {}};
  return write_dxf_document({&placed, 1}, version, units);
}

// The values of a header variable's groups, in order.
std::vector<std::string> header_values(const std::string& dxf, std::string_view variable) {
  std::vector<std::string> values;
  // Group codes are right-aligned to three characters, hence the two spaces before the 9. A
  // variable that is absent gives an empty list, which the R13 millimetre case relies on.
  std::size_t at = dxf.find("  9\r\n" + std::string(variable) + "\r\n");
  if (at == std::string::npos) return values;
  // The five characters skipped are the code line, two spaces, 9, CR and LF. The search then
  // starts in the variable's name and lands on the first group code after it.
  at = dxf.find("\r\n", at + 5) + 2;
  while (true) {
    const std::size_t code_end = dxf.find("\r\n", at);
    const std::string code = dxf.substr(at, code_end - at);
    // The next variable (9) or the end of the section (0) ends the list, so the variable must be
    // followed by one of them. A point such as $EXTMIN yields its three coordinates on the way.
    if (code == "  9" || code == "  0") break;
    const std::size_t value_end = dxf.find("\r\n", code_end + 2);
    values.push_back(dxf.substr(code_end + 2, value_end - code_end - 2));
    at = value_end + 2;
  }
  return values;
}

std::size_t count(const std::string& text, const std::string& needle) {
  std::size_t n = 0;
  // Stepping on by one character and not by the needle's length means overlapping matches are
  // counted as well.
  for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

TEST(DxfWriter, HeaderUnitsAndExtentsPerVersion) {
  const ExportDrawing drawing = sample_drawing();
  // The extents are the bounds widened by 0.01 mm on each side, then converted: 10 - 0.01 = 9.99,
  // and 9.99 / 25.4 = 0.39330708 in inches. An empty list means the variable must be missing, as
  // for R13 in millimetres, while R13 in inches does carry both unit variables.
  const struct Case {
    std::string_view version, units, acadver;
    std::vector<std::string> insunits, measurement, extmin, extmax;
  } cases[] = {
      {"R2000", "mm", "AC1015", {"4"}, {"1"}, {"9.99", "19.99", "0"}, {"30.01", "40.01", "0"}},
      {"R2018", "in", "AC1032", {"1"}, {"0"}, {"0.3933070866141732", "0.787007874015748", "0"},
       {"1.1814960629921258", "1.5751968503937006", "0"}},
      {"R13", "mm", "AC1012", {}, {}, {"9.99", "19.99", "0"}, {"30.01", "40.01", "0"}},
      {"R13", "in", "AC1012", {"1"}, {"0"}, {"0.3933070866141732", "0.787007874015748", "0"},
       {"1.1814960629921258", "1.5751968503937006", "0"}},
  };
  for (const Case& c : cases) {
    auto dxf = write(drawing, c.version, c.units);
    ASSERT_TRUE(dxf) << dxf.error();
    SCOPED_TRACE(std::string(c.version) + " " + std::string(c.units));
    EXPECT_EQ(header_values(*dxf, "$ACADVER"), std::vector<std::string>{std::string(c.acadver)});
    EXPECT_EQ(header_values(*dxf, "$INSUNITS"), c.insunits);
    EXPECT_EQ(header_values(*dxf, "$MEASUREMENT"), c.measurement);
    EXPECT_EQ(header_values(*dxf, "$EXTMIN"), c.extmin);
    EXPECT_EQ(header_values(*dxf, "$EXTMAX"), c.extmax);
    // Each CR LF pair holds one LF, so the two counts differ as soon as a single LF stands alone.
    EXPECT_EQ(count(*dxf, "\n"), count(*dxf, "\r\n"));  // CR LF throughout
    auto reread = read_dxf_drawing(*dxf);
    ASSERT_TRUE(reread) << reread.error();
    EXPECT_EQ(reread->entities.size(), 3u);
  }
}

TEST(DxfWriter, InchesAre25Point4TimesSmaller) {
  ExportDrawing drawing;
  drawing.entities.push_back(on_layer(DxfLine{{0, 0, 0}, {100, 0, 0}}, "S001_CUT"));
  drawing.entities.push_back(on_layer(DxfCircle{{50, 20, 0}, 5}, "S001_CUT"));
  drawing.bounds.add({0, 0});
  drawing.bounds.add({100, 25});
  const auto mm = read_dxf_drawing(*write(drawing, "R2000", "mm")).value();
  const auto in = read_dxf_drawing(*write(drawing, "R2000", "in")).value();
  EXPECT_EQ(std::get<DxfLine>(mm.entities[0].geometry).end.x, 100);
  // Compared without tolerance: 100 / 25.4 has to survive being written as text and parsed again
  // with every digit that the double needs.
  EXPECT_EQ(std::get<DxfLine>(in.entities[0].geometry).end.x, 3.937007874015748);
  const auto& big = std::get<DxfCircle>(mm.entities[1].geometry);
  const auto& small = std::get<DxfCircle>(in.entities[1].geometry);
  // Ratios of two rounded values can be off in the last bits, so these use the comparison that
  // allows a few units in the last place.
  EXPECT_DOUBLE_EQ(big.radius / small.radius, 25.4);
  EXPECT_DOUBLE_EQ(big.center.x / small.center.x, 25.4);
  EXPECT_DOUBLE_EQ(big.center.y / small.center.y, 25.4);
}

TEST(DxfWriter, R13WritesPolylinesAndTheInchBlockBeforeTheHeaderEnd) {
  const ExportDrawing drawing = sample_drawing();
  const std::string r13 = *write(drawing, "R13", "in");
  const std::string r2000 = *write(drawing, "R2000", "in");
  // The CR LF in front of the name keeps LWPOLYLINE from being counted as POLYLINE.
  EXPECT_EQ(count(r13, "\r\nPOLYLINE\r\n"), 1u);
  EXPECT_EQ(count(r13, "\r\nLWPOLYLINE\r\n"), 0u);
  EXPECT_EQ(count(r2000, "\r\nLWPOLYLINE\r\n"), 1u);
  const auto polyline = std::get<DxfPolyline>(read_dxf_drawing(r13)->entities[0].geometry);
  EXPECT_TRUE(polyline.closed());
  ASSERT_EQ(polyline.vertices.size(), 4u);
  EXPECT_EQ(polyline.vertices[1].bulge, 0.5);
  const std::string block = "  9\r\n$INSUNITS\r\n 70\r\n1\r\n  9\r\n$MEASUREMENT\r\n 70\r\n0\r\n  0\r\nENDSEC\r\n";
  // The block ends with the 13 characters of the ENDSEC pair, line ends included. If the first
  // ENDSEC pair starts at p, the block must therefore start at p + 13 minus its own length. This
  // pins the two variables to the very end of the first section, and a missing block fails because
  // the search then returns npos.
  EXPECT_EQ(r13.find(block), r13.find("  0\r\nENDSEC") - block.size() + 13);
  // Tables in the order R13 readers expect.
  std::vector<std::string> tables;
  // The searched text is 17 characters long, so the table's name starts at the match plus 17 and
  // runs to the next line end.
  for (std::size_t at = r13.find("  0\r\nTABLE\r\n  2\r\n"); at != std::string::npos;
       at = r13.find("  0\r\nTABLE\r\n  2\r\n", at + 1))
    tables.push_back(r13.substr(at + 17, r13.find("\r\n", at + 17) - at - 17));
  EXPECT_EQ(tables, (std::vector<std::string>{"VPORT", "LTYPE", "LAYER", "STYLE", "VIEW", "UCS", "APPID", "DIMSTYLE",
                                              "BLOCK_RECORD"}));
}

TEST(DxfWriter, LineweightAndTrueColourWhereTheVersionHasThem) {
  const ExportDrawing drawing = sample_drawing();
  const struct Case {
    std::string_view version;
    std::size_t entity_lineweights, true_colours;
  } cases[] = {{"R13", 0, 0}, {"R2000", 3, 0}, {"R2018", 3, 3}};
  for (const Case& c : cases) {
    const std::string dxf = *write(drawing, c.version, "mm");
    // Layers carry a lineweight too (two layers and "0" in R2000 and R2018).
    const std::size_t layer_lineweights = c.version == "R13" ? 0 : 3;
    // For R2000 and R2018 this comes to 3 entities + 3 layers = 6, and for R13 to 0.
    EXPECT_EQ(count(dxf, "370\r\n-3\r\n"), c.entity_lineweights + layer_lineweights) << c.version;
    EXPECT_EQ(count(dxf, "420\r\n"), c.true_colours) << c.version;
    // 16711680 is 0xFF0000 in decimal, the colour of the circle. The other two entities write
    // their own 420 group with a different value, so exactly one match is expected.
    EXPECT_EQ(count(dxf, "420\r\n16711680\r\n"), c.true_colours == 0 ? 0u : 1u) << c.version;
    // The colour index follows the layer name directly in each version, also where a true colour
    // is written as well.
    EXPECT_EQ(count(dxf, "  8\r\nS002_GROOVE\r\n 62\r\n1\r\n"), 1u) << c.version;
  }
}

TEST(DxfWriter, RefusesVersionsUnitsAndEmptyDrawings) {
  const ExportDrawing drawing = sample_drawing();
  // Version names match by exact case and without trimming. The last row is wrong in both fields
  // and expects the units message, which fixes the order of the checks: units first, then version.
  const struct Case {
    std::string_view version, units, error;
  } cases[] = {
      {"r2000", "mm", "Export supports R13 / R2000 / R2018"},
      {"R2000 ", "mm", "Export supports R13 / R2000 / R2018"},
      {"R2000", "inch", "Export units must be mm / in"},
      {"R12", "inch", "Export units must be mm / in"},
  };
  for (const Case& c : cases) EXPECT_EQ(write(drawing, c.version, c.units).error(), c.error);
  EXPECT_EQ(write(ExportDrawing{}, "R2000", "mm").error(), "No geometry to export");
  ExportDrawing tilted = sample_drawing();
  // The line's own z values stay 0, so the elevation field of one entity out of three is enough to
  // refuse the whole drawing.
  tilted.entities[1].elevation = 1;
  EXPECT_EQ(write(tilted, "R2000", "mm").error(), "Paper space/elevated geometry is not supported");
}

TEST(DxfWriter, PatchSortsTheTablesOrRefusesALayoutItCannotRead) {
  const std::string before = "0\r\nSECTION\r\n2\r\nHEADER\r\n0\r\nENDSEC\r\n0\r\nSECTION\r\n2\r\nTABLES\r\n";
  const std::string after = "0\r\nENDSEC\r\n0\r\nEOF\r\n";
  const auto table = [](std::string_view name) {
    return "0\r\nTABLE\r\n2\r\n" + std::string(name) + "\r\n70\r\n0\r\n0\r\nENDTAB\r\n";
  };
  // Known tables are put in the order the R13 test lists, and the unknown CUSTOM goes behind them.
  // Each table moves as one block with its text unchanged, including the unpadded group codes used
  // here.
  auto patched = patch_dxf_tables(before + table("BLOCK_RECORD") + table("CUSTOM") + table("LAYER") + table("VPORT") +
                                  table("LTYPE") + after);
  ASSERT_TRUE(patched) << patched.error();
  EXPECT_EQ(*patched, before + table("VPORT") + table("LTYPE") + table("LAYER") + table("BLOCK_RECORD") +
                          table("CUSTOM") + after);
  // The third row has both a bad code and an odd number of lines and expects the pairs message, so
  // the pairing is checked before any code is parsed. A section without its ENDSEC and a table
  // without its ENDTAB give different errors, and any pair found between tables is refused instead
  // of dropped.
  const struct Case {
    std::string text, error;
  } cases[] = {
      {"0\r\nSECTION\r\n2\r\n", "Incomplete DXF output pairs"},
      {"x\r\nSECTION\r\n", "Invalid DXF code"},
      {"x\r\nSECTION\r\n0\r\n", "Incomplete DXF output pairs"},
      {"0\r\nEOF\r\n", "DXF TABLES section missing"},
      {before + table("VPORT"), "DXF TABLES section incomplete"},
      {before + "0\r\nTABLE\r\n2\r\nVPORT\r\n" + after, "DXF table incomplete"},
      {before + "999\r\nloose\r\n" + after, "Unexpected symbol table layout"},
      {before + "0\r\nTABLE\r\n0\r\nENDTAB\r\n" + after, "Unexpected symbol table layout"},
      {"0\r\n\xff\r\n", "Invalid text DXF output"},
  };
  for (const Case& c : cases) EXPECT_EQ(patch_dxf_tables(c.text).error(), c.error) << c.text;
}

}  // namespace
}  // namespace brennholt::exchange
