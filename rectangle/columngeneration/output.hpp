#pragma once

#include "rectangle/columngeneration/column.hpp"
#include "rectangle/columngeneration/cut.hpp"
#include "rectangle/columngeneration/solution.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace columngeneration {

struct Model;

// What column generation and the searches over it return: the best feasible solution, the
// bound, the last relaxation, every column generated, times, and a JSON document of the
// parameters, the intermediary outputs and the final output.
class Output {
public:
    explicit Output(const Model& model);
    Output(const Output&) = default;
    Output(Output&&) = default;
    Output& operator=(const Output&) = default;
    Output& operator=(Output&&) = default;
    virtual ~Output() = default;

    virtual nlohmann::json to_json() const;
    virtual int format_width() const { return 30; }
    virtual void format(std::ostream& os) const;

    // The solution's value when it is feasible, else "inf" (minimising) or "-inf" (maximising).
    std::string value_text() const;
    // +inf without a feasible solution.
    double absolute_gap() const;
    // The absolute gap divided by the bound (signed); +inf without a feasible solution or when
    // the bound is 0.
    double relative_gap() const;

    nlohmann::json json;
    Solution solution;  // best feasible solution so far
    double bound;
    double time = 0;  // seconds
    double linear_programming_time = 0;
    double pricing_time = 0;
    double dual_pricing_time = 0;
    double column_pool_search_time = 0;
    double separation_time = 0;
    double rounding_heuristic_time = 0;
    double column_generation_time = 0;
    double lp_construction_time = 0;
    double dummy_free_verification_time = 0;
    std::int64_t number_of_column_generation_iterations = 0;
    // Every column generated.
    std::vector<ColumnPtr> columns;
    Solution relaxation_solution;
};

class ColumnGenerationOutput : public Output {
public:
    using Output::Output;

    nlohmann::json to_json() const override;
    int format_width() const override { return 37; }
    void format(std::ostream& os) const override;

    double relaxation_solution_value = 0;
    bool relaxation_solution_is_feasible = false;
    // Columns of the current restricted master.
    std::int64_t number_of_columns = 0;
    std::int64_t number_of_pricings = 0;
    std::int64_t number_of_first_try_pricings = 0;
    std::int64_t number_of_mispricings = 0;
    std::int64_t number_of_no_stab_pricings = 0;
    std::int64_t number_of_dual_pricings = 0;
    std::int64_t number_of_cutting_plane_iterations = 0;
    // The cuts of the final master.
    std::vector<CutPtr> cuts;
};

class LimitedDiscrepancySearchOutput : public Output {
public:
    explicit LimitedDiscrepancySearchOutput(const Model& model);

    nlohmann::json to_json() const override;
    int format_width() const override { return 30; }
    void format(std::ostream& os) const override;

    std::int64_t number_of_nodes = 0;
    std::int64_t maximum_depth = 0;
    double maximum_discrepancy = -1;
    Solution root_relaxation_solution;
    std::vector<CutPtr> root_cuts;
};

}  // namespace columngeneration
