/*
 * Checks the text pieces that signatures are made of: rounded numbers, 32-bit FNV-1a hashes and
 * the smallest rotation of a token list, plus the work budget that the rotation search draws on.
 * Signatures are compared as text, so the expected strings are exact down to the sign of zero.
 */
#include "nesting/pattern/signature_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace brennholt::pattern {
namespace {

TEST(SignatureText, Numbers) {
  struct Case {
    double value;
    std::string_view text;
  };
  // Halves round up, so -1.5 gives -1, and -0.5 gives 0 without a minus sign. Large values are
  // written out in full, never with an exponent.
  const Case cases[] = {{0.5, "1"},  {-0.5, "0"},   {-0.0, "0"},  {-1.5, "-1"}, {41.9999, "42"}, {2.5, "3"},
                        {-2.5, "-2"}, {-0.4, "0"},  {12, "12"},   {1e22, "10000000000000000000000"},
                        {std::numeric_limits<double>::infinity(), "inf"}, {-std::numeric_limits<double>::infinity(), "-inf"},
                        {std::numeric_limits<double>::quiet_NaN(), "NaN"}};
  for (const Case& c : cases) EXPECT_EQ(quantum_text(c.value), c.text) << c.value;
  // Both results fit the absolute length divided by the second argument, times 5: 10 / 1 × 5 = 50
  // and 10 / 2 × 5 = 25.
  EXPECT_EQ(length_text(10, 1), "50");
  EXPECT_EQ(length_text(-10, 2), "25");
  EXPECT_EQ(angle_text({1, 0}, {0, 1}), "90");
  EXPECT_EQ(angle_text({0, 1}, {1, 0}), "-90");
}

TEST(SignatureText, Hashes) {
  EXPECT_EQ(fnv1a_utf16_hex(""), "811c9dc5");
  EXPECT_EQ(fnv1a_utf16_hex("a"), "e40c292c");
  EXPECT_EQ(fnv1a_utf16_hex("\u00e9"), "6c0b6c44");        // one UTF-16 unit above a byte
  EXPECT_EQ(fnv1a_utf16_hex("\U0001F600"), "cb31c4b8");    // a surrogate pair, high unit first
  EXPECT_EQ(fnv1a_utf16_hex("L:50"), "e047a5f6");
  const std::uint8_t bytes[] = {2, 0, 1, 0, 1, 0, 1, 0};
  // The seed 2166136261 is the 32-bit FNV offset basis, passed in by the caller here.
  EXPECT_EQ(hex8(fnv1a_bytes(2166136261u, bytes)), "8477fc56");
}

TEST(SignatureText, RotationsAndBudget) {
  StopFlag stop{false};
  FamilyBudget budget(stop);
  const std::vector<std::string> tokens = {"b", "a", "c"};
  // The rotations are b;a;c, a;c;b and c;b;a. The charge fits tokens times characters: 3 × 3 = 9,
  // then 1 × 4 more for "only".
  EXPECT_EQ(*min_rotation_text(tokens, budget), "a;c;b");
  EXPECT_EQ(budget.work, 9u);
  EXPECT_EQ(*min_rotation_text(std::vector<std::string>{"only"}, budget), "only");
  EXPECT_EQ(budget.work, 13u);
  EXPECT_EQ(*min_rotation_text(std::vector<std::string>{}, budget), "");
  EXPECT_EQ(budget.work, 13u);

  budget.work = 0;
  // Reaching the limit exactly is allowed; one unit more is refused.
  EXPECT_TRUE(charge_family_budget(budget, kFamilyWorkLimit));
  EXPECT_EQ(charge_family_budget(budget, 1).error(), kFamilyWorkExceeded);
  EXPECT_EQ(charge_family_budget(budget, std::numeric_limits<std::uint64_t>::max()).error(), kFamilyWorkExceeded);
  EXPECT_EQ(budget.work, std::numeric_limits<std::uint64_t>::max());  // saturated
  budget.work = 0;
  // The budget was built before the flag went up, so it must watch the caller's flag and not a
  // copy. Even a charge of 0 notices it.
  stop = true;
  EXPECT_EQ(charge_family_budget(budget, 0).error(), kPatternStopped);
  EXPECT_EQ(check_family_budget(budget).error(), kPatternStopped);
}

}  // namespace
}  // namespace brennholt::pattern
