/*
 * Reduces an infeasible selection of candidates to a smaller one and turns a conflict into a
 * no-good cut. The shrink functions drop whole sides, the candidates at a unit, or single
 * candidates, and keep a reduction only when is_infeasible_selection proves the rest infeasible on
 * its own, so an infeasible input stays infeasible. build_lifted_cut uses a linear program to
 * widen each start into an interval over which the conflict's overlaps persist, then gathers the
 * candidates inside those intervals.
 */
#include "rectangle/benders_contiguity/contiguity_conflicts.hpp"

#include "rectangle/benders_contiguity/contiguity_check.hpp"
#include "rectangle/lpmodel/solver.hpp"
#include "rectangle/packing/index_cast.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <stdexcept>

namespace packing::rectangle::onedimensional_contiguity {
namespace {

Length end_of(const Candidate& candidate) { return candidate.position + candidate.length; }

bool overlap(const Candidate& a, const Candidate& b)
{
    // Intervals are half-open, so touching is no overlap: a candidate over units 0 to 2 does not
    // overlap one that starts at 3.
    return a.position < end_of(b) && b.position < end_of(a);
}

bool same_placement(const Candidate& a, const Candidate& b)
{
    return a.item_type_id == b.item_type_id && a.copy == b.copy && a.position == b.position && a.rotate == b.rotate;
}

std::vector<Candidate> kept_if(const std::vector<Candidate>& candidates, const std::function<bool(const Candidate&)>& keep)
{
    std::vector<Candidate> kept;
    for (const Candidate& candidate : candidates)
        if (keep(candidate))
            kept.push_back(candidate);
    return kept;
}

// Bounds that lose less than this to rounding still count as whole units.
constexpr double kIntervalTolerance = 1e-6;

}  // namespace

bool is_infeasible_selection(Length width, Length height, const std::vector<Candidate>& candidates,
                             const opttools::Timer& timer)
{
    if (candidates.empty())
        return false;
    std::vector<IntervalItem> items;
    for (const Candidate& candidate : candidates)
        items.push_back({candidate.position, candidate.length, candidate.height});
    // Only a proven status 1 counts. An interrupted check gives false, so the shrink functions
    // then keep what they could not show to be superfluous.
    return check_contiguity_selection(width, height, items, timer).status == 1;
}

std::vector<Candidate> shrink_conflict_by_sides(Length width, Length height, std::vector<Candidate> conflict,
                                                const opttools::Timer& timer)
{
    // The size test is needed for the loop to end: for the leftmost q the right side is the whole
    // conflict, which would otherwise be accepted again and again.
    const auto smaller_infeasible = [&](const std::vector<Candidate>& side, std::size_t size) {
        return !side.empty() && side.size() < size && is_infeasible_selection(width, height, side, timer);
    };
    for (bool shrunk = true; shrunk;) {
        shrunk = false;
        for (const Candidate& q : conflict) {
            std::vector<Candidate> left = kept_if(conflict, [&](const Candidate& c) { return end_of(c) <= q.position; });
            if (smaller_infeasible(left, conflict.size())) {
                conflict = std::move(left);
                shrunk = true;
                // q refers into the vector just replaced, so the scan must stop here and start
                // over on the smaller conflict.
                break;
            }
            std::vector<Candidate> right = kept_if(conflict, [&](const Candidate& c) { return c.position >= q.position; });
            if (smaller_infeasible(right, conflict.size())) {
                conflict = std::move(right);
                shrunk = true;
                break;
            }
        }
    }
    return conflict;
}

std::vector<Candidate> shrink_conflict_by_units(Length width, Length height, std::vector<Candidate> conflict,
                                                const opttools::Timer& timer)
{
    const auto try_without = [&](const std::function<bool(const Candidate&)>& removed) {
        std::vector<Candidate> rest = kept_if(conflict, [&](const Candidate& c) { return !removed(c); });
        // When nothing was removed the sizes are equal and no check is run, so units without a
        // matching candidate cost little.
        if (rest.size() < conflict.size() && !rest.empty() && is_infeasible_selection(width, height, rest, timer))
            conflict = std::move(rest);
    };
    // First drops the candidates that start at x together, left to right, then those that cover x,
    // right to left. Each try works on what the earlier ones left.
    for (Length x = 0; x < width; ++x)
        try_without([x](const Candidate& c) { return c.position == x; });
    for (Length x = width - 1; x >= 0; --x)
        try_without([x](const Candidate& c) { return c.position <= x && x < end_of(c); });
    return conflict;
}

std::vector<Candidate> shrink_conflict_by_removal(Length width, Length height, std::vector<Candidate> conflict,
                                                  const Instance& instance, std::mt19937_64& generator,
                                                  const opttools::Timer& timer)
{
    const auto area = [&instance](const Candidate& c) { return instance.item_type(c.item_type_id).area(); };
    // Counts the overlaps within the current conflict, which is captured by reference, so the
    // scores follow its reductions.
    const auto crowding = [&conflict](const Candidate& c) {
        std::int64_t count = 0;
        for (const Candidate& other : conflict)
            if (!same_placement(other, c) && overlap(other, c))
                ++count;
        return count;
    };
    const std::vector<std::function<std::int64_t(const Candidate&)>> keys = {
        area,
        [](const Candidate& c) { return c.length; },
        [](const Candidate& c) { return c.height; },
        [](const Candidate& c) { return c.length + c.height; },
        [](const Candidate& c) { return c.position; },
        crowding,
    };
    const auto removal_pass = [&](const std::vector<Candidate>& order) {
        for (const Candidate& candidate : order) {
            // order is a separate copy because conflict is replaced during the pass; the candidate
            // is therefore looked up by its placement and not by its index.
            const auto found = std::find_if(conflict.begin(), conflict.end(),
                                            [&](const Candidate& c) { return same_placement(c, candidate); });
            if (found == conflict.end())
                continue;
            std::vector<Candidate> rest = conflict;
            rest.erase(rest.begin() + (found - conflict.begin()));
            if (!rest.empty() && is_infeasible_selection(width, height, rest, timer))
                conflict = std::move(rest);
        }
    };
    for (const auto& key : keys) {
        std::vector<std::pair<std::int64_t, Candidate>> keyed;
        // The keys are computed before the pass removes anything, so one pass sorts by fixed
        // scores. Ascending order tries to drop the smallest first.
        for (const Candidate& candidate : conflict)
            keyed.emplace_back(key(candidate), candidate);
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<Candidate> order;
        for (const auto& entry : keyed)
            order.push_back(entry.second);
        removal_pass(order);
    }
    for (int pass = 0; pass < 6; ++pass) {
        std::vector<Candidate> order = conflict;
        // Swapping each k with an index from 0 to k can produce any order. The draws advance the
        // caller's generator, so the outcome depends on its state.
        for (std::size_t k = 1; k < order.size(); ++k)
            std::swap(order[k], order[std::uniform_int_distribution<std::size_t>(0, k)(generator)]);
        removal_pass(order);
    }
    return conflict;
}

NoGoodCut build_lifted_cut(Length width, const Instance& instance, const std::vector<Candidate>& conflict,
                           const BendersDecompositionContiguityParameters& parameters)
{
    const std::size_t n = conflict.size();
    // Variable 2i is the leftmost start l_i of item i, 2i + 1 its rightmost start r_i. For
    // every overlapping pair, r_j - l_i <= length_i - 1 keeps j's every start left of i's end.
    lpmodel::MathOptModel model;
    // The objective adds up r_i - l_i, the total freedom of the starts. The conflict's own starts
    // satisfy every constraint, since overlapping pairs already meet them, so the model has a
    // solution.
    model.objective_direction = lpmodel::ObjectiveDirection::Maximize;
    for (const Candidate& candidate : conflict) {
        model.add_variable(0, static_cast<double>(candidate.position), lpmodel::Continuous, -1);
        model.add_variable(static_cast<double>(candidate.position), static_cast<double>(width - candidate.length),
                           lpmodel::Continuous, 1);
    }
    // Both orders of a pair are needed, one for each item's end. With i of length 3, r_j is at
    // most l_i + 2: if l_i is 4, j may start as late as 6, and if l_i drops to 3, only as late as
    // 5.
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j)
            if (j != i && overlap(conflict[i], conflict[j]))
                model.add_constraint({static_cast<std::int32_t>(2 * j + 1), static_cast<std::int32_t>(2 * i)},
                                     {1.0, -1.0}, -lpmodel::MathOptModel::kInfinity,
                                     static_cast<double>(conflict[i].length - 1));
    if (parameters.linear_programming_solver_name != columngeneration::SolverName::Highs)
        throw std::invalid_argument(__PRETTY_FUNCTION__);
    lpmodel::Solver solver;
    lpmodel::solve_quietly(solver, model, parameters.timer.time_limit - parameters.timer.elapsed_time());
    const int status = lpmodel::model_status(solver);
    const std::vector<double> values = lpmodel::column_values(solver);
    // If there are no usable values, each interval shrinks to the item's own start, and the cut is
    // the conflict itself without widening.
    const bool solved = status != lpmodel::kModelStatusInfeasible
                        && status != lpmodel::kModelStatusUnboundedOrInfeasible && values.size() == 2 * n;

    // The same call builds the candidate list of BranchingScheme, whose counters are indexed
    // through these ids.
    const UnitsAndCandidates units = compute_units_and_candidates(instance, 0);
    NoGoodCut cut;
    for (std::size_t i = 0; i < n; ++i) {
        const Candidate& candidate = conflict[i];
        Length lowest = candidate.position;
        Length highest = candidate.position;
        if (solved) {
            // Rounding goes inwards so that the whole-unit bounds still meet the constraints. The
            // tolerance keeps 3.0000004 at 3 instead of 4, and 4.9999996 below at 5 instead of 4.
            lowest = static_cast<Length>(std::ceil(values[2 * i] - kIntervalTolerance));
            highest = static_cast<Length>(std::floor(values[2 * i + 1] + kIntervalTolerance));
        }
        for (const CandidateId id : units.item_copy_candidates[at(candidate.item_type_id)][at(candidate.copy)]) {
            const Candidate& other = units.candidates[at(id)];
            // The rotation must match because the model used this candidate's length; another
            // rotation could break the overlaps.
            if (other.rotate == candidate.rotate && other.position >= lowest && other.position <= highest)
                cut.candidate_ids.push_back(id);
        }
    }
    // With one candidate at most per item copy, reaching n would put all the conflict's items
    // inside their intervals, where the overlapping pairs still overlap and no stacking exists.
    // Four items therefore allow at most 3.
    cut.right_hand_side = static_cast<std::int32_t>(n) - 1;
    return cut;
}

}  // namespace packing::rectangle::onedimensional_contiguity
