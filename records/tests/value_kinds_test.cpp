/*
 * Pins which JSON values each kind accepts, the exact error text for the others and the C++ value
 * that results. Tables of cases compare the outcome string of a read, "ok" or the error, while
 * separate checks look at the values themselves. Kinds are picked from the C++ type, except for
 * the 64-bit unsigned ones, which the tests name as Usize or U64.
 */
#include "records/value_kinds.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "records/record_reader.hpp"
#include "records/tests/read_outcome.hpp"

namespace brennholt::models {
namespace {

using testing::Case;
using testing::read_outcome;

TEST(ValueKinds, NumbersAreCheckedByKindAndRange) {
  // Integer limits are tried together with the first number past them, such as 255 and 256 for u8.
  // 18446744073709551616 is 2^64 and fits no 64-bit integer, yet its error still says "integer"
  // and "invalid value", because it was written without fraction or exponent.
  const Case cases[] = {
      // Integer kinds take integers only: a fraction or exponent is a float even when whole.
      {read_outcome<std::size_t, Usize>("3"), "ok"},
      {read_outcome<std::size_t, Usize>("3.0"), "invalid type: floating point `3.0`, expected usize"},
      {read_outcome<std::size_t, Usize>("1e3"), "invalid type: floating point `1000.0`, expected usize"},
      {read_outcome<std::size_t, Usize>("-1"), "invalid value: integer `-1`, expected usize"},
      {read_outcome<std::size_t, Usize>("18446744073709551615"), "ok"},
      {read_outcome<std::size_t, Usize>("18446744073709551616"),
       "invalid value: integer `18446744073709551616`, expected usize"},
      {read_outcome<std::uint64_t, U64>("30.0"), "invalid type: floating point `30.0`, expected u64"},
      {read_outcome<std::uint64_t, U64>("-5"), "invalid value: integer `-5`, expected u64"},
      {read_outcome<std::uint32_t>("4294967295"), "ok"},
      {read_outcome<std::uint32_t>("4294967296"), "invalid value: integer `4294967296`, expected u32"},
      {read_outcome<std::uint8_t>("255"), "ok"},
      {read_outcome<std::uint8_t>("256"), "invalid value: integer `256`, expected u8"},
      {read_outcome<std::uint8_t>("1.0"), "invalid type: floating point `1.0`, expected u8"},
      {read_outcome<std::int64_t>("-9223372036854775808"), "ok"},
      {read_outcome<std::int64_t>("9223372036854775808"), "invalid value: integer `9223372036854775808`, expected i64"},
      {read_outcome<std::int64_t>("-9223372036854775809"),
       "invalid value: integer `-9223372036854775809`, expected i64"},
      {read_outcome<std::int64_t>("2.5"), "invalid type: floating point `2.5`, expected i64"},
      {read_outcome<std::int32_t>("-2147483648"), "ok"},
      {read_outcome<std::int32_t>("2147483648"), "invalid value: integer `2147483648`, expected i32"},
      {read_outcome<std::int32_t>("-0"), "ok"},
      // A float never refuses a number, but refuses everything else.
      {read_outcome<double>("7"), "ok"},
      {read_outcome<double>("18446744073709551616"), "ok"},
      {read_outcome<double>("\"7\""), "invalid type: string \"7\", expected f64"},
      {read_outcome<double>("null"), "invalid type: null, expected f64"},
      {read_outcome<double>("{}"), "invalid type: map, expected f64"},
      {read_outcome<double>("[7]"), "invalid type: sequence, expected f64"},
      {read_outcome<float>("true"), "invalid type: boolean `true`, expected f32"},
  };
  // EXPECT rather than ASSERT, so one run reports every case that differs.
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(ValueKinds, NumbersKeepTheirValue) {
  EXPECT_EQ(read_value<double>("7").value(), 7.0);
  EXPECT_EQ(read_value<double>("-0.1").value(), -0.1);
  EXPECT_EQ(read_value<std::int64_t>("-9223372036854775808").value(), std::numeric_limits<std::int64_t>::min());
  // 2^64 - 1 has no exact double, so equality here shows that the number never passes through
  // floating point on its way to the target.
  EXPECT_EQ((read_value<std::size_t, Usize>("18446744073709551615").value()),
            std::numeric_limits<std::size_t>::max());
  // float32 takes the nearest float, also beyond its range.
  EXPECT_EQ(read_value<float>("0.1").value(), 0.1f);
  EXPECT_EQ(read_value<float>("3").value(), 3.0f);
  // As a double this text lies slightly above FLT_MAX but less than half a step away, so it comes
  // down to FLT_MAX instead of going to infinity.
  EXPECT_EQ(read_value<float>("3.4028235e38").value(), FLT_MAX);
  EXPECT_TRUE(std::isinf(read_value<float>("1e39").value()));
  // Checks the sign only: the result is negative infinity, which a mix-up of the two signs would
  // turn positive.
  EXPECT_LT(read_value<float>("-1e39").value(), 0);
}

TEST(ValueKinds, TextsFlagsListsAndFixedArrays) {
  // Elements are checked as they arrive and the length only at the closing bracket, so `[1, "x"]`
  // reports the string. A null is refused by a plain list but accepted as an element when the
  // element type is optional.
  const Case cases[] = {
      {read_outcome<std::string>("\"a\\u00e9\""), "ok"},
      {read_outcome<std::string>("5"), "invalid type: integer `5`, expected a string"},
      {read_outcome<std::string>("null"), "invalid type: null, expected a string"},
      {read_outcome<bool>("1"), "invalid type: integer `1`, expected a boolean"},
      {read_outcome<std::vector<double>>("[]"), "ok"},
      {read_outcome<std::vector<double>>("[100, 250.5]"), "ok"},
      // The first element that fails ends the list.
      {read_outcome<std::vector<double>>("[1, \"x\", null]"), "invalid type: string \"x\", expected f64"},
      {read_outcome<std::vector<double>>("null"), "invalid type: null, expected a sequence"},
      {read_outcome<std::vector<double>>("{\"a\": 1}"), "invalid type: map, expected a sequence"},
      {read_outcome<std::array<double, 2>>("[1, 2]"), "ok"},
      {read_outcome<std::array<double, 2>>("[1]"), "invalid length 1, expected an array of length 2"},
      {read_outcome<std::array<double, 2>>("[1, 2, 3]"), "invalid length 3, expected fewer elements in array"},
      {read_outcome<std::array<double, 2>>("[1, \"x\"]"), "invalid type: string \"x\", expected f64"},
      // Elements past the end are counted, not read.
      {read_outcome<std::array<double, 2>>("[1, 2, \"x\", [true]]"),
       "invalid length 4, expected fewer elements in array"},
      {read_outcome<std::array<double, 4>>("5"), "invalid type: integer `5`, expected an array of length 4"},
      {read_outcome<std::optional<double>>("null"), "ok"},
      {read_outcome<std::optional<double>>("\"x\""), "invalid type: string \"x\", expected f64"},
      {read_outcome<std::vector<std::optional<double>>>("[null, 1]"), "ok"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
  EXPECT_EQ(read_value<std::string>(R"("a\"b\u00e9")").value(), "a\"b\xC3\xA9");
}

TEST(ValueKinds, JsonValuesAreHeldUnread) {
  // The key `a` occurs twice and the later value, 4, stays. The expected text lists the keys in
  // another order, which does not matter because nlohmann::json keeps its keys sorted.
  auto value = read_value<nlohmann::json>(R"({"b": [1, 2.5, "x", null, {"c": true}], "a": -3, "a": 4})");
  ASSERT_TRUE(value) << value.error();
  EXPECT_EQ(*value, nlohmann::json::parse(R"({"a": 4, "b": [1, 2.5, "x", null, {"c": true}]})"));
  // A null is a value of its own here and reads as JSON null, not as an error.
  EXPECT_TRUE(read_value<nlohmann::json>("null").value().is_null());
}

}  // namespace
}  // namespace brennholt::models
