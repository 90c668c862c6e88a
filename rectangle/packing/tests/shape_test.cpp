/*
 * Checks the JSON of arcs, of an empty shape and of a rectangle, along with the texts given for
 * values outside the enumerations.
 */
#include "rectangle/packing/shape.hpp"

#include <gtest/gtest.h>

namespace packing {
namespace {

using nlohmann::json;

TEST(Shape, ElementsAndShapesAsJson)
{
    ShapeElement arc;
    arc.type = ShapeElementType::CircularArc;
    arc.start = {1, 0};
    arc.end = {0, 1};
    arc.center = {0, 0};
    arc.orientation = ShapeElementOrientation::Clockwise;
    EXPECT_EQ(to_json(arc), (json{{"type", "CircularArc"},
                                  {"start", {{"x", 1.0}, {"y", 0.0}}},
                                  {"end", {{"x", 0.0}, {"y", 1.0}}},
                                  {"center", {{"x", 0.0}, {"y", 0.0}}},
                                  {"orientation", "Clockwise"}}));
    EXPECT_EQ(orientation_text(ShapeElementOrientation::Anticlockwise), "Anticlockwise");
    EXPECT_EQ(orientation_text(ShapeElementOrientation::Full), "Full");
    EXPECT_EQ(orientation_text(static_cast<ShapeElementOrientation>(7)), "");
    ShapeElement unknown;
    // No enumerator has the value 5, so this takes the path where the type text stays empty.
    unknown.type = static_cast<ShapeElementType>(5);
    EXPECT_EQ(to_json(unknown)["type"], "");

    // A shape without elements has no "elements" key.
    EXPECT_EQ(to_json(Shape()), (json{{"type", "general"}, {"is_path", false}}));
    // The arguments are both x limits, then both y limits; four different numbers make a swapped
    // pair visible.
    const json rectangle = to_json(build_rectangle_shape(1, 3, 2, 5));
    // Asserted rather than expected, because the lines below index into the array and must not run
    // on a shorter one.
    ASSERT_EQ(rectangle["elements"].size(), 4U);
    // Element 2 is the top side, which starts at the top-right corner; element 3 closes the
    // outline at the bottom-left.
    EXPECT_EQ(rectangle["elements"][2]["start"], (json{{"x", 3.0}, {"y", 5.0}}));
    EXPECT_EQ(rectangle["elements"][3]["end"], (json{{"x", 1.0}, {"y", 2.0}}));
}

}  // namespace
}  // namespace packing
