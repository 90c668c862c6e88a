/*
 * Pins the exact wording used in read errors, both the description of the value found and the
 * sentence built around it.
 */
#include "app/models/found_value.hpp"

#include <gtest/gtest.h>

namespace brennholt::models {
namespace {

TEST(FoundValue, NamesEachKindOfValue) {
  struct Case {
    const char* json;
    const char* found;
  };
  // The large integer is 2^64 - 1, the top of the unsigned 64-bit range, and must not turn into
  // floating point. An exponent alone makes a number floating point, so 1e3 prints as 1000.0.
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

TEST(FoundValue, ErrorTexts) {
  EXPECT_EQ(invalid_type("map", "a string"), "invalid type: map, expected a string");
  EXPECT_EQ(invalid_value("integer `-1`", "usize"), "invalid value: integer `-1`, expected usize");
  EXPECT_EQ(missing_field("jobId"), "missing field `jobId`");
}

}  // namespace
}  // namespace brennholt::models
