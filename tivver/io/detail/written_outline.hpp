#pragma once
// An item's outline as a checker reads it from the written documents, with its box, and the
// float step at a coordinate: what the import's precision check and the separation at export
// both measure placements by.

#include <span>
#include <vector>

#include "tivver/geometry/polygon_buffer.hpp"
#include "tivver/io/ext_instance.hpp"

namespace tivver::detail {

// The value a reader in double precision takes from the text the document writes for `value`
// (the shortest decimal that reads back to the same float): within half a float step of it,
// but rarely equal.
double written_value(float value);

// The outer ring as the document writes it, holes left out; a rectangle's far corner is
// summed in double precision, as a checker sums it. Empty for a multipolygon (the import
// refuses it).
std::vector<geometry::DPoint> written_outline(const ExtShape& shape);

struct OutlineBox {
  double x_min;
  double y_min;
  double x_max;
  double y_max;
};

// The box of the points; an empty span gives an inverted box that meets nothing.
OutlineBox box_of(std::span<const geometry::DPoint> points);

// The gap between the float nearest `value` and the next float above it.
float float_step(double value);

}  // namespace tivver::detail
