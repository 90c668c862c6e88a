/*
 * Checks how an external instance of items and a strip becomes a layout instance, both through
 * import_instance and, for single items, through import_item. The refusal tests walk tables of
 * inputs and compare error texts, whole or by their start; the acceptance tests read back shapes,
 * orientations, demands and the strip. An optional separation in a table goes into the settings as
 * half its value in shape_offset, because items grow by that amount and the strip shrinks by it.
 * Tests share no changing state: settings are taken afresh from the defaults, and log output is
 * read through a LogCapture created before the import runs.
 */
#include "tivver/io/import_instance.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "io_fixtures.hpp"

namespace tivver {
namespace {

using testing::default_import_settings;
using testing::ext_instance;
using testing::imported;
using testing::LogCapture;
using testing::polygon_item;
using testing::rectangle_item;
using Kind = layout::AllowedOrientations::Kind;

// The ring is left open, without repeating the first corner at the end. Its centroid is (2, 2),
// which the centring test relies on when it expects a shift of (-2, -2).
const std::vector<ExtPoint> kSquare{{0, 0}, {4, 0}, {4, 4}, {0, 4}};

// Refusals are pinned by their full text, so the order of the checks shows too: an item with
// demand 0 is left out before the ids are compared, which turns 0, 1, 2 into [0, 2], and an
// instance whose one item has demand 0 gets the same answer as an empty one.
TEST(ImportInstance, RefusesInstancesWithTheirOwnTexts) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    // Goes into the failure message, since several cases share an error text and the text alone
    // would not tell them apart.
    std::string label;
    ExtSPInstance instance;
    std::string error;
  };
  // Some rows turn on arithmetic. A strip of infinite height gets the width 1 / inf = 0, so the
  // width is what is refused. Floats near 100000000 lie 8 apart, so 100000000 + 1 rounds back and
  // x_max equals x_min. The figure of eight passes through (2, 2) twice, at its second and fifth
  // points. The last row adds 5 to the largest 64-bit count; a wrapping sum would be 4 and pass
  // the limit of 5000, so the expected text holds the largest value instead.
  const Case cases[] = {
      {"demand 0 in the middle",
       ext_instance({rectangle_item(0, 1, 1, 1), rectangle_item(1, 1, 1, 0),
                     rectangle_item(2, 1, 1, 1)}),
       "All items should have consecutive IDs starting from 0. IDs: [0, 2]"},
      {"repeated id",
       ext_instance({rectangle_item(0, 1, 1), rectangle_item(0, 1, 1), rectangle_item(1, 1, 1)}),
       "All items should have consecutive IDs starting from 0. IDs: [0, 0, 1]"},
      {"no positive demand", ext_instance({rectangle_item(0, 1, 1, 0)}),
       "ExtSPInstance must have at least one item with positive demand"},
      {"no items", ext_instance({}),
       "ExtSPInstance must have at least one item with positive demand"},
      {"zero strip height", ext_instance({rectangle_item(0, 1, 1)}, 0.0f),
       "strip height must be positive"},
      {"negative strip height", ext_instance({rectangle_item(0, 1, 1)}, -5.0f),
       "strip height must be positive"},
      {"strip height beyond the float range", ext_instance({rectangle_item(0, 1, 1)}, kInf),
       "strip width must be positive"},
      {"zero-width rectangle", ext_instance({rectangle_item(0, 0, 10)}),
       "invalid rectangle, x_min: 0, x_max: 0, y_min: 0, y_max: 10"},
      {"width lost to rounding",
       ext_instance({ExtItem{0, std::nullopt, ExtRectangle{100000000, 0, 1, 1}, std::nullopt, 1}}),
       "invalid rectangle, x_min: 100000000, x_max: 100000000, y_min: 0, y_max: 1"},
      {"width beyond the float range",
       ext_instance({ExtItem{0, std::nullopt, ExtRectangle{0, 0, kInf, 1}, std::nullopt, 1}}),
       "invalid rectangle, x_min: 0, x_max: inf, y_min: 0, y_max: 1"},
      {"multi-polygon",
       ext_instance({ExtItem{0, std::nullopt, ExtMultiPolygon{{ExtPolygon{kSquare, {}}}},
                             std::nullopt, 1}}),
       "No support for multipolygons yet"},
      {"figure of eight",
       ext_instance({polygon_item(0, {{0, 0}, {2, 2}, {4, 0}, {4, 4}, {2, 2}, {0, 4}})}),
       "Simple polygon has non-consecutive duplicate vertices"},
      {"two points", ext_instance({polygon_item(0, {{0, 0}, {1, 1}})}),
       "Simple polygon must have at least 3 points: [Point(0.0, 0.0), Point(1.0, 1.0)]"},
      {"quality beyond the colour table",
       ext_instance({ExtItem{0, std::nullopt, ExtRectangle{0, 0, 1, 1}, std::size_t{10}, 1}}),
       "item 0: min_quality 10 is above the highest quality 9"},
      {"infinite orientation", ext_instance({rectangle_item(0, 1, 1, 1, {{0.0f, kInf}})}),
       "item 0: allowed orientation inf is not finite"},
      {"too many copies", ext_instance({rectangle_item(0, 1, 1, kMaxItemCopies + 1)}),
       "the instance asks for 5001 item copies, more than the 5000 the engine can place"},
      {"demands that overflow",
       ext_instance({rectangle_item(0, 1, 1, std::numeric_limits<std::uint64_t>::max()),
                     rectangle_item(1, 1, 1, 5)}),
       "the instance asks for 18446744073709551615 item copies, more than the 5000 the "
       "engine can place"},
  };
  for (const Case& c : cases) {
    const auto result = import_instance(c.instance, default_import_settings());
    // ASSERT rather than EXPECT, because the next line reads error(), which needs a result without
    // a value. A failure here also ends the test before the remaining rows.
    ASSERT_FALSE(result.has_value()) << c.label;
    EXPECT_EQ(result.error(), c.error) << c.label;
  }
}

// A strip can be too low or too high for the items, whose area is 2 x 96 + 1200 = 1392. In these
// rows the low strips (1e-9 and 1) are blamed on the larger item and the high ones on the smaller.
TEST(ImportInstance, AStripHeightOutOfProportionToTheItemsIsRefused) {
  struct Case {
    float height;
    std::optional<float> separation;
    // In the first two rows this stops at an open bracket, which leaves the reason that follows
    // there unpinned.
    std::string start;
  };
  const std::string proportion = " is out of proportion to item ";
  // With separation 2 the offset is 1, so item 1 is reported as 40 + 2 by 30 + 2, that is 42 x 32,
  // and a strip of height 1 loses 1 at the top and 1 at the bottom, which leaves nothing. Heights
  // are expected in plain decimals, so even 1e30 is written out in full.
  const Case cases[] = {
      {1e-9f, {}, "strip height 0.000000001" + proportion + "1 (40 x 30): no strip of its area can be built ("},
      {1e30f, {}, "strip height 1000000000000000000000000000000" + proportion + "0 (12 x 8): no strip of its area can be built ("},
      // The strip is built, but its float steps would be a visible share of the smallest item.
      {1e6f, {}, "strip height 1000000" + proportion + "0 (12 x 8): its copies are too small for single-precision placements"},
      {1.0f, 2.0f, "strip height 1" + proportion + "1 (42 x 32): no strip of its area can be built (Offset resulted in an empty polygon)"},
  };
  for (const Case& c : cases) {
    ImportSettings settings = default_import_settings();
    // The offset applies to both neighbours, so half the separation on each adds up to the whole
    // distance between them.
    if (c.separation) settings.shape_offset = *c.separation / 2.0f;
    const auto result = import_instance(
        ext_instance({rectangle_item(0, 12, 8, 2, std::vector<float>{0.0f}), rectangle_item(1, 40, 30, 1, std::vector<float>{0.0f})},
                     c.height),
        settings);
    ASSERT_FALSE(result.has_value()) << c.height;
    EXPECT_TRUE(result.error().starts_with(c.start)) << result.error();
  }
}

// An item taller than the strip is named with its own size and the strip's height, and with a
// separation the height it leaves: each copy keeps the separation from both edges.
TEST(ImportInstance, AnItemTallerThanTheStripIsNamedWithTheStripHeight) {
  struct Case {
    float height;
    std::optional<float> separation;
    // In degrees, as the external instance gives them.
    std::vector<float> orientations;
    std::string error;
  };
  // The size stays 40 x 30 even with a separation, unlike the out-of-proportion error, which
  // reports the grown 42 x 32.
  const std::string taller = "item 1 (40 x 30) is taller than the strip in every allowed orientation: strip height ";
  // The usable height is the strip's height less the separation at both edges: 33 - 2 x 2 = 29,
  // below the item's 30. Without a separation the height is reported alone. In the last row the
  // turned item would stand 40 high, still above 29.9.
  const Case cases[] = {
      {29.9f, {}, {0.0f}, taller + "29.9"},
      // 30 + 2 on either side needs 34.
      {33.0f, 2.0f, {0.0f}, taller + "33, 29 of it usable with the item separation 2"},
      // A quarter turn does not help an item whose both sides exceed the strip.
      {29.9f, {}, {0.0f, 90.0f}, taller + "29.9"},
  };
  for (const Case& c : cases) {
    ImportSettings settings = default_import_settings();
    if (c.separation) settings.shape_offset = *c.separation / 2.0f;
    // Item 0 at 12 x 8 fits in all rows, so the refusal has to come from item 1 and name its id.
    const auto result = import_instance(
        ext_instance({rectangle_item(0, 12, 8, 2, std::vector<float>{0.0f}), rectangle_item(1, 40, 30, 1, c.orientations)}, c.height),
        settings);
    ASSERT_FALSE(result.has_value()) << c.height;
    EXPECT_EQ(result.error(), c.error) << c.height;
  }
  // A quarter turn that stands the item on its short side lets it in.
  EXPECT_TRUE(import_instance(ext_instance({rectangle_item(0, 30, 40, 1, std::vector<float>{0.0f, 90.0f})}, 35.0f),
                              default_import_settings())
                  .has_value());
}

// Places the vertices on an ellipse of the given width and height around the origin, with the odd
// ones drawn in to `inner` times the radius. `phase` shifts the start by a fraction of one step.
// With 64 vertices and phase 0, vertex 16 lies at 90 degrees and the outline reaches its full
// height; at phase 0.25 no vertex does, so it stays slightly lower. The count should be even, or
// two outer vertices meet where the outline closes.
std::vector<ExtPoint> star_points(int vertices, double width, double height, double inner, double phase) {
  std::vector<ExtPoint> points;
  for (int i = 0; i < vertices; ++i) {
    const double angle = 2 * std::numbers::pi * (i + phase) / vertices;
    const double radius = i % 2 == 0 ? 1.0 : inner;
    // Computed in double and narrowed once at the end, so that sizes such as 99.99 against a strip
    // of 100 are not blurred by earlier float steps.
    points.push_back({static_cast<float>(width / 2 * radius * std::cos(angle)),
                      static_cast<float>(height / 2 * radius * std::sin(angle))});
  }
  return points;
}

// An inner factor of 1.0 puts odd and even vertices at the same radius, which turns the star into
// a regular polygon.
std::vector<ExtPoint> regular_points(int vertices, double diameter, double phase) {
  return star_points(vertices, diameter, diameter, 1.0, phase);
}

// Id 0 and demand 1 are fixed, which is why the expected errors speak of item 0. The lists are
// taken by value and moved in, which saves copying 20000 star points.
ExtItem turned_item(std::vector<ExtPoint> points, std::vector<float> orientations) {
  return ExtItem{0, std::move(orientations), ExtSimplePolygon{std::move(points)}, std::nullopt, 1};
}

// An item whose outline, with the separation on either side, fits the strip is taken in,
// however its collision shape is simplified or its separation's sharp corners reach; one
// truly taller is refused with its own size. Each of the first five was refused before, its
// collision shape 0.01 to 6 taller than the outline and separation need.
TEST(ImportInstance, AnItemIsMeasuredAgainstTheStripByItsOutline) {
  // Ten wide and 40 tall, with narrow tips at the top and bottom. Sides that run 5 across for 20
  // up make a mitred offset of 1 reach about 4.1 past a tip instead of 1, so a height measured on
  // such a shape would be far too large.
  const std::vector<ExtPoint> diamond{{5, 0}, {10, 20}, {5, 40}, {0, 20}};
  struct Case {
    std::string label;
    ExtItem item;
    float height;
    std::optional<float> separation;
    std::string error;  // empty: imported
  };
  // The accepted polygons leave 0.01 or a little more below the strip's height, and the refused
  // 64-gon exceeds it by 0.01. The diamond's 40 plus the separation 2 at both edges needs 44:
  // 44.01 lets it in, while 43.99 leaves 43.99 - 4 = 39.99.
  const Case cases[] = {
      {"64-gon of 99.99", turned_item(regular_points(64, 99.99, 0.25), {0.0f, 180.0f}), 100.0f, {}, ""},
      {"2,000-gon of 99.99", turned_item(regular_points(2000, 99.99, 0.25), {0.0f, 180.0f}), 100.0f, {}, ""},
      {"2,000-gon of 99.99 turned half a step", turned_item(regular_points(2000, 99.99, 0.5), {0.0f, 180.0f}), 100.0f, {}, ""},
      {"star of 99.97 x 99.99", turned_item(star_points(20000, 99.97, 99.99, 0.9999, 0.5), {0.0f, 180.0f}), 100.0f, {}, ""},
      {"diamond 40 tall with separation 2", turned_item(diamond, {0.0f}), 44.01f, 2.0f, ""},
      {"64-gon of 100.01", turned_item(regular_points(64, 100.01, 0.0), {0.0f, 180.0f}), 100.0f, {},
       "item 0 (100.01 x 100.01) is taller than the strip in every allowed orientation: strip height 100"},
      {"diamond 40 tall with separation 2, too tall", turned_item(diamond, {0.0f}), 43.99f, 2.0f,
       "item 0 (10 x 40) is taller than the strip in every allowed orientation: strip height 43.99, 39.99 of it usable "
       "with the item separation 2"},
  };
  LogCapture quiet;
  for (const Case& c : cases) {
    ImportSettings settings = default_import_settings();
    if (c.separation) settings.shape_offset = *c.separation / 2.0f;
    const auto result = import_instance(ext_instance({c.item}, c.height), settings);
    if (c.error.empty()) {
      // The streamed operands are evaluated just when the expectation fails, so error() is not
      // called on a result that holds a value.
      EXPECT_TRUE(result.has_value()) << c.label << ": " << result.error();
    } else {
      ASSERT_FALSE(result.has_value()) << c.label;
      EXPECT_EQ(result.error(), c.error) << c.label;
    }
  }
}

// A strip far taller than the items' area needs starts where it can be built; it is
// refused only where no width can hold the items.
TEST(ImportInstance, ATallStripStartsAtAWidthThatCanBeBuilt) {
  struct Case {
    float height;
    std::optional<float> separation;
  };
  // The 1 x 1 item gives widths by area of 0.0001, about 0.000033, 0.1 and 0.0001. With separation
  // 2 the strip loses 1 on either side, so one 0.1 wide would have nothing left and the import has
  // to start wider.
  for (const Case c : {Case{1e4f, {}}, Case{3e4f, {}}, Case{10.0f, 2.0f}, Case{1e4f, 2.0f}}) {
    ImportSettings settings = default_import_settings();
    if (c.separation) settings.shape_offset = *c.separation / 2.0f;
    const auto instance = import_instance(ext_instance({rectangle_item(0, 1, 1)}, c.height), settings);
    ASSERT_TRUE(instance.has_value()) << c.height << ": " << instance.error();
    // A lower bound: a narrower strip would not hold the item's area, while the width actually
    // chosen may be larger and is left open.
    const float area_width = 1.0f / c.height;
    EXPECT_GE(instance->strip.width(), area_width) << c.height;
    // The bound alone does not show that a container can be made from this strip, so one is built
    // here.
    EXPECT_TRUE(layout::try_strip_container(instance->strip)) << c.height;
  }
  // Where the items' area gives a strip that can be built, the run starts there.
  const auto instance = imported(ext_instance({rectangle_item(0, 12, 8, 2)}, 1e4f));
  // Two copies of 12 x 8 make 192, which over a height of 10000 is a width of 0.0192, kept without
  // widening.
  EXPECT_FLOAT_EQ(instance.strip.width(), 192.0f / 1e4f);
}

// The copy count sits exactly at kMaxItemCopies, so the limit on copies lets the instance through
// and the vertex limit is the one that answers: 5000 x 240 = 1200000.
TEST(ImportInstance, CapsTheVerticesOfAllCopies) {
  // The largest number of copies of a 240-vertex star exceeds the vertex limit.
  std::vector<ExtPoint> star;
  // Radii alternate between 100 and 80, so no vertex lies on the line through its neighbours. The
  // star is at most 200 across and the strip 500 high, which keeps the height check out of the
  // way.
  for (int i = 0; i < 240; ++i) {
    const double angle = 2.0 * 3.141592653589793 * i / 240.0;
    const double radius = i % 2 == 0 ? 100.0 : 80.0;
    star.push_back({static_cast<float>(radius * std::cos(angle)),
                    static_cast<float>(radius * std::sin(angle))});
  }
  ImportSettings settings = default_import_settings();
  settings.poly_simplification_tolerance.reset();  // keeps every vertex
  const auto result =
      import_instance(ext_instance({polygon_item(0, star, kMaxItemCopies)}, 500.0f), settings);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(),
            "the instance's item copies hold 1200000 vertices, more than the 1000000 the engine "
            "can place");
}

// Item 7 has no demand, so its gap in the ids does no harm, and three items remain in id order
// although they were given as 2, 0, 1.
TEST(ImportInstance, SortsByIdDropsItemsWithoutDemandAndSizesTheStrip) {
  const auto instance = imported(ext_instance(
      {rectangle_item(2, 1, 1, 3), rectangle_item(0, 2, 1, 1), rectangle_item(1, 4, 2, 2),
       rectangle_item(7, 1, 1, 0)},
      5.0f));
  ASSERT_EQ(instance.items.size(), 3u);
  for (std::uint64_t id = 0; id < 3; ++id) EXPECT_EQ(instance.items[id].item.id, id);
  // Demands must travel with their items through the sort: item 2 came first in the input, with
  // demand 3.
  EXPECT_EQ(instance.items[0].demand, 1u);
  EXPECT_EQ(instance.items[1].demand, 2u);
  EXPECT_EQ(instance.items[2].demand, 3u);
  // 1 x 2 + 2 x 8 + 3 x 1 = 21 over a height of 5.
  EXPECT_FLOAT_EQ(instance.strip.width(), 21.0f / 5.0f);
  EXPECT_EQ(instance.strip.height(), 5.0f);
  // No separation was set, so the strip must carry no offset at all rather than an offset of zero.
  EXPECT_FALSE(instance.strip.shape_modify_config().offset.has_value());
}

// The 4 x 2 rectangle has its centroid at (2, 1). The original shape keeps the coordinates as
// given and the shift of (-2, -1) is recorded beside it in pre_transform, while the collision
// shape is already moved.
TEST(ImportItem, CentresTheShapeOnItsCentroid) {
  const auto rectangle = import_item(rectangle_item(0, 4, 2), default_import_settings());
  ASSERT_TRUE(rectangle.has_value()) << rectangle.error();
  const layout::InputShape& input = *rectangle->item.shape_orig;
  EXPECT_EQ(input.shape.points(),
            (std::vector<geometry::Point>{{0, 0}, {4, 0}, {4, 2}, {0, 2}}));
  EXPECT_EQ(input.pre_transform, (geometry::DTransformation{0.0f, {-2.0f, -1.0f}}));
  EXPECT_EQ(rectangle->item.shape_cd->bbox(), (geometry::Rect{-2, -1, 2, 1}));
  EXPECT_TRUE(rectangle->item.shape_cd->has_surrogate());
  EXPECT_EQ(rectangle->item.surrogate_config, kDefaultSPSurrogateConfig);

  // A closing repeat, exact or within rounding, is dropped.
  for (const ExtPoint last : {ExtPoint{0, 0}, ExtPoint{1e-8f, 0}}) {
    // A fresh copy for each round, because the repeat is appended to it. 1e-8 differs from 0 as a
    // float, so dropping it takes a tolerance and not a test for equality.
    std::vector<ExtPoint> closed = kSquare;
    closed.push_back(last);
    const auto square = import_item(polygon_item(0, closed), default_import_settings());
    ASSERT_TRUE(square.has_value()) << square.error();
    EXPECT_EQ(square->item.shape_orig->shape.vertex_count(), 4u);
    EXPECT_EQ(square->item.shape_orig->pre_transform.translation, (geometry::Point{-2, -2}));
  }
}

// Every step of an item's import polls the stop check; the one under way when it fires is
// named. Fired at the n-th poll: the first two are before and after reading the shape, the
// third inside the simplification, the last ones inside and after the surrogate's pole search.
TEST(ImportItem, AStopNamesTheStepThatDidNotFinish) {
  const ExtItem item = rectangle_item(3, 4, 2);
  int polls = 0;
  // Counts the polls without firing: the counter is positive after the increment, so the
  // comparison with 0 is false.
  const StopCheck counting = [&polls] { return ++polls < 0; };
  ASSERT_TRUE(import_item(item, default_import_settings(), counting));
  // The last two rows are given relative to the total, so they need no fixed poll count for the
  // pole search. This relies on a second import of the same item polling equally often.
  const int total = polls;
  struct Case {
    int firing_poll;
    std::string text;
  };
  const Case cases[] = {{1, "the import of item 3 did not finish"},
                        {2, "the import of item 3 did not finish"},
                        {3, "the simplification of item 3 did not finish"},
                        {total - 1, "the surrogate of item 3 did not finish"},
                        {total, "the surrogate of item 3 did not finish"}};
  for (const Case& c : cases) {
    polls = 0;
    // Stays true once the chosen poll is reached, so a step that polls again after the stop sees
    // it too.
    const StopCheck from_poll = [&polls, &c] { return ++polls >= c.firing_poll; };
    const auto stopped = import_item(item, default_import_settings(), from_poll);
    ASSERT_FALSE(stopped) << c.firing_poll;
    EXPECT_EQ(stopped.error(), c.text) << c.firing_poll;
  }
  // The same wording must come through import_instance when the check fires during the import of
  // its item.
  const StopCheck at_once = [] { return true; };
  const auto instance = import_instance(ext_instance({item}), default_import_settings(), at_once);
  ASSERT_FALSE(instance);
  EXPECT_EQ(instance.error(), "the import of item 3 did not finish");
}

// No list means continuous; an empty list or a single zero of either sign means fixed; the rest
// are discrete, even a lone 90, since the item must still be turned. Angles become radians in the
// order given, without dropping repeats or wrapping: 360 gives 6.2831855 and not 0.
TEST(ImportItem, ReadsTheThreeOrientationCases) {
  struct Case {
    std::optional<std::vector<float>> degrees;
    Kind kind;
    std::vector<float> radians;
  };
  const Case cases[] = {
      {std::nullopt, Kind::continuous, {}},
      {std::vector<float>{}, Kind::fixed, {}},
      {std::vector<float>{0.0f}, Kind::fixed, {}},
      {std::vector<float>{-0.0f}, Kind::fixed, {}},
      {std::vector<float>{0.0f, 90.0f}, Kind::discrete, {0.0f, 1.5707964f}},
      {std::vector<float>{90.0f}, Kind::discrete, {1.5707964f}},
      {std::vector<float>{0.0f, 0.0f}, Kind::discrete, {0.0f, 0.0f}},
      {std::vector<float>{-90.0f, 360.0f}, Kind::discrete, {-1.5707964f, 6.2831855f}},
  };
  for (const Case& c : cases) {
    const auto item = import_item(rectangle_item(0, 2, 1, 1, c.degrees), default_import_settings());
    ASSERT_TRUE(item.has_value()) << item.error();
    EXPECT_EQ(item->item.allowed_orientations.kind, c.kind);
    EXPECT_EQ(item->item.allowed_orientations.angles, c.radians);
  }
}

TEST(ImportItem, IgnoresTheHolesOfAPolygonWithOneWarning) {
  testing::LogCapture log;
  // Two holes, so that a warning per hole would show up as a second one.
  const ExtItem item{3, std::nullopt,
                     ExtPolygon{{{0, 0}, {10, 0}, {10, 10}, {0, 10}},
                                {{{1, 1}, {2, 1}, {2, 2}}, {{5, 5}, {6, 5}, {6, 6}}}},
                     std::size_t{2}, 1};
  const auto result = import_item(item, default_import_settings());
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(result->item.shape_orig->shape.vertex_count(), 4u);
  EXPECT_EQ(result->item.min_quality, std::optional<std::uint8_t>{2});
  const std::string text = log.text();
  EXPECT_TRUE(text.starts_with("warning No native support for polygons yet, ignoring the holes\n"))
      << text;
  // The search starts at 1 to pass over the warning at position 0, so npos means there was no
  // second.
  EXPECT_EQ(text.find("warning", 1), std::string::npos) << text;
}

// A separation of 2 is given as the offset 1.0. The centred 4 x 2 rectangle spans -2 to 2 and -1
// to 1, and growing it by 1 gives -3 and 2 for the two edges checked.
TEST(ImportInstance, GrowsItemsAndShrinksTheStripByHalfTheSeparation) {
  ImportSettings settings = default_import_settings();
  settings.shape_offset = 1.0f;
  const auto instance = imported(ext_instance({rectangle_item(0, 4, 2)}), settings);
  const geometry::Rect grown = instance.items[0].item.shape_cd->bbox();
  EXPECT_NEAR(grown.x_min, -3.0f, 1e-4f);
  EXPECT_NEAR(grown.y_max, 2.0f, 1e-4f);
  EXPECT_EQ(instance.strip.shape_modify_config().offset, std::optional<float>{1.0f});
  // The density still counts the shape as given.
  EXPECT_EQ(instance.items[0].item.area(), 8.0f);
}

TEST(ImportInstance, ReportsAFailingItemAmongMany) {
  std::vector<ExtItem> items;
  for (std::uint64_t id = 0; id < 64; ++id) items.push_back(rectangle_item(id, 1, 1));
  // Item 37 keeps its id, so the run of ids is intact and the failure comes from its shape: the
  // width -1 puts x_max at 0 - 1 = -1, below x_min.
  items[37] = rectangle_item(37, -1, 1);
  const auto result = import_instance(ext_instance(items), default_import_settings());
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), "invalid rectangle, x_min: 0, x_max: -1, y_min: 0, y_max: 1");
}

}  // namespace
}  // namespace tivver
