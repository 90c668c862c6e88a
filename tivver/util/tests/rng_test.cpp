/*
 * Pins the two generators to fixed number sequences, so that a change to their arithmetic or
 * seeding, which would alter what a given seed yields, shows up as a failed comparison.
 */
#include "tivver/util/rng.hpp"

#include <gtest/gtest.h>

#include <random>

namespace tivver {
namespace {

// Reference outputs of the published SplitMix64 and xoshiro256++ algorithms.
TEST(Rng, MatchesThePublishedGenerators) {
  SplitMix64 mixer{0};
  EXPECT_EQ(mixer.next(), 0xe220a8397b1dcdafULL);
  EXPECT_EQ(mixer.next(), 0x6e789e6aa1b965f4ULL);

  // The first output can be worked out by hand: the first and last state words add up to 5,
  // rotating that left by 23 bits gives 41943040, and adding the first word gives 41943041.
  Xoshiro256PlusPlus xoshiro({1, 2, 3, 4});
  const std::uint64_t expected[] = {41943041ULL,
                                    58720359ULL,
                                    3588806011781223ULL,
                                    3591011842654386ULL,
                                    9228616714210784205ULL,
                                    9973669472204895162ULL};
  for (auto value : expected) EXPECT_EQ(xoshiro.next(), value);
}

TEST(Rng, SeedingTakesTheFirstFourSplitMixOutputs) {
  const auto seeded = Xoshiro256PlusPlus::from_seed(42);
  const std::array<std::uint64_t, 4> expected = {13679457532755275413ULL, 2949826092126892291ULL,
                                                 5139283748462763858ULL, 6349198060258255764ULL};
  EXPECT_EQ(seeded.state(), expected);

  auto a = Xoshiro256PlusPlus::from_seed(42);
  auto b = Xoshiro256PlusPlus::from_seed(42);
  // ASSERT ends the test at the first mismatch instead of reporting up to a hundred.
  for (int i = 0; i < 100; ++i) ASSERT_EQ(a(), b());
  // Usable with the standard distributions.
  std::uniform_int_distribution<int> dice(1, 6);
  const int roll = dice(a);
  EXPECT_GE(roll, 1);
  EXPECT_LE(roll, 6);
}

TEST(Rng, FreshSeedsDiffer) { EXPECT_NE(fresh_seed(), fresh_seed()); }

}  // namespace
}  // namespace tivver
