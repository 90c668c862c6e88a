// Lattices of the relative-angle search (and, through the same writer, of the pipeline)
// checked by tests/angle_oracle.py, which turns the part by its own rule and paints a
// 7 × 7 block of cells against its own dilation.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sys/wait.h>

#include "nesting/pattern/pattern_angle.hpp"
#include "nesting/pattern/tests/angle_oracle.hpp"
#include "nesting/pattern/tests/pattern_fixtures.hpp"

namespace brennholt::pattern {
namespace {

using testing::Bitmap;

TEST(AngleOracle, NoTwoTurnedCopiesComeCloserThanTheGap) {
  if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  const StopFlag running{false};
  struct Part {
    std::string name;
    Bitmap bitmap;
  };
  const std::vector<Part> parts = {{"triangle", testing::triangle(16)}, {"ell", testing::ell(14, 18, 4)},
                                   {"letter C", testing::letter_c(18, 5)}};
  testing::OracleCases cases;
  for (const Part& part : parts)
    for (const std::size_t gap : {0u, 3u}) {
      AngleRequest r;
      r.w = static_cast<std::size_t>(part.bitmap.w);
      r.h = static_cast<std::size_t>(part.bitmap.h);
      r.mask = part.bitmap.cells;
      r.gap_px = gap;
      for (auto c : r.mask) r.area += c;
      r.rel_angles = {0, 90, 180};
      r.res_mm = 0.25;
      r.window_px = 100;
      r.trig = testing::trig_table();
      auto result = search_pattern_angles(r, running, {});
      ASSERT_TRUE(result) << part.name << ": " << result.error();
      cases.add(part.name, part.bitmap, gap, result->patterns);
    }
  ASSERT_GT(cases.lattices, 10u);
  const auto outcome = cases.run("brennholt-angle-oracle");
  if (outcome.skipped) GTEST_SKIP() << outcome.report;
  EXPECT_TRUE(outcome.passed) << outcome.report;
}

}  // namespace
}  // namespace brennholt::pattern
