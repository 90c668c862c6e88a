/*
 * Checks how JSON text is read into an external instance by read_ext_instance and into an instance
 * with its solution by read_ext_output. Small builders wrap a fragment, such as a shape or a
 * solution, in an otherwise valid document, so that a refusal can be traced to the fragment.
 * Refusal tables compare the message up to its position, and a separate test pins the line and
 * column. The acceptance tests cover the object and array forms of the same records and the number
 * conversions at the edge of single precision.
 */
#include "tivver/io/instance_json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace tivver {
namespace {

// A valid shape for documents whose subject is something else, so that the shape adds no error of
// its own.
constexpr std::string_view kTriangle =
    R"({"type": "simple_polygon", "data": [[0, 0], [4, 0], [0, 3]]})";

// An instance document with one item whose object body is `item_body` (without braces).
std::string instance_with_item(std::string_view item_body) {
  // The first literal ends with the item's opening brace and the second begins with the closing
  // one. A body of `"id": 0` therefore yields `"items": [{"id": 0}]`.
  return R"({"name": "demo", "items": [{)" + std::string(item_body) + R"(}], "strip_height": 10})";
}

std::string item_with_shape(std::string_view shape) {
  // Id and demand are valid and come before the shape, so an error has to come from the shape. The
  // view is copied into a string because it cannot be joined to a literal directly.
  return instance_with_item(R"("id": 0, "demand": 1, "shape": )" + std::string(shape));
}

// The two densities differ, 0.25 in the layout and 0.5 in the solution, so a reader that mixed
// them up would be caught.
constexpr std::string_view kSolution =
    R"({"strip_width": 12.5, "layout": {"container_id": 0, "placed_items": [{"item_id": 0, "transformation": {"rotation": 90, "translation": [1.5, 2]}}], "density": 0.25}, "density": 0.5, "run_time_sec": 3})";

// Puts the solution between the name and the items, so reading it cannot depend on the instance's
// fields having been completed first.
std::string output_with_solution(std::string_view solution) {
  return R"({"name": "demo", "solution": )" + std::string(solution) +
         R"(, "items": [{"id": 0, "demand": 1, "shape": )" + std::string(kTriangle) +
         R"(}], "strip_height": 10})";
}

// One document and the message it must be refused with, shared by the instance and output tables.
struct RefusedCase {
  std::string text;
  std::string error;  // the error up to its position
};

// An instance may be written as an array of exactly three elements, so lengths 2 and 4 are refused
// by length, while an item written as an array is refused by type. Among the item rows, one has
// both a wrong id and a wrong demand, and the demand is the one reported. Whole values written as
// 2.0 or 1e2 do not count as integers, and 18446744073709551616, one past the unsigned 64-bit
// range, is reported as a floating point number.
TEST(ReadExtInstance, RefusesWithTheRecordsTexts) {
  // The shape rows follow the form with `type` and `data`. A numeric type is an index into the
  // four variants, so 7 is out of range, and an unknown name lists the accepted ones. Repeating
  // either key is refused, as is leaving one out. Points need exactly two numbers in an array, so
  // neither [0, 0, 1] nor an object with x and y passes. The last row nests 200 arrays, which must
  // end in an error about depth.
  const RefusedCase cases[] = {
      {R"(["demo", []])", "invalid length 2, expected struct ExtSPInstance with 3 elements"},
      {R"(["demo", [], 10, 1])", "invalid length 4, expected struct ExtSPInstance with 3 elements"},
      {R"(5)", "invalid type: integer `5`, expected struct ExtSPInstance"},
      {R"({"name": 5, "items": [], "strip_height": 1})",
       "invalid type: integer `5`, expected a string"},
      {R"({"name": "x", "items": {}, "strip_height": 1})",
       "invalid type: map, expected a sequence"},
      {R"({"name": "x", "items": [], "strip_height": "1"})",
       "invalid type: string \"1\", expected a 32-bit float"},
      {R"({"name": "x", "items": []})", "missing field `strip_height`"},
      {R"({"name": "x", "name": "y", "items": [], "strip_height": 1})", "duplicate field `name`"},
      {R"({"name": "x", "items": [[0, 1]], "strip_height": 1})",
       "invalid type: sequence, expected struct ExtItem"},
      // Items: `demand` is read in the outer layer, so its errors come first.
      {instance_with_item(R"("id": 0, "demand": 1, "demand": 2, "shape": )" +
                          std::string(kTriangle)),
       "duplicate field `demand`"},
      {instance_with_item(R"("id": 0, "demand": 1)"), "missing field `shape`"},
      {instance_with_item(R"("id": 0, "shape": )" + std::string(kTriangle)),
       "missing field `demand`"},
      {instance_with_item(R"("id": "a", "demand": -1, "shape": )" + std::string(kTriangle)),
       "invalid value: integer `-1`, expected an unsigned 64-bit integer"},
      {instance_with_item(R"("id": 0, "demand": 2.0, "shape": )" + std::string(kTriangle)),
       "invalid type: floating point `2.0`, expected an unsigned 64-bit integer"},
      {instance_with_item(R"("id": 0, "demand": 1e2, "shape": )" + std::string(kTriangle)),
       "invalid type: floating point `1e2`, expected an unsigned 64-bit integer"},
      {instance_with_item(R"("id": 18446744073709551616, "demand": 1, "shape": )" +
                          std::string(kTriangle)),
       "invalid type: floating point `18446744073709551616`, expected an unsigned 64-bit integer"},
      {instance_with_item(R"("id": 0, "id": 1, "demand": 1, "shape": )" + std::string(kTriangle)),
       "duplicate field `id`"},
      {instance_with_item(R"("id": 0, "demand": 1, "min_quality": -1, "shape": )" +
                          std::string(kTriangle)),
       "invalid value: integer `-1`, expected an unsigned machine-word integer"},
      {instance_with_item(R"("id": 0, "demand": 1, "allowed_orientations": "any", "shape": )" +
                          std::string(kTriangle)),
       "invalid type: string \"any\", expected a sequence"},
      {instance_with_item(R"("id": 0, "demand": 1, "allowed_orientations": [0, true], "shape": )" +
                          std::string(kTriangle)),
       "invalid type: boolean `true`, expected a 32-bit float"},
      // Shapes.
      {item_with_shape(R"({"type": 7, "data": []})"),
       "invalid value: integer `7`, expected variant index 0 <= i < 4"},
      {item_with_shape(R"({"type": "circle", "data": []})"),
       "unknown variant `circle`, expected one of `rectangle`, `simple_polygon`, `polygon`, `multi_polygon`"},
      {item_with_shape(R"({"type": false, "data": []})"),
       "invalid type: boolean `false`, expected variant identifier"},
      {item_with_shape(R"({"type": "rectangle", "data": [0, 0, 10, 5]})"),
       "invalid type: sequence, expected struct variant ExtShape::Rectangle"},
      {item_with_shape(R"({"type": "rectangle", "data": {"x_min": 0, "y_min": 0, "width": 10}})"),
       "missing field `height`"},
      {item_with_shape(R"({"type": "simple_polygon"})"), "missing field `data`"},
      {item_with_shape(R"({"data": []})"), "missing field `type`"},
      {item_with_shape(R"({"type": "polygon", "type": "polygon", "data": []})"),
       "duplicate field `type`"},
      {item_with_shape(R"({"type": "simple_polygon", "data": [], "data": []})"),
       "duplicate field `data`"},
      {item_with_shape(R"("simple_polygon")"),
       "invalid type: string \"simple_polygon\", expected adjacently tagged enum ExtShape"},
      {item_with_shape(R"(["simple_polygon"])"),
       "invalid length 1, expected adjacently tagged enum ExtShape with 2 elements"},
      {item_with_shape(R"({"type": "simple_polygon", "data": [[0, 0, 1]]})"),
       "invalid length 3, expected a tuple of size 2"},
      {item_with_shape(R"({"type": "simple_polygon", "data": [{"x": 0, "y": 0}]})"),
       "invalid type: map, expected a tuple of size 2"},
      {item_with_shape(R"({"type": "polygon", "data": []})"),
       "invalid length 0, expected struct ExtPolygon with 2 elements"},
      {item_with_shape(R"({"type": "polygon", "data": {"outer": [], "inner": null}})"),
       "invalid type: null, expected a sequence"},
      {item_with_shape(R"({"type": "multi_polygon", "data": [{"inner": []}]})"),
       "missing field `outer`"},
      // Syntax and what follows the document.
      {item_with_shape(kTriangle) + " x", "trailing characters"},
      {item_with_shape(kTriangle) + "{}", "trailing characters"},
      {std::string(200, '[') + std::string(200, ']'), "recursion limit exceeded"},
  };
  for (const auto& c : cases) {
    const auto read = read_ext_instance(c.text);
    ASSERT_FALSE(read.has_value()) << c.text;
    // Including " at line " in the prefix forces the message to end where the table says, so a
    // longer text with the same beginning does not pass.
    EXPECT_TRUE(read.error().starts_with(c.error + " at line "))
        << read.error() << "\n  for " << c.text;
  }
}

TEST(ReadExtInstance, ErrorsEndWithTheirPosition) {
  // The twelfth character is the closing bracket of the outer array, where the missing third
  // element becomes certain.
  EXPECT_EQ(read_ext_instance(R"(["demo", []])").error(),
            "invalid length 2, expected struct ExtSPInstance with 3 elements at line 1 column 12");
  // The line count starts at 1 and the column restarts on each line: the question mark is the
  // third character of the fifth line, after the brace and a space.
  EXPECT_EQ(read_ext_instance("{\n  \"name\": \"a\",\n  \"items\": [],\n  \"strip_height\": 1\n} ?")
                .error(),
            "trailing characters at line 5 column 3");
  const auto syntax = read_ext_instance(R"({"name": })");
  ASSERT_FALSE(syntax);
  // The wording around "syntax error" is left open; the position is pinned to column 10, the brace
  // standing where a value should be.
  EXPECT_NE(syntax.error().find("syntax error"), std::string::npos) << syntax.error();
  EXPECT_TRUE(syntax.error().ends_with(" at line 1 column 10")) << syntax.error();
  // Empty input still gets a position, the first column of the first line.
  EXPECT_TRUE(read_ext_instance("").error().ends_with(" at line 1 column 1"))
      << read_ext_instance("").error();
}

// The document mixes the permitted variations: keys in another order, an unknown key given twice,
// null for an optional field, a variant named by index, a shape as a two-element array, and a
// polygon whose array form leaves out the holes. The `solution` key, which belongs to an output,
// is passed over here even when null.
TEST(ReadExtInstance, AcceptsEveryFormTheDocumentsUse) {
  const std::string text = R"({
    "strip_height": 100,
    "items": [
      {"id": 0, "demand": 2, "dxf": {"layer": "CUT"}, "dxf": 1,
       "shape": {"data": [[0, 0], [0.1, 0], [0, 16777217]], "type": 1}},
      {"id": 1, "demand": 0, "allowed_orientations": null, "min_quality": null,
       "shape": ["rectangle", {"x_min": -0, "y_min": 0, "width": 10, "height": 5}]},
      {"id": 2, "demand": -0, "allowed_orientations": [], "min_quality": 3,
       "shape": {"type": "polygon", "data": [[[0, 0], [1, 0], [1, 1]]]}},
      {"id": 3, "demand": 1, "allowed_orientations": [0, 90.5, 1e39],
       "shape": {"type": "multi_polygon", "data": [
          {"outer": [[0, 0], [9, 0], [9, 9]], "inner": [[[1, 1], [2, 1], [2, 2]]]},
          [[[0, 0], [1, 0], [1, 1]], []]]}}
    ],
    "name": "demo",
    "solution": null
  }
  )";
  const auto read = read_ext_instance(text);
  ASSERT_TRUE(read.has_value()) << read.error();
  const ExtSPInstance& instance = *read;
  EXPECT_EQ(instance.name, "demo");
  EXPECT_EQ(instance.strip_height, 100.0f);
  ASSERT_EQ(instance.items.size(), 4u);

  // Index 1 selected the simple polygon, although `data` came before `type`. std::get throws if
  // another variant was read.
  const auto& triangle = std::get<ExtSimplePolygon>(instance.items[0].shape).points;
  ASSERT_EQ(triangle.size(), 3u);
  EXPECT_EQ(triangle[1].x, 0.1f);
  // 16777217 is 2^24 + 1, halfway between two floats, and rounds to the even one, 16777216.
  EXPECT_EQ(triangle[2].y, 16777216.0f);  // nearest single-precision value
  EXPECT_FALSE(instance.items[0].allowed_orientations.has_value());
  EXPECT_EQ(instance.items[0].demand, 2u);

  const auto& rectangle = std::get<ExtRectangle>(instance.items[1].shape);
  EXPECT_EQ(rectangle, (ExtRectangle{0, 0, 10, 5}));
  // The comparison above cannot show this, because -0 and 0 compare equal.
  EXPECT_TRUE(std::signbit(rectangle.x_min));  // "-0" keeps its sign
  EXPECT_FALSE(instance.items[1].allowed_orientations.has_value());
  EXPECT_FALSE(instance.items[1].min_quality.has_value());
  // The reader lets a demand of 0 through; it is the import that drops such items.
  EXPECT_EQ(instance.items[1].demand, 0u);

  // An empty list of orientations is not the same as none given.
  ASSERT_TRUE(instance.items[2].allowed_orientations.has_value());
  EXPECT_TRUE(instance.items[2].allowed_orientations->empty());
  EXPECT_EQ(instance.items[2].min_quality, std::optional<std::size_t>{3});
  // Written as -0 in the document, which is accepted for an unsigned field although -1 is not.
  EXPECT_EQ(instance.items[2].demand, 0u);
  const auto& polygon = std::get<ExtPolygon>(instance.items[2].shape);
  EXPECT_EQ(polygon.outer.size(), 3u);
  // The array held just the outer ring, so the holes default to none.
  EXPECT_TRUE(polygon.inner.empty());

  const auto& angles = *instance.items[3].allowed_orientations;
  ASSERT_EQ(angles.size(), 3u);
  EXPECT_EQ(angles[1], 90.5f);
  // The value 1e39 is not refused at this stage; the import is what rejects an orientation that is
  // not finite.
  EXPECT_EQ(angles[2], std::numeric_limits<float>::infinity());  // beyond the float range
  // The first polygon is written as an object and the second as an array, mixed within one list.
  const auto& multi = std::get<ExtMultiPolygon>(instance.items[3].shape).polygons;
  ASSERT_EQ(multi.size(), 2u);
  EXPECT_EQ(multi[0].inner.size(), 1u);
  EXPECT_TRUE(multi[1].inner.empty());
}

TEST(ReadExtInstance, ArrayFormOfAnInstance) {
  // Without keys the position decides the field: name, items, strip height.
  const auto read = read_ext_instance(R"(["demo", [], 100])");
  ASSERT_TRUE(read.has_value()) << read.error();
  EXPECT_EQ(read->name, "demo");
  EXPECT_TRUE(read->items.empty());
  EXPECT_EQ(read->strip_height, 100.0f);
}

TEST(ReadExtOutput, ReadsTheSolutionInObjectOrArrayForm) {
  // The array form lists the same values by position: strip width, layout, density, run time.
  // Inside the layout come the container id, the placed items and the layout's density, and a
  // placed item is its id followed by [rotation, translation]. Both forms must pass the same
  // expectations below.
  for (const std::string_view solution :
       {kSolution, std::string_view(R"([12.5, [0, [[0, [90, [1.5, 2]]]], 0.25], 0.5, 3])")}) {
    const auto read = read_ext_output(output_with_solution(solution));
    ASSERT_TRUE(read.has_value()) << read.error();
    EXPECT_EQ(read->instance.name, "demo");
    EXPECT_EQ(read->instance.items.size(), 1u);
    const ExtSPSolution& s = read->solution;
    EXPECT_EQ(s.strip_width, 12.5f);
    EXPECT_EQ(s.density, 0.5f);
    EXPECT_EQ(s.run_time_sec, 3u);
    EXPECT_EQ(s.layout.density, 0.25f);
    ASSERT_EQ(s.layout.placed_items.size(), 1u);
    // Rotation 90 comes back unchanged, so the reader does not convert it.
    EXPECT_EQ(s.layout.placed_items[0].transformation, (ExtTransformation{90, {1.5f, 2}}));
  }
}

TEST(ReadExtOutput, RefusesWhatIsNotAnOutput) {
  // Reading an output is stricter than reading an instance in two ways: a null solution is
  // refused, and the array form is not accepted for the whole document, though it is for the
  // records inside the solution. In the rows with short arrays the error names the innermost
  // record that lacks an element, for example ExtTransformation for [90].
  const RefusedCase cases[] = {
      {item_with_shape(kTriangle), "missing field `solution`"},
      {output_with_solution(R"({"strip_width": 1, "layout": [0, [], 0], "density": 0})"),
       "missing field `run_time_sec`"},
      {output_with_solution("null"), "invalid type: null, expected struct ExtSPSolution"},
      {output_with_solution(R"([1, [0, []], 0, 0])"),
       "invalid length 2, expected struct ExtLayout with 3 elements"},
      {output_with_solution(R"([1, [0, [[0, [90]]], 0], 0, 0])"),
       "invalid length 1, expected struct ExtTransformation with 2 elements"},
      {R"({"name": "demo", "items": [], "strip_height": 1, "solution": )" + std::string(kSolution) +
           ", \"solution\": " + std::string(kSolution) + "}",
       "duplicate field `solution`"},
      {R"(["demo", [], 1])", "invalid type: sequence, expected struct ExtSPOutput"},
      {output_with_solution(kSolution) + "]", "trailing characters"},
  };
  for (const auto& c : cases) {
    const auto read = read_ext_output(c.text);
    ASSERT_FALSE(read.has_value()) << c.text;
    EXPECT_TRUE(read.error().starts_with(c.error + " at line "))
        << read.error() << "\n  for " << c.text;
  }
}

}  // namespace
}  // namespace tivver
