/*
 * Pins down the bin bounds, single scales and refusals of the conservative scales on inputs small
 * enough to check by hand. The bound and refusal tests share one builder, which puts four 6 × 6
 * items in 10 × 10 bins, and one set of silent parameters. The scale test needs no instance: it
 * calls the scale and area helpers directly with plain sizes and weights.
 */
#include "rectangle/conservative_scales/conservative_scales.hpp"

#include "rectangle/tests/test_support.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace packing::rectangle {
namespace {

Instance four_squares(Objective objective, BinCount bins, bool oriented = true, int bin_types = 1)
{
    InstanceBuilder builder;
    builder.set_objective(objective);
    for (int k = 0; k < bin_types; ++k)
        builder.set_bin_type_copies(builder.add_bin_type(10, 10), bins);
    builder.set_item_type_copies(builder.add_item_type(6, 6, oriented), 4);
    return builder.build();
}

ConservativeScalesParameters quiet()
{
    ConservativeScalesParameters parameters;
    parameters.verbosity_level = 0;
    parameters.timer.time_limit = 30;
    parameters.optimization_mode = OptimizationMode::NotAnytimeSequential;
    return parameters;
}

TEST(ConservativeScales, FourSquaresOfSixInBinsOfTen)
{
    // Area gives 2; no two copies fit side by side, so each scales to 10 both ways: 4 bins.
    ConservativeScalesParameters parameters = quiet();
    std::vector<std::int64_t> bounds;
    // The callback records the bound at each report, so the test can see the area bound ⌈144 /
    // 100⌉ = 2 come first and the scaled bound of 4 last.
    parameters.new_solution_callback = [&bounds](const Output& output) {
        bounds.push_back(output.bin_packing_bound);
    };
    const ConservativeScalesOutput output = conservative_scales(four_squares(Objective::BinPacking, 5), parameters);
    EXPECT_EQ(output.bin_packing_bound, 4);
    ASSERT_GE(bounds.size(), 2U);
    EXPECT_EQ(bounds.front(), 2);
    EXPECT_EQ(bounds.back(), 4);

    // The bound of 4 becomes a verdict here: 3 bins are too few, while with 4 bins it proves
    // nothing.
    const ConservativeScalesOutput feasibility =
        conservative_scales(four_squares(Objective::Feasibility, 3), quiet());
    EXPECT_TRUE(feasibility.is_proven_infeasible);
    const ConservativeScalesOutput enough = conservative_scales(four_squares(Objective::Feasibility, 4), quiet());
    EXPECT_FALSE(enough.is_proven_infeasible);
}

TEST(ConservativeScales, ScalesAndFallback)
{
    // Sizes 6, 6, 3 in 10: 6 + 3 fits, 6 + 6 does not.
    const std::vector<Length> sizes = {6, 6, 3, 11};
    opttools::Timer timer;
    // With equal weights the best scale is 10, 10, 0, because raising the third entry by t takes t
    // from both of the others.
    const std::vector<double> scale = conservative_scale(sizes, 10, {1, 1, 1, 1}, columngeneration::SolverName::CLP,
                                                         OptimizationMode::NotAnytimeSequential, timer);
    ASSERT_EQ(scale.size(), 4U);
    EXPECT_NEAR(scale[0] + scale[2], 10, 1e-6);
    EXPECT_NEAR(scale[1] + scale[2], 10, 1e-6);
    EXPECT_DOUBLE_EQ(scale[3], 0);  // does not fit at all
    EXPECT_EQ(scaled_area_bound({10, 10}, {10, 10}, 100), 2);
    // 200 / 100 stays at 2, but 200.01 / 100 = 2.0001 is above 2 by more than the tolerance of
    // 1e-6 and rounds up to 3.
    EXPECT_EQ(scaled_area_bound({10, 10}, {10, 10.001}, 100), 3);

    // A timer that has ended: the sizes themselves.
    opttools::Timer ended;
    // The length 11 exceeds the capacity, so it becomes 0 even in the fallback.
    ended.time_limit = 0;
    EXPECT_EQ(conservative_scale(sizes, 10, {1, 1, 1, 1}, columngeneration::SolverName::CLP,
                                 OptimizationMode::NotAnytimeSequential, ended),
              (std::vector<double>{6, 6, 3, 0}));
}

TEST(ConservativeScales, RefusesOtherInstancesWithTheBareSignature)
{
    // In turn: an unsupported objective, two bin types, and items that may turn.
    for (const Instance& instance : {four_squares(Objective::Knapsack, 1), four_squares(Objective::BinPacking, 2, true, 2),
                                     four_squares(Objective::BinPacking, 2, false)}) {
        const std::string message = testing::message_of([&] { conservative_scales(instance, quiet()); });
        EXPECT_NE(message.find("conservative_scales"), std::string::npos) << message;
        EXPECT_EQ(testing::text_after_signature(message), "") << message;
    }
}

}  // namespace
}  // namespace packing::rectangle
