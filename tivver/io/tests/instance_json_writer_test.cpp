/*
 * Checks the JSON writer for a strip layout in three ways: against a fixed text, by reading its
 * own output back, and through the external program jq. The fixed-text and jq tests share one
 * sample record and one expected text, which have to change together. The round-trip tests use the
 * sample once more and then 20,000 float values compared bit by bit. Reader and writer belong to
 * the same program, so an error they share would show only in the fixed-text and jq tests.
 */
#include "tivver/io/instance_json.hpp"

#include "tivver/util/tests/run_child.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <fstream>
#include <limits>
#include <random>

namespace tivver {
namespace {

// Builds the record whose exact text is kSampleText. Each of the four items has a different shape
// type, and fractions such as 12.25 and 90.5 are exact in binary, so their shortest text is plain.
// The space after \x01 matters, because a hex escape swallows every hex digit that follows it.
ExtSPOutput sample_output() {
  ExtSPOutput output;
  output.instance.name = "demo \"quoted\"\n\x01 Вивіска";
  output.instance.strip_height = 10;
  output.instance.items.push_back(
      ExtItem{0, std::nullopt, ExtRectangle{0, 0, 10, 5}, std::nullopt, 2});
  // A demand of 0 is still written, and a minimum quality that is set appears as the bare number 3
  // where the other items have null.
  output.instance.items.push_back(ExtItem{1, std::vector<float>{0, 90.5f},
                                          ExtSimplePolygon{{{0, 0}, {4, 0}, {0, 3}}},
                                          std::size_t{3}, 0});
  // An empty orientation list has to stay distinct from an absent one: this item gets [] where
  // item 0 gets null. Its empty inner list is written as [] too.
  output.instance.items.push_back(
      ExtItem{2, std::vector<float>{}, ExtPolygon{{{0, 0}, {1, 0}, {1, 1}}, {}}, std::nullopt, 1});
  output.instance.items.push_back(
      ExtItem{3, std::nullopt,
              ExtMultiPolygon{{ExtPolygon{{{0, 0}, {8, 0}, {8, 8}}, {{{1, 1}, {2, 1}, {2, 2}}}}}},
              std::nullopt, 1});
  output.solution.strip_width = 12.25f;
  output.solution.layout.container_id = 0;
  output.solution.layout.placed_items.push_back(
      ExtPlacedItem{1, ExtTransformation{90, {1.5f, -2}}});
  output.solution.layout.density = 0.5f;
  // JSON has no NaN, so the expected text has null here, while the layout's own density next to it
  // stays 0.5.
  output.solution.density = std::numeric_limits<float>::quiet_NaN();
  output.solution.run_time_sec = 7;
  return output;
}

constexpr std::string_view kSampleText = R"({
  "name": "demo \"quoted\"\n\u0001 Вивіска",
  "items": [
    {
      "id": 0,
      "allowed_orientations": null,
      "shape": {
        "type": "rectangle",
        "data": {
          "x_min": 0,
          "y_min": 0,
          "width": 10,
          "height": 5
        }
      },
      "min_quality": null,
      "demand": 2
    },
    {
      "id": 1,
      "allowed_orientations": [
        0,
        90.5
      ],
      "shape": {
        "type": "simple_polygon",
        "data": [
          [
            0,
            0
          ],
          [
            4,
            0
          ],
          [
            0,
            3
          ]
        ]
      },
      "min_quality": 3,
      "demand": 0
    },
    {
      "id": 2,
      "allowed_orientations": [],
      "shape": {
        "type": "polygon",
        "data": {
          "outer": [
            [
              0,
              0
            ],
            [
              1,
              0
            ],
            [
              1,
              1
            ]
          ],
          "inner": []
        }
      },
      "min_quality": null,
      "demand": 1
    },
    {
      "id": 3,
      "allowed_orientations": null,
      "shape": {
        "type": "multi_polygon",
        "data": [
          {
            "outer": [
              [
                0,
                0
              ],
              [
                8,
                0
              ],
              [
                8,
                8
              ]
            ],
            "inner": [
              [
                [
                  1,
                  1
                ],
                [
                  2,
                  1
                ],
                [
                  2,
                  2
                ]
              ]
            ]
          }
        ]
      },
      "min_quality": null,
      "demand": 1
    }
  ],
  "strip_height": 10,
  "solution": {
    "strip_width": 12.25,
    "layout": {
      "container_id": 0,
      "placed_items": [
        {
          "item_id": 1,
          "transformation": {
            "rotation": 90,
            "translation": [
              1.5,
              -2
            ]
          }
        }
      ],
      "density": 0.5
    },
    "density": null,
    "run_time_sec": 7
  }
})";

TEST(WriteExtOutput, WritesThePrettyLayoutInRecordOrder) {
  EXPECT_EQ(write_ext_output(sample_output()), kSampleText);
}

TEST(WriteExtOutput, ReadsBackToTheSameRecords) {
  ExtSPOutput output = sample_output();
  output.solution.density = 0.75f;  // NaN is written as null, which no float field takes
  const auto read = read_ext_output(write_ext_output(output));
  ASSERT_TRUE(read.has_value()) << read.error();
  EXPECT_EQ(*read, output);
}

TEST(WriteExtOutput, EverySinglePrecisionValueSurvivesTheRoundTrip) {
  // The fixed seed gives the same values on every run, so a failure can be repeated.
  std::mt19937 random(7);
  std::vector<float> values = {0.1f,
                               -0.0f,
                               1e-7f,
                               3.4028235e38f,
                               -3.4028235e38f,
                               std::numeric_limits<float>::denorm_min(),
                               std::numeric_limits<float>::min(),
                               16777217.0f,
                               123456.789f};
  while (values.size() < 20000) {
    // The generator's result type may be wider than 32 bits and bit_cast needs equal sizes, hence
    // the cast. Random bits, unlike a range of numbers, spread the samples over all exponents,
    // subnormals included.
    const float value = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
    // Infinities and NaN have no JSON number. Only kept values count towards the loop's limit, so
    // the list ends at exactly 20,000.
    if (std::isfinite(value)) values.push_back(value);
  }
  ExtSPOutput output;
  output.instance.name = "floats";
  ExtSimplePolygon polygon;
  // Consecutive values become one point, so 20,000 values give 10,000 points; the bound i + 1
  // keeps an odd count from reading past the end.
  for (std::size_t i = 0; i + 1 < values.size(); i += 2)
    polygon.points.push_back({values[i], values[i + 1]});
  output.instance.items.push_back(ExtItem{0, values, polygon, std::nullopt, 1});

  const auto read = read_ext_output(write_ext_output(output));
  ASSERT_TRUE(read.has_value()) << read.error();
  const auto& back = *read->instance.items[0].allowed_orientations;
  ASSERT_EQ(back.size(), values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Comparing bits catches a lost sign of zero, since -0.0f == 0.0f is true.
    ASSERT_EQ(std::bit_cast<std::uint32_t>(back[i]), std::bit_cast<std::uint32_t>(values[i]))
        << values[i];
  }
}

// jq, an independent JSON tool, agrees on the document's keys, nulls and layout.
TEST(WriteExtOutput, JqReadsTheSameDocument) {
  const auto jq = std::filesystem::path("/usr/bin/jq");
  if (!std::filesystem::exists(jq)) GTEST_SKIP() << "jq is not installed";
  testing::TempDir folder;
  const auto path = folder.path / "final_demo.json";
  {
    // The inner scope closes the stream, so the whole document is on disk before jq opens it.
    std::ofstream out(path, std::ios::binary);
    write_ext_output(sample_output(), out);
  }
  const auto query = [&](const std::string& filter) {
    // With -e, jq exits with 0 only when its last output is neither false nor null, so a filter
    // that ends in a comparison reports its answer through the exit code.
    return testing::run_child({jq.string(), "-e", filter, path.string()});
  };
  // keys_unsorted lists keys in document order, where keys would sort them, so a change in the
  // order of written fields fails here.
  const auto key_order =
      query(R"([keys_unsorted, (.items[0] | keys_unsorted), (.items[0].shape | keys_unsorted),
      (.items[0].shape.data | keys_unsorted), (.items[2].shape.data | keys_unsorted),
      (.solution | keys_unsorted), (.solution.layout | keys_unsorted),
      (.solution.layout.placed_items[0] | keys_unsorted),
      (.solution.layout.placed_items[0].transformation | keys_unsorted)] ==
      [["name", "items", "strip_height", "solution"],
       ["id", "allowed_orientations", "shape", "min_quality", "demand"], ["type", "data"],
       ["x_min", "y_min", "width", "height"], ["outer", "inner"],
       ["strip_width", "layout", "density", "run_time_sec"], ["container_id", "placed_items", "density"],
       ["item_id", "transformation"], ["rotation", "translation"]])");
  EXPECT_EQ(key_order.exit_code, 0) << key_order.out << key_order.err;

  const auto values =
      query(R"(.items[0].allowed_orientations == null and .items[0].min_quality == null
      and .items[2].allowed_orientations == [] and .items[2].shape.data.inner == []
      and .solution.density == null and .name == "demo \"quoted\"\n\u0001 Вивіска"
      and .solution.layout.placed_items[0].transformation.translation == [1.5, -2])");
  EXPECT_EQ(values.exit_code, 0) << values.out << values.err;

  // jq's own two-blank layout is ours plus its final line feed.
  const auto pretty = testing::run_child({jq.string(), "--indent", "2", ".", path.string()});
  ASSERT_EQ(pretty.exit_code, 0) << pretty.err;
  EXPECT_EQ(pretty.out, std::string(kSampleText) + "\n");
}

}  // namespace
}  // namespace tivver
