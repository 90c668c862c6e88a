/*
 * Holds the solver to an optimum computed without it: instances come from fixed seeds, a table
 * over every capacity gives the expected profit, and value, bound and recounted items are compared
 * with it. Some tests also pin number_of_recursive_calls, which tells an answer found in one run
 * from one that needed a further run. Those counts belong to the given seeds, so a change in the
 * generator can break them while the solver is still right. Small hand-built instances and special
 * settings cover the limits.
 */
#include "rectangle/knapsack/dynamic_programming_primal_dual.hpp"
#include "rectangle/knapsack/greedy.hpp"
#include "rectangle/knapsack/tests/generated_instance.hpp"
#include "rectangle/knapsack/upper_bound_dantzig.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace knapsack {
namespace {

using testing::Correlation;
using testing::GeneratedInstance;

// The default size, 64, is also the most positions a state records, so the tests that count
// recursive calls depend on it.
DynamicProgrammingPrimalDualParameters silent(bool pairing = false, std::int64_t partial_solution_size = 64)
{
    DynamicProgrammingPrimalDualParameters parameters;
    parameters.verbosity_level = 0;
    parameters.pairing = pairing;
    parameters.partial_solution_size = partial_solution_size;
    return parameters;
}

// The textbook dynamic program over every capacity, independent of the solver.
Profit plain_optimum(const GeneratedInstance& generated)
{
    // Entry c is the best profit within weight c; all start at 0 because capacity may stay unused.
    // The room runs downwards so that the smaller entry still excludes the current item. With
    // capacity 4 and one item of weight 2 and profit 3, entry 4 becomes 0 + 3; upwards, entry 2
    // would already be 3 and entry 4 would become 6, taking the item twice.
    std::vector<Profit> best(static_cast<std::size_t>(generated.capacity) + 1, 0);
    for (const testing::GeneratedItem& item : generated.items)
        for (Weight room = generated.capacity; room >= item.weight; --room)
            best[static_cast<std::size_t>(room)] =
                std::max(best[static_cast<std::size_t>(room)], best[static_cast<std::size_t>(room - item.weight)] + item.profit);
    return best.back();
}

void expect_optimal(const Instance& instance, const DynamicProgrammingPrimalDualOutput& output, Profit optimum,
                    const std::string& name)
{
    EXPECT_EQ(output.value, optimum) << name;
    // A bound equal to the optimum shows that the solver also proved its value, not just reached
    // it.
    EXPECT_EQ(output.bound, optimum) << name;
    // The solution is recounted from its items, not read from its own totals.
    Weight weight = 0;
    Profit profit = 0;
    for (ItemId item_id = 0; item_id < instance.number_of_items(); ++item_id) {
        if (output.solution.contains(item_id)) {
            weight += instance.item(item_id).weight;
            profit += instance.item(item_id).profit;
        }
    }
    EXPECT_LE(weight, instance.capacity()) << name;
    EXPECT_EQ(profit, optimum) << name;
    // An item added twice raises the stored profit but is recounted once, so a difference between
    // the two shows here.
    EXPECT_EQ(output.solution.profit(), optimum) << name;
}

TEST(KnapsackPrimalDual, EqualsThePlainDynamicProgramOnGeneratedInstances)
{
    // Counts the runs that needed more than one call. The check at the end fails if there were
    // none, since the recovery would then have gone untested.
    int recovered = 0;
    for (const Correlation correlation : {Correlation::Uncorrelated, Correlation::WeaklyCorrelated,
                                          Correlation::StronglyCorrelated, Correlation::SubsetSum}) {
        for (const std::int64_t n : {5, 40, 200}) {
            for (const std::int64_t h : {10, 50, 90}) {
                for (const bool pairing : {false, true}) {
                    // The seed leaves out the pairing, so both settings solve the same instance: n
                    // 40 and h 50 give 40050 for each.
                    const std::uint64_t seed = static_cast<std::uint64_t>(1000 * n + h);
                    // The generator never sets the capacity below the range. For n 5 and h 10 the
                    // total is at most 5000, whose share is at most 495, so the capacity is 1000.
                    const GeneratedInstance generated = testing::generate(correlation, n, 1000, h, seed);
                    const Instance instance = testing::build(generated);
                    const std::string name = std::string(testing::name_of(correlation)) + " n " + std::to_string(n)
                                             + " h " + std::to_string(h) + (pairing ? " pairing" : "");
                    const DynamicProgrammingPrimalDualOutput output =
                        dynamic_programming_primal_dual(instance, silent(pairing));
                    expect_optimal(instance, output, plain_optimum(generated), name);
                    if (output.number_of_recursive_calls > 1)
                        ++recovered;
                }
            }
        }
    }
    // Weakly correlated instances whose best state is found only after more positions than a
    // state records: the solution is recovered from a second run.
    for (const auto& [n, h, seed] : {std::tuple{200, 30, 30}, std::tuple{200, 80, 94}}) {
        const GeneratedInstance generated = testing::generate(Correlation::WeaklyCorrelated, n, 1000, h, seed);
        const Instance instance = testing::build(generated);
        const DynamicProgrammingPrimalDualOutput output = dynamic_programming_primal_dual(instance, silent());
        expect_optimal(instance, output, plain_optimum(generated), "weakly correlated seed " + std::to_string(seed));
        if (output.number_of_recursive_calls > 1)
            ++recovered;
    }
    EXPECT_GT(recovered, 0);
}

TEST(KnapsackPrimalDual, LargeProfitsTellTheBoundsInWideIntegers)
{
    // Profits scaled by 2^36 leave the 64-bit keys of small instances: the same optimum, scaled.
    constexpr Profit kScale = Profit{1} << 36;
    // The largest profit, 1100 * 2^36, is about 7.6e13. Times the largest weight, 1000, it is
    // about 7.6e16, still inside the 64 bits that PartialSort demands; a much larger scale would
    // be refused.
    for (const Correlation correlation : {Correlation::Uncorrelated, Correlation::WeaklyCorrelated,
                                          Correlation::StronglyCorrelated, Correlation::SubsetSum}) {
        for (const std::int64_t n : {40, 200}) {
            const GeneratedInstance generated = testing::generate(correlation, n, 1000, 50, static_cast<std::uint64_t>(n));
            // The unscaled copy stays for the expected value: a common factor on all profits
            // leaves the best set unchanged, so the small optimum is multiplied afterwards.
            GeneratedInstance scaled = generated;
            for (testing::GeneratedItem& item : scaled.items)
                item.profit *= kScale;
            const Instance instance = testing::build(scaled);
            expect_optimal(instance, dynamic_programming_primal_dual(instance, silent()), plain_optimum(generated) * kScale,
                           std::string(testing::name_of(correlation)) + " n " + std::to_string(n));
        }
    }
}

TEST(KnapsackPrimalDual, RecoversASolutionThatDiffersAtMoreThan64Positions)
{
    // Weakly correlated, 200 items: the best state is found after more than 64 positions were
    // processed, and it differs from the break solution at positions it could not record.
    const GeneratedInstance generated = testing::generate(Correlation::WeaklyCorrelated, 200, 1000, 30, 30);
    const Instance instance = testing::build(generated);
    const DynamicProgrammingPrimalDualOutput output = dynamic_programming_primal_dual(instance, silent());
    EXPECT_GE(output.number_of_recursive_calls, 2);
    expect_optimal(instance, output, plain_optimum(generated), "recovered");
}

TEST(KnapsackPrimalDual, TheWindowGrownAfterTheBestStateNeedsNoRecovery)
{
    // Strongly correlated, 200 items: the window grows far beyond 64 positions to prove the
    // bound, but the best state is found while every position it changed is recorded; the
    // positions processed later are known (left ones in, right ones out), so no second run.
    const GeneratedInstance generated = testing::generate(Correlation::StronglyCorrelated, 200, 1000, 10, 2);
    const Instance instance = testing::build(generated);
    const DynamicProgrammingPrimalDualOutput output = dynamic_programming_primal_dual(instance, silent());
    EXPECT_EQ(output.number_of_recursive_calls, 1);
    expect_optimal(instance, output, plain_optimum(generated), "known window");
}

TEST(KnapsackPrimalDual, APartialSolutionSizeAbove64RecordsOnly64Positions)
{
    // 80 items, more than a state records: the recovery that completes the solution is no error.
    const GeneratedInstance generated = testing::generate(Correlation::WeaklyCorrelated, 80, 1000, 40, 2083);
    const Instance instance = testing::build(generated);
    // The 80 items lie between 64 and the requested 100. If a state really recorded 100 positions,
    // one run would be enough and the next check would fail.
    const DynamicProgrammingPrimalDualOutput output = dynamic_programming_primal_dual(instance, silent(false, 100));
    EXPECT_GE(output.number_of_recursive_calls, 2);
    expect_optimal(instance, output, plain_optimum(generated), "size 100");
}

TEST(KnapsackPrimalDual, AllItemsFit)
{
    // Capacity 0 goes with no items at all; 30 is exactly the weight of the two items, 10 + 20,
    // the tightest case that still fits. PartialSort refuses both, as neither has a break item.
    for (const Weight capacity : {0, 30}) {
        IntegerProfitInstanceBuilder builder;
        builder.set_capacity(capacity);
        if (capacity > 0) {
            builder.add_item(5, 10);
            builder.add_item(7, 20);
        }
        const Instance instance = builder.build();
        std::ostringstream messages;
        DynamicProgrammingPrimalDualParameters parameters;
        parameters.messages_to_stdout = false;
        // The parameters hold a pointer to the stream, which is declared before them and so
        // outlives them.
        parameters.messages_streams = {&messages};
        const DynamicProgrammingPrimalDualOutput output = dynamic_programming_primal_dual(instance, parameters);
        EXPECT_EQ(output.value, instance.total_item_profit());
        EXPECT_EQ(output.bound, instance.total_item_profit());
        EXPECT_EQ(output.solution.number_of_items(), instance.number_of_items());
        EXPECT_EQ(output.number_of_recursive_calls, 1);
        if (capacity > 0) {
            EXPECT_NE(messages.str().find("all items fit (solution)\n"), std::string::npos) << messages.str();
        }
    }
}

TEST(KnapsackPrimalDual, ATimeLimitOfZeroKeepsTheGreedySolutionAndTheDantzigBound)
{
    const Instance instance =
        testing::build(testing::generate(Correlation::StronglyCorrelated, 200, 1000, 50, 3));
    DynamicProgrammingPrimalDualParameters parameters = silent();
    parameters.timer.time_limit = 0;
    const DynamicProgrammingPrimalDualOutput output = dynamic_programming_primal_dual(instance, parameters);

    GreedyParameters greedy_parameters;
    greedy_parameters.verbosity_level = 0;
    UpperBoundDantzigParameters dantzig_parameters;
    dantzig_parameters.verbosity_level = 0;
    EXPECT_EQ(output.value, greedy(instance, greedy_parameters).value);
    EXPECT_EQ(output.solution.profit(), output.value);
    EXPECT_EQ(output.bound, upper_bound_dantzig(instance, dantzig_parameters).bound);
    // The gap must be strict: on an instance where the greedy value already met the bound, the
    // checks above could not tell a stopped run from a finished one.
    EXPECT_LT(output.value, output.bound);
}

TEST(KnapsackPrimalDual, RefusesANegativeCapacityWithoutItems)
{
    InstanceBuilder builder;
    builder.set_capacity(-1);
    const Instance instance = builder.build();
    try {
        // Even the empty set, of weight 0, exceeds a capacity of -1, so no solution exists. Zero
        // remains valid, as AllItemsFit shows. Reaching FAIL means nothing was thrown, and an
        // exception of another type is not caught here and fails the test too.
        dynamic_programming_primal_dual(instance, silent());
        FAIL();
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "The knapsack capacity must be positive.");
    }
}

TEST(KnapsackPrimalDual, SolvesFloatProfitInstances)
{
    // Bins to drop as a dichotomic search asks: profit = cost, weight = area.
    InstanceBuilder builder;
    // Weight 60 is the more efficient, 1/60 against 1.5/100, so the break solution is all three of
    // those, with weight 180 and profit 3.0. The optimum is reached only by exchanging one of them
    // for an item of weight 100.
    builder.set_capacity(250);
    for (int copy = 0; copy < 3; ++copy) {
        builder.add_item(1.5, 100);
        builder.add_item(1.0, 60);
    }
    const Instance instance = builder.build();
    const DynamicProgrammingPrimalDualOutput output = dynamic_programming_primal_dual(instance, silent());
    // Best: two of weight 100 and none of 60 (3.0) or one of 100 and two of 60 (3.5).
    EXPECT_EQ(output.solution.weight(), 220);
    // The value is an integer and cannot be 3.5 itself, so it is compared with the bound. The
    // weight identifies the set: only one item of 100 and two of 60 make 220.
    EXPECT_EQ(output.value, output.bound);
}

}  // namespace
}  // namespace knapsack
