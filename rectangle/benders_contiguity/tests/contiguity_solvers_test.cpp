/*
 * Puts the same small single-bin instances through milp and tree_search and expects the same
 * status, value, selection size and optimality flag from both. make builds an instance whose
 * profits are item areas, so a Knapsack value is the selected area, and solve hides the choice of
 * solver behind one call. The other tests cover a beam too narrow for a proof, no-good cuts,
 * penalized resources and a refused solver name.
 */
#include "rectangle/benders_contiguity/contiguity_solvers.hpp"

#include "rectangle/instance/instance_builder.hpp"
#include "rectangle/tests/test_support.hpp"

#include <gtest/gtest.h>

namespace packing::rectangle::onedimensional_contiguity {
namespace {

using testing::message_of;
using testing::signature_of;

struct Item {
    Length x;
    Length y;
    ItemCount copies;
    // Negative means the builder is not told a minimum, while 0 would be set explicitly.
    ItemCount copies_min = -1;
};

Instance make(Objective objective, Length width, Length height, const std::vector<Item>& items,
              std::vector<double> penalized_schedule = {})
{
    InstanceBuilder builder;
    builder.set_objective(objective);
    const BinTypeId bin = builder.add_bin_type(width, height);
    for (const Item& item : items) {
        const ItemTypeId id = builder.add_item_type(item.x, item.y, true);
        builder.set_item_type_copies(id, item.copies);
        builder.set_item_type_profit(id, static_cast<double>(item.x * item.y));
        if (item.copies_min >= 0)
            builder.set_item_type_copies_min(id, item.copies_min);
    }
    // An empty schedule leaves the bin without a resource, which is what the tests without
    // penalties rely on.
    if (!penalized_schedule.empty()) {
        const ResourceId resource = builder.add_bin_type_resource(bin, 1, true, 5);
        builder.add_resource_consumption(bin, resource, 0, penalized_schedule);
    }
    return builder.build();
}

// The two parameter types are unrelated, so the quiet output and the 30 time limit have to be set
// in each branch.
OnedimensionalContiguityResult solve(bool use_milp, const Instance& instance, const std::vector<NoGoodCut>& cuts = {})
{
    if (use_milp) {
        MilpParameters parameters;
        parameters.verbosity_level = 0;
        parameters.timer.time_limit = 30;
        return milp(instance, cuts, parameters);
    }
    TreeSearchParameters parameters;
    parameters.verbosity_level = 0;
    parameters.timer.time_limit = 30;
    return tree_search(instance, cuts, parameters);
}

TEST(ContiguitySolvers, BothAnswerTheSameCases)
{
    struct Case {
        const char* name;
        Instance instance;
        std::int32_t status;
        double value;
        std::size_t selected;
    };
    // Worked values: 3 + 3 + 4 fills the width 10 with areas 12 + 12 + 8 = 32. Of the 6 and the
    // two 5 wide items, all of full height, only 5 + 5 fits as a pair, giving 40. Four 2 × 2 items
    // fill the 4 × 4 bin exactly, while three 3 × 2 items need 18 of its 16.
    const std::vector<Case> cases = {
        {"a required item larger than the bin", make(Objective::Knapsack, 10, 10, {{20, 20, 1, 1}}), 1, 0, 0},
        {"all fit side by side", make(Objective::Knapsack, 10, 4, {{3, 4, 2}, {4, 2, 1}}), 0, 32, 3},
        {"the best two of three", make(Objective::Knapsack, 10, 4, {{6, 4, 1}, {5, 4, 2}}), 0, 40, 2},
        {"feasibility", make(Objective::Feasibility, 4, 4, {{2, 2, 4}}), 0, 0, 4},
        {"relaxation too full", make(Objective::Feasibility, 4, 4, {{3, 2, 3}}), 1, 0, 0},
    };
    for (const bool use_milp : {true, false})
        for (const Case& c : cases) {
            const OnedimensionalContiguityResult result = solve(use_milp, c.instance);
            EXPECT_EQ(result.status, c.status) << c.name << (use_milp ? " (milp)" : " (tree search)");
            EXPECT_DOUBLE_EQ(result.value, c.value) << c.name << (use_milp ? " (milp)" : " (tree search)");
            EXPECT_EQ(result.candidates.size(), c.selected) << c.name << (use_milp ? " (milp)" : " (tree search)");
            // A proof that no selection exists is reported through status 1 and leaves the flag
            // false.
            EXPECT_EQ(result.optimal, c.status == 0) << c.name << (use_milp ? " (milp)" : " (tree search)");
        }
}

TEST(ContiguitySolvers, ANarrowBeamGivesASelectionButNoProof)
{
    const Instance instance = make(Objective::Knapsack, 10, 4, {{6, 4, 1}, {5, 4, 2}, {3, 2, 2}});
    TreeSearchParameters parameters;
    parameters.verbosity_level = 0;
    parameters.optimization_mode = OptimizationMode::NotAnytimeDeterministic;
    // A queue of one node drops alternatives unexplored, so the search may return a selection but
    // cannot claim that it is the best. The parameters are built here because solve offers no way
    // to set these fields.
    parameters.queue_size = 1;
    const OnedimensionalContiguityResult result = tree_search(instance, {}, parameters);
    EXPECT_EQ(result.status, 0);
    EXPECT_FALSE(result.optimal);
}

TEST(ContiguitySolvers, CutsRemoveSelections)
{
    const Instance instance = make(Objective::Knapsack, 10, 4, {{6, 4, 1}, {5, 4, 2}});
    const UnitsAndCandidates units = compute_units_and_candidates(instance, 0);
    // The cut lists all candidates of both 5 × 4 copies with right-hand side 1, so the pair worth
    // 40 is gone wherever the copies stand.
    const std::vector<NoGoodCut> cuts = {{units.item_type_candidates[1], 1}};
    for (const bool use_milp : {true, false}) {
        const OnedimensionalContiguityResult result = solve(use_milp, instance, cuts);
        EXPECT_EQ(result.status, 0);
        EXPECT_DOUBLE_EQ(result.value, 24);  // one 5 × 4 at most: the 6 × 4 beats it
    }
}

TEST(ContiguitySolvers, PenalizedResourcesThatCannotBeModelledAreRefused)
{
    // This schedule has one entry for five copies and does not end in 0, unlike the one further
    // down.
    const Instance repeating = make(Objective::Knapsack, 10, 4, {{2, 2, 5}}, {1});
    lpmodel::MathOptModel model;
    // The constraints are added directly to an empty model, so no solver run is involved in the
    // refusal.
    const std::string message = message_of([&] {
        add_resource_constraints(repeating, compute_units_and_candidates(repeating, 0), model);
    });
    EXPECT_EQ(message, signature_of(message));
    EXPECT_NE(message.find("add_resource_constraints"), std::string::npos);

    // Copies 0 and 1 are penalized: the penalty is paid once both are packed.
    const Instance two_penalized = make(Objective::Knapsack, 10, 4, {{2, 2, 5}}, {1, 1, 0});
    const OnedimensionalContiguityResult result = solve(true, two_penalized);
    EXPECT_EQ(result.status, 0);
    // All five 2 × 2 items fit, and 20 less the penalty of 5 leaves 15, more than the 4 of a
    // single copy that avoids it.
    EXPECT_DOUBLE_EQ(result.value, 5 * 4 - 5);
}

TEST(ContiguitySolvers, MilpRefusesOtherSolverNames)
{
    const Instance instance = make(Objective::Knapsack, 10, 4, {{3, 4, 1}});
    MilpParameters parameters;
    // The instance is trivially packable, so the refusal can only stem from the solver name.
    parameters.linear_programming_solver_name = columngeneration::SolverName::CPLEX;
    const std::string message = message_of([&] { milp(instance, {}, parameters); });
    EXPECT_EQ(message, signature_of(message));
}

}  // namespace
}  // namespace packing::rectangle::onedimensional_contiguity
