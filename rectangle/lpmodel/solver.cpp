// The solver on COIN-OR: CLP for models without integer variables, CBC branch and cut over
// CLP otherwise. Every message handler is at level 0, so nothing is printed.

#include "rectangle/lpmodel/solver.hpp"

#include <CbcEventHandler.hpp>
#include <CbcHeuristic.hpp>
#include <CbcHeuristicFPump.hpp>
#include <CbcHeuristicLocal.hpp>
#include <CbcModel.hpp>
#include <CbcCutGenerator.hpp>
#include <CglClique.hpp>
#include <CglFlowCover.hpp>
#include <CglGomory.hpp>
#include <CglKnapsackCover.hpp>
#include <CglMixedIntegerRounding2.hpp>
#include <CglProbing.hpp>
#include <ClpSimplex.hpp>
#include <CoinPackedMatrix.hpp>
#include <OsiClpSolverInterface.hpp>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace lpmodel {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// COIN-OR marks a missing bound by COIN_DBL_MAX, the largest finite double, and not by an IEEE
// infinity, so each bound passes through here before loadProblem. A row −inf ≤ x ≤ 3 becomes
// −COIN_DBL_MAX ≤ x ≤ 3.
double to_coin(double value)
{
    if (value == MathOptModel::kInfinity)
        return COIN_DBL_MAX;
    if (value == -MathOptModel::kInfinity)
        return -COIN_DBL_MAX;
    return value;
}

// Loads the model into a silent CLP interface: the matrix row by row, infinite bounds mapped,
// integrality set, the objective sense and the primal tolerance.
void fill_interface(const MathOptModel& model, OsiClpSolverInterface& interface)
{
    // The interface and the simplex object inside it have separate message handlers, so both are
    // set.
    interface.messageHandler()->setLogLevel(0);
    interface.getModelPtr()->messageHandler()->setLogLevel(0);
    interface.setHintParam(OsiDoReducePrint, true, OsiHintTry);

    const int n = model.number_of_variables();
    const int m = model.number_of_constraints();
    const int e = model.number_of_elements();
    CoinPackedMatrix matrix(false, 0, 0);
    // Fixing the column count before the first row gives a variable that occurs in no constraint
    // its column too; loadProblem reads n entries from each column array.
    matrix.setDimensions(0, n);
    for (int i = 0; i < m; ++i) {
        const int first = model.constraints_starts[static_cast<std::size_t>(i)];
        // A row ends where the next one starts, and the last row ends at the element count: starts
        // 0, 2, 4 with 5 elements give rows of 2, 2 and 1 elements.
        const int last = i + 1 < m ? model.constraints_starts[static_cast<std::size_t>(i) + 1] : e;
        matrix.appendRow(last - first, model.elements_variables.data() + first,
                         model.elements_coefficients.data() + first);
    }
    std::vector<double> column_lower(static_cast<std::size_t>(n));
    std::vector<double> column_upper(static_cast<std::size_t>(n));
    std::vector<double> objective(static_cast<std::size_t>(n), 0.0);
    for (std::size_t j = 0; j < static_cast<std::size_t>(n); ++j) {
        column_lower[j] = to_coin(model.variables_lower_bounds[j]);
        column_upper[j] = to_coin(model.variables_upper_bounds[j]);
        // Variables past the end of a shorter coefficient list get the coefficient 0.
        if (j < model.objective_coefficients.size())
            objective[j] = model.objective_coefficients[j];
    }
    std::vector<double> row_lower(static_cast<std::size_t>(m));
    std::vector<double> row_upper(static_cast<std::size_t>(m));
    for (std::size_t i = 0; i < static_cast<std::size_t>(m); ++i) {
        row_lower[i] = to_coin(model.constraints_lower_bounds[i]);
        row_upper[i] = to_coin(model.constraints_upper_bounds[i]);
    }
    interface.loadProblem(matrix, column_lower.data(), column_upper.data(), objective.data(), row_lower.data(),
                          row_upper.data());
    // The coefficients keep their sign; −1 alone tells the solver to maximise.
    interface.setObjSense(model.objective_direction == ObjectiveDirection::Maximize ? -1.0 : 1.0);
    for (int j = 0; j < n; ++j) {
        const std::int32_t type = model.variables_types[static_cast<std::size_t>(j)];
        // A binary is marked as a plain integer: its 0 and 1 limits are only those of the column
        // bounds loaded above.
        if (type == Integer || type == Binary)
            interface.setInteger(j);
    }
    if (model.primal_feasibility_tolerance > 0)
        interface.setDblParam(OsiPrimalTolerance, model.primal_feasibility_tolerance);
}

// Must use the same type test as fill_interface, or a model with integer columns would go to
// run_linear, which never branches.
bool has_integer_variable(const MathOptModel& model)
{
    for (const std::int32_t type : model.variables_types)
        if (type == Integer || type == Binary)
            return true;
    return false;
}

// Passes CBC's solution and node events to the solver's callbacks.
class EventHandler : public CbcEventHandler {
public:
    // Holds pointers and owns nothing: the callbacks and the flag must outlive the search.
    EventHandler(const ImprovingSolutionCallback* improving, const InterruptCallback* interrupt, bool* interrupted,
                 double sense)
        : improving_(improving), interrupt_(interrupt), interrupted_(interrupted), sense_(sense)
    {
    }
    // CBC works on its own clone of the handler. The copy shares the pointers, so a flag raised in
    // the clone is seen by run_mixed_integer.
    CbcEventHandler* clone() const override { return new EventHandler(*this); }

    CbcAction event(CbcEvent which) override
    {
        if (model_ == nullptr)
            return noAction;
        // One record serves either callback. For a maximisation sense_ is −1, so a bound of −12 in
        // the search is reported as 12.
        CallbackData data;
        // During the search the solver minimises; the bound goes back to the model's sense.
        data.mip_dual_bound = model_->getBestPossibleObjValue() * sense_;
        data.mip_node_count = model_->getNodeCount();
        // An empty std::function counts as false, so an unset callback is skipped; calling it
        // would throw. The values are filled in only here, so an interrupt call at a node carries
        // an empty mip_solution.
        if ((which == solution || which == heuristicSolution) && *improving_ && model_->bestSolution() != nullptr) {
            const double* best = model_->bestSolution();
            data.mip_solution.assign(best, best + model_->getNumCols());
            (*improving_)(data);
        }
        // The flag is what lets run_mixed_integer tell this stop from one at the time limit.
        if (which == node && *interrupt_ && (*interrupt_)(data)) {
            *interrupted_ = true;
            return stop;
        }
        return noAction;
    }

private:
    const ImprovingSolutionCallback* improving_;
    const InterruptCallback* interrupt_;
    bool* interrupted_;
    double sense_;
};

}  // namespace

Solver::Solver() = default;
Solver::~Solver() = default;

void Solver::pass_model(const MathOptModel& model)
{
    // The solver keeps its own copy, so the caller may change or drop its model afterwards.
    // Results of an earlier run stay readable until run() clears them.
    model_ = std::make_unique<MathOptModel>(model);
}

void load(Solver& solver, const MathOptModel& model)
{
    if (!model.is_linear())
        throw std::invalid_argument(std::string(__PRETTY_FUNCTION__)
                                    + ": model is not an MILP; HiGHS only supports MILP models.");
    solver.pass_model(model);
}

int Solver::run()
{
    // Results are reset first, so a run that ends early cannot show the values of the run before.
    values_.clear();
    objective_value_ = 0;
    dual_bound_ = 0;
    node_count_ = 0;
    if (model_ == nullptr || model_->number_of_variables() == 0) {
        status_ = kModelStatusModelEmpty;
        return status_;
    }
    // The negated comparison catches NaN as well as 0 and negative limits. An empty model is
    // reported as empty even with no time left, since that test comes first.
    if (!(time_limit_ > 0)) {
        status_ = kModelStatusTimeLimit;
        return status_;
    }
    status_ = has_integer_variable(*model_) ? run_mixed_integer() : run_linear();
    return status_;
}

// Solves the model by simplex alone. Only a proven optimum fills the values; on the other outcomes
// they stay empty and the objective and bound keep the 0 that run() set.
int Solver::run_linear()
{
    OsiClpSolverInterface interface;
    fill_interface(*model_, interface);
    ClpSimplex* simplex = interface.getModelPtr();
    // An infinite limit, the default, is not passed on, so the solver keeps its own setting.
    if (std::isfinite(time_limit_))
        simplex->setMaximumWallSeconds(time_limit_);
    interface.initialSolve();
    if (interface.isProvenOptimal()) {
        const double* solution = interface.getColSolution();
        values_.assign(solution, solution + interface.getNumCols());
        objective_value_ = interface.getObjValue();
        // Without integrality there is no gap to close, so the optimum is its own bound.
        dual_bound_ = objective_value_;
        return kModelStatusOptimal;
    }
    if (interface.isProvenPrimalInfeasible())
        return kModelStatusInfeasible;
    // An LP whose dual is infeasible is itself either unbounded or infeasible, hence the combined
    // status.
    if (interface.isProvenDualInfeasible())
        return kModelStatusUnboundedOrInfeasible;
    if (interface.isIterationLimitReached())
        return kModelStatusTimeLimit;
    return kModelStatusUnknown;
}

int Solver::run_mixed_integer()
{
    OsiClpSolverInterface interface;
    fill_interface(*model_, interface);

    // CbcModel takes a clone of the interface, so later settings go through cbc.solver(), whose
    // handler is silenced again below.
    CbcModel cbc(interface);
    cbc.setLogLevel(0);
    cbc.messageHandler()->setLogLevel(0);
    cbc.solver()->messageHandler()->setLogLevel(0);
    // Zero threads keeps the search, and with it the callbacks, on the calling thread.
    cbc.setNumberThreads(0);
    // Time is counted on the wall clock, as in run_linear, and not as processor time.
    cbc.setUseElapsedTime(true);
    if (std::isfinite(time_limit_))
        cbc.setMaximumSeconds(time_limit_);
    if (model_->mip_feasibility_tolerance > 0)
        cbc.setIntegerTolerance(model_->mip_feasibility_tolerance);

    // Cuts and heuristics: bare branch and bound closes the gaps of these models too slowly.
    CglProbing probing;
    // CBC stores clones of the generators and heuristics, so each is configured before it is
    // added; a later change to the local object would not reach the search.
    probing.setUsingObjective(1);
    probing.setMaxPass(1);
    probing.setMaxPassRoot(3);
    probing.setMaxProbe(10);
    probing.setMaxLook(10);
    probing.setRowCuts(3);
    CglGomory gomory;
    gomory.setLimit(300);
    CglKnapsackCover knapsack_cover;
    CglClique clique;
    clique.setStarCliqueReport(false);
    clique.setRowCliqueReport(false);
    CglMixedIntegerRounding2 mixed_integer_rounding;
    CglFlowCover flow_cover;
    cbc.addCutGenerator(&probing, -1, "Probing");
    cbc.addCutGenerator(&gomory, -98, "Gomory");
    cbc.addCutGenerator(&knapsack_cover, -98, "KnapsackCover");
    cbc.addCutGenerator(&clique, -98, "Clique");
    cbc.addCutGenerator(&mixed_integer_rounding, -98, "MixedIntegerRounding2");
    cbc.addCutGenerator(&flow_cover, -98, "FlowCover");
    CbcRounding rounding(cbc);
    cbc.addHeuristic(&rounding);
    CbcHeuristicFPump pump(cbc);
    pump.setMaximumPasses(20);
    cbc.addHeuristic(&pump);
    CbcHeuristicLocal local(cbc);
    cbc.addHeuristic(&local);

    bool interrupted = false;
    EventHandler handler(&improving_solution_callback_, &interrupt_callback_, &interrupted,
                         model_->objective_direction == ObjectiveDirection::Maximize ? -1.0 : 1.0);
    cbc.passInEventHandler(&handler);
    for (int g = 0; g < cbc.numberCutGenerators(); ++g)
        cbc.cutGenerator(g)->setTiming(false);

    // A start of the wrong length is ignored, since one value per column is read from the pointer.
    // The final true asks CBC to check the start before taking it as its best solution.
    if (!model_->variables_initial_values.empty()
        && static_cast<int>(model_->variables_initial_values.size()) == model_->number_of_variables())
        cbc.setBestSolution(model_->variables_initial_values.data(), model_->number_of_variables(),
                            model_->objective_value(model_->variables_initial_values), true);

    cbc.initialSolve();
    // A root relaxation that did not end optimal bounds nothing: no search starts from it, and
    // the dual bound stays the trivial one.
    if (!cbc.solver()->isProvenOptimal()) {
        // A start accepted above may be present here, so values can come with a status other than
        // optimal.
        if (cbc.bestSolution() != nullptr)
            values_.assign(cbc.bestSolution(), cbc.bestSolution() + cbc.getNumCols());
        // A maximum is trivially bounded by +inf, a minimum by −inf.
        dual_bound_ = model_->objective_direction == ObjectiveDirection::Maximize ? kInfinity : -kInfinity;
        if (cbc.solver()->isProvenPrimalInfeasible())
            return kModelStatusInfeasible;
        if (cbc.solver()->isProvenDualInfeasible())
            return kModelStatusUnboundedOrInfeasible;
        return cbc.solver()->isIterationLimitReached() ? kModelStatusTimeLimit : kModelStatusUnknown;
    }
    cbc.branchAndBound();

    node_count_ = cbc.getNodeCount();
    dual_bound_ = cbc.getBestPossibleObjValue();
    // Copied whatever ended the search, so a solution found before an interrupt or the time limit
    // still reaches the caller.
    if (cbc.bestSolution() != nullptr) {
        values_.assign(cbc.bestSolution(), cbc.bestSolution() + cbc.getNumCols());
        objective_value_ = cbc.getObjValue();
    }
    // Tested before CBC's own statuses, so a stop asked for by the callback is reported as an
    // interrupt.
    if (interrupted)
        return kModelStatusInterrupt;
    // Optimal requires values to hand out. The bound is then set to the objective, so that a
    // difference within the search's tolerances does not show as a gap.
    if (cbc.isProvenOptimal() && !values_.empty()) {
        dual_bound_ = objective_value_;
        return kModelStatusOptimal;
    }
    if (cbc.isProvenInfeasible())
        return kModelStatusInfeasible;
    if (cbc.isContinuousUnbounded())
        return kModelStatusUnboundedOrInfeasible;
    if (cbc.isSecondsLimitReached())
        return kModelStatusTimeLimit;
    return kModelStatusUnknown;
}

}  // namespace lpmodel
