#pragma once

#include "rectangle/columngeneration/column.hpp"

#include <ostream>
#include <unordered_map>
#include <vector>

namespace columngeneration {

struct Model;

// Tolerance of a solution's row bounds and of the integrality of its integer columns.
inline constexpr double kFeasibilityTolerance = 1e-4;

// Values of some columns of a model with the row activities they give. Made by a
// SolutionBuilder, then copied or moved as a value.
class Solution {
public:
    const Model& model() const { return *model_; }
    // Row bounds hold and every integer column is integral.
    bool feasible() const { return feasible_; }
    // Row bounds hold, integrality aside.
    bool row_feasible() const { return row_feasible_; }
    double objective_value() const { return objective_value_; }
    const std::vector<double>& row_values() const { return row_values_; }
    // In the order of first insertion; each column once.
    const ColumnValues& columns() const { return columns_; }

    // Nothing below verbosity level 1; the rows and columns from 2.
    void format(std::ostream& os, int verbosity_level) const;

private:
    friend class SolutionBuilder;
    explicit Solution(const Model& model) : model_(&model) {}

    const Model* model_;
    bool feasible_ = false;
    bool row_feasible_ = false;
    double objective_value_ = 0;
    std::vector<double> row_values_;
    ColumnValues columns_;
};

class SolutionBuilder {
public:
    explicit SolutionBuilder(const Model& model) : solution_(model) {}

    // A value of exactly 0 is ignored; a column already present has the value added.
    SolutionBuilder& add_column(const ColumnPtr& column, double value);

    // Computes the row values, the two feasibility flags and the objective value, and moves the
    // solution out; the builder is left empty.
    Solution build();

private:
    Solution solution_;
    std::unordered_map<ColumnPtr, std::size_t> positions_;
};

}  // namespace columngeneration
