/*
 * Runs save_svg against a scripted dialog, and once against the page download used without a
 * window. A test sets the dialog's answer, passes its service to save_svg, then checks the request
 * that was recorded, the result or error text, and the bytes on disk. Real folders are used for
 * writing, so replacement, missing folders and refused permissions come from the file system
 * itself.
 */
#include "exchange/svg_save.hpp"

#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/tests/test_folder.hpp"

namespace brennholt::exchange {
namespace {

// A dialog that records what it was asked; it answers `chosen`, or fails with `error`. Its
// service is the window's saving road: the dialog, then the file written whole.
struct FakeDialog {
  // No value stands for a cancelled dialog.
  std::optional<std::string> chosen;
  // A non-empty text takes precedence over the chosen path.
  std::string error;
  // Requests are recorded before the answer is given, so failed and cancelled dialogs are counted
  // as well.
  std::vector<platform::SaveDialogRequest> asked;
  // The returned service captures this object by pointer. Keep the dialog as a named local that
  // outlives the call and does not move.
  platform::SaveFile service() {
    return platform::save_file_for_call(
        platform::dialog_file_saver([this](const platform::SaveDialogRequest& request) -> platform::SaveDialogAnswer {
          asked.push_back(request);
          if (!error.empty()) return std::unexpected(error);
          return chosen;
        }),
        {});
  }
};

FakeDialog answering(std::optional<std::string> chosen) { return {std::move(chosen), {}, {}}; }

// Binary mode keeps line ends and NUL bytes as they are on disk, which the comparison of unchanged
// text depends on.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A blank or empty suggestion is replaced by the default name, but a name with other characters is
// passed on untrimmed: " logo .svg " keeps its spaces. The dialog answers with a cancel, so just
// the request matters here.
TEST(SaveSvg, ProposesTheNameAndAsksForOneSvgFilter) {
  struct Case {
    std::string suggested;
    std::string proposed;
  };
  const Case cases[] = {
      {"logo.svg", "logo.svg"},
      {"   ", "brennholt_export.svg"},
      {"", "brennholt_export.svg"},
      {" logo .svg ", " logo .svg "},
  };
  for (const Case& c : cases) {
    FakeDialog dialog = answering(std::nullopt);
    auto result = save_svg({"<svg/>", c.suggested}, dialog.service());
    // Cancelling counts as success, not as an error.
    ASSERT_TRUE(result) << result.error();
    ASSERT_EQ(dialog.asked.size(), 1u);
    EXPECT_EQ(dialog.asked[0].title, "Export Brennholt SVG");
    EXPECT_EQ(dialog.asked[0].suggested_name, c.proposed) << "[" << c.suggested << "]";
    ASSERT_EQ(dialog.asked[0].filters.size(), 1u);
    EXPECT_EQ(dialog.asked[0].filters[0].name, "SVG");
    EXPECT_EQ(dialog.asked[0].filters[0].extension, "svg");
  }
}

TEST(SaveSvg, CancelledDialogWritesNothing) {
  testing::TestFolder folder;
  FakeDialog dialog = answering(std::nullopt);
  auto result = save_svg({"<svg/>", "a.svg"}, dialog.service());
  ASSERT_TRUE(result);
  EXPECT_FALSE(result->saved);
  EXPECT_EQ(result->path, "");
  EXPECT_EQ(save_result_json(*result), R"({"saved":false,"path":""})");
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

// The content is deliberately no SVG and holds non-ASCII bytes, CRLF and a NUL, so any check or
// conversion on the way to the file would show.
TEST(SaveSvg, WritesTheTextUnchangedAndReplacesAnExistingFile) {
  testing::TestFolder folder;
  const auto target = folder.path() / "out.svg";
  // The temporary stream closes at the end of this statement, so the old text is on disk before
  // the save starts. It is longer than the new content, so a write without truncation would leave
  // a tail.
  std::ofstream(target) << "an older and longer file that must go entirely";
  using namespace std::string_literals;
  // The s suffix keeps the bytes after the NUL; a plain literal would end there.
  const std::string content = "not SVG at all \xC3\xA4\r\n\0tail"s;
  // The dialog may answer with a path or a file URL. Both have to reach the same file and be
  // reported as the plain path.
  for (const std::string& answer : {target.string(), "file://" + target.string()}) {
    FakeDialog dialog = answering(answer);
    auto result = save_svg({content, "x.svg"}, dialog.service());
    ASSERT_TRUE(result) << result.error();
    EXPECT_TRUE(result->saved);
    EXPECT_EQ(result->path, target.string());
    EXPECT_EQ(read_file(target), content);
  }
  // Only the target is left: no temporary file beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);

  // Empty content is still written: the existing file shrinks to 0 bytes.
  FakeDialog empty = answering(target.string());
  ASSERT_TRUE(save_svg({"", "x.svg"}, empty.service()));
  EXPECT_EQ(std::filesystem::file_size(target), 0u);
}

// Errors from the dialog or from its answer start with "cannot resolve save path", errors from
// writing with "cannot save SVG".
TEST(SaveSvg, FailuresNameTheirStage) {
  testing::TestFolder folder;
  FakeDialog broken{std::nullopt, "dialog crashed", {}};
  auto failed = save_svg({"<svg/>", "a.svg"}, broken.service());
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "cannot resolve save path: dialog crashed");

  FakeDialog remote = answering("sftp://host/a.svg");
  auto not_local = save_svg({"<svg/>", "a.svg"}, remote.service());
  ASSERT_FALSE(not_local);
  // Just the stage is checked; the wording after it is left open.
  EXPECT_TRUE(not_local.error().starts_with("cannot resolve save path: ")) << not_local.error();

  const auto locked = folder.path() / "locked";
  std::filesystem::create_directory(locked);
  ::chmod(locked.c_str(), 0500);
  FakeDialog into_locked = answering((locked / "a.svg").string());
  auto unwritable = save_svg({"<svg/>", "a.svg"}, into_locked.service());
  ::chmod(locked.c_str(), 0700);
  // The folder was made writable again above, before these checks, so a failed assertion cannot
  // leave a locked folder behind.
  if (::geteuid() != 0) {  // root writes anywhere
    ASSERT_FALSE(unwritable);
    EXPECT_EQ(unwritable.error(), "cannot save SVG: Permission denied");
  }
  // The missing parent folder is not created; the save fails.
  FakeDialog missing_folder = answering((folder.path() / "none" / "a.svg").string());
  auto no_folder = save_svg({"<svg/>", "a.svg"}, missing_folder.service());
  ASSERT_FALSE(no_folder);
  EXPECT_EQ(no_folder.error(), "cannot save SVG: No such file or directory");
}

// The file does not reach a disk. It is collected in the reply and handed over as a download, and
// the result names it in place of a path.
TEST(SaveSvg, WithoutAWindowTheFileGoesToThePageUnderTheProposedName) {
  platform::ReplyChannel reply;
  auto result = save_svg({"<svg/>", "  "}, platform::save_file_for_call(platform::page_download_saver(), reply));
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(save_result_json(*result), R"({"saved":true,"path":"browser download: brennholt_export.svg"})");
  // The reply has to be resolved before its future is read, or there is no answer to take.
  reply.resolve(save_result_json(*result));
  const auto answer = reply.future().get();
  ASSERT_EQ(answer.downloads.size(), 1u);
  EXPECT_EQ(answer.downloads[0].name, "brennholt_export.svg");
  EXPECT_EQ(answer.downloads[0].content, "<svg/>");
}

// The byte FF cannot occur in UTF-8. It becomes U+FFFD, bytes EF BF BD, so an odd file name still
// gives valid JSON.
TEST(SaveSvg, PathIsWrittenAsUtf8WithReplacements) {
  EXPECT_EQ(save_result_json({true, "/tmp/\xFF.svg"}), "{\"saved\":true,\"path\":\"/tmp/\xEF\xBF\xBD.svg\"}");
}

}  // namespace
}  // namespace brennholt::exchange
