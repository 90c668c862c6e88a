// Random layouts, point sets and rings through the gap audit, the convex hull and the
// polygon preflight, checked against shapely by tests/shapely_oracle.py.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <numbers>
#include <random>

#include "records/record_writer.hpp"
#include "nesting/raster/gap_audit.hpp"
#include "nesting/raster/polygon_preflight.hpp"
#include "nesting/raster/proxy_polygon.hpp"

namespace brennholt::raster {
namespace {

using models::PointPair;
using Points = std::vector<PointPair>;

// Constant and not raised, so none of the calls below can end early through a stop request.
const CancelFlag kRunning{false};

nlohmann::json json_of(const Points& points) {
  // Starting from an explicit array makes an empty point list come out as [] and not as null.
  nlohmann::json list = nlohmann::json::array();
  for (const PointPair& p : points) list.push_back({p.x, p.y});
  return list;
}

// A star-shaped ring around (cx, cy) with radii in [r0, r1]: always simple.
Points star(std::mt19937& random, double cx, double cy, double r0, double r1) {
  // At least five points put neighbouring directions at most 72 degrees apart. Each edge then
  // stays within its own wedge around the centre, so edges cannot cross whatever the radii. The
  // first point is not repeated at the end.
  const int n = std::uniform_int_distribution<int>(5, 40)(random);
  std::uniform_real_distribution<double> radius(r0, r1);
  Points ring;
  for (int i = 0; i < n; ++i) {
    const double angle = 2 * std::numbers::pi * i / n;
    const double r = radius(random);
    ring.push_back({cx + r * std::cos(angle), cy + r * std::sin(angle)});
  }
  return ring;
}

nlohmann::json audit_case(std::mt19937& random, int index) {
  models::gap_audit::Request request;
  request.target = std::uniform_real_distribution<double>(0, 5)(random);
  request.strip_height = 100;
  // Most layouts on a jittered grid of 12 mm cells (gaps of a few millimetres), every fourth
  // scattered freely (overlaps); every fourth from the second has parts nested in others.
  const bool scattered = index % 4 == 0, nested = index % 4 == 1;
  std::uniform_real_distribution<double> x(0, 120), y(0, 60), jitter(-1.5, 1.5), size(2, 4.5);
  const int parts = std::uniform_int_distribution<int>(2, 50)(random);
  for (int i = 0; i < parts; ++i) {
    // Ten cells to a row: part 13 is centred near (42, 18). Centres in neighbouring cells stay
    // more than 12 - 3 = 9 apart and radii stay below 4.5, so parts in different cells do not
    // overlap.
    const double cx = scattered ? x(random) : 6 + 12 * (i % 10) + jitter(random);
    const double cy = scattered ? y(random) : 6 + 12 * (i / 10) + jitter(random);
    const double r = size(random);
    // Root indices start at 1000 here and at 5000 for nested parts, so with at most 50 parts no
    // two are the same.
    request.placed.push_back({star(random, cx, cy, r * 0.6, r), static_cast<std::uint64_t>(1000 + i)});
    if (nested && i % 7 == 3)  // a part lying wholly inside the one before, touching nothing
      request.placed.push_back({star(random, cx, cy, r * 0.1, r * 0.5), static_cast<std::uint64_t>(5000 + i)});
  }
  auto answer = audit_layout_gaps(request, kRunning);
  EXPECT_TRUE(answer) << answer.error();
  nlohmann::json placed = nlohmann::json::array();
  for (const auto& p : request.placed) placed.push_back({{"points", json_of(p.points)}, {"rootIndex", p.root_index}});
  // The answer goes through its own record writer and is parsed back into the case. A failed audit
  // has been recorded above and leaves a default answer, so the remaining cases are still built.
  return {{"kind", "audit"},
          {"name", index},
          {"placed", placed},
          {"target", request.target},
          {"answer", nlohmann::json::parse(models::write_record(answer.value_or(models::gap_audit::GapAudit{})))}};
}

nlohmann::json hull_case(std::mt19937& random, int index) {
  // Every tenth set is long enough to be thinned before it is sorted.
  const int n = index % 10 < 2 ? 5000 : std::uniform_int_distribution<int>(1, 300)(random);
  Points points;
  const bool grid = index % 2 == 0;  // repeated and collinear points
  std::uniform_real_distribution<double> coordinate(-50, 50);
  // Seven by seven cells hold 49 different points, so a long grid set consists mostly of repeats.
  std::uniform_int_distribution<int> cell(0, 6);
  for (int i = 0; i < n; ++i)
    points.push_back(grid ? PointPair{static_cast<double>(cell(random)), static_cast<double>(cell(random))}
                          : PointPair{coordinate(random), coordinate(random)});
  auto hull = convex_hull(points, kRunning);
  EXPECT_TRUE(hull);
  return {{"kind", "hull"}, {"name", index}, {"points", json_of(points)}, {"hull", json_of(hull.value_or(Points{}))}};
}

nlohmann::json preflight_case(std::mt19937& random, int index) {
  Points ring;
  switch (index % 3) {
    case 0:
      ring = star(random, 0, 0, 1, 10);
      break;
    case 1: {  // random floats: mostly crossing
      const int n = std::uniform_int_distribution<int>(4, 30)(random);
      std::uniform_real_distribution<double> coordinate(-10, 10);
      for (int i = 0; i < n; ++i) ring.push_back({coordinate(random), coordinate(random)});
      break;
    }
    default: {  // grid points: touches and overlaps, no repeated neighbours
      const int n = std::uniform_int_distribution<int>(4, 12)(random);
      std::uniform_int_distribution<int> cell(0, 5);
      // A point equal to the one before is drawn again, so the loop ends with n points and no edge
      // of length zero between them.
      while (static_cast<int>(ring.size()) < n) {
        const PointPair p{static_cast<double>(cell(random)), static_cast<double>(cell(random))};
        if (!ring.empty() && ring.back() == p) continue;
        ring.push_back(p);
      }
      // The last and the first point are neighbours too. One removal is enough, because the point
      // before the removed one differs from it; at least three points remain.
      if (ring.front() == ring.back()) ring.pop_back();
      break;
    }
  }
  // The result has two levels: the outer one tells whether the check ran, the inner optional
  // whether it has a hit to report. Both a failure and no hit are written as an empty optional,
  // but a failure also fails the test.
  auto hit = preflight_polygon(ring, kRunning);
  EXPECT_TRUE(hit);
  return {{"kind", "preflight"},
          {"name", index},
          {"points", json_of(ring)},
          {"hit", nlohmann::json::parse(models::polygon_preflight::write_preflight_hit(hit.value_or(std::nullopt)))}};
}

// Without the environment variable the script is looked up from the current directory, so the test
// then has to start in the source root.
std::filesystem::path oracle_script() {
  const char* source = std::getenv("BRENNHOLT_SOURCE_DIR");
  return std::filesystem::path(source ? source : ".") / "nesting/raster/tests/shapely_oracle.py";
}

TEST(PolygonOracle, AgreesWithShapelyOnRandomInputs) {
  if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  // One fixed seed feeds the three generators in turn. Changing a count or a draw in one of them
  // changes the cases that follow.
  std::mt19937 random(20240612);
  nlohmann::json cases = nlohmann::json::array();
  for (int i = 0; i < 120; ++i) cases.push_back(audit_case(random, i));
  for (int i = 0; i < 200; ++i) cases.push_back(hull_case(random, i));
  for (int i = 0; i < 300; ++i) cases.push_back(preflight_case(random, i));

  const auto folder = std::filesystem::path(::testing::TempDir()) / "brennholt-polygon-oracle";
  std::filesystem::create_directories(folder);
  const auto cases_file = folder / "cases.json";
  // The unnamed stream is destroyed at the end of this statement, so the file is written and
  // closed before the script opens it.
  std::ofstream(cases_file) << cases.dump();
  const auto report_file = folder / "report.txt";
  // Quotes keep paths with spaces whole. Error output is sent to the report after standard output
  // has been, so a Python traceback ends up in the failure message.
  const std::string command = "/usr/bin/python3 '" + oracle_script().string() + "' '" + cases_file.string() + "' > '" +
                              report_file.string() + "' 2>&1";
  const int status = std::system(command.c_str());
  std::ifstream report_stream(report_file);
  // The extra parentheses keep this from being read as a function declaration.
  const std::string report((std::istreambuf_iterator<char>(report_stream)), std::istreambuf_iterator<char>());
  // The exit code has a meaning only if the command ended normally and was not killed by a signal.
  ASSERT_TRUE(WIFEXITED(status)) << report;
  // Exit code 77 is the script's way to say that shapely is absent, so it is handled before other
  // codes count as disagreement.
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "shapely is not installed for /usr/bin/python3";
  EXPECT_EQ(WEXITSTATUS(status), 0) << report;
}

}  // namespace
}  // namespace brennholt::raster
