#pragma once
// Item outlines of the strip-packing benchmark instances, as test data for the property tests.

#include <string>
#include <vector>

#include "tivver/geometry/point.hpp"

namespace tivver::geometry::testing {

struct BenchPolygon {
  std::string name;  // instance and item id, for failure messages
  std::vector<Point> points;
};

// Reads every instance of the benchmark folder (BRENNHOLT_BENCH_DATA, or the shared
// bench-data folder beside the source tree). Empty when the folder is not there.
std::vector<BenchPolygon> load_bench_polygons();

}  // namespace tivver::geometry::testing
