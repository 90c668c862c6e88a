#pragma once

#include "rectangle/columngeneration/algorithm_formatter.hpp"
#include "rectangle/columngeneration/detail/column_pool.hpp"
#include "rectangle/columngeneration/model.hpp"
#include "rectangle/columngeneration/output.hpp"
#include "rectangle/columngeneration/parameters.hpp"

#include <cstdint>
#include <limits>
#include <vector>

namespace columngeneration::detail {

// Tolerance of gaps, cutoffs and of the values read from the linear program.
inline constexpr double kTolerance = 1e-6;

// A cut of the restricted masters with the relaxation value at which it entered (the worst
// value of the objective sense for an initial cut).
struct LpCut {
    CutPtr cut;
    double recorded_value;
};

// The working data of one column-generation call, shared by its phases.
struct ColumnGenerationData {
    ColumnGenerationData(const Model& call_model, const ColumnGenerationParameters& call_parameters,
                         ColumnGenerationOutput& call_output, AlgorithmFormatter& call_formatter)
        : model(call_model), parameters(call_parameters), output(call_output), formatter(call_formatter)
    {
    }

    bool maximize() const { return model.objective_sense == ObjectiveSense::Maximize; }
    // The worst value of the objective sense: +inf when minimising, -inf when maximising.
    double worst_value() const
    {
        return maximize() ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }
    std::int64_t number_of_kept_rows() const { return static_cast<std::int64_t>(kept_rows.size()); }

    const Model& model;
    const ColumnGenerationParameters& parameters;
    ColumnGenerationOutput& output;
    AlgorithmFormatter& formatter;

    // Per model row: Σ over the fixed columns of value × coefficient.
    std::vector<double> fixed_activity;
    double fixed_objective = 0;
    // Per model row its index among the kept rows, or -1 for a row saturated by the fixed
    // columns and left out of the masters.
    std::vector<std::int64_t> row_map;
    std::vector<std::int64_t> kept_rows;
    // Row bounds minus the fixed activity, in kept order.
    std::vector<double> kept_lower_bounds;
    std::vector<double> kept_upper_bounds;
    ColumnPool column_pool;
    std::vector<LpCut> lp_cuts;
    // Cut bounds minus the cuts' activity in the fixed columns, in LP cut order.
    std::vector<double> cut_lower_bounds;
    std::vector<double> cut_upper_bounds;
    // Violated cuts of the last separation, waiting to enter the master.
    std::vector<CutPtr> candidate_cuts;
    // Columns that enter the next restricted master besides the static columns.
    std::vector<ColumnPtr> columns_to_add;
    std::int64_t number_of_dual_pricings_tried = 0;
    std::int64_t cutting_plane_iteration = 0;
    // Relaxation value of the previous cutting-plane iteration, when feasible.
    double reference_value = 0;
};

// Whether `value` is strictly better than `reference` for the model's sense.
inline bool strictly_better(const ColumnGenerationData& data, double value, double reference)
{
    return data.maximize() ? value > reference : value < reference;
}

// The best solution meets the bound, or no solution and the worst bound prove infeasibility.
bool gap_closed(const ColumnGenerationData& data);
// The bound has reached the objective cutoff.
bool cutoff_reached(const ColumnGenerationData& data);

}  // namespace columngeneration::detail
