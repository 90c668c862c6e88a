#pragma once

#include "rectangle/columngeneration/column.hpp"
#include "rectangle/columngeneration/cut.hpp"

#include <cstdint>
#include <limits>
#include <vector>

namespace columngeneration {

class Solution;

// Generates the columns of a master problem on demand from dual values, and separates and
// prices the cuts of that master. One pricing solver serves one run at a time.
class PricingSolver {
public:
    enum class PricingType : std::int32_t {
        Ordinary = 0,
        // Asked once a master stalls infeasible or at its cutoff, at the plain duals.
        Dual = 1,
    };

    struct PricingOutput {
        // Each with lower bound 0 and upper bound +inf.
        std::vector<ColumnPtr> columns;
        // Added to the relaxation value it gives a bound; +inf: no bound.
        double overcost = std::numeric_limits<double>::infinity();
        // When not empty, one value per model row: the activity of the generated columns.
        std::vector<double> row_activities;
    };

    PricingSolver() = default;
    PricingSolver(const PricingSolver&) = delete;
    PricingSolver& operator=(const PricingSolver&) = delete;
    virtual ~PricingSolver() = default;

    // Called when a restricted master is built, with the columns about to enter it. The columns
    // returned are kept out of that master.
    virtual std::vector<ColumnPtr> initialize_pricing(const std::vector<ColumnPtr>& columns,
                                                      const ColumnValues& fixed_columns,
                                                      const BranchingDecisions& branching_decisions);

    // `objective_ignored`: the feasibility phase, where objective coefficients count as 0.
    // `duals`: one per model row. Columns of `tabu` must not be generated again.
    virtual PricingOutput solve_pricing(bool objective_ignored, const ColumnValues& fixed_columns,
                                        const BranchingDecisions& branching_decisions, const ColumnIdentitySet& tabu,
                                        const std::vector<double>& duals, const CutDuals& cut_duals,
                                        PricingType pricing_type) = 0;

    // Whether a dual pricing may be asked for.
    virtual bool has_cuts();

    // Candidate cuts for the given relaxation solution.
    virtual std::vector<CutPtr> separate_cuts(const Solution& solution);

    // The coefficient of a column in a cut; every pricing solver that returns cuts answers it.
    virtual double coefficient(const CutPtr& cut, const ColumnPtr& column);
};

}  // namespace columngeneration
