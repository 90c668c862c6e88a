// Runs the engine programs from an instance file to their final files, and back in from a
// final file as a warm start.
#include "engine_runner.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <set>
#include <sstream>

#include "tivver/io/instance_json.hpp"

namespace tivver {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Items in the file out of id order, an extra key, a polygon with a hole, a quality and an
// item without demand, which stays in the output's instance section.
constexpr std::string_view kDemo = R"({
  "name": "demo", "strip_height": 20,
  "items": [
    {"id": 1, "demand": 2, "allowed_orientations": [0, 90],
     "shape": {"type": "simple_polygon", "data": [[0, 0], [8, 0], [8, 3], [3, 3], [3, 8], [0, 8]]}},
    {"id": 0, "demand": 3, "svg_ref": "path17",
     "shape": {"type": "rectangle", "data": {"x_min": 0, "y_min": 0, "width": 6, "height": 4}}},
    {"id": 2, "demand": 1, "allowed_orientations": [], "min_quality": 3,
     "shape": {"type": "polygon", "data": {"outer": [[0, 0], [10, 0], [10, 10], [0, 10]],
                                           "inner": [[[2, 2], [4, 2], [4, 4]]]}}},
    {"id": 9, "demand": 0,
     "shape": {"type": "rectangle", "data": {"x_min": 0, "y_min": 0, "width": 1, "height": 1}}}
  ]
})";

std::set<std::string> files_below(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) names.insert(fs::relative(entry.path(), folder).string());
  }
  return names;
}

testing::ChildResult run_demo(const std::string& program, const TempDir& folder,
                              std::string_view input = kDemo) {
  testing::write_file(folder.path / "in.json", input);
  return testing::run_engine_program(program, folder, {"-i", "in.json", "-t", "0", "-s", "7"});
}

ExtSPOutput final_document(const TempDir& folder) {
  auto document = read_ext_output(testing::read_file(folder.path / "output" / "final_demo.json"));
  if (!document) throw std::runtime_error("final document does not read: " + document.error());
  return std::move(*document);
}

// An intermediate drawing's name carries the strip width between its number and its kind:
// "output/sols_demo/1_31.000_final.svg" reads "output/sols_demo/1_final".
std::string without_width(const std::string& name) {
  const std::string folder = "output/sols_demo/";
  if (!name.starts_with(folder) || !name.ends_with(".svg")) return name;
  const std::size_t first = name.find('_', folder.size());
  const std::size_t second = name.find('_', first + 1);
  return name.substr(0, first + 1) + name.substr(second + 1, name.size() - second - 5);
}

TEST(EngineRun, EachBuildWritesItsFiles) {
  struct Case {
    std::string program;
    std::set<std::string> files;
  };
  // Without time the exploration submits its start and the compression its result.
  const Case cases[] = {
      {TIVVER_PROGRAM_PATH,
       {"in.json", "output/log.txt", "output/final_demo.svg", "output/final_demo.json"}},
      {TIVVER_LIVE_PROGRAM_PATH,
       {"in.json", "output/log.txt", "output/final_demo.svg", "output/final_demo.json",
        "output/sols_demo/0_expl_f", "output/sols_demo/1_final", "data/live/.live_solution.svg"}},
  };
  for (const Case& c : cases) {
    TempDir folder;
    const auto run = run_demo(c.program, folder);
    ASSERT_EQ(run.exit_code, 0) << c.program << "\n" << run.err;
    std::set<std::string> files;
    for (const std::string& name : files_below(folder.path)) files.insert(without_width(name));
    EXPECT_EQ(files, c.files) << c.program;
    EXPECT_NE(run.out.find("[MAIN] loaded instance demo with #6 items\n"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("[IO] svg exported to file://" +
                           fs::canonical(folder.path / "output/final_demo.svg").string()),
              std::string::npos);
    EXPECT_EQ(testing::read_file(folder.path / "output/final_demo.svg").find("<svg "), 0u);
  }
}

TEST(EngineRun, AStopLineEndsALongRunWithItsFinalFiles) {
  TempDir folder;
  testing::write_file(folder.path / "in.json", kDemo);
  testing::ChildOptions options;
  options.set_env = {"BRENNHOLT_STDIN_CONTROL=1"};
  options.stdin_text = "BRENNHOLT_SOFT_STOP_V1\n";
  // Once the starting layout exists; a stop before it is the next test's.
  options.stdin_after = "[EXPL] starting optimization";
  const auto start = std::chrono::steady_clock::now();
  const auto run = testing::run_engine_program(TIVVER_PROGRAM_PATH, folder,
                                               {"-i", "in.json", "-t", "600", "-s", "3"}, options);
  // Far below the ten minutes the run would take without the stop.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::minutes(2));
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.out.find("[BRENNHOLT] graceful stop requested"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("[CMPR] finished, compressed from "), std::string::npos) << run.out;
  EXPECT_TRUE(fs::is_regular_file(folder.path / "output/final_demo.svg"));
  EXPECT_EQ(final_document(folder).solution.layout.placed_items.size(), 6u);
}

// An outline large enough that its import is still running when the stop line is read (the
// line is there before the program starts): the run refuses, naming the unfinished step,
// and writes no result.
TEST(EngineRun, AStopBeforeTheFirstLayoutGivesARefusalNamingTheStep) {
  std::string points;
  constexpr int kVertices = 100'000;
  for (int i = 0; i < kVertices; ++i) {
    const double radius = i % 2 == 0 ? 1000.0 : 800.0;
    const double angle = 2.0 * 3.141592653589793 * i / kVertices;
    points += (i == 0 ? "[" : ",[") + std::to_string(radius * std::cos(angle)) + "," +
              std::to_string(radius * std::sin(angle)) + "]";
  }
  TempDir folder;
  testing::write_file(folder.path / "in.json",
                      R"({"name": "demo", "strip_height": 4000, "items": [{"id": 0, "demand": 1,
                         "shape": {"type": "simple_polygon", "data": [)" + points + "]}}]}");
  testing::ChildOptions options;
  options.set_env = {"BRENNHOLT_STDIN_CONTROL=1"};
  options.stdin_text = "BRENNHOLT_SOFT_STOP_V1\n";
  const auto run = testing::run_engine_program(TIVVER_PROGRAM_PATH, folder,
                                               {"-i", "in.json", "-t", "600"}, options);
  EXPECT_EQ(run.exit_code, 1) << run.err;
  EXPECT_TRUE(run.err.starts_with(
      "Error: no layout: the run was stopped before its first layout was complete\n"
      "Caused by: the "))
      << run.err;
  EXPECT_NE(run.err.find(" of item 0 did not finish\n"), std::string::npos) << run.err;
  EXPECT_EQ(files_below(folder.path), (std::set<std::string>{"in.json", "output/log.txt"}));
}

TEST(EngineRun, TheFinalDocumentCarriesTheInstanceAsReadAndEveryCopy) {
  TempDir folder;
  ASSERT_EQ(run_demo(TIVVER_PROGRAM_PATH, folder).exit_code, 0);
  const ExtSPOutput output = final_document(folder);
  EXPECT_EQ(output.instance, *read_ext_instance(kDemo));
  const ExtSPSolution& solution = output.solution;
  std::vector<std::uint64_t> copies(3, 0);
  for (const ExtPlacedItem& placed : solution.layout.placed_items) ++copies.at(placed.item_id);
  EXPECT_EQ(copies, (std::vector<std::uint64_t>{3, 2, 1}));
  EXPECT_GT(solution.strip_width, 0.0f);
  // 3 x 24 + 2 x 39 + 100 over the strip.
  EXPECT_FLOAT_EQ(solution.density, 250.0f / (20.0f * solution.strip_width));
  EXPECT_EQ(solution.layout.density, solution.density);
}

TEST(EngineRun, AFinalDocumentGivenBackReproducesItsPlacements) {
  TempDir first;
  ASSERT_EQ(run_demo(TIVVER_PROGRAM_PATH, first).exit_code, 0);
  const std::string written = testing::read_file(first.path / "output/final_demo.json");

  TempDir second;
  const auto run = run_demo(TIVVER_LIVE_PROGRAM_PATH, second, written);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.out.find("[OPT] warm starting from provided initial solution"), std::string::npos);
  ExtSPOutput before = final_document(first);
  ExtSPOutput after = final_document(second);
  EXPECT_EQ(after.instance, before.instance);
  // The run time is the only value that depends on the run.
  after.solution.run_time_sec = before.solution.run_time_sec;
  EXPECT_EQ(after.solution, before.solution);
}

TEST(EngineRun, RefusesInputsBeforeAnyResultIsWritten) {
  const auto demo_with = [](std::string_view from, std::string_view to) {
    std::string text(kDemo);
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  const std::string complete_solution =
      R"(, "solution": {"strip_width": 40, "density": 0, "run_time_sec": 0, "layout": {
         "container_id": 0, "density": 0, "placed_items": [
         {"item_id": 0, "transformation": {"rotation": 0, "translation": [0, 0]}}]}}})";
  struct Case {
    std::string label;
    std::string input;
    std::string report;
  };
  const Case cases[] = {
      {"separator in the name", demo_with(R"("demo")", R"("../demo")"),
       "Error: invalid instance name \"../demo\"\nCaused by: the name contains a path separator\n"},
      {"empty name", demo_with(R"("demo")", R"("")"),
       "Error: invalid instance name \"\"\nCaused by: the name is empty; it names the output "
       "files\n"},
      {"ids with a gap", demo_with(R"("id": 2,)", R"("id": 3,)"),
       "Error: All items should have consecutive IDs starting from 0. IDs: [0, 1, 3]\n"},
      {"quality beyond the colour table", demo_with(R"("min_quality": 3)", R"("min_quality": 10)"),
       "Error: item 2: min_quality 10 is above the highest quality 9\n"},
      {"warm start short of copies", demo_with("\n}", complete_solution),
       "Error: warm start places 1 copies of item 0, but its demand is 3\n"},
  };
  for (const Case& c : cases) {
    TempDir folder;
    const auto run = run_demo(TIVVER_LIVE_PROGRAM_PATH, folder, c.input);
    EXPECT_EQ(run.exit_code, 1) << c.label;
    EXPECT_EQ(run.err, c.report) << c.label;
    EXPECT_EQ(files_below(folder.path), (std::set<std::string>{"in.json", "output/log.txt"}))
        << c.label;
  }
}

// One 1 x 1 item in strips of every height from 1e-9 to 1e30: each run ends with a layout that
// the independent checker accepts, or with a refusal of the strip (or of the item, taller than
// it) before any result is written, never with a fatal error.
TEST(EngineRun, EveryStripHeightEndsInALayoutOrARefusal) {
  const char* source = std::getenv("BRENNHOLT_SOURCE_DIR");
  const fs::path checker = fs::path(source ? source : ".") / "bench" / "strip" / "check_feasible.py";
  TempDir folder;
  std::vector<std::string> check{"/usr/bin/python3", "-W", "ignore", checker.string()};
  int refused = 0;
  for (int exponent = -9; exponent <= 30; ++exponent) {
    const std::string height = "1e" + std::to_string(exponent);
    const std::string name = "height" + std::to_string(exponent + 9);
    testing::write_file(folder.path / "in.json",
                        R"({"name": ")" + name + R"(", "strip_height": )" + height + R"(, "items": [{"id": 0, "demand": 1,
                            "shape": {"type": "rectangle", "data": {"x_min": 0, "y_min": 0, "width": 1, "height": 1}}}]})");
    const auto run = testing::run_engine_program(TIVVER_PROGRAM_PATH, folder, {"-i", "in.json", "-t", "0", "-s", "1"});
    const fs::path written = folder.path / "output" / ("final_" + name + ".json");
    if (run.exit_code == 0) {
      check.push_back(written.string());
      continue;
    }
    ++refused;
    EXPECT_EQ(run.exit_code, 1) << height << "\n" << run.err;
    // Up to a height of 1 the item is taller than a strip that can be built (from 0.1 at
    // least); below that the strip itself is out of proportion.
    const bool taller = run.err.starts_with("Error: item 0 (1 x 1) is taller than the strip in every allowed orientation: strip height ");
    if (exponent >= -1 && exponent <= 0) {
      EXPECT_TRUE(taller) << height << "\n" << run.err;
    } else if (exponent > 0 || !taller) {
      EXPECT_TRUE(run.err.starts_with("Error: strip height ")) << height << "\n" << run.err;
    }
    EXPECT_FALSE(fs::exists(written)) << height;
  }
  // The item fits from just above a height of 1; from about 46,000 the strip's float steps are
  // too coarse for it. Layouts at 10, 100, 1,000 and 10,000.
  EXPECT_EQ(check.size(), 4u + 4u);
  EXPECT_EQ(refused, 40 - 4);
  const testing::ChildResult checked = testing::run_child(check);
  EXPECT_EQ(checked.exit_code, 0) << checked.out << checked.err;
}

// A 64-gon of 99.99 in a strip of 100, and a diamond 40 tall with a separation of 2 in a strip
// of 44.01: their outlines fit (the diamond's with the separation from both edges), their
// collision shapes once did not. Each run ends in a layout the independent checker accepts,
// every outline the separation away from the strip's edges.
TEST(EngineRun, AnItemWhoseOutlineFitsTheStripIsPlacedInIt) {
  const char* source = std::getenv("BRENNHOLT_SOURCE_DIR");
  const fs::path checker = fs::path(source ? source : ".") / "bench" / "strip" / "check_feasible.py";
  std::ostringstream polygon;
  polygon.precision(9);
  for (int i = 0; i < 64; ++i) {
    const double angle = 2 * 3.141592653589793 * (i + 0.25) / 64;
    polygon << (i == 0 ? "[" : ", [") << 49.995 * std::cos(angle) << ", " << 49.995 * std::sin(angle) << "]";
  }
  struct Case {
    std::string name;
    std::string shape;
    std::string height;
    std::vector<std::string> separation;
  };
  const Case cases[] = {
      {"gon", "[" + polygon.str() + "]", "100", {}},
      {"diamond", "[[5, 0], [10, 20], [5, 40], [0, 20]]", "44.01", {"--min-item-separation", "2"}},
  };
  TempDir folder;
  std::vector<std::string> check{"/usr/bin/python3", "-W", "ignore", checker.string()};
  for (const Case& c : cases) {
    testing::write_file(folder.path / "in.json",
                        R"({"name": ")" + c.name + R"(", "strip_height": )" + c.height + R"(, "items": [{"id": 0, "demand": 2,
                            "allowed_orientations": [0, 180], "shape": {"type": "simple_polygon", "data": )" + c.shape + "}}]}");
    std::vector<std::string> arguments{"-i", "in.json", "-t", "0", "-s", "1"};
    arguments.insert(arguments.end(), c.separation.begin(), c.separation.end());
    const auto run = testing::run_engine_program(TIVVER_PROGRAM_PATH, folder, arguments);
    ASSERT_EQ(run.exit_code, 0) << c.name << "\n" << run.err;
    const fs::path written = folder.path / "output" / ("final_" + c.name + ".json");
    check.push_back(written.string());
    const auto document = read_ext_output(testing::read_file(written));
    ASSERT_TRUE(document) << document.error();
    const float separation = c.separation.empty() ? 0.0f : 2.0f;
    const auto& points = std::get<ExtSimplePolygon>(document->instance.items[0].shape).points;
    for (const ExtPlacedItem& placed : document->solution.layout.placed_items) {
      const double turn = placed.transformation.rotation * 3.141592653589793 / 180;
      for (const ExtPoint& p : points) {
        const double y = std::sin(turn) * p.x + std::cos(turn) * p.y + placed.transformation.translation.y;
        EXPECT_GE(y, separation - 1e-3) << c.name;
        EXPECT_LE(y, document->instance.strip_height - separation + 1e-3) << c.name;
      }
    }
  }
  const testing::ChildResult checked = testing::run_child(check);
  EXPECT_EQ(checked.exit_code, 0) << checked.out << checked.err;
}

}  // namespace
}  // namespace tivver
