/*
 * Builds rectangle outlines and turns drawing shapes into JSON. The conversion is nested: a shape
 * converts each of its elements, and an element converts its points. Keys that would carry no
 * meaning, such as the centre of a line segment, are left out.
 */
#include "rectangle/packing/shape.hpp"

namespace packing {

Shape build_rectangle_shape(double x_min, double x_max, double y_min, double y_max)
{
    const auto segment = [](ShapePoint start, ShapePoint end) {
        ShapeElement element;
        element.start = start;
        element.end = end;
        return element;
    };
    Shape shape;
    // Each segment starts where the previous one ends and the fourth returns to the first corner:
    // x 1 to 3 and y 2 to 5 give (1, 2), (3, 2), (3, 5), (1, 5) and back.
    shape.elements = {segment({x_min, y_min}, {x_max, y_min}), segment({x_max, y_min}, {x_max, y_max}),
                      segment({x_max, y_max}, {x_min, y_max}), segment({x_min, y_max}, {x_min, y_min})};
    return shape;
}

std::string orientation_text(ShapeElementOrientation orientation)
{
    switch (orientation) {
    case ShapeElementOrientation::Anticlockwise:
        return "Anticlockwise";
    case ShapeElementOrientation::Clockwise:
        return "Clockwise";
    case ShapeElementOrientation::Full:
        return "Full";
    }
    return "";
}

nlohmann::json to_json(const ShapePoint& point)
{
    return {{"x", point.x}, {"y", point.y}};
}

nlohmann::json to_json(const ShapeElement& element)
{
    // Another kind of element gets the empty text as its type.
    const char* type = "";
    switch (element.type) {
    case ShapeElementType::LineSegment:
        type = "LineSegment";
        break;
    case ShapeElementType::CircularArc:
        type = "CircularArc";
        break;
    }
    nlohmann::json json{{"type", type}};
    // A line segment is fully given by its two end points, so it gets neither key.
    if (element.type == ShapeElementType::CircularArc) {
        json["center"] = to_json(element.center);
        json["orientation"] = orientation_text(element.orientation);
    }
    json["start"] = to_json(element.start);
    json["end"] = to_json(element.end);
    return json;
}

nlohmann::json to_json(const Shape& shape)
{
    nlohmann::json json{{"type", "general"}, {"is_path", shape.is_path}};
    // The first push_back creates the array under the key.
    for (const ShapeElement& element : shape.elements)
        json["elements"].push_back(to_json(element));
    return json;
}

}  // namespace packing
