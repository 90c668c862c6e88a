/*
 * Solves the contiguity relaxation of the first bin type in two ways, as a 0-1 model and as a beam
 * search over a branching scheme, with results in one common form. Both entry points stop early
 * with status 1 when a required item type has no candidate. A selection comes back with status 0
 * and is marked optimal only if the solver or search finished its proof. The model depends on one
 * numbering: candidate ids double as column indices, so candidate columns must be added before any
 * other.
 */
#include "rectangle/benders_contiguity/contiguity_solvers.hpp"

#include "rectangle/benders_contiguity/contiguity_branching_scheme.hpp"
#include "rectangle/detail/consumption_schedule.hpp"
#include "rectangle/lpmodel/solver.hpp"
#include "rectangle/packing/index_cast.hpp"
#include "rectangle/treesearch/iterative_beam_search_2.hpp"

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>

namespace packing::rectangle::onedimensional_contiguity {
namespace {

constexpr double kInfinity = lpmodel::MathOptModel::kInfinity;

// An item type that must be placed but has no candidate: no selection can exist.
bool missing_required_copies(const Instance& instance, const UnitsAndCandidates& units)
{
    for (ItemTypeId t = 0; t < instance.number_of_item_types(); ++t)
        if (instance.item_type(t).copies_min > 0 && units.item_type_candidates[at(t)].empty())
            return true;
    return false;
}

// Ids pass unchanged as column indices, which holds only while the model's first columns are the
// candidates in id order, as milp adds them.
std::vector<std::int32_t> variables_of(const std::vector<CandidateId>& ids)
{
    return {ids.begin(), ids.end()};
}

void add_sum_row(lpmodel::MathOptModel& model, const std::vector<CandidateId>& ids, double lower, double upper)
{
    model.add_constraint(variables_of(ids), std::vector<double>(ids.size(), 1.0), lower, upper);
}

}  // namespace

// Copy c of a type is charged what the schedule gives at index c, whichever candidate places it.
// That is right only if copies are used from 0 upwards, which milp's rows between successive
// copies enforce: three placed copies are copies 0, 1 and 2.
void add_resource_constraints(const Instance& instance, const UnitsAndCandidates& units,
                              lpmodel::MathOptModel& model)
{
    const BinType& bin_type = instance.bin_type(0);
    for (const BinTypeResource& resource : bin_type.resources) {
        if (!resource.penalize) {
            std::vector<std::int32_t> variables;
            std::vector<double> coefficients;
            for (const ResourceConsumption& consumption : resource.consumptions) {
                const auto& copies = units.item_copy_candidates[at(consumption.item_type_id)];
                for (std::size_t c = 0; c < copies.size(); ++c) {
                    const double usage = rectangle::detail::consumption(consumption.schedule, static_cast<std::int64_t>(c));
                    if (usage == 0)
                        continue;
                    for (const CandidateId id : copies[c]) {
                        variables.push_back(static_cast<std::int32_t>(id));
                        coefficients.push_back(usage);
                    }
                }
            }
            model.add_constraint(variables, coefficients, -kInfinity, resource.capacity);
            continue;
        }
        // A penalty lowers the profit and forbids no selection, so it has no bearing on a model
        // whose candidates all have coefficient 0.
        if (instance.objective() != Objective::Knapsack)
            continue;
        // A penalty paid once per bin as soon as two copies that each use the whole capacity
        // are packed: only this shape can be written with one 0-1 variable.
        if (resource.capacity != 1)
            throw std::invalid_argument(__PRETTY_FUNCTION__);
        std::vector<const std::vector<CandidateId>*> penalized;
        for (const ResourceConsumption& consumption : resource.consumptions) {
            if (consumption.schedule.empty() || consumption.schedule[0] == 0)
                continue;
            const ItemCount copies = instance.item_type(consumption.item_type_id).copies;
            // Counts the leading ones. With 3 copies and a schedule of 1, 1, 0 the loop stops at n
            // = 2, finds a 0 there, and copies 0 and 1 are penalized. A schedule of 1, 2 stops at
            // n = 1 on the 2 and is refused.
            std::int64_t n = 0;
            while (n <= copies && rectangle::detail::consumption(consumption.schedule, n) == 1)
                ++n;
            if (rectangle::detail::consumption(consumption.schedule, n) != 0)
                throw std::invalid_argument(__PRETTY_FUNCTION__);
            const auto& copy_candidates = units.item_copy_candidates[at(consumption.item_type_id)];
            // n can reach copies + 1, since the loop above also tests the index after the last
            // copy; the second condition keeps c within the listed copies.
            for (std::int64_t c = 0; c < n && at(c) < copy_candidates.size(); ++c)
                penalized.push_back(&copy_candidates[at(c)]);
        }
        if (penalized.size() < 2)
            continue;
        // One variable serves all pairs, so the penalty is charged once however many of these
        // copies are placed. With a positive penalty, maximizing keeps y at 0 unless a row below
        // forces it up.
        const std::int32_t y = model.add_variable(0, 1, lpmodel::Integer, -resource.penalty);
        for (std::size_t f = 0; f < penalized.size(); ++f)
            for (std::size_t g = f + 1; g < penalized.size(); ++g) {
                if (penalized[f]->empty() || penalized[g]->empty())
                    continue;
                // The row reads: candidates of both copies, less y, at most 1. With both copies
                // placed, 2 - y <= 1 forces y to 1; with one or none, y may stay 0. This counts on
                // the rows that allow each copy a single candidate.
                std::vector<std::int32_t> variables = variables_of(*penalized[f]);
                const std::vector<std::int32_t> second = variables_of(*penalized[g]);
                variables.insert(variables.end(), second.begin(), second.end());
                std::vector<double> coefficients(variables.size(), 1.0);
                variables.push_back(y);
                coefficients.push_back(-1.0);
                model.add_constraint(variables, coefficients, -kInfinity, 1);
            }
    }
}

OnedimensionalContiguityResult milp(const Instance& instance, const std::vector<NoGoodCut>& cuts,
                                    const MilpParameters& parameters)
{
    const UnitsAndCandidates units = compute_units_and_candidates(instance, 0);
    OnedimensionalContiguityResult result;
    if (missing_required_copies(instance, units)) {
        result.status = 1;
        return result;
    }
    const bool knapsack = instance.objective() == Objective::Knapsack;
    lpmodel::MathOptModel model;
    model.objective_direction = lpmodel::ObjectiveDirection::Maximize;
    // These columns come first so that column index and candidate id agree; the penalty variables
    // follow them.
    for (const Candidate& candidate : units.candidates)
        model.add_variable(0, 1, lpmodel::Integer, knapsack ? instance.item_type(candidate.item_type_id).profit : 0);

    for (const auto& copies : units.item_copy_candidates)
        for (const auto& copy : copies)
            add_sum_row(model, copy, -kInfinity, 1);
    // Copy c only when copy c - 1: the copies of one type are interchangeable.
    for (const auto& copies : units.item_copy_candidates)
        for (std::size_t c = 1; c < copies.size(); ++c) {
            // Candidates of copy c less those of copy c - 1 sum to at most 0: copy 1 without copy
            // 0 would give 1 and is ruled out.
            std::vector<std::int32_t> variables = variables_of(copies[c]);
            std::vector<double> coefficients(variables.size(), 1.0);
            for (const CandidateId id : copies[c - 1]) {
                variables.push_back(static_cast<std::int32_t>(id));
                coefficients.push_back(-1.0);
            }
            model.add_constraint(variables, coefficients, -kInfinity, 0);
        }
    for (ItemTypeId t = 0; t < instance.number_of_item_types(); ++t)
        if (instance.item_type(t).copies_min > 0)
            add_sum_row(model, units.item_type_candidates[at(t)], instance.item_type(t).copies_min, kInfinity);
    const auto height = static_cast<double>(instance.bin_type(0).rect.y);
    // In each unit, the chosen candidates covering it must fit the bin height together. Three of
    // height 2 over one unit of a bin of height 4 make 6, so at most two can be chosen. Vertical
    // positions are not modelled, so a selection may still be unpackable.
    for (const auto& covering : units.unit_candidates) {
        std::vector<double> heights;
        for (const CandidateId id : covering)
            heights.push_back(static_cast<double>(units.candidates[at(id)].height));
        model.add_constraint(variables_of(covering), heights, -kInfinity, height);
    }
    // The ids in a cut index this candidate list, so cuts must come from the same enumeration of
    // the same instance.
    for (const NoGoodCut& cut : cuts)
        add_sum_row(model, cut.candidate_ids, -kInfinity, cut.right_hand_side);
    add_resource_constraints(instance, units, model);

    result = OnedimensionalContiguityResult();
    if (parameters.linear_programming_solver_name != columngeneration::SolverName::Highs)
        throw std::invalid_argument(__PRETTY_FUNCTION__);
    lpmodel::Solver solver;
    lpmodel::solve_quietly(solver, model, parameters.timer.time_limit - parameters.timer.elapsed_time());
    const int status = lpmodel::model_status(solver);
    // Every column is bounded by 0 and 1, so the model cannot be unbounded and the combined status
    // can only mean infeasible.
    if (status == lpmodel::kModelStatusInfeasible || status == lpmodel::kModelStatusUnboundedOrInfeasible) {
        result.status = 1;
        return result;
    }
    const std::vector<double> values = lpmodel::column_values(solver);
    if (values.empty())
        return result;
    // Integer columns come back within a tolerance, so a value such as 0.9999999 has to count as
    // chosen. Stopping at the last candidate leaves out the penalty variables behind it.
    for (std::size_t id = 0; id < units.candidates.size(); ++id)
        if (values[id] > 0.5)
            result.candidates.push_back(units.candidates[id]);
    result.value = model.objective_value(values);
    result.status = 0;
    result.optimal = status == lpmodel::kModelStatusOptimal;
    return result;
}

OnedimensionalContiguityResult tree_search(const Instance& instance, const std::vector<NoGoodCut>& cuts,
                                           const TreeSearchParameters& parameters)
{
    OnedimensionalContiguityResult result;
    BranchingScheme scheme(instance, cuts);
    if (missing_required_copies(instance, scheme.units())) {
        result.status = 1;
        return result;
    }
    treesearch::IterativeBeamSearch2Parameters<BranchingScheme> search;
    search.verbosity_level = 0;
    search.timer = parameters.timer;
    if (parameters.optimization_mode == OptimizationMode::Anytime) {
        search.growth_factor = 1.5;
        search.minimum_size_of_the_queue = 1;
        search.maximum_size_of_the_queue = 100'000'000;
    } else {
        // Equal limits and a growth factor of 1 hold the beam at queue_size, while the branch
        // above starts from a single node and widens by half each time.
        search.growth_factor = 1.0;
        search.minimum_size_of_the_queue = parameters.queue_size;
        search.maximum_size_of_the_queue = parameters.queue_size;
    }
    const auto output = treesearch::iterative_beam_search_2(scheme, search);
    const BranchingScheme::NodePtr& best = output.solution_pool.best();
    if (scheme.leaf(best)) {
        if (!best->feasible)
            return result;
        result.candidates = scheme.selection(best);
        result.value = best->value;
        result.status = 0;
        result.optimal = output.search_complete;
        return result;
    }
    // No leaf was reached. Only a search that ran to completion proves that none exists; one cut
    // short leaves the question open.
    if (output.search_complete)
        result.status = 1;
    return result;
}

}  // namespace packing::rectangle::onedimensional_contiguity
