/*
 * Checks the wording of reader errors: how a found JSON value is named, and how that name is
 * joined with the expectation into a full message. The tests call the text functions directly,
 * without reading a record.
 */
#include "records/found_value.hpp"

#include <gtest/gtest.h>

namespace brennholt::models {
namespace {

TEST(FoundValue, NamesEachKindOfValue) {
  struct Case {
    const char* json;
    const char* found;
  };
  // A parsed value keeps its number but not its spelling, so 1e3 comes out as 1000.0. A whole
  // double keeps its `.0`, which tells it from an integer.
  const Case cases[] = {
      {"null", "null"},
      {"true", "boolean `true`"},
      {"-1", "integer `-1`"},
      {"18446744073709551615", "integer `18446744073709551615`"},
      {"3.0", "floating point `3.0`"},
      {"1e3", "floating point `1000.0`"},
      {"0.1", "floating point `0.1`"},
      {R"("a\"b")", R"(string "a\"b")"},
      {"[1]", "sequence"},
      {"{}", "map"},
  };
  for (const Case& c : cases) EXPECT_EQ(describe_found(nlohmann::json::parse(c.json)), c.found) << c.json;
}

TEST(FoundValue, NamesAnIntegerTooLargeForAnyIntegerKindAsAnInteger) {
  // Here the scalar carries its literal. Kind and number stay the same in both checks, so the
  // literal alone decides: plain digits are called an integer, an exponent makes it floating
  // point.
  JsonScalar value;
  value.kind = JsonScalar::Kind::floating;
  value.floating = 1e20;
  value.literal = "100000000000000000000";
  EXPECT_EQ(describe_found(value), "integer `100000000000000000000`");
  value.literal = "1e20";
  EXPECT_EQ(describe_found(value), "floating point `1e20`");
}

TEST(FoundValue, ErrorTexts) {
  EXPECT_EQ(invalid_type("map", "a string"), "invalid type: map, expected a string");
  EXPECT_EQ(invalid_value("integer `-1`", "usize"), "invalid value: integer `-1`, expected usize");
  EXPECT_EQ(invalid_length(3, "fewer elements in array"), "invalid length 3, expected fewer elements in array");
  EXPECT_EQ(missing_field("jobId"), "missing field `jobId`");
  // The wording depends on the count: one name stands alone, two are joined by "or", three become
  // a list after "one of".
  const std::string_view keys[] = {"a", "b", "c"};
  EXPECT_EQ(expected_names(std::span(keys, 1)), "`a`");
  EXPECT_EQ(expected_names(std::span(keys, 2)), "`a` or `b`");
  EXPECT_EQ(expected_names(keys), "one of `a`, `b`, `c`");
  EXPECT_EQ(unknown_field("z", "`x` or `y`"), "unknown field `z`, expected `x` or `y`");
  EXPECT_EQ(unknown_variant("m", "`a`"), "unknown variant `m`, expected `a`");
  // The inner message is appended unchanged after the command and argument names.
  EXPECT_EQ(invalid_argument("request", "native_tube_pack", "missing field `kerf`"),
            "invalid args `request` for command `native_tube_pack`: missing field `kerf`");
}

}  // namespace
}  // namespace brennholt::models
