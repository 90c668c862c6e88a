/*
 * Reads the item outlines of all JSON files in a folder chosen through the environment into one
 * flat list. A folder that is not there gives an empty list, but a file that does not parse or
 * lacks an expected key throws.
 */
#include "bench_polygons.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

namespace tivver::geometry::testing {

namespace {

std::filesystem::path strip_folder() {
  if (const char* data = std::getenv("BRENNHOLT_BENCH_DATA")) {
    return std::filesystem::path(data) / "strip";
  }
  const char* source = std::getenv("BRENNHOLT_SOURCE_DIR");
  // Without either variable the path is relative to the working directory.
  const std::filesystem::path root = source ? source : ".";
  return root / ".." / "shared" / "bench-data" / "strip";
}

}  // namespace

std::vector<BenchPolygon> load_bench_polygons() {
  const std::filesystem::path folder = strip_folder();
  std::vector<BenchPolygon> polygons;
  if (!std::filesystem::is_directory(folder)) return polygons;

  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() == ".json") files.push_back(entry.path());
  }
  // Directory iteration has no specified order; sorting keeps the list the same from run to run,
  // and with it the random numbers a test draws per outline.
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    std::ifstream stream(file);
    const nlohmann::json instance = nlohmann::json::parse(stream);
    for (const auto& item : instance.at("items")) {
      BenchPolygon polygon;
      polygon.name = file.stem().string() + "#" + std::to_string(item.at("id").get<int>());
      for (const auto& xy : item.at("shape").at("data")) {
        polygon.points.push_back({xy.at(0).get<float>(), xy.at(1).get<float>()});
      }
      // The files close their rings; the polygons here do not.
      if (polygon.points.size() > 1 && polygon.points.front() == polygon.points.back()) {
        // Only an exact repeat is removed, and the size check keeps a lone point, which is its own
        // front and back.
        polygon.points.pop_back();
      }
      polygons.push_back(std::move(polygon));
    }
  }
  return polygons;
}

}  // namespace tivver::geometry::testing
