/*
 * Holds the AVX2 overlap sum to a scalar model that adds in the same order, then checks its early
 * exit and its refusal of mismatched arrays. Poles go through PoleArrays on the vector side and
 * stay plain circles on the scalar side. Each test skips itself on a processor without AVX2, where
 * the vector form must not be called.
 */
#include "tivver/quantify/simd/overlap_proxy_simd.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

#include "tivver/quantify/overlap_proxy.hpp"

namespace tivver::quantify {
namespace {

std::vector<geometry::Circle> random_poles(std::mt19937& random, std::size_t count) {
  std::uniform_real_distribution<float> position(-5.0f, 5.0f);
  std::uniform_real_distribution<float> radius(0.05f, 2.0f);
  std::vector<geometry::Circle> poles;
  for (std::size_t i = 0; i < count; ++i) {
    // Braced initialisers are evaluated left to right, so x, y and radius take their draws in a
    // fixed order.
    poles.push_back({{position(random), position(random)}, radius(random)});
  }
  return poles;
}

// The four-lane grouping written out in scalar code: the vector form must match it bit for bit.
float grouped_sum(const std::vector<geometry::Circle>& outer,
                  const std::vector<geometry::Circle>& candidate, float epsilon) {
  float sum = 0.0f;
  for (const geometry::Circle& q : outer) {
    std::size_t k = 0;
    // Adding 4 to k, rather than taking 4 from the unsigned size, keeps the test right for fewer
    // than four poles, where the subtraction would wrap round.
    for (; k + 4 <= candidate.size(); k += 4) {
      float group = pole_overlap_term(q, candidate[k], epsilon);
      group += pole_overlap_term(q, candidate[k + 1], epsilon);
      group += pole_overlap_term(q, candidate[k + 2], epsilon);
      group += pole_overlap_term(q, candidate[k + 3], epsilon);
      sum += group;
    }
    // The tail joins the running sum directly; collecting it in a group first could round
    // differently and break the exact match.
    for (; k < candidate.size(); ++k) sum += pole_overlap_term(q, candidate[k], epsilon);
  }
  return sum;
}

TEST(OverlapProxySimd, MatchesTheFourLaneGroupingExactly) {
  if (!avx2_supported()) GTEST_SKIP() << "the processor has no AVX2";
  std::mt19937 random(11);
  PoleArrays arrays;
  // Every tail length after the groups of eight and four.
  for (std::size_t n_candidate = 0; n_candidate <= 19; ++n_candidate) {
    for (int round = 0; round < 20; ++round) {
      const auto outer = random_poles(random, 1 + round % 7);
      const auto candidate = random_poles(random, n_candidate);
      arrays.assign(candidate);
      const float epsilon = 0.03f + 0.01f * static_cast<float>(round);
      float sum = 0.0f;
      // No finite sum exceeds an infinite budget, so every outer pole is added and the full sums
      // can be compared.
      EXPECT_FALSE(pole_overlap_sum_exceeds_avx2(outer, arrays, epsilon,
                                                 std::numeric_limits<float>::infinity(), sum));
      EXPECT_EQ(sum, grouped_sum(outer, candidate, epsilon)) << n_candidate << " " << round;
    }
  }
}

TEST(OverlapProxySimd, StopsAfterTheOuterPoleThatPassesTheBudget) {
  if (!avx2_supported()) GTEST_SKIP() << "the processor has no AVX2";
  // Three identical outer poles each adding the same amount t.
  const std::vector<geometry::Circle> outer(3, geometry::Circle{{0, 0}, 1.0f});
  PoleArrays arrays;
  // Five poles make one full group and a tail of one, so both paths add to the sum.
  const std::vector<geometry::Circle> candidate(5, geometry::Circle{{0.5f, 0}, 1.0f});
  arrays.assign(candidate);
  float one_pole = 0.0f;
  pole_overlap_sum_exceeds_avx2({outer.data(), 1}, arrays, 0.02f,
                                std::numeric_limits<float>::infinity(), one_pole);
  ASSERT_GT(one_pole, 0.0f);

  float sum = 0.0f;
  // Each term is depth 1.5 times radius 1, so t = 5 x 1.5 = 7.5. The budget of 11.25 lets the
  // first pole pass and is exceeded at 15 after the second; 26.25 further down is above the full
  // 22.5.
  EXPECT_TRUE(pole_overlap_sum_exceeds_avx2(outer, arrays, 0.02f, 1.5f * one_pole, sum));
  EXPECT_EQ(sum, one_pole + one_pole);  // stopped after the second pole
  sum = 0.0f;
  EXPECT_FALSE(pole_overlap_sum_exceeds_avx2(outer, arrays, 0.02f, 3.5f * one_pole, sum));
}

TEST(OverlapProxySimdDeathTest, UnequalArraysAreFatal) {
  if (!avx2_supported()) GTEST_SKIP() << "the processor has no AVX2";
  PoleArrays arrays;
  // Filled by hand because assign gives all three arrays the same length; size() looks at x alone
  // and would not reveal the difference.
  arrays.x = {1, 2};
  arrays.y = {1};
  arrays.r = {1, 2};
  const std::vector<geometry::Circle> outer(1, geometry::Circle{{0, 0}, 1.0f});
  float sum = 0.0f;
  EXPECT_EXIT(pole_overlap_sum_exceeds_avx2(outer, arrays, 0.1f, 1.0f, sum),
              ::testing::ExitedWithCode(101), "candidate pole arrays differ in length");
}

}  // namespace
}  // namespace tivver::quantify
