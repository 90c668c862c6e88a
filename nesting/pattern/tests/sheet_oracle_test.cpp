// Sheets laid out by the layout command at 0°, 90° and 30°, after a refit of a turned lattice
// and after compaction, checked by tests/sheet_oracle.py: every copy on the sheet and, where
// the copies stand whole pixels apart, no two closer than the gap (its own dilation, scipy).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sys/wait.h>

#include "records/record_writer.hpp"
#include "nesting/pattern/lattice_learning.hpp"
#include "nesting/pattern/pattern_compact.hpp"
#include "nesting/pattern/pattern_layout.hpp"
#include "nesting/pattern/pattern_raster_variants.hpp"
#include "nesting/pattern/tests/pattern_fixtures.hpp"

namespace brennholt::pattern {
namespace {

using testing::Bitmap;

// The same gap and sheet size go to the layout and to the checker, so both judge the same sheet.
constexpr std::int32_t kGap = 2;
constexpr double kSheetW = 260, kSheetH = 170;

// The script is looked up under BRENNHOLT_SOURCE_DIR, or under the working directory when the
// variable is not set.
std::filesystem::path checker_script() {
  const char* source = std::getenv("BRENNHOLT_SOURCE_DIR");
  return std::filesystem::path(source ? source : ".") / "nesting/pattern/tests/sheet_oracle.py";
}

// Positive degrees turn the x axis towards the y axis: (1, 0) at 90 degrees becomes (0, 1), apart
// from a rounding error of about 6e-17 in the cosine.
models::StrictPoint turn(models::pattern::Vector v, double degrees) {
  const double a = degrees * 3.141592653589793 / 180, c = std::cos(a), s = std::sin(a);
  return {c * v.dx - s * v.dy, s * v.dx + c * v.dy};
}

// A layout of the part turned by `degrees`, with raster variants when the layout needs them.
LayoutRequest layout_request(const Bitmap& part, const models::pattern::Pattern& lattice, double degrees) {
  // The raster has to be turned by the same angle as the vectors below, because the basis takes
  // its box size from it.
  const Bitmap turned = degrees == 90 ? testing::quarter_turn(part) : testing::turned(part, degrees);
  LayoutRequest r;
  r.angle = degrees;
  r.fit.part_w = part.w;
  r.fit.part_h = part.h;
  r.fit.family_count = 10000;
  r.fit.sheet_w = kSheetW;
  r.fit.sheet_h = kSheetH;
  r.fit.v1 = turn(lattice.v1, degrees);
  r.fit.v2 = turn(lattice.v2, degrees);
  r.fit.basis = {{0, 0, degrees, static_cast<double>(turned.w), static_cast<double>(turned.h), std::nullopt}};
  r.fit.phase_grid = 4;
  // A lattice close to the axes at an angle that is not a quarter turn also gets its raster; the
  // small drift in the test below aims at this case.
  if (is_near_axis(r.fit.v1, r.fit.v2) && !is_quarter_turn(degrees)) r.variants = {testing::raw_variant(turned, kGap)};
  return r;
}

nlohmann::json variant_json(const Bitmap& raster) {
  // The rows come from the same preparation step that the search uses. They are written as text
  // and parsed again so that they sit in the case as nested JSON and not as a quoted string.
  std::vector<Variant> prepared = {testing::raw_variant(raster, kGap)};
  const StopFlag running{false};
  EXPECT_TRUE(prepare_pattern_rasters(prepared, running));
  return {{"w", raster.w}, {"h", raster.h}, {"x", 0}, {"y", 0},
          {"rows", nlohmann::json::parse(models::write_json(prepared[0].solid))}};
}

nlohmann::json sheet_case(std::string name, const Bitmap& raster, const std::vector<std::array<double, 2>>& centres,
                          bool check_gap) {
  // Starting from an explicit array keeps an empty sheet as [] in the file; a default value would
  // be written as null.
  nlohmann::json copies = nlohmann::json::array();
  for (const auto& [cx, cy] : centres) copies.push_back({{"cx", cx}, {"cy", cy}, {"variant", 0}});
  return {{"name", name}, {"sheetW", kSheetW}, {"sheetH", kSheetH}, {"gap", kGap}, {"checkGap", check_gap},
          {"variants", {variant_json(raster)}}, {"copies", copies}};
}

std::vector<std::array<double, 2>> centres_of(const LayoutResult& layout) {
  std::vector<std::array<double, 2>> centres;
  for (const auto& p : layout.placed) centres.push_back({p.cx, p.cy});
  return centres;
}

TEST(SheetOracle, CopiesLieOnTheSheetAndKeepTheGap) {
  if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  const StopFlag running{false};
  const Bitmap part = testing::letter_c(24, 6);
  auto learned = learn_patterns(testing::learn_request(part, kGap), running, {});
  // The check for an empty list must come first, since the largest element is dereferenced
  // straight away. The reference then points into learned, which lives until the end of the test.
  ASSERT_TRUE(learned && !learned->macro_patterns.empty());
  const models::pattern::Pattern& lattice = *std::max_element(
      learned->macro_patterns.begin(), learned->macro_patterns.end(),
      [](const auto& a, const auto& b) { return a.density < b.density; });

  nlohmann::json cases = nlohmann::json::array();
  const auto lay = [&](double degrees) {
    auto layout = run_pattern_layout(layout_request(part, lattice, degrees), running);
    EXPECT_TRUE(layout) << layout.error();
    // A sheet with few copies would pass the checker almost by default, so each layout must hold
    // more than 20.
    EXPECT_GT(layout->count, 20u);
    return *layout;
  };
  // Kept in a variable because compaction starts again from this unturned layout.
  const LayoutResult flat = lay(0);
  cases.push_back(sheet_case("0 degrees", part, centres_of(flat), true));
  cases.push_back(sheet_case("90 degrees", testing::quarter_turn(part), centres_of(lay(90)), true));
  // Lattice vectors turned by 30 degrees do not generally end on whole pixels, so only the
  // position on the sheet is checked here.
  cases.push_back(sheet_case("30 degrees", testing::turned(part, 30), centres_of(lay(30)), false));

  // A turn that leaves the first vector a little off its axis: refitted to whole pixels.
  const double drift = 1 - std::atan2(lattice.v1.dy, lattice.v1.dx) * 180 / 3.141592653589793;
  // If the first vector stands at angle t, turning it by 1 - t leaves it at 1 degree: with t = 26
  // the turn is -25.
  const LayoutResult refitted = lay(drift);
  EXPECT_TRUE(refitted.refit_applied);
  // The gap check is switched on only if all four components are whole. Should the refit miss
  // that, the expectation below fails while the checker can still test the sheet bounds.
  const bool whole = [&] {
    for (double c : {refitted.fit_v1.x, refitted.fit_v1.y, refitted.fit_v2.x, refitted.fit_v2.y})
      if (c != std::floor(c)) return false;
    return true;
  }();
  EXPECT_TRUE(whole);
  cases.push_back(sheet_case("refitted", testing::turned(part, drift), centres_of(refitted), whole));

  CompactRequest compaction{{}, {testing::raw_variant(part, kGap)}, kGap, true};
  // Each item names raster 0, the unturned part. That is correct only because the positions come
  // from the 0 degree layout.
  for (const auto& p : flat.placed)
    compaction.items.push_back({p.x, p.y, p.cx, p.cy, static_cast<double>(part.w), static_cast<double>(part.h), {}, 0});
  auto compacted = compact_pattern_layout(std::move(compaction), running);
  ASSERT_TRUE(compacted) << compacted.error();
  EXPECT_GT(compacted->edge_rows_shifted, 0u);  // rows moved: the check sees copies that were slid
  std::vector<std::array<double, 2>> moved;
  for (const auto& it : compacted->placed) moved.push_back({it.cx, it.cy});
  cases.push_back(sheet_case("compacted", part, moved, true));

  const auto folder = std::filesystem::path(::testing::TempDir()) / "brennholt-sheet-oracle";
  std::filesystem::create_directories(folder);
  const auto cases_file = folder / "cases.json", report_file = folder / "report.txt";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the script opens it.
  std::ofstream(cases_file) << cases.dump();
  // Quotes keep paths with spaces in one piece, and error output goes into the report too, so a
  // Python traceback shows up in the failure message.
  const std::string command = "/usr/bin/python3 '" + checker_script().string() + "' '" + cases_file.string() +
                              "' > '" + report_file.string() + "' 2>&1";
  // The result is a wait status and not an exit code, so it has to go through the macros below.
  const int status = std::system(command.c_str());
  std::ifstream report_stream(report_file);
  const std::string report((std::istreambuf_iterator<char>(report_stream)), std::istreambuf_iterator<char>());
  ASSERT_TRUE(WIFEXITED(status)) << report;
  // Exit code 77 is the usual sign for a skipped test; the script uses it when its libraries are
  // absent.
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "numpy or scipy is not installed for /usr/bin/python3";
  EXPECT_EQ(WEXITSTATUS(status), 0) << report;
}

}  // namespace
}  // namespace brennholt::pattern
