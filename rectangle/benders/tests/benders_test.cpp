#include "rectangle/benders/benders_decomposition.hpp"

#include "rectangle/optimizer/optimize.hpp"
#include "rectangle/tests/test_support.hpp"

#include <gtest/gtest.h>

namespace packing::rectangle {
namespace {

struct Item {
    Length x;
    Length y;
    bool oriented;
    ItemCount copies;
};

Instance make(Objective objective, Length width, Length height, BinCount bins, const std::vector<Item>& items)
{
    InstanceBuilder builder;
    builder.set_objective(objective);
    builder.set_bin_type_copies(builder.add_bin_type(width, height), bins);
    for (const Item& item : items) {
        const ItemTypeId id = builder.add_item_type(item.x, item.y, item.oriented);
        builder.set_item_type_copies(id, item.copies);
        builder.set_item_type_profit(id, static_cast<double>(item.x * item.y));
    }
    return builder.build();
}

BendersDecompositionParameters quiet()
{
    BendersDecompositionParameters parameters;
    parameters.verbosity_level = 0;
    parameters.timer.time_limit = 60;
    parameters.optimization_mode = OptimizationMode::NotAnytimeSequential;
    parameters.linear_programming_solver_name = columngeneration::SolverName::Highs;
    return parameters;
}

TEST(BendersMaster, PairCutsAndCutConsumption)
{
    // Two 6 × 6 cannot share a 10 × 10 bin: at most one copy.
    const CutFamily pairs = compute_pair_incompatibility_cuts(make(Objective::BinPacking, 10, 10, 3, {{6, 6, false, 2}}));
    ASSERT_EQ(pairs[0].size(), 1U);
    EXPECT_DOUBLE_EQ(pairs[0][0].capacity, 1);
    EXPECT_EQ(pairs[0][0].consumptions[0].schedule, (std::vector<double>{1, 1, 0}));
    EXPECT_DOUBLE_EQ(cut_consumption(pairs[0][0], {2}), 2);
    EXPECT_DOUBLE_EQ(cut_consumption(pairs[0][0], {5}), 2);

    // A 5 × 5 oriented and a 2 × 10 that may turn stand side by side in 8 × 10.
    const CutFamily none =
        compute_pair_incompatibility_cuts(make(Objective::BinPacking, 8, 10, 3, {{5, 5, true, 1}, {2, 10, false, 1}}));
    EXPECT_TRUE(none[0].empty());

    EXPECT_EQ(threshold_schedule(2), (std::vector<double>{1, 1, 0}));
}

TEST(BendersMaster, DominanceAndSubsets)
{
    // Two identical item types: only the one with the larger id is dominated.
    const Instance knapsack = make(Objective::Knapsack, 10, 10, 1, {{4, 4, false, 1}, {4, 4, false, 1}});
    EXPECT_EQ(compute_dominance_pairs(knapsack), (DominancePairs{{1, 0}}));

    // An infeasible content of 4 copies is its own subset, proven as handed in.
    const Instance squares = make(Objective::BinPacking, 10, 10, 4, {{6, 6, true, 4}});
    SolveSettings settings;
    settings.timer.time_limit = 30;
    settings.optimization_mode = OptimizationMode::NotAnytimeSequential;
    const auto subsets = find_minimal_infeasible_subsets(squares, 0, {{0, 4}}, true, settings, 8);
    ASSERT_EQ(subsets.size(), 1U);
    EXPECT_EQ(subsets[0].items, (BinContent{{0, 4}}));
    EXPECT_TRUE(subsets[0].proven);
    EXPECT_EQ(test_subset_feasibility(squares, 0, {0}, settings), SubsetFeasibility::Feasible);
    EXPECT_EQ(test_subset_feasibility(squares, 0, {2}, settings), SubsetFeasibility::ProvenInfeasible);
    EXPECT_DOUBLE_EQ(no_good_cut(subsets[0]).capacity, 3);
}

TEST(BendersDecomposition, FirstPassRealisesEveryBin)
{
    // Four 5 × 5 in one 10 × 10 bin: the master's bin is realised at once.
    const BendersDecompositionOutput output =
        benders_decomposition(make(Objective::BinPacking, 10, 10, 3, {{5, 5, true, 4}}), quiet());
    EXPECT_TRUE(output.solution_pool.best().feasible());
    EXPECT_EQ(output.solution_pool.best().number_of_bins(), 1);
    EXPECT_EQ(output.solution_pool.best_comment(), "BD it 0");
    EXPECT_EQ(output.number_of_iterations, 0U);
    EXPECT_EQ(output.bin_packing_bound, 1);

    // Three copies are placed by the triplet arrangement, without a sub-problem solve.
    const BendersDecompositionOutput triplet =
        benders_decomposition(make(Objective::BinPacking, 10, 10, 3, {{5, 5, true, 3}}), quiet());
    EXPECT_TRUE(triplet.solution_pool.best().feasible());
    EXPECT_DOUBLE_EQ(triplet.subproblem_time, 0.0);
}

TEST(BendersDecomposition, BinsWithADefectGoToTheSubproblem)
{
    // Three 5 × 5 in a 10 × 10 bin whose upper right quarter is a defect: the triplet
    // arrangement would ignore the defect, so the rectangle sub-problem places them.
    InstanceBuilder builder;
    builder.set_objective(Objective::BinPacking);
    const BinTypeId bin = builder.add_bin_type(10, 10);
    builder.set_bin_type_copies(bin, 2);
    builder.add_defect(bin, 5, 5, 5, 5);
    builder.set_item_type_copies(builder.add_item_type(5, 5, true), 3);
    const BendersDecompositionOutput output = benders_decomposition(builder.build(), quiet());
    EXPECT_GT(output.subproblem_time, 0.0);
    EXPECT_TRUE(output.solution_pool.best().feasible());
    EXPECT_EQ(output.solution_pool.best().number_of_bins(), 1);
}

TEST(BendersDecomposition, CutsUntilTheBinsAreRealised)
{
    // Five 6 × 4 oriented in 10 × 10 bins: areas say 2 bins, the geometry agrees (two of them
    // side by side need 12); cuts lead the master to a realisable packing.
    const Instance instance = make(Objective::BinPacking, 10, 10, 5, {{6, 4, true, 2}, {4, 6, true, 3}});
    const BendersDecompositionOutput output = benders_decomposition(instance, quiet());
    const Solution& best = output.solution_pool.best();
    EXPECT_TRUE(best.feasible());
    EXPECT_EQ(best.number_of_bins(), output.bin_packing_bound);
    EXPECT_EQ(best.number_of_items(), 5);
}

TEST(BendersDecomposition, MasterWithoutABin)
{
    // Two 6 × 6 and a single 10 × 10 bin: the pair cut leaves the master infeasible.
    const Instance instance = make(Objective::BinPacking, 10, 10, 1, {{6, 6, false, 2}});
    EXPECT_EQ(testing::refusal_text<std::runtime_error>([&] { benders_decomposition(instance, quiet()); }),
              ": the master problem should not be infeasible.");
    // With Knapsack an empty master solution is no error.
    const Instance knapsack = make(Objective::Knapsack, 5, 5, 1, {{6, 6, false, 2}});
    EXPECT_NO_THROW(benders_decomposition(knapsack, quiet()));
}

TEST(BendersDecomposition, AsAJobOfTheOptimiser)
{
    OptimizeParameters parameters;
    parameters.verbosity_level = 0;
    parameters.timer.time_limit = 60;
    parameters.optimization_mode = OptimizationMode::NotAnytimeSequential;
    parameters.use_benders_decomposition = true;
    parameters.linear_programming_solver_name = columngeneration::SolverName::Highs;
    parameters.reduction_parameters.reduce = false;
    const Output output = optimize(make(Objective::BinPacking, 10, 10, 5, {{6, 4, true, 2}, {4, 6, true, 3}}), parameters);
    EXPECT_TRUE(output.solution_pool.best().feasible());
    EXPECT_EQ(output.solution_pool.best().number_of_bins(), output.bin_packing_bound);
}

}  // namespace
}  // namespace packing::rectangle
