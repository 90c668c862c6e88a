#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace columngeneration {

enum class VariableType : std::int32_t {
    Continuous = 0,
    Integer = 1,
};

// One variable of a master problem. Created once and then shared read-only; its identity is
// the object, so sets and maps of columns compare the pointers unless they say otherwise.
struct Column {
    std::string name;
    VariableType type = VariableType::Continuous;
    double lower_bound = 0;
    double upper_bound = 0;
    double objective_coefficient = 0;
    // (row index, coefficient) in the order the creator built them.
    std::vector<std::pair<std::int64_t, double>> elements;
    // The integer column of highest priority is fixed first when branching.
    double branching_priority = 0;
    // What the column stands for, stored and read back by the pricing solver that made it.
    std::shared_ptr<void> extra;
};

using ColumnPtr = std::shared_ptr<const Column>;
// Columns hashed and compared on the pointer.
using ColumnIdentitySet = std::unordered_set<ColumnPtr>;
// (column, value) pairs, such as the fixed columns of a run.
using ColumnValues = std::vector<std::pair<ColumnPtr, double>>;

// Name, objective coefficient, bounds, row indices and coefficients, one per line; no newline
// after the last line. Numbers use the stream's current formatting.
std::ostream& operator<<(std::ostream& os, const Column& column);

}  // namespace columngeneration
