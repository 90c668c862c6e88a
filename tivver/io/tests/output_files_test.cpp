/*
 * Checks how a run's results reach the disk: which run names are accepted, which paths follow from
 * them, and how the JSON and SVG writers report success and failure. The file tests work in
 * temporary folders and capture the default logger, because a successful write also announces the
 * file's canonical path. Failures come back as a message naming the step and a list of causes with
 * the system's error text. The JSON writer needs an existing folder, while the SVG writer creates
 * missing ones.
 */
#include "tivver/io/output_files.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "io_fixtures.hpp"
#include "tivver/io/instance_json.hpp"
#include "tivver/util/tests/run_child.hpp"

namespace tivver {
namespace {

using testing::LogCapture;
using testing::TempDir;

// Returns an empty string for a file that cannot be opened, so a missing file fails a comparison
// with expected text instead of throwing.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// One 2 x 1 item, placed with a quarter turn. The test that reads the file back needs every float
// here to be a number, because NaN is written as null and does not read back.
ExtSPOutput small_output() {
  ExtSPOutput output;
  output.instance = testing::ext_instance({testing::rectangle_item(0, 2, 1)}, 5.0f);
  output.solution.strip_width = 3;
  output.solution.layout.placed_items.push_back({0, {90, {1, 0.5f}}});
  return output;
}

TEST(CheckRunName, AcceptsOnlyOneFileNameComponent) {
  struct Case {
    std::string name;
    std::string cause;  // empty: accepted
  };
  // A name of 244 bytes makes final_<name>.json 6 + 244 + 5 = 255 bytes long, the usual limit for
  // one file name on Linux. The NUL case passes its length of 8 explicitly, since the constructor
  // would otherwise stop after nul.
  const Case cases[] = {
      {"demo", ""},
      {"Вивіска 2 & <co>", ""},
      {"a..b", ""},
      {".hidden", ""},
      {std::string(kMaxRunNameBytes, 'x'), ""},
      {"", "the name is empty; it names the output files"},
      {".", "the name refers to a folder"},
      {"..", "the name refers to a folder"},
      {"../escape", "the name contains a path separator"},
      {"sub/dir", "the name contains a path separator"},
      {"/etc/passwd", "the name contains a path separator"},
      {"c:\\windows", "the name contains a path separator"},
      {std::string("nul\0byte", 8), "the name contains a NUL character"},
      {std::string(kMaxRunNameBytes + 1, 'x'), "the name is longer than 244 bytes"},
  };
  for (const Case& c : cases) {
    const auto checked = check_run_name(c.name);
    if (c.cause.empty()) {
      EXPECT_TRUE(checked.has_value()) << c.name;
      // An accepted name holds no error, so the checks below must not run for it.
      continue;
    }
    ASSERT_FALSE(checked.has_value()) << c.name;
    EXPECT_EQ(checked.error().causes, std::vector<std::string>{c.cause}) << c.name;
    EXPECT_TRUE(checked.error().message.starts_with("invalid instance name")) << c.name;
  }
}

TEST(OutputPaths, FollowTheRunName) {
  EXPECT_EQ(final_json_path("output", "demo"), "output/final_demo.json");
  EXPECT_EQ(final_svg_path("output", "demo"), "output/final_demo.svg");
  EXPECT_EQ(intermediate_folder("output", "demo"), "output/sols_demo");
}

TEST(WriteJsonFile, WritesTheDocumentAndAnnouncesItsCanonicalPath) {
  TempDir folder;
  const auto path = folder.path / "final_demo.json";
  std::ofstream(path) << "an older, longer file that the new one must replace entirely";
  LogCapture log;
  ASSERT_TRUE(write_json_file(small_output(), path).has_value());
  EXPECT_EQ(read_file(path), write_ext_output(small_output()));
  const auto read_back = read_ext_output(read_file(path));
  ASSERT_TRUE(read_back.has_value()) << read_back.error();
  EXPECT_EQ(*read_back, small_output());
  // Comparing the whole captured text also proves that nothing else was logged. The canonical path
  // can be resolved because the file exists by now.
  EXPECT_EQ(log.text(), "info [IO] json exported to file://" +
                            std::filesystem::canonical(path).string() + "\n");
}

TEST(WriteJsonFile, ReportsWhyTheFileCannotBeWritten) {
  TempDir folder;
  struct Case {
    std::filesystem::path path;
    std::string cause;
  };
  std::filesystem::create_directory(folder.path / "taken");
  // Both failures happen on opening: the JSON writer does not create the missing parent, and a
  // folder cannot be opened for writing.
  const Case cases[] = {
      {folder.path / "missing" / "final.json", "No such file or directory"},
      {folder.path / "taken", "Is a directory"},
  };
  for (const Case& c : cases) {
    const auto written = write_json_file(small_output(), c.path);
    ASSERT_FALSE(written.has_value()) << c.path;
    EXPECT_EQ(written.error().message, "could not create " + c.path.string());
    EXPECT_EQ(written.error().causes, std::vector<std::string>{c.cause});
  }
  // A full device fails part-way.
  const auto full = write_json_file(small_output(), "/dev/full");
  // Opening /dev/full succeeds and writing to it fails, hence "could not write" and not "could not
  // create". A document this small may sit in a buffer, so the error can appear as late as the
  // flush.
  ASSERT_FALSE(full.has_value());
  EXPECT_EQ(full.error().message, "could not write /dev/full");
  EXPECT_EQ(full.error().causes, std::vector<std::string>{"No space left on device"});
}

TEST(WriteSvgFile, CreatesMissingFoldersAndAnnouncesOnlyInformationLevel) {
  TempDir folder;
  svg::SvgElement document = svg::element("svg");
  document.add(svg::element("g"));
  LogCapture log;
  // Neither data nor live exists yet, so the first write has to create both; the second write
  // finds them in place.
  const auto path = folder.path / "data" / "live" / ".live_solution.svg";
  ASSERT_TRUE(write_svg_file(document, path, LogLevel::trace).has_value());
  EXPECT_EQ(read_file(path), "<svg>\n<g/>\n</svg>");
  // The capture keeps lines from info upwards, so an announcement at trace level leaves no text.
  EXPECT_EQ(log.text(), "");
  ASSERT_TRUE(write_svg_file(document, path, LogLevel::info).has_value());
  EXPECT_EQ(log.text(), "info [IO] svg exported to file://" +
                            std::filesystem::canonical(path).string() + "\n");
}

TEST(WriteSvgFile, LogsNothingAndResolvesNothingBelowInformationLines) {
  TempDir folder;
  // With the logger at warn, even announcements at info level are dropped, and both writes still
  // have to succeed.
  LogCapture log(spdlog::level::warn);
  ASSERT_TRUE(write_svg_file(svg::element("svg"), folder.path / "a.svg", LogLevel::info));
  ASSERT_TRUE(write_json_file(small_output(), folder.path / "a.json"));
  EXPECT_EQ(log.text(), "");
}

TEST(WriteSvgFile, ReportsAParentThatIsNoFolder) {
  TempDir folder;
  // The temporary stream closes at the end of this statement, leaving a regular file where the
  // writer needs a folder.
  std::ofstream(folder.path / "data") << "a file where the folder belongs";
  const auto written =
      write_svg_file(svg::element("svg"), folder.path / "data" / "live" / "x.svg", LogLevel::trace);
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error().message, "could not create parent directory for svg file");
  ASSERT_EQ(written.error().causes.size(), 1u);
  EXPECT_EQ(written.error().causes[0], "Not a directory");
}

}  // namespace
}  // namespace tivver
