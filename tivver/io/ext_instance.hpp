#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// The instance as the engine's JSON documents carry it, before any import.
namespace tivver {

struct ExtPoint {
  float x = 0.0f;
  float y = 0.0f;

  bool operator==(const ExtPoint&) const = default;
};

struct ExtRectangle {
  float x_min = 0.0f;
  float y_min = 0.0f;
  float width = 0.0f;
  float height = 0.0f;

  bool operator==(const ExtRectangle&) const = default;
};

// A polygon with holes.
struct ExtPolygon {
  std::vector<ExtPoint> outer;
  std::vector<std::vector<ExtPoint>> inner;  // one point list per hole

  bool operator==(const ExtPolygon&) const = default;
};

struct ExtSimplePolygon {
  std::vector<ExtPoint> points;  // vertices in order, no holes

  bool operator==(const ExtSimplePolygon&) const = default;
};

struct ExtMultiPolygon {
  std::vector<ExtPolygon> polygons;

  bool operator==(const ExtMultiPolygon&) const = default;
};

// The variants in their index order 0 to 3, which documents may use as the tag.
using ExtShape = std::variant<ExtRectangle, ExtSimplePolygon, ExtPolygon, ExtMultiPolygon>;

struct ExtItem {
  std::uint64_t id = 0;
  std::optional<std::vector<float>> allowed_orientations;  // degrees; absent = free rotation
  ExtShape shape;
  std::optional<std::size_t> min_quality;
  std::uint64_t demand = 0;  // copies to place

  bool operator==(const ExtItem&) const = default;
};

struct ExtSPInstance {
  std::string name;  // names the run's output files
  std::vector<ExtItem> items;
  float strip_height = 0.0f;

  bool operator==(const ExtSPInstance&) const = default;
};

}  // namespace tivver
