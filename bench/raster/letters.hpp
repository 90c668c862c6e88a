#pragma once
// Letter-like parts for the raster benchmarks: capital letters drawn with round strokes,
// rasterised as run rows.

#include <cstdint>
#include <vector>

#include "records/run_rows.hpp"

namespace brennholt::bench {

struct Glyph {
  std::int32_t w = 0;
  std::int32_t h = 0;
  models::RunRows rows;
};

// Letter `index` (any number; the set repeats) `height` pixels high.
Glyph letter(int index, std::int32_t height);

std::int64_t material_pixels(const Glyph& glyph);

}  // namespace brennholt::bench
