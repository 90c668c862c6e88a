#include "tivver/io/separate_placements.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "io_fixtures.hpp"

namespace tivver {
namespace {

using testing::ext_instance;
using testing::polygon_item;

// The value a reader in double precision takes from the text written for `value`.
double read_back(float value) {
  char digits[32];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  double read = 0;
  std::from_chars(digits, end, read);
  return read;
}

ExtSPSolution solution(float strip_width, std::vector<ExtPlacedItem> placed) {
  ExtSPSolution result;
  result.strip_width = strip_width;
  result.layout.placed_items = std::move(placed);
  result.layout.density = 0.5f;
  result.density = 0.5f;
  return result;
}

ExtPlacedItem at(std::uint64_t item, float x, float y, float degrees = 0.0f) {
  return ExtPlacedItem{item, ExtTransformation{degrees, ExtPoint{x, y}}};
}

// The x-interval a 10-wide rectangle at rotation 0 covers, as a reader takes it.
std::pair<double, double> span_of(const ExtPlacedItem& placed) {
  const double x = read_back(placed.transformation.translation.x);
  return {x, x + 10.0};
}

float float_step(float value) {
  return std::nextafter(value, std::numeric_limits<float>::infinity()) - value;
}

// Copies along parallel edges at coordinates near 4,000: a sliver of half a millimetre's
// thousandth moves one copy by a few float steps; touching, in either turn, moves nothing.
TEST(SeparatePlacements, MovesOneItemOfEachPairThatSharesArea) {
  const ExtItem square{0, std::nullopt, ExtRectangle{0, 0, 10, 10}, std::nullopt, 2};
  const ExtItem triangle = polygon_item(0, {{0, 0}, {10, 0}, {0, 10}}, 2);
  struct Case {
    const char* name;
    const ExtItem* item;
    ExtPlacedItem first, second;
    std::size_t pairs;
  };
  const Case cases[] = {
      {"overlapping by 5e-4", &square, at(0, 4000, 5), at(0, 4009.9995f, 5), 1},
      {"touching", &square, at(0, 4000, 5), at(0, 4010, 5), 0},
      {"a half-turned twin across the long side, touching", &triangle, at(0, 4000, 4000),
       at(0, 4010, 4010, 180), 0},
      {"a half-turned twin across the long side, 5e-4 into it", &triangle, at(0, 4000, 4000),
       at(0, 4009.9995f, 4010, 180), 1},
  };
  for (const Case& c : cases) {
    const ExtSPInstance instance = ext_instance({*c.item}, 5000.0f);
    ExtSPSolution answer = solution(4100, {c.first, c.second});
    const PlacementSeparation result = separate_placements(instance, answer);
    EXPECT_EQ(result.overlapping_pairs, c.pairs) << c.name;
    EXPECT_EQ(result.moved_items, c.pairs) << c.name;
    EXPECT_EQ(result.items_moved_to_end, 0u) << c.name;
    EXPECT_LE(result.largest_move, kMaxSeparationSteps * float_step(4096.0f)) << c.name;
    EXPECT_EQ(answer.strip_width, 4100.0f) << c.name;
    const auto& placed = answer.layout.placed_items;
    EXPECT_TRUE(placed[0] == c.first || placed[1] == c.second) << c.name << ": only one moves";
    if (c.pairs == 0) {
      EXPECT_TRUE(placed[0] == c.first && placed[1] == c.second) << c.name;
    }
    // A second look finds nothing left to separate.
    EXPECT_EQ(separate_placements(instance, answer).overlapping_pairs, 0u) << c.name;
  }
  // The squares end side by side as a reader poses them.
  ExtSPSolution answer = solution(4100, {at(0, 4000, 5), at(0, 4009.9995f, 5)});
  separate_placements(ext_instance({square}, 5000.0f), answer);
  EXPECT_LE(span_of(answer.layout.placed_items[0]).second, span_of(answer.layout.placed_items[1]).first);
}

// Three squares in a row fill a strip of their height, the middle one a thousandth into each
// neighbour: no item can leave within a few float steps without leaving the strip, so the
// middle one goes past the end, the strip grows to hold it and the densities follow.
TEST(SeparatePlacements, AnItemWithNoFreePlaceNearbyMovesPastTheEnd) {
  const ExtSPInstance instance =
      ext_instance({ExtItem{0, std::nullopt, ExtRectangle{0, 0, 10, 10}, std::nullopt, 3}}, 10.0f);
  ExtSPSolution answer = solution(29.998f, {at(0, 0, 0), at(0, 9.999f, 0), at(0, 19.998f, 0)});
  const PlacementSeparation result = separate_placements(instance, answer);
  EXPECT_EQ(result.overlapping_pairs, 2u);
  EXPECT_EQ(result.moved_items, 0u);
  EXPECT_EQ(result.items_moved_to_end, 1u);
  const auto& placed = answer.layout.placed_items;
  EXPECT_EQ(placed[0], at(0, 0, 0));
  EXPECT_EQ(placed[2], at(0, 19.998f, 0));
  EXPECT_GT(span_of(placed[1]).first, 29.998);
  EXPECT_EQ(placed[1].transformation.translation.y, 0.0f);
  EXPECT_GE(read_back(answer.strip_width), span_of(placed[1]).second);
  EXPECT_LT(answer.strip_width, 40.001f);
  EXPECT_FLOAT_EQ(answer.density, 0.5f * 29.998f / answer.strip_width);
  EXPECT_FLOAT_EQ(answer.layout.density, answer.density);
}

}  // namespace
}  // namespace tivver
