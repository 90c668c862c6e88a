#pragma once

#include <array>
#include <cstdint>

namespace tivver {

// One stop rule of pole generation: once the poles cover more than `coverage_threshold` of
// the shape, generation stops at `pole_count` poles.
struct PoleLimit {
  std::uint64_t pole_count = 0;
  float coverage_threshold = 0.0f;

  bool operator==(const PoleLimit&) const = default;
};

// Settings of one fail-fast surrogate. Compared field by field to tell whether a stored
// surrogate was made with the settings in force.
struct SPSurrogateConfig {
  std::array<PoleLimit, 3> pole_limits{};
  std::uint64_t fail_fast_pier_count = 0;  // 0 adds no piers
  float fail_fast_pole_area_ratio = 0.0f;  // must lie in [0.0, 1.0]

  bool operator==(const SPSurrogateConfig&) const = default;
};

// Settings of the collision detection engine of every layout, and of the items' surrogates.
struct CDEConfig {
  SPSurrogateConfig surrogate_config;
  std::uint8_t quadtree_depth = 0;          // levels below the root each have one less
  std::uint8_t partial_edge_threshold = 0;  // handed unchanged to every quadtree node

  bool operator==(const CDEConfig&) const = default;
};

inline constexpr SPSurrogateConfig kDefaultSPSurrogateConfig{
    .pole_limits = {{{64, 0.0f}, {16, 0.8f}, {8, 0.9f}}},
    .fail_fast_pier_count = 0,
    .fail_fast_pole_area_ratio = 0.5f,
};

inline constexpr CDEConfig kDefaultCDEConfig{
    .surrogate_config = kDefaultSPSurrogateConfig,
    .quadtree_depth = 4,
    .partial_edge_threshold = 64,
};

}  // namespace tivver
