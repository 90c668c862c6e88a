#pragma once

#include "rectangle/columngeneration/column.hpp"
#include "rectangle/columngeneration/pricing_solver.hpp"
#include "rectangle/columngeneration/row.hpp"

#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

namespace columngeneration {

enum class ObjectiveSense : std::int32_t {
    Minimize = 0,
    Maximize = 1,
};

// "Minimize" or "Maximize"; nothing for another value.
std::ostream& operator<<(std::ostream& os, ObjectiveSense objective_sense);

// A master problem: rows, a few static columns, and the pricing solver that generates the
// others. Filled directly by its builder; the algorithms only read it.
struct Model {
    Model() = default;
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;
    Model(Model&&) = default;
    Model& operator=(Model&&) = default;
    virtual ~Model() = default;

    // Nothing below verbosity level 1; the rows from 2; the static part as LP text from 3.
    virtual void format(std::ostream& os, int verbosity_level) const;

    ObjectiveSense objective_sense = ObjectiveSense::Minimize;
    std::vector<Row> rows;
    std::unique_ptr<PricingSolver> pricing_solver;
    std::vector<ColumnPtr> columns;
};

}  // namespace columngeneration
