/*
 * Default behaviour for a pricing solver without cuts: it keeps no columns out of a new master,
 * offers no dual pricing and separates nothing.
 */
#include "rectangle/columngeneration/pricing_solver.hpp"

#include <stdexcept>

namespace columngeneration {

std::vector<ColumnPtr> PricingSolver::initialize_pricing(const std::vector<ColumnPtr>&, const ColumnValues&,
                                                         const BranchingDecisions&)
{
    return {};
}

bool PricingSolver::has_cuts() { return false; }

std::vector<CutPtr> PricingSolver::separate_cuts(const Solution&) { return {}; }

double PricingSolver::coefficient(const CutPtr&, const ColumnPtr&)
{
    // Reached once a cut has to be evaluated, so a solver that overrides separate_cuts must
    // override this too.
    throw std::logic_error("columngeneration::PricingSolver::coefficient: not implemented.");
}

}  // namespace columngeneration
