/*
 * Checks how a dialog's answer becomes a local path, and how the scripted dialog takes its answer
 * from a file in a test folder and logs each request as a line of JSON. The scripted test goes
 * through an error, a cancel and a choice in turn, then reads the log of all three.
 */
#include "platform/save_dialog.hpp"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/tests/test_folder.hpp"

namespace brennholt::platform {
namespace {

TEST(LocalSavePath, AcceptsAbsolutePathsAndLocalFileUrlsOnly) {
  struct Case {
    std::string answer;
    std::optional<std::string> path;  // no value: refused
  };
  // A file URL passes when its host is empty or localhost, and its escapes are decoded:
  // my%20logo.svg becomes "my logo.svg".
  const Case cases[] = {
      {"/home/anna/logo.svg", "/home/anna/logo.svg"},
      {"file:///home/anna/my%20logo.svg", "/home/anna/my logo.svg"},
      {"file://localhost/tmp/a.svg", "/tmp/a.svg"},
      {"relative/logo.svg", std::nullopt},
      {"", std::nullopt},
      {"file://server/share/a.svg", std::nullopt},
      {"sftp://host/a.svg", std::nullopt},
  };
  for (const Case& c : cases) {
    auto path = local_save_path(c.answer);
    if (c.path) {
      ASSERT_TRUE(path) << c.answer << ": " << path.error();
      EXPECT_EQ(path->string(), *c.path) << c.answer;
    } else {
      ASSERT_FALSE(path) << c.answer;
      EXPECT_FALSE(path.error().empty());
    }
  }
}

TEST(ScriptedSaveDialog, AnswersWhatTheTestWroteAndRecordsEachRequest) {
  testing::TestFolder folder;
  SaveDialog dialog = scripted_save_dialog(folder.path());
  const SaveDialogRequest request{"Export Brennholt SVG", " logo .svg", {{"SVG", "svg"}}};

  // Without an answer file the dialog reports an error; a cancel is a success that holds no path.
  auto unanswered = dialog(request);
  ASSERT_FALSE(unanswered);

  std::ofstream(folder.path() / "answer") << "cancel\n";
  auto cancelled = dialog(request);
  ASSERT_TRUE(cancelled);
  EXPECT_FALSE(cancelled->has_value());

  std::ofstream(folder.path() / "answer") << "/tmp/out.svg\n";
  auto chosen = dialog(request);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->value(), "/tmp/out.svg");

  std::ifstream log(folder.path() / "requests.jsonl");
  std::string line;
  int lines = 0;
  while (std::getline(log, line)) {
    ++lines;
    auto recorded = nlohmann::json::parse(line);
    EXPECT_EQ(recorded["title"], "Export Brennholt SVG");
    EXPECT_EQ(recorded["suggestedName"], " logo .svg");
    EXPECT_EQ(recorded["filters"], nlohmann::json::parse(R"([{"name":"SVG","extension":"svg"}])"));
  }
  // The unanswered request is logged too, and the count also fails if the log is empty and the
  // loop never ran.
  EXPECT_EQ(lines, 3);
}

}  // namespace
}  // namespace brennholt::platform
