// Random rasters through hole filling, dilation, part masks, mask components and the
// container erosion, checked against scipy.ndimage by tests/scipy_oracle.py.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>

#include "records/record_writer.hpp"
#include "nesting/raster/container_prepare.hpp"
#include "nesting/raster/host_occupancy.hpp"
#include "nesting/raster/mask_components.hpp"
#include "nesting/raster/part_masks.hpp"
#include "nesting/raster/raster_prepare.hpp"

namespace brennholt::raster {
namespace {

// This flag is never raised, so any error the code under test returns comes from its input and not
// from a stop.
const CancelFlag kRunning{false};

// The rows go through the project's own writer and are parsed back, so they sit in the case file
// as nested arrays instead of one quoted string.
nlohmann::json json_of(const RunRows& rows) { return nlohmann::json::parse(models::write_json(rows)); }

// Blobs and rings on a random background, so that holes, necks and corner contacts occur.
RunRows random_raster(std::mt19937& random, std::size_t w, std::size_t h) {
  // One byte per cell, row by row: cell (x, y) is at y * w + x, the layout that bitmap_to_runs is
  // given below.
  std::vector<std::uint8_t> cells(w * h, 0);
  // The density is drawn once per raster, between 0.05 and 0.6, so some rasters are nearly empty
  // and others are mostly connected.
  std::bernoulli_distribution noise(std::uniform_real_distribution<double>(0.05, 0.6)(random));
  for (auto& cell : cells) cell = noise(random) ? 1 : 0;
  // Both sides must be at least 1, because w - 1 on an unsigned zero would wrap to a huge upper
  // bound.
  std::uniform_int_distribution<std::size_t> column(0, w - 1), row(0, h - 1);
  for (int ring = 0; ring < 3; ++ring) {
    // The two corners come in any order, hence the min and max below. When they share a column or
    // a row, the ring shrinks to a line or a single pixel.
    const std::size_t x0 = column(random), y0 = row(random), x1 = column(random), y1 = row(random);
    for (std::size_t y = std::min(y0, y1); y <= std::max(y0, y1); ++y)
      for (std::size_t x = std::min(x0, x1); x <= std::max(x0, x1); ++x)
        if (y == y0 || y == y1 || x == x0 || x == x1) cells[y * w + x] = 1;
  }
  return *bitmap_to_runs(cells, w, h, kRunning);
}

// Without BRENNHOLT_SOURCE_DIR the path is relative to the working directory, so the test must
// then be started from the source root.
std::filesystem::path oracle_script() {
  const char* source = std::getenv("BRENNHOLT_SOURCE_DIR");
  return std::filesystem::path(source ? source : ".") / "nesting/raster/tests/scipy_oracle.py";
}

// All results are gathered into one JSON array and judged by a single Python run, since starting
// the interpreter for each case would be slow. A missing interpreter or missing scipy skips the
// test instead of failing it.
TEST(RasterOracle, AgreesWithScipyOnRandomRasters) {
  if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  // The fixed seed repeats the same cases on every run with one standard library. The
  // distributions may draw differently in another library, and an added or removed draw changes
  // every later case.
  std::mt19937 random(20240611);
  // Sides start at 1 so that rasters of a single row or column, where every pixel lies on the
  // border, are covered too.
  std::uniform_int_distribution<std::size_t> side(1, 48);
  std::uniform_int_distribution<std::int32_t> radius(0, 6);
  nlohmann::json cases = nlohmann::json::array();
  for (int n = 0; n < 160; ++n) {
    const std::size_t w = side(random), h = side(random);
    const std::int32_t r = radius(random);
    const RunRows source = random_raster(random, w, h);
    // These are the fields shared by every kind of case for this raster. Each kind below copies
    // them and adds its own parameters and result.
    nlohmann::json base_case = {{"w", w}, {"h", h}, {"r", r}, {"source", json_of(source)}};

    for (const bool keep : {false, true}) {
      auto prepared = prepare_part_raster(w, h, r, source, keep, kRunning);
      ASSERT_TRUE(prepared) << prepared.error();
      nlohmann::json c = base_case;
      c.update({{"kind", "prepare"},
                {"keepHoles", keep},
                {"base", json_of(prepared->base)},
                {"dilated", json_of(prepared->dilated)}});
      cases.push_back(c);
    }
    auto masks = build_part_masks({w, h, r, source}, kRunning);
    ASSERT_TRUE(masks) << masks.error();
    nlohmann::json masks_case = base_case;
    masks_case.update({{"kind", "masks"}, {"masks", nlohmann::json::parse(models::write_record(*masks))}});
    cases.push_back(masks_case);

    // The minimum area cycles through 0, 1, 2 and 3 with n instead of being drawn, so each value
    // gets 40 of the 160 rasters.
    const std::size_t min_area = static_cast<std::size_t>(n % 4);
    auto components = find_mask_components({w, h, min_area, source}, kRunning);
    ASSERT_TRUE(components) << components.error();
    nlohmann::json components_case = base_case;
    components_case.update({{"kind", "components"},
                            {"minArea", min_area},
                            {"components", nlohmann::json::parse(models::write_mask_components(*components))}});
    cases.push_back(components_case);

    // The same raster is now read as the allowed area of a container, so r takes pixels away from
    // it instead of adding them.
    auto container = prepare_container_raster({w, h, r, source});
    ASSERT_TRUE(container) << container.error();
    nlohmann::json container_case = base_case;
    container_case.update(
        {{"kind", "container"}, {"container", nlohmann::json::parse(models::write_record(*container))}});
    cases.push_back(container_case);
  }

  // Host occupancy: random rasters placed at random offsets, partly off the frame.
  for (int n = 0; n < 60; ++n) {
    const std::size_t w = side(random), h = side(random);
    models::host_occupancy::Request request{w, h, {}};
    // A count of 0 is possible, which covers a frame without placements.
    const int count = std::uniform_int_distribution<int>(0, 12)(random);
    // Placement sides reach at most 48 / 2 + 1 = 25 and frame sides at most 48, so offsets from
    // -20 to 50 give placements inside, across an edge and wholly outside the frame.
    std::uniform_int_distribution<std::int32_t> offset(-20, 50);
    for (int p = 0; p < count; ++p) {
      const std::size_t pw = side(random) / 2 + 1, ph = side(random) / 2 + 1;
      // The braces fix the evaluation order from left to right, so x is drawn before y and both
      // before the raster. Plain function arguments would leave that order open.
      request.placements.push_back({offset(random), offset(random), pw, ph, random_raster(random, pw, ph)});
    }
    auto rows = measure_host_occupancy(request, kRunning);
    ASSERT_TRUE(rows) << rows.error();
    nlohmann::json placements = nlohmann::json::array();
    for (const auto& p : request.placements)
      placements.push_back({{"x", p.x}, {"y", p.y}, {"w", p.w}, {"h", p.h}, {"source", json_of(p.source)}});
    cases.push_back({{"kind", "occupancy"},
                     {"w", w},
                     {"h", h},
                     {"placements", placements},
                     {"occupancy", nlohmann::json::parse(models::host_occupancy::write_occupancy(*rows))}});
  }

  const auto folder = std::filesystem::path(::testing::TempDir()) / "brennholt-raster-oracle";
  std::filesystem::create_directories(folder);
  const auto cases_file = folder / "cases.json";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before Python opens it.
  std::ofstream(cases_file) << cases.dump();
  const auto report_file = folder / "report.txt";
  // Quotes keep paths with spaces whole, and 2>&1 puts a Python traceback into the report as well.
  const std::string command = "/usr/bin/python3 '" + oracle_script().string() + "' '" + cases_file.string() + "' > '" +
                              report_file.string() + "' 2>&1";
  const int status = std::system(command.c_str());
  std::ifstream report_stream(report_file);
  const std::string report((std::istreambuf_iterator<char>(report_stream)), std::istreambuf_iterator<char>());
  // The exit code means something only after a normal exit, so this check has to come before
  // WEXITSTATUS is read.
  ASSERT_TRUE(WIFEXITED(status)) << report;
  // Exit code 77 is how the script says that scipy cannot be used; any other code but 0 is a
  // failure, with the report as its message.
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "scipy is not installed for /usr/bin/python3";
  EXPECT_EQ(WEXITSTATUS(status), 0) << report;
}

}  // namespace
}  // namespace brennholt::raster
