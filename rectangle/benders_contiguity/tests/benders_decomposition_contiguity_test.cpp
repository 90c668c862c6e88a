/*
 * Checks the contiguity decomposition end to end on small instances, and its conflict-shrinking
 * and cut-lifting helpers on their own. Instances come from a common builder and go through a
 * wrapper that sets quiet parameters and records the comment of each newly reported solution.
 * Expected results are either worked out by hand or compared with the general optimizer on random
 * cases. The last test reaches the decomposition through that optimizer instead of calling it
 * directly.
 */
#include "rectangle/benders_contiguity/benders_decomposition_contiguity.hpp"

#include "rectangle/benders_contiguity/contiguity_conflicts.hpp"
#include "rectangle/instance/instance_builder.hpp"
#include "rectangle/optimizer/optimize.hpp"
#include "rectangle/tests/test_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>

namespace packing::rectangle {
namespace {

using testing::message_of;
using testing::signature_of;

struct Item {
    Length x;
    Length y;
    ItemCount copies;
};

// Each item's profit is its area, so Knapsack cases reward covered area: a 6 by 4 item is worth
// 24. `bins` is the number of copies of each bin type, and `bin_types` the number of identical
// types added.
Instance make(Objective objective, Length width, Length height, const std::vector<Item>& items, BinCount bins = 1,
              BinTypeId bin_types = 1)
{
    InstanceBuilder builder;
    builder.set_objective(objective);
    for (BinTypeId b = 0; b < bin_types; ++b)
        builder.set_bin_type_copies(builder.add_bin_type(width, height), bins);
    for (const Item& item : items) {
        const ItemTypeId id = builder.add_item_type(item.x, item.y, true);
        builder.set_item_type_copies(id, item.copies);
        builder.set_item_type_profit(id, static_cast<double>(item.x * item.y));
    }
    return builder.build();
}

struct RunResult {
    BendersDecompositionContiguityOutput output;
    std::vector<std::string> comments;
};

// The defaults choose the tree search as master and pass -1 as the iteration limit; a limit of 0
// is used below to stop before any solution is reported.
RunResult run(const Instance& instance, bool master_use_tree_search = true, std::int64_t maximum_number_of_iterations = -1)
{
    BendersDecompositionContiguityParameters parameters;
    parameters.verbosity_level = 0;
    parameters.timer.time_limit = 30;
    parameters.master_use_tree_search = master_use_tree_search;
    parameters.maximum_number_of_iterations = maximum_number_of_iterations;
    std::vector<std::string> comments;
    // The callback holds a reference to the local vector, so the comments may be moved out only
    // after the solve has returned.
    parameters.new_solution_callback = [&comments](const Output& output) {
        comments.push_back(output.solution_pool.best_comment());
    };
    BendersDecompositionContiguityOutput output = benders_decomposition_contiguity(instance, parameters);
    return {std::move(output), std::move(comments)};
}

TEST(BendersDecompositionContiguity, RefusesWhatItCannotSolveWithTheBareSignature)
{
    // Each instance breaks a different condition: the objective, a single copy of the bin, a
    // single bin type.
    const std::vector<Instance> refused = {
        make(Objective::BinPacking, 10, 10, {{5, 5, 2}}),
        make(Objective::Knapsack, 10, 10, {{5, 5, 2}}, 2),
        make(Objective::Knapsack, 10, 10, {{5, 5, 2}}, 1, 2),
    };
    for (const Instance& instance : refused) {
        const std::string message = message_of([&] { run(instance); });
        EXPECT_EQ(message, signature_of(message));
        EXPECT_NE(message.find("benders_decomposition_contiguity"), std::string::npos);
    }
}

TEST(BendersDecompositionContiguity, SolvesSmallCasesWithEitherMaster)
{
    struct Case {
        const char* name;
        Instance instance;
        bool infeasible;
        ItemCount items;
    };
    // In the knapsack case two 5 by 4 items fill the bin for a profit of 40, while the 6 by 4 item
    // with both 3 by 2 items reaches only 24 + 6 + 6 = 36. Hence two items are expected, not
    // three.
    const std::vector<Case> cases = {
        {"apart in x", make(Objective::Feasibility, 9, 4, {{3, 4, 3}}), false, 3},
        // Any two of three half-height items longer than half the bin share a unit.
        {"three long halves", make(Objective::Feasibility, 10, 4, {{6, 2, 3}}), true, 0},
        {"four squares", make(Objective::Feasibility, 4, 4, {{2, 2, 4}}), false, 4},
        {"knapsack", make(Objective::Knapsack, 10, 4, {{6, 4, 1}, {5, 4, 2}, {3, 2, 2}}), false, 2},
    };
    for (const bool tree_search : {true, false})
        for (const Case& c : cases) {
            const RunResult result = run(c.instance, tree_search);
            const Solution& best = result.output.solution_pool.best();
            EXPECT_EQ(result.output.is_proven_infeasible, c.infeasible) << c.name;
            EXPECT_EQ(best.number_of_items(), c.items) << c.name;
            EXPECT_TRUE(best.feasible() || c.infeasible) << c.name;
        }
    // No two of these items fit above each other in a height of 4, so any selection that respects
    // the unit heights is already a packing. The first master solution must therefore succeed,
    // which the iteration number 0 in the comment confirms.
    const RunResult apart = run(cases[0].instance);
    ASSERT_FALSE(apart.comments.empty());
    EXPECT_EQ(apart.comments.back(), "BDC it 0");
}

// Items inside the bin and pairwise apart: what the certificate check demands.
bool geometrically_valid(const Solution& solution)
{
    const Instance& instance = solution.instance();
    for (BinPos b = 0; b < solution.number_of_different_bins(); ++b) {
        const SolutionBin& bin = solution.bin(b);
        const Rectangle& box = instance.bin_type(bin.bin_type_id).rect;
        std::vector<std::array<Length, 4>> boxes;
        for (const SolutionItem& item : bin.items) {
            const Rectangle& rect = instance.item_type(item.item_type_id).rect;
            // A rotated item occupies its type's sides swapped.
            const Length lx = item.rotate ? rect.y : rect.x;
            const Length ly = item.rotate ? rect.x : rect.y;
            boxes.push_back({item.bl_corner.x, item.bl_corner.y, item.bl_corner.x + lx, item.bl_corner.y + ly});
        }
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            if (boxes[i][0] < 0 || boxes[i][1] < 0 || boxes[i][2] > box.x || boxes[i][3] > box.y)
                return false;
            // Two boxes overlap only if they do so in both x and y. The comparisons are strict, so
            // boxes that merely touch, such as x from 0 to 3 and from 3 to 6, are accepted.
            for (std::size_t j = i + 1; j < boxes.size(); ++j)
                if (boxes[i][0] < boxes[j][2] && boxes[j][0] < boxes[i][2] && boxes[i][1] < boxes[j][3]
                    && boxes[j][1] < boxes[i][3])
                    return false;
        }
    }
    return true;
}

TEST(BendersDecompositionContiguity, AgreesWithTheTreeSearchOnSmallFeasibilityCases)
{
    std::mt19937_64 generator(11);
    // The generator's fixed seed keeps the rounds repeatable. Item sides are drawn within the
    // bin's sides, so each item fits on its own and infeasibility comes from combining them. Even
    // rounds use the tree search as master, odd ones the 0-1 model.
    for (int round = 0; round < 60; ++round) {
        const Length width = std::uniform_int_distribution<Length>(3, 7)(generator);
        const Length height = std::uniform_int_distribution<Length>(3, 7)(generator);
        InstanceBuilder builder;
        builder.set_objective(Objective::Feasibility);
        builder.add_bin_type(width, height);
        const int count = std::uniform_int_distribution<int>(3, 6)(generator);
        for (int i = 0; i < count; ++i)
            builder.add_item_type(std::uniform_int_distribution<Length>(1, width)(generator),
                                  std::uniform_int_distribution<Length>(1, height)(generator),
                                  std::bernoulli_distribution(0.5)(generator));
        const Instance instance = builder.build();
        const RunResult result = run(instance, round % 2 == 0);
        const Solution& best = result.output.solution_pool.best();

        OptimizeParameters parameters;
        parameters.verbosity_level = 0;
        parameters.timer.time_limit = 5;
        parameters.optimization_mode = OptimizationMode::NotAnytimeSequential;
        parameters.linear_programming_solver_name = columngeneration::SolverName::Highs;
        const Output reference = optimize(instance, parameters);
        // A best solution can be feasible yet partial, so the number of items is compared too.
        const bool reference_packs = reference.solution_pool.best().feasible()
                                     && reference.solution_pool.best().number_of_items() == instance.number_of_items();
        // The two outcomes are checked differently. A claim of infeasibility is contradicted only
        // by a full packing from the reference, so a reference that ran out of time does not fail
        // the round. Without that claim, the decomposition itself has to deliver all items in a
        // valid layout.
        if (result.output.is_proven_infeasible) {
            EXPECT_FALSE(reference_packs) << "round " << round;
        } else {
            EXPECT_EQ(best.number_of_items(), instance.number_of_items()) << "round " << round;
            EXPECT_TRUE(geometrically_valid(best)) << "round " << round;
        }
    }
}

TEST(BendersDecompositionContiguity, ShrinkingKeepsOnlyTheConflict)
{
    using namespace onedimensional_contiguity;
    // Three halves over units 1 and 2 cannot stack; the items at units 5 to 9 play no part.
    const Instance instance = make(Objective::Feasibility, 10, 4, {{2, 2, 3}, {1, 4, 2}});
    // The candidates are written by hand, with widths that need not match the instance. Those of
    // type 0 cover units 0 to 2, 1 to 2 and 1 to 3, so units 1 and 2 carry 2 + 2 + 2 = 6 against a
    // height of 4. Dropping any one of them leaves 4, which fits, so these three are the smallest
    // conflict.
    const std::vector<Candidate> selection = {
        {0, 0, 0, false, 3, 2}, {1, 0, 6, false, 1, 4}, {0, 1, 1, false, 2, 2},
        {1, 1, 8, false, 1, 4}, {0, 2, 1, false, 3, 2},
    };
    const opttools::Timer timer;
    ASSERT_TRUE(is_infeasible_selection(10, 4, selection, timer));
    const auto is_conflict = [](const std::vector<Candidate>& shrunk) {
        return shrunk.size() == 3
               && std::all_of(shrunk.begin(), shrunk.end(), [](const Candidate& c) { return c.item_type_id == 0; });
    };
    EXPECT_TRUE(is_conflict(shrink_conflict_by_units(10, 4, selection, timer)));
    std::mt19937_64 generator(0);
    EXPECT_TRUE(is_conflict(shrink_conflict_by_removal(10, 4, selection, instance, generator, timer)));
    // Cutting by sides is coarser than dropping single candidates, so a larger remainder is
    // accepted too, provided it is still infeasible.
    EXPECT_TRUE(is_conflict(shrink_conflict_by_sides(10, 4, selection, timer))
                || is_infeasible_selection(10, 4, shrink_conflict_by_sides(10, 4, selection, timer), timer));
    // Shrinking depends on this: if an empty rest counted as infeasible, a pass could discard the
    // whole conflict.
    EXPECT_FALSE(is_infeasible_selection(10, 4, {}, timer));
}

// The same instance is solved at iteration 0 in an earlier test, so the empty result here comes
// from the limit alone. Stopping early must not be reported as a proof of infeasibility.
TEST(BendersDecompositionContiguity, NoIterationReportsNothing)
{
    const RunResult result = run(make(Objective::Feasibility, 9, 4, {{3, 4, 3}}), true, 0);
    EXPECT_TRUE(result.comments.empty());
    EXPECT_EQ(result.output.solution_pool.best().number_of_items(), 0);
    EXPECT_FALSE(result.output.is_proven_infeasible);
}

TEST(BendersDecompositionContiguity, LiftedCutWithoutSolutionKeepsThePositions)
{
    using namespace onedimensional_contiguity;
    // Items of length 6 in a width of 10 overlap pairwise wherever they start, and three of height
    // 2 exceed the height of 4.
    const Instance instance = make(Objective::Feasibility, 10, 4, {{6, 2, 3}});
    const UnitsAndCandidates units = compute_units_and_candidates(instance, 0);
    std::vector<Candidate> conflict;
    // Takes the first candidate of each of the three copies of type 0.
    for (ItemCount c = 0; c < 3; ++c)
        conflict.push_back(units.candidates[static_cast<std::size_t>(units.item_copy_candidates[0][static_cast<std::size_t>(c)][0])]);
    BendersDecompositionContiguityParameters parameters;
    const NoGoodCut lifted = build_lifted_cut(10, instance, conflict, parameters);
    // Three copies conflict, so at most two of them may keep their places. The cut must hold at
    // least each copy's own start, hence three ids or more; lifting can only add to them.
    EXPECT_EQ(lifted.right_hand_side, 2);
    EXPECT_GE(lifted.candidate_ids.size(), 3U);

    // A solver name that the lifting model does not support has to be refused by an exception, not
    // answered with an unlifted cut.
    parameters.linear_programming_solver_name = columngeneration::SolverName::CPLEX;
    const std::string message = message_of([&] { build_lifted_cut(10, instance, conflict, parameters); });
    EXPECT_EQ(message, signature_of(message));
}

TEST(BendersDecompositionContiguity, OptimiserRunsItWhenSwitchedOn)
{
    const Instance instance = make(Objective::Knapsack, 10, 4, {{6, 4, 1}, {5, 4, 2}, {3, 2, 2}});
    OptimizeParameters parameters;
    parameters.verbosity_level = 0;
    parameters.timer.time_limit = 30;
    parameters.optimization_mode = OptimizationMode::NotAnytimeSequential;
    parameters.use_benders_decomposition_contiguity = true;
    const Output output = optimize(instance, parameters);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix
    // and leaves the iteration number open.
    EXPECT_EQ(output.solution_pool.best_comment().rfind("BDC ", 0), 0U) << output.solution_pool.best_comment();
    EXPECT_TRUE(output.solution_pool.best().feasible());
}

}  // namespace
}  // namespace packing::rectangle
