// Runs frame booleans for the comparison with independent implementations: reads a JSON
// array of {subject, clip, operation ("union" or "difference"), evenOdd} (polygons as lists
// of [x, y] in millimetres) on standard input and writes, per case, {polygons, nodeTotal}
// or {error} as one JSON array on standard output.

#include <atomic>
#include <iostream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "frames/frame_boolean.hpp"

namespace {

using namespace brennholt::frames;

Rings rings_of(const nlohmann::json& value) {
  Rings rings;
  for (const auto& polygon : value) {
    Ring& ring = rings.emplace_back();
    for (const auto& point : polygon) ring.push_back({point[0].get<double>(), point[1].get<double>()});
  }
  return rings;
}

}  // namespace

int main() {
  const std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  nlohmann::json answers = nlohmann::json::array();
  for (const auto& c : nlohmann::json::parse(input)) {
    std::atomic<bool> stop{false};
    FrameWorkBudget budget(stop);
    const auto operation = c.at("operation") == "union" ? BooleanOperation::union_of : BooleanOperation::difference;
    auto result = frame_boolean(rings_of(c.at("subject")), rings_of(c.at("clip")), operation, c.at("evenOdd"), budget);
    if (!result) {
      answers.push_back({{"error", result.error()}});
      continue;
    }
    nlohmann::json polygons = nlohmann::json::array();
    for (const Ring& ring : result->polygons) {
      nlohmann::json points = nlohmann::json::array();
      for (const Point& p : ring) points.push_back({p.x, p.y});
      polygons.push_back(points);
    }
    answers.push_back({{"polygons", polygons}, {"nodeTotal", result->node_total}});
  }
  std::cout << answers.dump() << '\n';
  return 0;
}
