/*
 * Tests the DXF import as its caller meets it: small shapes are written as DXF text, encoded as
 * base64 and passed to dxf_to_svg_preview, and the returned SVG paths or refusal text are compared
 * exactly. Two tests go below that level, one calling write_svg_path_data on hand-made contours
 * and one the strict base64 decoder.
 */
#include "exchange/dxf_import.hpp"

#include <gtest/gtest.h>

#include "exchange/base64.hpp"
#include "exchange/dxf_text_checks.hpp"
#include "exchange/tests/dxf_text.hpp"

namespace brennholt::exchange {
namespace {

using testing::arc;
using testing::circle;
using testing::dxf_file;
using testing::line;
using testing::rectangle;

std::expected<models::DxfImportResult, std::string> import(const std::string& dxf, std::string units = "auto") {
  return dxf_to_svg_preview({encode_base64(dxf), std::move(units)});
}

// The `d` attributes of the preview, in order.
std::vector<std::string> path_data(const std::string& svg) {
  std::vector<std::string> out;
  // The space in the search text keeps the id attribute from matching. The 4 skips the space, the
  // d, the equals sign and the quote, so the value runs from there to the next quote.
  for (std::size_t at = svg.find(" d=\""); at != std::string::npos; at = svg.find(" d=\"", at + 1))
    out.push_back(svg.substr(at + 4, svg.find('"', at + 4) - at - 4));
  return out;
}

TEST(DxfImport, CircleOfRadiusFiveGivesTheWholeExpectedSvg) {
  auto result = import(dxf_file(circle(5, 5, 5)));
  ASSERT_TRUE(result) << result.error();
  // The circle is drawn as two half arcs because an SVG arc whose end equals its start draws
  // nothing. The odd last digits are rounding in 5 + 5 * sin at pi and 2 pi. The path keeps DXF
  // coordinates and the matrix turns y into 10 - y.
  EXPECT_EQ(result->svg,
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10mm\" height=\"10mm\" viewBox=\"0 0 10 10\">"
            "<path id=\"dxf-0\" d=\"M10 5A5 5 0 0 1 0 5.000000000000001A5 5 0 0 1 10 4.999999999999999Z\" "
            "transform=\"matrix(1 0 0 -1 -0 10)\" fill-rule=\"evenodd\" fill=\"#20252d\" stroke=\"#20252d\" "
            "stroke-width=\"0.1\"/></svg>");
  EXPECT_TRUE(result->units_confirmed);
  EXPECT_EQ(result->units_label, "mm");
  EXPECT_EQ(result->bounds, (std::array<double, 4>{0, 0, 10, 10}));
  EXPECT_EQ(result->version, "R2000");
  EXPECT_EQ(result->contours, 1u);
  EXPECT_EQ(result->parts, 1u);
  EXPECT_EQ(result->open_contours, 0u);
  EXPECT_EQ(result->warnings.size(), 1u);
}

TEST(DxfImport, PartsComeFirstThenOpenContours) {
  // The open line is first in the file yet must come out last, numbered dxf-2 after the two parts.
  // The rectangle at (10, 30) lies inside the one from (5, 20) to (35, 50), so it becomes a second
  // subpath of that part.
  auto result = import(dxf_file(line(50, 50, 60, 50) + rectangle(0, 0, 10, 10) + rectangle(5, 20, 30, 30) +
                                rectangle(10, 30, 5, 5)));
  ASSERT_TRUE(result) << result.error();
  const auto d = path_data(result->svg);
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[0], "M0 0L10 0L10 10L0 10L0 0Z");
  EXPECT_EQ(d[1], "M5 20L35 20L35 50L5 50L5 20ZM10 30L15 30L15 35L10 35L10 30Z");  // outer, then its hole
  EXPECT_EQ(d[2], "M50 50L60 50");
  EXPECT_NE(result->svg.find("id=\"dxf-2\" d=\"M50 50L60 50\" transform=\"matrix(1 0 0 -1 -0 50)\" fill-rule=\"evenodd\" fill=\"none\""),
            std::string::npos);
  EXPECT_EQ(result->parts, 2u);
  EXPECT_EQ(result->open_contours, 1u);
}

// The square's second side is stored from (10, 10) to (10, 0) and has to be run backwards. The
// ellipse's 270 degrees are split into halves of 135, meeting at (4 cos 135, 2 sin 135) = (-2.83,
// 1.41), so the large-arc flag stays 0.
TEST(DxfImport, PathsFollowTheContourWithReversedAndSplitArcs) {
  const struct Case {
    std::string entities, d;
  } cases[] = {
      {line(0, 0, 10, 0) + line(10, 10, 10, 0) + line(10, 10, 0, 10) + line(0, 10, 0, 0), "M0 0L10 0L10 10L0 10L0 0Z"},
      {arc(0, 0, 2, 0, 90), "M2 0A2 2 0 0 1 0.00000000000000012246467991473532 2"},
      {testing::pairs({{0, "ELLIPSE"}, {10, 0.0}, {20, 0.0}, {11, 4.0}, {21, 0.0}, {40, 0.5}, {41, 0.0},
                       {42, 4.71238898038469}}),
       "M4 0A4 2 0 0 1 -2.82842712474619 1.4142135623730951A4 2 0 0 1 -0.0000000000000007347880794884119 -2"},
  };
  for (const Case& c : cases) {
    auto result = import(dxf_file(c.entities));
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(path_data(result->svg), std::vector<std::string>{c.d});
  }
}

DxfEntityRecord line_entity(Vec2 a, Vec2 b) {
  DxfEntityRecord entity;
  entity.geometry = DxfLine{{a.x, a.y, 0}, {b.x, b.y, 0}};
  return entity;
}

// A contour is drawn along its path, never searched: from its first point, each native forwards
// or backwards as the path says. A closed one starts along whichever of the two natives at its
// first point is listed first. A path that misses or repeats a native, or jumps, is refused.
TEST(DxfImport, PathDataFollowsTheContoursPath) {
  // A square's sides, listed bottom, left, right, top; and a spur that meets the bottom's end
  // where the right side leaves it.
  const std::vector<DxfEntityRecord> square = {line_entity({0, 0}, {10, 0}), line_entity({0, 10}, {0, 0}),
                                               line_entity({10, 0}, {10, 10}), line_entity({10, 10}, {0, 10})};
  const std::vector<Vec2> points = {{0, 10}, {0, 0}, {10, 0}, {10, 10}, {0, 10}};
  std::vector<DxfEntityRecord> spur = {line_entity({0, 0}, {10, 0}), line_entity({10, 0}, {20, 0}),
                                       line_entity({10, 0}, {10, 10}), line_entity({10, 10}, {10, 0})};
  // A path piece is a native's index and whether it runs backwards. In the second row the path
  // leaves (0, 10) along native 3 reversed, but native 1 also touches that point and is listed
  // earlier, so the contour is turned round and gives the first row's text.
  const struct Case {
    std::vector<DxfEntityRecord> natives;
    std::vector<Vec2> points;
    bool closed;
    std::vector<DxfPathPiece> path;
    std::string expected;
  } cases[] = {
      {square, points, true, {{1, false}, {0, false}, {2, false}, {3, false}}, "M0 10L0 0L10 0L10 10L0 10Z"},
      {square, points, true, {{3, true}, {2, true}, {0, true}, {1, true}}, "M0 10L0 0L10 0L10 10L0 10Z"},
      {square, {{10, 10}, {10, 0}, {0, 0}, {0, 10}, {10, 10}}, true,
       {{3, false}, {1, false}, {0, false}, {2, false}}, "M10 10L10 0L0 0L0 10L10 10Z"},
      // The first native listed that continues the path would be the spur, which leads nowhere.
      {spur, {{0, 0}, {10, 0}, {10, 10}, {10, 0}, {20, 0}}, false,
       {{0, false}, {2, false}, {3, false}, {1, false}}, "M0 0L10 0L10 10L10 0L20 0"},
      {square, points, true, {{1, false}, {0, false}, {2, false}}, "DXF path continuity mismatch"},
      {square, points, true, {{1, false}, {0, false}, {2, false}, {2, false}}, "DXF path continuity mismatch"},
      {square, points, true, {{1, false}, {0, false}, {3, false}, {2, false}}, "DXF path continuity mismatch"},
      {square, points, true, {{1, false}, {0, false}, {2, false}, {7, false}}, "DXF path continuity mismatch"},
      {{}, {}, false, {}, "Empty DXF path"},
  };
  for (const Case& c : cases) {
    const DxfContour contour{c.points, c.natives, c.closed, c.path};
    // The refused paths use 3 of 4 natives, use native 2 twice, jump from (10, 0) to (10, 10), or
    // name index 7 in a list of 4.
    const auto d = write_svg_path_data(contour);
    EXPECT_EQ(d ? *d : d.error(), c.expected) << c.expected;
  }
}

TEST(DxfImport, TransportLimitsAndRefusals) {
  const std::string plain = dxf_file(circle(5, 5, 5));
  std::string broken_line = encode_base64(plain);
  broken_line.insert(76, "\n");
  // Line ends are added until one byte is left over after groups of three, so the encoding ends in
  // two equals signs for the loop below to strip.
  std::string padded_plain = plain;
  while (padded_plain.size() % 3 != 1) padded_plain += '\n';
  std::string unpadded = encode_base64(padded_plain);
  while (unpadded.back() == '=') unpadded.pop_back();
  // Text longer than kMaxImportBase64 is refused by length alone, even when made of invalid
  // characters. At exactly that length the decoded size is over the limit: a bad character or the
  // binary sentinel at the front is reported first, but bad characters at the very end are not
  // reached.
  const struct Case {
    std::string base64, units, expected;
  } cases[] = {
      {std::string(kMaxImportBase64, 'A'), "auto", "DXF file limit: 16 MB"},
      // An oversized file is refused from its length and first bytes, before it is decoded.
      {std::string(kMaxImportBase64 - 4, 'A') + "!!!!", "auto", "DXF file limit: 16 MB"},
      {encode_base64(std::string(kBinaryDxfSentinel)) + std::string(kMaxImportBase64 - 24, 'A'), "auto",
       "Binary DXF is not supported; export ASCII DXF"},
      {"!" + std::string(kMaxImportBase64 - 1, 'A'), "auto", "Invalid DXF bytes"},
      {std::string(kMaxImportBase64 + 1, '!'), "auto", "DXF input exceeds 16 MB"},
      {broken_line, "auto", "Invalid DXF bytes"},
      {unpadded, "auto", "Invalid DXF bytes"},
      {encode_base64(plain), "", "ok"},
      {encode_base64(plain), "MM", "Unsupported unit choice"},
      {encode_base64(dxf_file(line(0, 0, 10, 0))), "auto", "DXF has zero drawing width or height"},
      {encode_base64(dxf_file(circle(5, 5, 5), std::nullopt)), "auto", "ok"},
  };
  for (const Case& c : cases) {
    auto result = dxf_to_svg_preview({c.base64, c.units});
    EXPECT_EQ(result ? "ok" : result.error(), c.expected) << c.base64.substr(0, 40);
  }
  // Missing units do not refuse the import; they show in the flag, the label and the first
  // warning.
  auto unitless = import(dxf_file(circle(5, 5, 5), std::nullopt));
  EXPECT_FALSE(unitless->units_confirmed);
  EXPECT_EQ(unitless->units_label, "not specified");
  EXPECT_EQ(unitless->warnings.front(), "File has no supported explicit units. Choose units before nesting.");
}

TEST(DxfImport, StrictBase64) {
  const struct Case {
    std::string_view text;
    std::optional<std::string> bytes;
  } cases[] = {
      {"", ""}, {"QQ==", "A"}, {"QUI=", "AB"}, {"QUJD", "ABC"}, {"QR==", std::nullopt}, {"QUJ=", std::nullopt},
      {"QQ=", std::nullopt}, {"QQ", std::nullopt}, {"QQ==QUJD", std::nullopt}, {"Q===", std::nullopt},
      {"QU D", std::nullopt}, {"QUJD\n", std::nullopt}, {"QU-D", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(decode_base64_strict(c.text), c.bytes) << c.text;
  std::string all;
  // 256 bytes leave one over after groups of three, so the round trip covers each byte value and a
  // padded ending.
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  EXPECT_EQ(decode_base64_strict(encode_base64(all)), all);
}

}  // namespace
}  // namespace brennholt::exchange
