/*
 * Checks which drawings an exporter writes for each kind of submission, under which names, and
 * what happens when a write fails. An exporter made with true keeps a live drawing under data and
 * numbered intermediate drawings under output, while one made with false writes just the final
 * drawing. The paths are relative, so the tests first move into a fresh folder and then compare
 * the sets of files found there. A failed progress drawing is logged and the run goes on, but a
 * failed final drawing ends the process.
 */
#include "tivver/io/svg_exporter.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <unistd.h>

#include "io_fixtures.hpp"
#include "tivver/util/tests/run_child.hpp"

namespace tivver {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// The live drawing's path is relative to the working folder, as in a run: each test works in
// a fresh folder of its own and returns to the former one afterwards.
class InFreshFolder {
 public:
  // folder_ is declared before previous_ and so exists before the body enters it.
  InFreshFolder() : previous_(fs::current_path()) { fs::current_path(folder_.path); }
  // The body runs before the members are destroyed, so the process has left the temporary folder
  // by the time folder_ goes away.
  ~InFreshFolder() { fs::current_path(previous_); }
  // A copy would switch the working folder back a second time, at a moment nobody expects.
  InFreshFolder(const InFreshFolder&) = delete;
  InFreshFolder& operator=(const InFreshFolder&) = delete;

 private:
  TempDir folder_;
  fs::path previous_;
};

// Lists regular files only, so empty folders do not show. The early return is needed because the
// iterator throws for a folder that does not exist.
std::set<std::string> files_below(const fs::path& folder) {
  std::set<std::string> names;
  if (!fs::exists(folder)) return names;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) names.insert(fs::relative(entry.path(), folder).string());
  }
  return names;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The 4 x 2 item is placed by its centre, so at (5, 5) it covers x 3 to 7 and y 4 to 6 and fits
// both widths used here, 1234.5678 and 10.
layout::SPSolution solution_at_width(const layout::SPInstance& instance, float width) {
  layout::SPProblem problem(instance);
  problem.change_strip_width(width);
  problem.place_item(0, geometry::DTransformation::create(0.0f, {5.0f, 5.0f}));
  return problem.save_solution();
}

// Member order matters: the working folder changes first, and instance_ has to exist before
// solution_ is built from it. The width 1234.5678 appears in file names with three decimals, as
// 1234.568.
class SvgExporterTest : public ::testing::Test {
 protected:
  InFreshFolder folder_;
  layout::SPInstance instance_ =
      testing::imported(testing::ext_instance({testing::rectangle_item(0, 4, 2)}));
  layout::SPSolution solution_ = solution_at_width(instance_, 1234.5678f);
};

// The counter gives each intermediate drawing its number and then rises by one: expl_f takes 0,
// cmpr 1 and final 2, which leaves it at 3. The final kind is written twice, as a numbered drawing
// and as final_demo.svg.
TEST_F(SvgExporterTest, LiveBuildsNumberTheIntermediateDrawingsByKind) {
  SvgExporter exporter = make_svg_exporter("output", "demo", true);
  svg_exporter_submit(exporter, SvgExportKind::expl_f, solution_, instance_);
  EXPECT_EQ(exporter.n_exported, 1u);
  EXPECT_EQ(files_below("output"), (std::set<std::string>{"sols_demo/0_1234.568_expl_f.svg"}));
  EXPECT_EQ(files_below("data"), (std::set<std::string>{"live/.live_solution.svg"}));

  // Improvements during a separation only replace the live drawing, whose title carries the
  // number the next intermediate drawing takes.
  for (int i = 0; i < 3; ++i) svg_exporter_submit(exporter, SvgExportKind::expl_i, solution_, instance_);
  EXPECT_EQ(exporter.n_exported, 1u);
  EXPECT_NE(read_file("data/live/.live_solution.svg").find("| 1_1234.568_expl_i</text>"),
            std::string::npos);

  svg_exporter_submit(exporter, SvgExportKind::cmpr, solution_, instance_);
  svg_exporter_submit(exporter, SvgExportKind::final, solution_, instance_);
  EXPECT_EQ(exporter.n_exported, 3u);
  // Comparing the full set also proves that the three expl_i submissions left no file of their
  // own.
  EXPECT_EQ(files_below("output"),
            (std::set<std::string>{"sols_demo/0_1234.568_expl_f.svg",
                                   "sols_demo/1_1234.568_cmpr.svg",
                                   "sols_demo/2_1234.568_final.svg", "final_demo.svg"}));
  EXPECT_NE(read_file("output/final_demo.svg").find("| final_demo</text>"), std::string::npos);
  EXPECT_NE(read_file("data/live/.live_solution.svg").find("| 2_1234.568_final</text>"),
            std::string::npos);
}

TEST_F(SvgExporterTest, OtherBuildsWriteOnlyTheFinalDrawing) {
  SvgExporter exporter = make_svg_exporter("output", "demo", false);
  EXPECT_FALSE(exporter.live_path.has_value());
  EXPECT_FALSE(exporter.intermediate_dir.has_value());
  for (const SvgExportKind kind : {SvgExportKind::expl_f, SvgExportKind::expl_nf,
                                   SvgExportKind::expl_i, SvgExportKind::cmpr}) {
    svg_exporter_submit(exporter, kind, solution_, instance_);
  }
  // Neither making the exporter nor submitting the other kinds may create the output folder.
  EXPECT_FALSE(fs::exists("output"));
  svg_exporter_submit(exporter, SvgExportKind::final, solution_, instance_);
  EXPECT_EQ(files_below("output"), (std::set<std::string>{"final_demo.svg"}));
  EXPECT_FALSE(fs::exists("data"));
  // The counter covers intermediate drawings only, so the final drawing leaves it at 0.
  EXPECT_EQ(exporter.n_exported, 0u);
}

// Only names with the exact extension .svg are removed. A file called just .svg has no extension
// in std::filesystem, upper.SVG differs in case, and sols_other.svg lies outside the run's folder.
TEST_F(SvgExporterTest, ClearsOnlyTheDrawingsOfAnEarlierRun) {
  fs::create_directories("output/sols_demo");
  for (const char* name : {"0_1.000_expl_f.svg", "7_2.000_final.svg", ".svg", "notes.txt",
                           "upper.SVG"}) {
    std::ofstream("output/sols_demo/" + std::string(name)) << "old";
  }
  std::ofstream("output/sols_other.svg") << "old";
  // The result is dropped because the clearing happens while the exporter is being made.
  make_svg_exporter("output", "demo", true);
  EXPECT_EQ(files_below("output"),
            (std::set<std::string>{"sols_demo/.svg", "sols_demo/notes.txt",
                                   "sols_demo/upper.SVG", "sols_other.svg"}));
}

TEST_F(SvgExporterTest, AProgressDrawingThatCannotBeWrittenIsAWarning) {
  std::ofstream("data") << "a file where the live folder belongs";
  SvgExporter exporter = make_svg_exporter("output", "demo", true);
  testing::LogCapture log;
  svg_exporter_submit(exporter, SvgExportKind::final, solution_, instance_);
  // Only the first line is compared, since the live drawing is tried first and the later
  // successful writes may log lines of their own.
  EXPECT_EQ(log.text().substr(0, log.text().find('\n')),
            "warning failed to write live svg: could not create parent directory for svg file: "
            "Not a directory");
  // The later destinations of the same submission are still written.
  EXPECT_EQ(files_below("output"),
            (std::set<std::string>{"sols_demo/0_1234.568_final.svg", "final_demo.svg"}));
}

// The statement runs in a child process, so the exit does not stop the test program. A folder with
// the final drawing's name makes opening it fail. The child has to end with code 101 and print the
// message to standard error, the stream the pattern is matched against.
TEST(SvgExporterFinal, AFinalDrawingThatCannotBeWrittenEndsTheRun) {
  EXPECT_EXIT(
      {
        InFreshFolder folder;
        const layout::SPInstance instance =
            testing::imported(testing::ext_instance({testing::rectangle_item(0, 4, 2)}));
        fs::create_directories("output/final_demo.svg");
        SvgExporter exporter = make_svg_exporter("output", "demo", false);
        svg_exporter_submit(exporter, SvgExportKind::final, solution_at_width(instance, 10.0f),
                            instance);
      },
      ::testing::ExitedWithCode(101),
      "failed to write final svg: could not create output/final_demo.svg: Is a directory");
}

}  // namespace
}  // namespace tivver
