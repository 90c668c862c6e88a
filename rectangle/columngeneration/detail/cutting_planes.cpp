/*
 * Strengthens the relaxation between column-generation rounds by choosing one violated cut and
 * dropping cuts that no longer matter. add_violated_cut() measures activities in the relaxation
 * solution of the output, so that solution must be current. It tries leftover candidates before
 * asking the pricing solver to separate new ones, then rebuilds data.lp_cuts.
 * compute_cut_residual_bounds() turns that list into bounds for the next master and has to run
 * after the list changes.
 */
#include "rectangle/columngeneration/detail/cutting_planes.hpp"

#include "rectangle/columngeneration/reduced_cost.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace columngeneration::detail {
namespace {

// The relaxation solution includes the fixed columns, so the activity is compared with the cut's
// own bounds and not with the residual ones.
double activity_of(const ColumnGenerationData& data, const CutPtr& cut)
{
    return compute_cut_activity(data.model, cut, data.output.relaxation_solution);
}

// At most one term is positive when the bounds are in order: an upper bound of 3 and an activity
// of 3.5 give 0.5.
double violation_of(const Cut& cut, double activity)
{
    return std::max(activity - cut.upper_bound, 0.0) + std::max(cut.lower_bound - activity, 0.0);
}

bool violated(const Cut& cut, double activity)
{
    return activity < cut.lower_bound - cut.tolerance || activity > cut.upper_bound + cut.tolerance;
}

// A violated cut also counts as tight, so keep() does not drop it.
bool tight(const Cut& cut, double activity)
{
    return activity <= cut.lower_bound + cut.tolerance || activity >= cut.upper_bound - cut.tolerance;
}

bool in_master(const ColumnGenerationData& data, const CutPtr& cut)
{
    return std::any_of(data.lp_cuts.begin(), data.lp_cuts.end(), [&cut](const LpCut& lp_cut) { return lp_cut.cut == cut; });
}

// The most violated of the cuts, the earliest on equal violations; none when none is violated.
CutPtr most_violated(const ColumnGenerationData& data, const std::vector<CutPtr>& cuts)
{
    CutPtr best;
    double best_violation = 0;
    for (const CutPtr& cut : cuts) {
        const double activity = activity_of(data, cut);
        if (!violated(*cut, activity))
            continue;
        const double violation = violation_of(*cut, activity);
        if (best == nullptr || violation > best_violation) {
            best = cut;
            best_violation = violation;
        }
    }
    return best;
}

// Candidates left from the last separation are tested again at the present solution, which may
// avoid a costly separation. If none is violated, the list is replaced by the newly separated cuts
// that are.
CutPtr choose_cut(ColumnGenerationData& data)
{
    std::vector<CutPtr> waiting;
    for (const CutPtr& cut : data.candidate_cuts)
        if (!in_master(data, cut))
            waiting.push_back(cut);
    if (CutPtr cut = most_violated(data, waiting))
        return cut;

    const auto start = std::chrono::steady_clock::now();
    const std::vector<CutPtr> separated = data.model.pricing_solver->separate_cuts(data.output.relaxation_solution);
    data.output.separation_time += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    data.candidate_cuts.clear();
    for (const CutPtr& cut : separated)
        if (violated(*cut, activity_of(data, cut)))
            data.candidate_cuts.push_back(cut);
    return most_violated(data, data.candidate_cuts);
}

// A slack cut stays while the relaxation value has moved by at most 1% since it entered.
bool keep(const ColumnGenerationData& data, const LpCut& lp_cut, double relaxation_value)
{
    if (tight(*lp_cut.cut, activity_of(data, lp_cut.cut)))
        return true;
    const double recorded = lp_cut.recorded_value;
    if (recorded == -data.worst_value())
        return false;
    // Only a worsening is limited: a rise when minimizing, a fall when maximizing. For a recorded
    // value of 200 the allowance is about 2, so when minimizing a slack cut stays at 201.5 and
    // goes at 203. kTolerance keeps the allowance positive when the recorded value is 0.
    const double allowed = 0.01 * std::abs(recorded) + kTolerance;
    return data.maximize() ? recorded - relaxation_value <= allowed : relaxation_value - recorded <= allowed;
}

}  // namespace

// Both vectors are rebuilt in the order of data.lp_cuts and must be read with the same index. An
// upper bound of 5 with a fixed column of coefficient 2 at value 1 leaves 3.
void compute_cut_residual_bounds(ColumnGenerationData& data)
{
    data.cut_lower_bounds.clear();
    data.cut_upper_bounds.clear();
    for (const LpCut& lp_cut : data.lp_cuts) {
        double fixed_activity = 0;
        for (const auto& [column, value] : data.parameters.fixed_columns)
            fixed_activity += data.model.pricing_solver->coefficient(lp_cut.cut, column) * value;
        data.cut_lower_bounds.push_back(lp_cut.cut->lower_bound - fixed_activity);
        data.cut_upper_bounds.push_back(lp_cut.cut->upper_bound - fixed_activity);
    }
}

bool add_violated_cut(ColumnGenerationData& data)
{
    const CutPtr cut = choose_cut(data);
    if (cut == nullptr)
        return false;
    const double relaxation_value = data.output.relaxation_solution.objective_value();
    std::vector<LpCut> kept;
    for (const LpCut& lp_cut : data.lp_cuts)
        if (keep(data, lp_cut, relaxation_value))
            kept.push_back(lp_cut);
    // The new cut enters without passing keep(), recorded with the value from which its later
    // drift is measured.
    kept.push_back(LpCut{cut, relaxation_value});
    data.lp_cuts = std::move(kept);
    ++data.output.number_of_cutting_plane_iterations;
    return true;
}

}  // namespace columngeneration::detail
