#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace packing {

// Drawing shapes of the search-tree files: outlines made of line segments and circular arcs.
struct ShapePoint {
    double x = 0;
    double y = 0;
};

enum class ShapeElementType : std::int32_t {
    LineSegment = 0,
    CircularArc = 1,
};

enum class ShapeElementOrientation : std::int32_t {
    Anticlockwise = 0,
    Clockwise = 1,
    Full = 2,
};

struct ShapeElement {
    ShapeElementType type = ShapeElementType::LineSegment;
    ShapePoint start;
    ShapePoint end;
    ShapePoint center;
    ShapeElementOrientation orientation = ShapeElementOrientation::Anticlockwise;
};

struct Shape {
    std::vector<ShapeElement> elements;
    bool is_path = false;
};

// Four segments anticlockwise from the bottom-left corner.
Shape build_rectangle_shape(double x_min, double x_max, double y_min, double y_max);

// "Anticlockwise", "Clockwise", "Full", or the empty text for another value.
std::string orientation_text(ShapeElementOrientation orientation);
nlohmann::json to_json(const ShapePoint& point);
nlohmann::json to_json(const ShapeElement& element);
// {"type": "general", "is_path", "elements"} ("elements" only when there is one).
nlohmann::json to_json(const Shape& shape);

}  // namespace packing
