/*
 * Checks the SVG drawing of a strip layout from a saved solution to the finished text. Most layout
 * tests take the same path: an imported instance, a problem with a set strip width and placed
 * items, a saved solution, then the document tree and its text. One test compares the whole
 * document and so fixes every coordinate and attribute, while the others count or search for
 * fragments. The last two tests exercise the colour and text writers without a layout.
 */
#include "tivver/io/svg/layout_to_svg.hpp"

#include <gtest/gtest.h>

#include <numbers>

#include "io_fixtures.hpp"
#include "tivver/layout/sp_problem.hpp"

namespace tivver::svg {
namespace {

using testing::ext_instance;
using testing::imported;

// Counts matches by restarting one character after each hit, so overlapping matches would count
// too.
std::size_t count(const std::string& text, std::string_view needle) {
  std::size_t found = 0;
  for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++found;
  return found;
}

// A strip 1000 wide and 500 high with a 100 x 50 rectangle (item 0) and a 40 x 40 square of
// minimum quality 2 (item 1).
layout::SPInstance golden_instance() {
  ExtItem square{1, std::nullopt, ExtRectangle{0, 0, 40, 40}, std::size_t{2}, 1};
  return imported(ext_instance({testing::rectangle_item(0, 100, 50), square}, 500.0f));
}

// Any change to the drawing's layout, numbers or attribute order shows up here. The line widths
// follow s = 510 x 0.001 x 2.5 = 1.275: item outlines are s wide, the container's 2s and the
// dashed shapes s/2. The density is (100 x 50 + 40 x 40) / (1000 x 500) = 1.32%.
TEST(LayoutToSvg, DrawsTheGoldenDocument) {
  const layout::SPInstance instance = golden_instance();
  layout::SPProblem problem(instance);
  problem.change_strip_width(1000.0f);
  // Internal shapes are centred: the rectangle's placement (62.5, 35) draws it at (12.5, 10).
  problem.place_item(0, geometry::DTransformation::create(0.0f, {62.5f, 35.0f}));
  // The quarter turn takes the square's centre (20, 20) to (-20, 20), so the outline as given has
  // to move by (300 + 20, 100 - 20) = (320, 80), the translation in the expected text.
  problem.place_item(1, geometry::DTransformation::create(std::numbers::pi_v<float> / 2.0f,
                                                          {300.0f, 100.0f}));
  const std::string text = svg_text(
      svg_document_frame(problem.save_solution(), instance, kDefaultSvgDrawOptions, "a&b<c>\"d\""));
  // The delimiter svg is needed because the text itself contains a closing bracket followed by a
  // quote, as in rotate(0)", which would end a plain raw literal.
  constexpr std::string_view kGolden = R"svg(<svg viewBox="-55.50001 -30.500006 1111 561" xmlns="http://www.w3.org/2000/svg">
<g>
<g id="container_1148846080">
<path d="M 0,0 L 1000,0 L 1000,500 L 0,500 z" fill="#D3D3D3" stroke="black" stroke-width="2.5500002"/>
<title>container, id: 1148846080, bbox: [x_min: 0.000, y_min: 0.000, x_max: 1000.000, y_max: 500.000]</title>
</g>
<g id="items">
<defs>
<g id="item_0">
<path d="M 0,0 L 100,0 L 100,50 L 0,50 z" fill="#7A7A7A" fill-opacity="0.5" fill-rule="nonzero" stroke="black" stroke-width="1.2750001"/>
</g>
<g id="cd_shape_0">
<path d="M 0,0 L 100,0 L 100,50 L 0,50 z" fill="none" stroke="black" stroke-dasharray="1.2750001 2.5500002" stroke-linecap="round" stroke-linejoin="round" stroke-opacity="0.3" stroke-width="0.63750005"/>
</g>
<g id="item_1">
<path d="M 0,0 L 40,0 L 40,40 L 0,40 z" fill="#6E6E6E" fill-opacity="0.5" fill-rule="nonzero" stroke="black" stroke-width="1.2750001"/>
</g>
<g id="cd_shape_1">
<path d="M 0,0 L 40,0 L 40,40 L 0,40 z" fill="none" stroke="black" stroke-dasharray="1.2750001 2.5500002" stroke-linecap="round" stroke-linejoin="round" stroke-opacity="0.3" stroke-width="0.63750005"/>
</g>
</defs>
<use href="#item_0" transform="translate(12.5 10), rotate(0)">
<title>item, id: 0, transf: [r: 0.000°, t: (12.500, 10.000)]</title>
</use>
<use href="#item_1" transform="translate(320 80), rotate(90)">
<title>item, id: 1, transf: [r: 90.000°, t: (320.000, 80.000)]</title>
</use>
</g>
<g id="quality_zones"/>
<g id="optionals">
<g id="highlight_cd_shapes">
<use href="#cd_shape_0" transform="translate(12.5 10), rotate(0)"/>
<use href="#cd_shape_1" transform="translate(320 80), rotate(90)"/>
<path d="M 0,0 L 1000,0 L 1000,500 L 0,500 z" fill="none" stroke="black" stroke-dasharray="1.2750001 2.5500002" stroke-linecap="round" stroke-linejoin="round" stroke-opacity="0.3" stroke-width="0.63750005"/>
</g>
<g id="surrogates">
<defs/>
</g>
<g id="collision_lines"/>
</g>
<text font-family="monospace" font-size="12.5" font-weight="500" x="0" y="-6.25">h: 500.000 | w: 1000.000 | d: 1.320% | a&amp;b&lt;c&gt;"d"</text>
</g>
</svg>)svg";
  EXPECT_EQ(text, kGolden);
}

TEST(LayoutToSvg, AnEmptyLayoutStillDefinesEveryItem) {
  const layout::SPInstance instance = golden_instance();
  const std::string text = svg_text(svg_document_frame(layout::SPProblem(instance).save_solution(),
                                                       instance, kDefaultSvgDrawOptions, "empty"));
  // The underscore keeps the enclosing group with the id items out of the count, which leaves one
  // definition for each of the two item types.
  EXPECT_EQ(count(text, "<g id=\"item_"), 2u);
  EXPECT_EQ(count(text, "<use "), 0u);
  // With nothing placed, the container's own dashed path comes first in this group, directly after
  // the opening tag.
  EXPECT_NE(text.find("<g id=\"highlight_cd_shapes\">\n<path "), std::string::npos);
  EXPECT_NE(text.find("<g id=\"collision_lines\"/>"), std::string::npos);
  EXPECT_NE(text.find("d: 0.000% | empty</text>"), std::string::npos);
}

// The first two squares span x 45 to 55 and 50 to 60 and overlap, which gives one line. The third
// spans 193 to 203 in a strip 200 wide, which gives one disc at its centre.
TEST(LayoutToSvg, MarksEachCollidingPairOnceAndEveryItemOutside) {
  const layout::SPInstance instance =
      imported(ext_instance({testing::rectangle_item(0, 10, 10, 3)}, 100.0f));
  layout::SPProblem problem(instance);
  problem.change_strip_width(200.0f);
  problem.place_item(0, geometry::DTransformation::create(0.0f, {50.0f, 50.0f}));
  problem.place_item(0, geometry::DTransformation::create(0.0f, {55.0f, 52.0f}));
  problem.place_item(0, geometry::DTransformation::create(0.0f, {198.0f, 50.0f}));
  const std::string text = svg_text(svg_document_frame(problem.save_solution(), instance,
                                                       kDefaultSvgDrawOptions, "overlap"));
  // s = 102 x 0.001 x 2.5: lines 4s wide, discs of radius 3s.
  EXPECT_EQ(count(text, "stroke=\"#D00000\""), 1u) << text;
  EXPECT_EQ(count(text, "<circle "), 1u) << text;
  EXPECT_NE(text.find("<circle cx=\"198\" cy=\"50\" fill=\"#D00000\" r=\"0.7650001\"/>"),
            std::string::npos)
      << text;
  // The dashes are 4s and 8s long with s = 0.255, that is 1.02 and 2.04.
  EXPECT_NE(text.find("stroke-dasharray=\"1.0200001 2.0400002\""), std::string::npos) << text;
}

// The second colour shows the zero padding: 0 becomes 00 and 0x0F becomes 0F, which keeps the text
// at six digits.
TEST(Colour, WritesTwoUpperCaseDigitsPerChannel) {
  EXPECT_EQ(colour_text({0x7A, 0x7A, 0x7A}), "#7A7A7A");
  EXPECT_EQ(colour_text({0, 0x0F, 0xD0}), "#000FD0");
}

// Attributes are set as z, then a, and come out as a, then z. Quotes are escaped inside attribute
// values but left alone in text, and an element without content closes itself.
TEST(SvgText, SortsAttributesAndEscapes) {
  SvgElement root = element("svg").set("z", "1").set("a", "x&y<z>\"'");
  root.add(element("g"));
  // add returns a reference to the child stored in the tree, so text assigned afterwards still
  // reaches the output.
  SvgElement& text = root.add(element("text"));
  text.text = "1 < 2 & \"3\"";
  EXPECT_EQ(svg_text(root),
            "<svg a=\"x&amp;y&lt;z&gt;&quot;&apos;\" z=\"1\">\n<g/>\n"
            "<text>1 &lt; 2 &amp; \"3\"</text>\n</svg>");
}

}  // namespace
}  // namespace tivver::svg
