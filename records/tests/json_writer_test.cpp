/*
 * Pins the exact text that the JSON writer gives for numbers, nesting, strings and embedded
 * values. A writer collects its calls into one text and places the commas itself, so the tests
 * make calls in document order and compare the whole result. The free function float_text is held
 * to the same number forms, except for NaN.
 */
#include "records/json_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "records/found_value.hpp"

namespace brennholt::models {
namespace {

TEST(JsonWriter, NumbersTakeTheirShortestRoundTripText) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {6000, "6000.0"},  {2, "2.0"},           {-0.5, "-0.5"},     {0.1, "0.1"},
      {1e20, "1e20"},    {1.5e-7, "1.5e-7"},   {-0.0, "-0.0"},     {123456.789, "123456.789"},
      {NAN, "null"},     {INFINITY, "null"},   {-INFINITY, "null"}, {5e-324, "5e-324"},
  };
  for (const Case& c : cases) {
    JsonWriter writer;
    writer.number(c.value);
    EXPECT_EQ(writer.text(), c.text);
    // JSON has no NaN or infinity, so those rows become null and have nothing to read back. For
    // -0.0 only the text check sees the sign, as -0.0 == 0.0.
    if (std::isfinite(c.value)) {
      EXPECT_EQ(std::strtod(writer.text().c_str(), nullptr), c.value) << c.text;
    }
  }
  JsonWriter writer;
  // The float must not be widened first: as a double, 0.1f would print as 0.10000000149011612.
  writer.number(0.1f);
  writer.unsigned_integer(std::numeric_limits<std::uint64_t>::max());
  writer.integer(std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(writer.text(), "0.1,18446744073709551615,-9223372036854775808");
}

TEST(JsonWriter, NestsWithCommasAndEscapesStrings) {
  JsonWriter writer;
  writer.begin_object();
  writer.key("a");
  writer.begin_array();
  writer.begin_array();
  writer.end_array();
  writer.null();
  writer.boolean(true);
  writer.end_array();
  writer.key("s\"k");
  writer.string("line\n\ttab \x01 \xC3\xA9 \xFF end");
  writer.key("j");
  writer.json(nlohmann::json::parse(R"({"x": [1.0, 2]})"));
  writer.end_object();
  EXPECT_EQ(writer.text(),
            "{\"a\":[[],null,true],\"s\\\"k\":\"line\\n\\ttab \\u0001 \xC3\xA9 \xEF\xBF\xBD end\",\"j\":{\"x\":[1.0,2]}}");
  // The output is JSON whatever the input bytes were.
  EXPECT_TRUE(nlohmann::json::accept(writer.text()));
}

TEST(FloatText, MatchesTheWrittenForm) {
  EXPECT_EQ(float_text(3.0), "3.0");
  EXPECT_EQ(float_text(1e3), "1000.0");
  EXPECT_EQ(float_text(1e21), "1e21");
  // Unlike JsonWriter::number, which writes null here.
  EXPECT_EQ(float_text(NAN), "NaN");
}

}  // namespace
}  // namespace brennholt::models
