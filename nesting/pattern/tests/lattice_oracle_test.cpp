// Lattices learned on letter-like parts, disks, L shapes and random blobs at several gaps,
// checked by tests/lattice_oracle.py against its own dilation (numpy and scipy).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sys/wait.h>

#include "nesting/pattern/lattice_learning.hpp"
#include "nesting/pattern/tests/pattern_fixtures.hpp"

namespace brennholt::pattern {
namespace {

using testing::Bitmap;

// Without the environment variable the script is looked up from the working directory, which then
// has to be the source root.
std::filesystem::path checker_script() {
  const char* source = std::getenv("BRENNHOLT_SOURCE_DIR");
  return std::filesystem::path(source ? source : ".") / "nesting/pattern/tests/lattice_oracle.py";
}

// Writes all learned lattices to one JSON file, lets the Python checker judge them in a single run
// and turns its exit code into pass, skip or failure.
TEST(LatticeOracle, NoTwoCopiesOfALearnedLatticeComeCloserThanTheGap) {
  if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  struct Part {
    std::string name;
    Bitmap bitmap;
  };
  std::vector<Part> parts = {{"ell", testing::ell(14, 18, 4)}, {"disk", testing::disk(15)},
                             {"letter C", testing::letter_c(20, 5)}, {"bar", testing::filled(9, 3)}};
  // The fixed seed keeps the four blobs the same from run to run.
  std::mt19937 random(20250101);
  for (int n = 0; n < 4; ++n) parts.push_back({"blob " + std::to_string(n), testing::random_bitmap(random, 14)});

  const StopFlag running{false};
  nlohmann::json cases = nlohmann::json::array();
  std::size_t lattices = 0;
  for (const Part& part : parts)
    for (const std::size_t gap : {0u, 1u, 3u}) {
      auto result = learn_patterns(testing::learn_request(part.bitmap, gap), running, {});
      ASSERT_TRUE(result) << part.name << ": " << result.error();
      nlohmann::json vectors = nlohmann::json::array();
      // Each lattice becomes four numbers, v1 before v2 and dx before dy.
      for (const auto& p : result->macro_patterns) vectors.push_back({p.v1.dx, p.v1.dy, p.v2.dx, p.v2.dy});
      lattices += vectors.size();
      cases.push_back({{"name", part.name}, {"w", part.bitmap.w}, {"h", part.bitmap.h}, {"r", gap},
                       {"mask", part.bitmap.cells}, {"lattices", vectors}});
    }
  // Eight parts at three gaps make 24 cases; the floor of 100 lattices keeps the checker from
  // passing on almost nothing.
  ASSERT_GT(lattices, 100u);

  const auto folder = std::filesystem::path(::testing::TempDir()) / "brennholt-lattice-oracle";
  std::filesystem::create_directories(folder);
  const auto cases_file = folder / "cases.json", report_file = folder / "report.txt";
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the checker opens the file.
  std::ofstream(cases_file) << cases.dump();
  // The quotes keep paths with spaces whole. The error stream is redirected after the output, so
  // both land in the report.
  const std::string command = "/usr/bin/python3 '" + checker_script().string() + "' '" + cases_file.string() +
                              "' > '" + report_file.string() + "' 2>&1";
  const int status = std::system(command.c_str());
  std::ifstream report_stream(report_file);
  const std::string report((std::istreambuf_iterator<char>(report_stream)), std::istreambuf_iterator<char>());
  // The exit code has a meaning only after a normal exit, so this check must come before the two
  // that read it.
  ASSERT_TRUE(WIFEXITED(status)) << report;
  // Exit code 77 means a missing Python module, which skips the test instead of failing it.
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "numpy or scipy is not installed for /usr/bin/python3";
  EXPECT_EQ(WEXITSTATUS(status), 0) << report;
}

}  // namespace
}  // namespace brennholt::pattern
