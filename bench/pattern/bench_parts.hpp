#pragma once
// The parts the pattern benchmarks learn on: the letters of the raster benchmarks and four
// shapes whose densest lattice packings are known (square 1, hexagon 1, disk π/√12,
// triangle 2/3), as byte rasters.

#include <cstdint>
#include <string>
#include <vector>

#include "bench/pattern/lattice_reference.hpp"

namespace brennholt::bench {

struct BenchPart {
  std::string name;
  ReferenceRaster raster;
  double known_optimum = 0;  // 0: not known
};

inline constexpr int kLetterCount = 12;

BenchPart letter_part(int index, std::int32_t height);
BenchPart square_part(std::int32_t side);
BenchPart hexagon_part(std::int32_t height);
BenchPart disk_part(std::int32_t diameter);
BenchPart triangle_part(std::int32_t side);
// A regular pentagon, one vertex up; its densest double lattice (copies turned by 180°) packs (5 − √5)/3.
BenchPart pentagon_part(std::int32_t height);

}  // namespace brennholt::bench
