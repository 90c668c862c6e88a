#pragma once

#include "tivver/io/ext_instance.hpp"

#include <cstdint>
#include <vector>

// A solution as the engine's JSON documents carry it.
namespace tivver {

// Rotation (degrees, counter-clockwise about the shape's own origin) then translation.
struct ExtTransformation {
  float rotation = 0.0f;
  ExtPoint translation;

  bool operator==(const ExtTransformation&) const = default;
};

struct ExtPlacedItem {
  std::uint64_t item_id = 0;  // the `id` of an ExtItem
  ExtTransformation transformation;

  bool operator==(const ExtPlacedItem&) const = default;
};

struct ExtLayout {
  std::uint64_t container_id = 0;
  std::vector<ExtPlacedItem> placed_items;
  float density = 0.0f;

  bool operator==(const ExtLayout&) const = default;
};

struct ExtSPSolution {
  float strip_width = 0.0f;
  ExtLayout layout;
  float density = 0.0f;
  std::uint64_t run_time_sec = 0;

  bool operator==(const ExtSPSolution&) const = default;
};

// The output and warm-start document: the instance's fields followed by the solution.
struct ExtSPOutput {
  ExtSPInstance instance;
  ExtSPSolution solution;

  bool operator==(const ExtSPOutput&) const = default;
};

}  // namespace tivver
