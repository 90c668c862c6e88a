/*
 * Pins the JSON text written for the bridge to what the pages write themselves, for single
 * numbers, compact records and indented ones.
 */
#include "corel/bridge_json.hpp"

#include <gtest/gtest.h>

namespace brennholt::corel {
namespace {

TEST(BridgeJson, WritesNumbersAsThePagesDo) {
  // Each right-hand side is what the pages' JSON.stringify writes for the value.
  const std::pair<double, std::string> cases[] = {
      {0.05, "0.05"},
      {1e21, "1e+21"},
      {1e-7, "1e-7"},
      {123456789012345680000.0, "123456789012345680000"},
      {1.5e-7, "1.5e-7"},
      {0.000001, "0.000001"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {-2.5, "-2.5"},
      {100.0, "100"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1234.5678, "1234.5678"},
      {1e20, "100000000000000000000"},
      {123e-20, "1.23e-18"},
      {-0.0000012, "-0.0000012"},
      {-0.0, "0"},
  };
  // The form changes at fixed limits: 1e20 is written out in digits and 1e21 with an exponent,
  // 0.000001 stays plain and 1e-7 does not. Negative zero loses its sign, and 100.0 its fraction.
  for (const auto& [value, text] : cases) EXPECT_EQ(page_number_text(value), text) << text;
}

TEST(BridgeJson, KeepsThePagesCompactTextByteForByte) {
  const std::string page =
      R"({"protocol":"brennholt-transfer/0.7","transfer_id":"BH_1709820309042_k3x9q2a","width_mm":1234.5678,)"
      R"("precision_target_mm":0.05,"tiny":1e-7,"huge":1e+21,"count":3,"neg":-12,"ok":true,"none":null,)"
      R"("svg_xml":"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg>\t\\ é 😀 \u0001</svg>",)"
      R"("corel_safe":{"groups":0,"locks":0},"kinds":["svg","dxf"],"empty":{},"list":[]})";
  // Parsing into ordered_json keeps the members in their written order; the plain json type would
  // sort them and break the comparison. Letters beyond ASCII stay as they are, while control
  // characters stay escaped.
  EXPECT_EQ(compact_page_json(nlohmann::ordered_json::parse(page)), page);
}

TEST(BridgeJson, IndentsByTwoBlanksPerLevel) {
  const auto value = nlohmann::ordered_json::parse(R"({"session_id":"s1","placements":[{"x":1.5},[]],"meta":{}})");
  // Empty objects and lists stay on one line at any depth.
  EXPECT_EQ(indented_page_json(value),
            "{\n  \"session_id\": \"s1\",\n  \"placements\": [\n    {\n      \"x\": 1.5\n    },\n    []\n  ],\n"
            "  \"meta\": {}\n}");
  EXPECT_EQ(indented_page_json(nlohmann::ordered_json("text")), "\"text\"");
}

}  // namespace
}  // namespace brennholt::corel
