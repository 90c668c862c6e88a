#pragma once
// Small layouts of square items for the optimiser's tests, quick separator settings, and
// views of a layout that the tests compare.

#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../../quantify/tests/placement_fixtures.hpp"
#include "tivver/io/svg_exporter.hpp"
#include "tivver/layout/sp_problem.hpp"
#include "tivver/optimizer/engine_config.hpp"

namespace tivver::optimizer::testing {

// A separator that gives up soon, with few samples: enough to separate a handful of items.
inline SeparatorConfig quick_separator(std::uint64_t n_workers = 2) {
  return {LogLevel::info, 20, 2, n_workers, {20, 10, 2}};
}

// Writes nothing: no destination is set.
inline SvgExporter no_drawings() { return {}; }

// `count` items of side x side (one item type, fixed orientation) in a strip of the given size.
inline layout::SPInstance squares(std::uint64_t count, float side, float height, float width,
                                  layout::AllowedOrientations orientations = {}) {
  return tivver::testing::instance({{tivver::testing::box_item(0, side, side, orientations), count}},
                                   tivver::testing::strip(height, width));
}

// A problem of the instance with one copy of item `ids[i]` at each centre (rotation 0).
inline layout::SPProblem placed(const layout::SPInstance& instance,
                                const std::vector<std::pair<std::uint64_t, geometry::Point>>& items) {
  layout::SPProblem problem(instance);
  for (const auto& [id, centre] : items) {
    problem.place_item(id, geometry::DTransformation::create(0.0f, centre));
  }
  return problem;
}

struct Placement {
  std::uint64_t item_id = 0;
  geometry::DTransformation dt;
  friend bool operator==(const Placement&, const Placement&) = default;
};

// In slot order.
inline std::vector<Placement> placements(const layout::LayoutSnapshot& snapshot) {
  std::vector<Placement> result;
  snapshot.placed_items.for_each([&](layout::PlacedItemKey, const layout::PlacedItem& p) {
    result.push_back({p.item_id, p.dt});
  });
  return result;
}
inline std::vector<Placement> placements(const layout::SPProblem& problem) {
  return placements(problem.save_solution().layout_snapshot);
}

// The captured log's lines ("info [SEP] ...") that start with the prefix after the level.
inline std::vector<std::string> lines_with(const std::string& log, const std::string& prefix) {
  std::vector<std::string> result;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    const std::size_t blank = line.find(' ');
    if (blank != std::string::npos && line.compare(blank + 1, prefix.size(), prefix) == 0) {
      result.push_back(line);
    }
  }
  return result;
}

}  // namespace tivver::optimizer::testing
