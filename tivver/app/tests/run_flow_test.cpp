/*
 * Follows an input from file to parsed document: reading and checking the text, then parsing it as
 * an instance with an optional earlier solution. Failures carry one general message plus a list of
 * causes, and both are checked. A solution that cannot be used is no failure; the document then
 * simply has no warm start.
 */
#include "tivver/app/run_flow.hpp"

#include "tivver/util/tests/run_child.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace tivver {
namespace {

// The object is left open without its last brace, so each parsing test can append a solution or
// close it directly.
constexpr std::string_view kInstance =
    R"({"name": "demo", "items": [{"id": 0, "demand": 1, "shape": {"type": "rectangle", "data": {"x_min": 0, "y_min": 0, "width": 2, "height": 1}}}], "strip_height": 5)";
constexpr std::string_view kSolution =
    R"("solution": {"strip_width": 3, "layout": {"container_id": 0, "placed_items": [], "density": 0}, "density": 0, "run_time_sec": 1})";

void write_file(const std::filesystem::path& path, std::string_view text) {
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before a test reads it.
  std::ofstream(path, std::ios::binary) << text;
}

TEST(ReadInputText, ReportsWhyTheFileCannotBeRead) {
  testing::TempDir folder;
  struct Case {
    std::filesystem::path path;
    std::string cause;
  };
  // The byte 0xFC cannot begin a UTF-8 sequence, so this file opens and reads normally but fails
  // the encoding check.
  write_file(folder.path / "latin1.json", "{\"name\": \"Gr\xFC\xDF\"}");
  const Case cases[] = {
      {folder.path / "missing.json", "No such file or directory"},
      {folder.path, "Is a directory"},
      {folder.path / "latin1.json", "the file is not valid UTF-8"},
  };
  for (const auto& c : cases) {
    const auto text = read_input_text(c.path.string());
    ASSERT_FALSE(text.has_value()) << c.path;
    EXPECT_EQ(text.error().message, "could not read input file");
    EXPECT_EQ(text.error().causes, std::vector<std::string>{c.cause});
  }
  // The stored text is not complete JSON, yet reading succeeds: this step checks the encoding and
  // leaves the syntax to read_input_document.
  write_file(folder.path / "in.json", kInstance);
  EXPECT_EQ(read_input_text((folder.path / "in.json").string()), std::string(kInstance));
}

TEST(ReadInputDocument, AnOutputGivesAWarmStart) {
  const auto document =
      read_input_document(std::string(kInstance) + ", " + std::string(kSolution) + "}");
  // The streamed part is evaluated only when the assertion fails, so error() is not called on a
  // successful result.
  ASSERT_TRUE(document.has_value()) << document.error().causes.at(0);
  EXPECT_EQ(document->instance.name, "demo");
  ASSERT_TRUE(document->warm_start.has_value());
  EXPECT_EQ(document->warm_start->strip_width, 3.0f);
}

TEST(ReadInputDocument, ABrokenSolutionFallsBackToThePlainInstance) {
  // Only run_time_sec is missing here; this text, a null solution and an absent one must all give
  // the same result.
  const std::string without_run_time =
      std::string(kInstance) +
      R"(, "solution": {"strip_width": 3, "layout": {"container_id": 0, "placed_items": [], "density": 0}, "density": 0}})";
  for (const std::string& text :
       {without_run_time, std::string(kInstance) + ", \"solution\": null}",
        std::string(kInstance) + "}"}) {
    const auto document = read_input_document(text);
    ASSERT_TRUE(document.has_value()) << text;
    EXPECT_EQ(document->instance.items.size(), 1u);
    EXPECT_FALSE(document->warm_start.has_value());
  }
}

TEST(ReadInputDocument, ReportsThePlainInstanceError) {
  struct Case {
    std::string text;
    std::string cause_start;
  };
  // In the first row the instance and solution are both well formed, so the stray x after the last
  // brace is what makes the whole text fail.
  const Case cases[] = {
      {std::string(kInstance) + ", " + std::string(kSolution) + "} x",
       "trailing characters at line 1"},
      {R"({"name": "demo", "items": []})", "missing field `strip_height`"},
      {"", "syntax error"},
  };
  for (const auto& c : cases) {
    const auto document = read_input_document(c.text);
    ASSERT_FALSE(document.has_value()) << c.text;
    EXPECT_EQ(document.error().message, "could not parse instance from input file");
    ASSERT_EQ(document.error().causes.size(), 1u);
    // Only the start of the cause is compared, which leaves the rest of the parser's message, such
    // as the column, free to change.
    EXPECT_TRUE(document.error().causes[0].starts_with(c.cause_start))
        << document.error().causes[0];
  }
}

}  // namespace
}  // namespace tivver
