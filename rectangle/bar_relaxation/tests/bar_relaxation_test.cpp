/*
 * Checks the bar relaxation on tiny instances: bounds worked out by hand, linear programs that do
 * not end optimal, the refusal of two bin types, and the conversion of raw bounds. Two helpers
 * supply instances of 6 × 6 squares in 10 × 10 bins and silent parameters. The last test calls
 * forward_bar_relaxation_bound directly, so its values do not depend on a linear program.
 */
#include "rectangle/bar_relaxation/bar_relaxation.hpp"

#include "rectangle/columngeneration/tests/forced_status_solver.hpp"
#include "rectangle/optimizer/algorithm_formatter.hpp"
#include "rectangle/tests/test_support.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>

namespace packing::rectangle {
namespace {

using testing::message_of;

// The bin cost of 10 makes a bin-packing bound differ from the raw program value by a factor of
// 10, so a missing division would show. The profit of 1 makes the knapsack bound a number of
// squares.
Instance squares(Objective objective, BinCount bins, ItemCount copies, bool oriented = false)
{
    InstanceBuilder builder;
    builder.set_objective(objective);
    const BinTypeId bin = builder.add_bin_type(10, 10);
    builder.set_bin_type_copies(bin, bins);
    builder.set_bin_type_cost(bin, 10);
    const ItemTypeId item = builder.add_item_type(6, 6, oriented);
    builder.set_item_type_copies(item, copies);
    builder.set_item_type_profit(item, 1);
    return builder.build();
}

// Replaces the default solver CLP by Highs and limits each run to 30 seconds.
BarRelaxationParameters quiet()
{
    BarRelaxationParameters parameters;
    parameters.verbosity_level = 0;
    parameters.timer.time_limit = 30;
    parameters.linear_programming_solver_name = columngeneration::SolverName::Highs;
    return parameters;
}

TEST(BarRelaxation, BoundsOfSmallInstances)
{
    // Rows of a 10 × 10 bin hold one 6-long bar each: at most 10 / 6 squares of 6.
    const BarRelaxationOutput knapsack = bar_relaxation(squares(Objective::Knapsack, 1, 4), quiet());
    EXPECT_NEAR(knapsack.knapsack_bound, 10.0 / 6.0, 1e-6);
    EXPECT_FALSE(knapsack.is_proven_infeasible);

    // Two squares of 6 need 12 rows of a bin of 10: infeasible.
    const BarRelaxationOutput feasibility = bar_relaxation(squares(Objective::Feasibility, 1, 2), quiet());
    EXPECT_TRUE(feasibility.is_proven_infeasible);

    // Four squares of 6 need 24 rows: 3 bins of 10 rows (cost 10 each).
    const BarRelaxationOutput bins = bar_relaxation(squares(Objective::BinPacking, 5, 4), quiet());
    // The program value is 24 / 10 = 2.4 bins at cost 10, so 24; forwarding computes ceil(24 / 10
    // - 0.001) = ceil(2.399) = 3.
    EXPECT_EQ(bins.bin_packing_bound, 3);
}

// The bound of an LP that did not end optimal is never reported: the relaxation stops with
// the error of the status, or, when the time limit cut the solve short, ends with no bound.
TEST(BarRelaxation, NoBoundFromALinearProgramThatIsNotOptimal)
{
    using columngeneration::LinearProgrammingStatus;
    // One way for a solve to go wrong. An empty `error` means the run must end normally without a
    // bound; otherwise the exception text must match exactly.
    struct Case {
        std::int64_t from_solve;
        LinearProgrammingStatus status;
        bool time_limit_reached;
        std::string error;
    };
    const Case cases[] = {
        {1, LinearProgrammingStatus::Infeasible, false,
         "columngeneration::column_generation: infeasible relaxation solution."},
        {2, LinearProgrammingStatus::Stopped, false,
         "columngeneration::column_generation: restricted master not solved to optimality (stopped)."},
        {1, LinearProgrammingStatus::Stopped, true, ""},
        {2, LinearProgrammingStatus::Infeasible, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from_solve);
        for (const Objective objective : {Objective::BinPacking, Objective::Feasibility, Objective::Knapsack}) {
            const Instance instance = squares(objective, 5, 4);
            // Declared inside the loop so that each run starts with a lowered flag. The forced
            // status and the timer get the same flag, so raising it in one is seen by the other as
            // the end of the run.
            std::atomic<bool> end{false};
            columngeneration::testing::ForcedStatus forced{c.from_solve, c.status,
                                                            c.time_limit_reached ? &end : nullptr};
            const columngeneration::testing::ForcedStatusFactory factory(forced);
            BarRelaxationParameters parameters = quiet();
            parameters.timer.add_end_boolean(&end);
            if (c.error.empty()) {
                const BarRelaxationOutput output = bar_relaxation(instance, parameters);
                EXPECT_FALSE(output.is_proven_infeasible);
                // A fresh Output holds the initial bounds, so equality shows that no bound was
                // reported, whatever the initial value is.
                EXPECT_EQ(output.bin_packing_bound, Output(instance).bin_packing_bound);
                EXPECT_EQ(output.knapsack_bound, Output(instance).knapsack_bound);
            } else {
                EXPECT_EQ(message_of<std::exception>([&] { bar_relaxation(instance, parameters); }), c.error);
            }
        }
    }
}

TEST(BarRelaxation, RefusesBinPackingWithTwoBinTypesBeforePrinting)
{
    InstanceBuilder builder;
    builder.set_objective(Objective::BinPacking);
    builder.add_bin_type(10, 10);
    builder.add_bin_type(12, 10);
    builder.add_item_type(6, 6, false);
    const Instance instance = builder.build();
    BarRelaxationParameters parameters = quiet();
    // With verbosity 0 the silence checked below would prove nothing about the order of the
    // refusal and the header.
    parameters.verbosity_level = 1;
    ::testing::internal::CaptureStdout();
    const std::string message = message_of([&] { bar_relaxation(instance, parameters); });
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    // The exception carries the function signature alone, without an explanation after it.
    EXPECT_EQ(testing::text_after_signature(message), "");
    EXPECT_NE(message.find("bar_relaxation"), std::string::npos);
}

TEST(BarRelaxation, ForwardedBounds)
{
    {
        const Instance instance = squares(Objective::BinPacking, 5, 4);
        Output output(instance);
        BarRelaxationParameters parameters = quiet();
        AlgorithmFormatter formatter(instance, parameters, output);
        forward_bar_relaxation_bound(instance, 30.005, formatter);
        // 30.005 / 10 - 0.001 = 2.9995 rounds up to 3, so the excess counts as numerical noise.
        // The next value gives 3.002 - 0.001 = 3.001, which is beyond the tolerance and needs a
        // fourth bin.
        EXPECT_EQ(output.bin_packing_bound, 3);
        forward_bar_relaxation_bound(instance, 30.02, formatter);
        EXPECT_EQ(output.bin_packing_bound, 4);
        forward_bar_relaxation_bound(instance, std::numeric_limits<double>::infinity(), formatter);
        EXPECT_TRUE(output.is_proven_infeasible);
    }
    {
        // A penalised resource with penalty −5 on a bin type of 3 copies can add 15.
        InstanceBuilder builder;
        builder.set_objective(Objective::Knapsack);
        const BinTypeId bin = builder.add_bin_type(10, 10);
        builder.set_bin_type_copies(bin, 3);
        const ItemTypeId item = builder.add_item_type(6, 6, false);
        builder.set_item_type_profit(item, 1);
        const ResourceId resource = builder.add_bin_type_resource(bin, 0, true, -5);
        builder.add_resource_consumption(bin, resource, item, {1, 0});
        const Instance instance = builder.build();
        Output output(instance);
        BarRelaxationParameters parameters = quiet();
        AlgorithmFormatter formatter(instance, parameters, output);
        forward_bar_relaxation_bound(instance, 4.0, formatter);
        // The raw bound of 4 plus 3 copies times 5 gives 19.
        EXPECT_DOUBLE_EQ(output.knapsack_bound, 19.0);
    }
}

}  // namespace
}  // namespace packing::rectangle
