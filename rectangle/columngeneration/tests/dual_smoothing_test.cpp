#include "rectangle/columngeneration/detail/dual_smoothing.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace columngeneration::detail {
namespace {

// Rows 0 and 2 are kept; row 1 was dropped and must stay 0.
const std::vector<std::int64_t> kKeptRows{0, 2};

TEST(ColumnGenerationDualSmoothing, WentgesWeightFallsByOneMinusAlphaPerAttempt)
{
    ColumnGenerationParameters parameters;
    parameters.static_wentges_smoothing_parameter = 0.8;
    DualSmoothing smoothing(parameters, kKeptRows, 3);
    const std::vector<double> duals{1, 7, 2};
    smoothing.start_pricing_step();
    const std::vector<double> betas{0.8 - 1e-6, 0.6 - 1e-6, 0.4 - 1e-6, 0.2 - 1e-6, 0};
    for (std::size_t attempt = 1; attempt <= betas.size(); ++attempt) {
        const SmoothingUsed used = smoothing.compute_separation_point(duals, 1, static_cast<std::int64_t>(attempt));
        EXPECT_NEAR(used.beta, betas[attempt - 1], 1e-12) << attempt;
        EXPECT_EQ(used.at_duals(), attempt == betas.size());
        // The stability centre is still zero: the point is the duals scaled by 1 - β.
        EXPECT_NEAR(smoothing.separation_point()[0], (1 - used.beta) * 1, 1e-12);
        EXPECT_NEAR(smoothing.separation_point()[2], (1 - used.beta) * 2, 1e-12);
        EXPECT_EQ(smoothing.separation_point()[1], 0);
    }

    ColumnGenerationParameters no_smoothing;
    DualSmoothing plain(no_smoothing, kKeptRows, 3);
    const SmoothingUsed used = plain.compute_separation_point(duals, 1, 1);
    EXPECT_EQ(used.beta, 0);
    EXPECT_EQ(used.rho, 0);
    EXPECT_EQ(plain.separation_point(), (std::vector<double>{1, 0, 2}));
}

TEST(ColumnGenerationDualSmoothing, SubgradientAndSelfAdjustment)
{
    ColumnGenerationParameters parameters;
    parameters.static_wentges_smoothing_parameter = 0.95;
    parameters.self_adjusting_wentges_smoothing = true;
    DualSmoothing smoothing(parameters, kKeptRows, 3);
    const std::vector<double> lower{2, -1};
    const std::vector<double> upper{5, 0};

    // Separation point equal to the stability centre (both zero): α stays.
    smoothing.update({1, 0, 1}, {0, 9, 3}, lower, upper);
    EXPECT_EQ(smoothing.subgradient(), (std::vector<double>{2, 0, -3}));
    EXPECT_EQ(smoothing.alpha(), 0.95);

    // Duals against the subgradient (s < 0): α grows, but never beyond 0.99.
    for (int round = 0; round < 40; ++round) {
        smoothing.start_pricing_step();
        smoothing.compute_separation_point({-1, 0, 1}, 2, 1);
        smoothing.update({-1, 0, 1}, {0, 9, 3}, lower, upper);
    }
    EXPECT_NEAR(smoothing.alpha(), 0.99, 1e-12);

    // Duals along the subgradient (s > 0): α falls by 0.1, never below 0.
    for (int round = 0; round < 20; ++round) {
        smoothing.start_pricing_step();
        smoothing.compute_separation_point({10, 0, -10}, 2, 1);
        smoothing.update({10, 0, -10}, {0, 9, 3}, lower, upper);
    }
    EXPECT_EQ(smoothing.alpha(), 0);
}

TEST(ColumnGenerationDualSmoothing, DirectionalSmoothingFollowsTheSubgradient)
{
    ColumnGenerationParameters parameters;
    parameters.automatic_directional_smoothing = true;
    DualSmoothing smoothing(parameters, kKeptRows, 3);
    // Subgradient (1, 0) on the kept rows.
    smoothing.update({0, 0, 0}, {0, 0, 0}, {1, -1}, {5, 0});
    ASSERT_EQ(smoothing.subgradient(), (std::vector<double>{1, 0, 0}));

    // Duals at an angle above 90 degrees from the subgradient: ρ = 0, the point is the duals.
    SmoothingUsed used = smoothing.compute_separation_point({-1, 0, 1}, 2, 1);
    EXPECT_TRUE(used.directional);
    EXPECT_EQ(used.rho, 0);
    EXPECT_TRUE(used.at_duals());
    EXPECT_NEAR(smoothing.separation_point()[0], -1, 1e-12);
    EXPECT_NEAR(smoothing.separation_point()[2], 1, 1e-12);

    // At 45 degrees: ρ = cos 45°, and the point keeps the distance of the duals from the centre.
    used = smoothing.compute_separation_point({1, 0, 1}, 2, 1);
    EXPECT_NEAR(used.rho, std::sqrt(0.5), 1e-12);
    const std::vector<double>& point = smoothing.separation_point();
    EXPECT_NEAR(std::hypot(point[0], point[2]), std::sqrt(2.0), 1e-12);
    EXPECT_GT(point[0], point[2]);  // turned towards the subgradient

    // Later attempts use Wentges smoothing alone.
    EXPECT_FALSE(smoothing.compute_separation_point({1, 0, 1}, 2, 2).directional);
}

}  // namespace
}  // namespace columngeneration::detail
