#pragma once

#include "rectangle/columngeneration/column.hpp"

namespace columngeneration {

struct Model;

// Throws std::runtime_error, with the column's report, when an element names a row outside the
// model.
void check_column(const Model& model, const Column& column);

// The check of every column a pricing solver returns: lower bound exactly 0, upper bound +inf,
// then `check_column`. Throws std::runtime_error with the column's report.
void check_generated_column(const Model& model, const Column& column);

}  // namespace columngeneration
