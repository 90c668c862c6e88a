// The left-bottom fill of every benchmark instance, imported as the engine imports it, written
// as the engine's output document and checked by the independent feasibility checker
// (bench/strip/check_feasible.py: shapely's exact overlap areas, strip bounds, demands and
// orientations); a second fill with the same seed must repeat every placement.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "../../util/tests/run_child.hpp"
#include "tivver/io/export_solution.hpp"
#include "tivver/io/import_instance.hpp"
#include "tivver/io/instance_json.hpp"
#include "tivver/optimizer/engine_config.hpp"
#include "tivver/optimizer/lbf.hpp"

namespace tivver::optimizer {
namespace {

// Without the environment variable this is the current folder, so the test must then be started
// from the source folder to find the check script.
std::filesystem::path source_folder() {
  const char* source = std::getenv("BRENNHOLT_SOURCE_DIR");
  return source ? source : ".";
}

std::filesystem::path strip_folder() {
  if (const char* data = std::getenv("BRENNHOLT_BENCH_DATA")) {
    return std::filesystem::path(data) / "strip";
  }
  return source_folder() / ".." / "shared" / "bench-data" / "strip";
}

// Runs while the test suite is being instantiated, before any test body, so the environment
// variables must be set when the program starts. A missing folder gives an empty list, not an
// error.
std::vector<std::string> instance_names() {
  std::vector<std::string> names;
  if (!std::filesystem::is_directory(strip_folder())) return names;
  for (const auto& entry : std::filesystem::directory_iterator(strip_folder())) {
    if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
  }
  // Directory iteration has no fixed order; sorting keeps the order of the tests stable.
  std::sort(names.begin(), names.end());
  return names;
}

// The engine's import settings without command-line options.
ImportSettings default_import_settings() {
  const EngineConfig& config = kDefaultEngineConfig;
  return {config.cde, config.poly_simplification_tolerance, std::nullopt,
          config.narrow_concavity_cutoff, config.narrow_concavity_max_area};
}

struct Placement {
  std::uint64_t item_id;
  geometry::DTransformation dt;
  friend bool operator==(const Placement&, const Placement&) = default;
};

// The result follows the iteration order of the placed items, so comparing two lists compares the
// order of placement as well as the positions.
std::vector<Placement> placements(const layout::SPProblem& problem) {
  std::vector<Placement> result;
  problem.layout().placed_items().for_each(
      [&](layout::PlacedItemKey, const layout::PlacedItem& p) { result.push_back({p.item_id, p.dt}); });
  return result;
}

class LbfBenchInstance : public ::testing::TestWithParam<std::string> {};

TEST_P(LbfBenchInstance, FillIsFeasibleAndRepeatsWithTheSeed) {
  std::ifstream stream(strip_folder() / (GetParam() + ".json"));
  ASSERT_TRUE(stream);
  std::stringstream text;
  text << stream.rdbuf();
  auto document = read_ext_instance(text.str());
  ASSERT_TRUE(document) << document.error();
  auto instance = import_instance(*document, default_import_settings());
  ASSERT_TRUE(instance) << instance.error();

  // Each call begins with an empty problem and a new generator seeded with 7, so two fills share
  // no state that could make them differ or agree by accident.
  const auto fill = [&] {
    return *lbf_construct(*instance, layout::SPProblem(*instance), Xoshiro256PlusPlus::from_seed(7),
                          kLbfSampleConfig);
  };
  const layout::SPProblem filled = fill();
  EXPECT_EQ(placements(fill()), placements(filled));

  const testing::TempDir folder;
  const std::filesystem::path written = folder.path / ("final_" + GetParam() + ".json");
  {
    // The inner block destroys the stream, which flushes and closes the file, before the script
    // reads it.
    std::ofstream out(written);
    write_ext_output({*document, export_solution(*instance, filled.save_solution(), {})}, out);
  }
  const testing::ChildResult check = testing::run_child(
      {"/usr/bin/python3", (source_folder() / "bench" / "strip" / "check_feasible.py").string(),
       written.string()});
  // The exit code is the verdict; the script's output goes into the failure message, and on to
  // standard output either way.
  EXPECT_EQ(check.exit_code, 0) << check.out << check.err;
  std::cout << check.out;
}

// The file stem becomes the test's name, so it may hold only characters that GoogleTest accepts
// there.
INSTANTIATE_TEST_SUITE_P(Strip, LbfBenchInstance, ::testing::ValuesIn(instance_names()),
                         [](const ::testing::TestParamInfo<std::string>& param) { return param.param; });
// GoogleTest reports a parameterized suite without parameters as a failure; this permits it when
// the data folder is absent.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(LbfBenchInstance);

}  // namespace
}  // namespace tivver::optimizer
