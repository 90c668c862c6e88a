/*
 * Feeds tables of texts to the parsers for unsigned integers, positive counts and floats, and
 * compares the whole returned optional. A refusal is an empty optional, so refusing a valid text
 * fails a row just as a wrong number does.
 */
#include "tivver/app/number_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tivver {
namespace {

TEST(ParseU64Text, TakesDigitsWithAnOptionalPlus) {
  struct Case {
    std::string_view text;
    std::optional<std::uint64_t> value;
  };
  // The largest value is 2^64 - 1, and the text one above it must be refused, not wrapped to 0.
  const Case cases[] = {
      {"0", 0},
      {"+7", 7},
      {"007", 7},
      {"18446744073709551615", 18446744073709551615ULL},
      {"18446744073709551616", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-1", std::nullopt},
      {"-0", std::nullopt},
      {"1.5", std::nullopt},
      {"1e3", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"++1", std::nullopt},
      {"0x10", std::nullopt},
      {"abc", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_u64_text(c.text), c.value) << c.text;
}

TEST(ParsePositiveCount, RefusesZero) {
  EXPECT_EQ(parse_positive_count("+4"), std::optional<std::size_t>{4});
  EXPECT_EQ(parse_positive_count("32"), std::optional<std::size_t>{32});
  // "+0" is well formed and refused only for its value; the other rows after "0" are not valid
  // numbers.
  for (std::string_view text : {"0", "+0", "", "+", "-", "-2", "4x"}) {
    EXPECT_FALSE(parse_positive_count(text)) << text;
  }
}

TEST(ParseF32Text, ReadsDecimalFloatingPoint) {
  struct Case {
    std::string_view text;
    std::optional<float> value;
  };
  const Case cases[] = {
      {"0.25", 0.25f},        {"+1.5e1", 15.0f},     {"-2", -2.0f},           {".5", 0.5f},
      {"5.", 5.0f},           {"1E-3", 1e-3f},       {"0.1", 0.1f},           {"1e-50", 0.0f},
      {"1e39", std::nullopt}, {"abc", std::nullopt}, {"", std::nullopt},      {"+", std::nullopt},
      {"+-1", std::nullopt},  {"1,5", std::nullopt}, {"0x1p3", std::nullopt}, {" 1", std::nullopt},
  };
  // Overflow and underflow differ: 1e39 exceeds the largest float and is refused, while 1e-50 lies
  // below the smallest and reads as 0.
  for (const auto& c : cases) EXPECT_EQ(parse_f32_text(c.text), c.value) << c.text;
  // Forms the caller refuses are read as what they are.
  EXPECT_TRUE(std::isinf(*parse_f32_text("inf")));
  // NaN is unequal even to itself, so a table row compared with EXPECT_EQ could not check it.
  EXPECT_TRUE(std::isnan(*parse_f32_text("nan")));
}

}  // namespace
}  // namespace tivver
