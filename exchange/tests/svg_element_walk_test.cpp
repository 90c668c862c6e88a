/*
 * Feeds small SVG bodies to convert_svg_elements and compares what comes out with tables of
 * expected results. walk() wraps a body in a root element and gathers either entities or an error
 * text, and layers() flattens both into one string, so a single table can mix accepted, skipped
 * and refused input. Separate tests cover layer names, colours, skipped or refused content, shape
 * geometry and the limits on depth and count. The order of checks inside the walk is pinned too,
 * since some inputs could be either skipped or refused.
 */
#include "exchange/svg_element_walk.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace brennholt::exchange {
namespace {

// An empty error means success. After a failure the entities may still hold what was converted
// before it, so look at the error first.
struct Walked {
  std::string error;
  std::vector<DxfEntityRecord> entities;
};

// The body is wrapped in an svg root and walked from there.
Walked walk(const std::string& body) {
  // A body that is not well-formed XML is reported here, apart from the conversion under test.
  pugi::xml_document document;
  const std::string text = "<svg xmlns=\"http://www.w3.org/2000/svg\">" + body + "</svg>";
  EXPECT_TRUE(document.load_string(text.c_str()));
  Walked walked;
  // The walk starts from an empty transform, the layer S001_CUT and depth 0, which is why cases
  // without sheet or role expect S001_CUT.
  if (auto result = convert_svg_elements(document.document_element(), {}, "S001_CUT", walked.entities, 0); !result)
    walked.error = result.error();
  return walked;
}

// Returns the error if there is one, otherwise the layers joined by spaces in output order. An
// empty result therefore means that nothing was written and nothing failed.
std::string layers(const Walked& walked) {
  if (!walked.error.empty()) return walked.error;
  std::string out;
  for (const auto& e : walked.entities) out += std::string(out.empty() ? "" : " ") + e.layer;
  return out;
}

// The sheet number and the operation are inherited separately: a path with sheet 7 inside a groove
// group of sheet 1 gives S007_GROOVE. An operation outranks a role and is upper-cased, so cut-part
// with Drill gives S001_DRILL. A sheet that is no number falls back to 1, and a number longer than
// three digits is kept whole, as in S1234.
TEST(SvgElementWalk, LayersFromSheetRoleAndOperation) {
  const std::string path = "<path d=\"M0 0L1 0L1 1Z\"/>";
  const struct Case {
    std::string body, layers;
  } cases[] = {
      {path, "S001_CUT"},
      {"<g data-brennholt-sheet=\"2\" data-brennholt-role=\"groove-group\">" + path + "</g>", "S002_GROOVE"},
      {"<g data-brennholt-sheet=\"1\" data-operation=\"groove\"><path data-brennholt-sheet=\"7\" d=\"M0 0L1 1\"/></g>",
       "S007_GROOVE"},
      {"<g data-brennholt-sheet=\"3\"><path data-brennholt-operation=\"groove\" d=\"M0 0L1 1\"/></g>", "S003_GROOVE"},
      {"<g data-brennholt-sheet=\"abc\">" + path + "</g>", "S001_CUT"},
      {"<g data-brennholt-sheet=\"+1234\" data-brennholt-role=\"sheet-outline\">" + path + "</g>", "S1234_SHEET"},
      {"<g data-brennholt-role=\"cut-part\" data-brennholt-operation=\"Drill\">" + path + "</g>", "S001_DRILL"},
      {"<g data-brennholt-role=\"label\">" + path + "</g>", "S001_CUT"},
  };
  for (const Case& c : cases) EXPECT_EQ(layers(walk(c.body)), c.layers) << c.body;
}

// The index is the nearest palette colour while true_color keeps the exact value: rgb(250,10,10)
// gives index 1 and 0xFA0A0A. For rgb(255,128,0) yellow (2) is 127 away in green and red (1) is
// 128 away, so yellow wins. Without a usable stroke the colour is black with index 7, or red with
// index 1 for a groove. A style declaration outranks the attribute.
TEST(SvgElementWalk, ColoursFromTheNearestStroke) {
  const struct Case {
    std::string body;
    int index;
    std::uint32_t rgb;
  } cases[] = {
      {"<g data-brennholt-sheet=\"2\" data-brennholt-role=\"groove-group\"><path d=\"M0 0L1 1\"/></g>", 1, 0xFF0000},
      {"<path d=\"M0 0L1 1\"/>", 7, 0x000000},
      {"<path stroke=\"rgb(250,10,10)\" d=\"M0 0L1 1\"/>", 1, 0xFA0A0A},
      {"<g stroke=\"#808080\"><path d=\"M0 0L1 1\"/></g>", 8, 0x808080},
      {"<path stroke=\"rgb(255,128,0)\" d=\"M0 0L1 1\"/>", 2, 0xFF8000},
      // Exactly between black (7) and grey (8): the lower index.
      {"<path stroke=\"rgb(64,64,64)\" d=\"M0 0L1 1\"/>", 7, 0x404040},
      {"<path style=\"stroke: blue\" stroke=\"red\" d=\"M0 0L1 1\"/>", 5, 0x0000FF},
      {"<g stroke=\"blue\"><path style=\"stroke:red !important\" d=\"M0 0L1 1\"/></g>", 7, 0x000000},
      {"<path stroke=\"none\" data-operation=\"groove\" d=\"M0 0L1 1\"/>", 1, 0xFF0000},
  };
  for (const Case& c : cases) {
    const Walked walked = walk(c.body);
    // Stops before entities[0] is read from an empty vector, and prints the walk's error as the
    // likely cause.
    ASSERT_EQ(walked.entities.size(), 1u) << c.body << walked.error;
    EXPECT_EQ(walked.entities[0].color, c.index) << c.body;
    EXPECT_EQ(walked.entities[0].true_color, c.rgb) << c.body;
  }
}

// An empty outcome means skipped without an error. A hidden group is passed over with its
// children, so the image and clip-path inside it raise nothing. On a single element the style
// check comes first: a path with display none and a clip-path in its style is still refused. The
// value none is harmless, as mask: none shows. Character positions in messages count from 1, so
// the x in "0 0 10 0 x" is at 10.
TEST(SvgElementWalk, SkipsHiddenAndRefusesWhatDxfCannotKeep) {
  const struct Case {
    std::string body, outcome;
  } cases[] = {
      {"<defs><path d=\"M0 0L1 1\"/></defs><title>t</title><metadata/>", ""},
      {"<g style=\"display:none\"><image href=\"a.png\" clip-path=\"url(#c)\"/></g>", ""},
      {"<g visibility=\"hidden\"><path d=\"M0 0L1 1\"/></g>", ""},
      {"<path display=\"none\" style=\"clip-path: url(#c)\" d=\"M0 0L1 1\"/>",
       "DXF export requires resolved SVG style clip-path"},
      {"<path style=\"transform: scale(2) !important\" d=\"M0 0L1 1\"/>", "DXF export requires resolved SVG style transform"},
      {"<path style=\"mask: none\" d=\"M0 0L1 1\"/>", "S001_CUT"},
      {"<path filter=\"url(#f)\" d=\"M0 0L1 1\"/>", "DXF export does not support SVG filter"},
      {"<image href=\"a.png\"/>", "DXF export cannot preserve SVG <image>; convert to curves first"},
      {"<text>A</text>", "DXF export cannot preserve SVG <text>; convert to curves first"},
      {"<use href=\"#a\"/>", "DXF export cannot preserve SVG <use>; convert to curves first"},
      {"<inkscape:thing xmlns:inkscape=\"x\"/>", "DXF export cannot preserve SVG <thing>; convert to curves first"},
      {"<svg><path d=\"M0 0L1 1\"/></svg>", "Nested SVG viewport must be resolved before DXF output"},
      {"<path transform=\"scale(0)\" d=\"M0 0L1 1\"/>", "Invalid/singular SVG transform"},
      {"<path transform=\"scale(1e400)\" d=\"M0 0L1 1\"/>", "Invalid/singular SVG transform"},
      {"<path transform=\"spin(3)\" d=\"M0 0L1 1\"/>", "Invalid SVG transform: unknown transform \"spin\""},
      {"<path/>", "SVG path missing d"},
      {"<line x1=\"a\"/>", "Invalid SVG x1"},
      {"<line x2=\"1e9\"/>", "SVG coordinate out of range"},
      {"<rect width=\"0\" height=\"5\"/>", "Invalid SVG rectangle"},
      {"<rect width=\"5\" height=\"5\" rx=\"-1\"/>", "Invalid rectangle corner radius"},
      {"<circle r=\"0\"/>", "Invalid SVG ellipse radius"},
      {"<polygon points=\"0 0 10\"/>", "Invalid SVG polygon points"},
      {"<polygon points=\"0 0 10 0\"/>", "S001_CUT"},
      {"<polyline points=\"0 0 10 0 x\"/>", "Invalid SVG number list: expected a number at character 10"},
  };
  for (const Case& c : cases) EXPECT_EQ(layers(walk(c.body)), c.outcome) << c.body;
}

// Equal corner radii give circular ARC corners, unequal ones give ELLIPSE corners, and a zero
// radius on either axis gives square corners and one polyline. Coordinates left out, such as the
// centre of the ellipse or x1 of the line, are accepted.
TEST(SvgElementWalk, ShapesAndTheirRadii) {
  // An error text leads the string, so a failed walk cannot match an expected list of types.
  const auto kinds = [](const Walked& walked) {
    std::string out = walked.error;
    for (const auto& e : walked.entities) out += std::string(out.empty() ? "" : " ") + dxf_type_name(e);
    return out;
  };
  EXPECT_EQ(kinds(walk("<rect x=\"1\" y=\"2\" width=\"10\" height=\"4\" rx=\"1\"/>")), "LINE ARC LINE ARC LINE ARC LINE ARC");
  // rx 3 stays; ry defaults to it and is clamped to half the height: elliptic corners.
  const Walked rounded = walk("<rect width=\"10\" height=\"4\" rx=\"3\"/>");
  ASSERT_EQ(kinds(rounded), "LINE ELLIPSE LINE ELLIPSE LINE ELLIPSE LINE ELLIPSE");
  // The output starts with a straight edge, so index 1 is the first corner. Its half axes are 3
  // and 2, hence a major axis of length 3 and a ratio of 2/3.
  const auto& corner = std::get<DxfEllipse>(rounded.entities[1].geometry);
  EXPECT_NEAR(corner.ratio, 2.0 / 3, 1e-12);
  EXPECT_NEAR(std::hypot(corner.major_axis.x, corner.major_axis.y), 3, 1e-12);
  EXPECT_EQ(kinds(walk("<rect width=\"10\" height=\"4\" rx=\"0\" ry=\"2\"/>")), "LWPOLYLINE");
  EXPECT_EQ(kinds(walk("<circle cx=\"5\" cy=\"5\" r=\"2\"/><ellipse rx=\"2\" ry=\"1\"/><line x2=\"3\"/>")), "CIRCLE ELLIPSE LWPOLYLINE");
  EXPECT_EQ(kinds(walk("<polyline points=\"0,0 10,0 10,10\"/><polygon points=\"0 0 10 0 10 10\"/>")), "LWPOLYLINE LWPOLYLINE");
  // The same three points give an open outline for polyline and a closed one for polygon; the type
  // name alone would not show the difference.
  EXPECT_FALSE(std::get<DxfLwPolyline>(walk("<polyline points=\"0,0 10,0 10,10\"/>").entities[0].geometry).closed);
  EXPECT_TRUE(std::get<DxfLwPolyline>(walk("<polygon points=\"0,0 10,0 10,10\"/>").entities[0].geometry).closed);
}

TEST(SvgElementWalk, Limits) {
  const auto nested = [](int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<g>";
    text += "<path d=\"M0 0L1 1\"/>";
    for (int i = 0; i < depth; ++i) text += "</g>";
    return text;
  };
  // 127 groups around a path are the deepest nesting accepted. Both 128 and 129 are tried, so a
  // limit that matched a single depth would be noticed.
  EXPECT_EQ(layers(walk(nested(127))), "S001_CUT");
  EXPECT_EQ(layers(walk(nested(128))), "SVG export complexity limit");
  EXPECT_EQ(layers(walk(nested(129))), "SVG export complexity limit");
  std::string many;
  // Builds exactly 100,001 lines, the largest count that passes; one more line has to fail with
  // the same message as excessive depth.
  for (int i = 0; i < 100'001; ++i) many += "<line x2=\"1\"/>";
  EXPECT_EQ(walk(many + "<line x2=\"1\"/>").error, "SVG export complexity limit");
  EXPECT_EQ(walk(many).entities.size(), 100'001u);
}

}  // namespace
}  // namespace brennholt::exchange
