/*
 * Runs the two ways of saving an export: to a path that a dialog answers, and as a download
 * attached to the reply of a call. Canned dialog answers stand in for the user, and real files in
 * a test folder show what was written. A result tells a save, a cancel and a failure apart, and a
 * failure names its stage.
 */
#include "platform/file_saver.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/tests/killed_save.hpp"
#include "platform/tests/test_folder.hpp"

namespace brennholt::platform {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The returned dialog ignores the request and holds its own copy of the answer, so a saver built
// on it gets the same answer each time it is called.
SaveDialog answering(SaveDialogAnswer answer) {
  return [answer](const SaveDialogRequest&) { return answer; };
}

const SaveDialogRequest kSvgDialog{"Export Brennholt SVG", "logo.svg", {{"SVG", "svg"}}};

TEST(DialogFileSaver, WritesWhereTheDialogSaysWholeOrNotAtAll) {
  testing::TestFolder folder;
  const fs::path target = folder.path() / "logo.svg";
  std::ofstream(target) << "old";
  ReplyChannel reply;

  auto saved = dialog_file_saver(answering(std::optional<std::string>("file://" + target.string())))({kSvgDialog, "<svg/>"}, reply);
  ASSERT_TRUE(saved) << saved.error().message;
  EXPECT_TRUE(saved->saved);
  EXPECT_EQ(saved->path, target.string());
  EXPECT_EQ(read_file(target), "<svg/>");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1) << "no temporary file stays";

  // A folder that does not exist: the write fails, and says it is the write that failed.
  auto failed = dialog_file_saver(answering(std::optional<std::string>((folder.path() / "gone" / "a.svg").string())))({kSvgDialog, "x"}, reply);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().stage, SaveFailure::Stage::write);
  EXPECT_FALSE(failed.error().message.empty());
  // Neither the save nor the failure answers the call: the saver returns its result and leaves the
  // reply open for its caller.
  EXPECT_FALSE(reply.answered());
}

TEST(DialogFileSaver, ASaveKilledBeforeItsRenameLeavesNothingAfterTheNextSave) {
  testing::TestFolder folder;
  const fs::path target = folder.path() / "logo.svg";
  ReplyChannel reply;
  const FileSaver save = dialog_file_saver(answering(std::optional<std::string>(target.string())));
  // The save runs in a forked child, so the kill ends that process alone, and the hook that kills
  // is set only there. The temporary stays on disk for the parent to find, and the second save
  // below runs to its end.
  ASSERT_TRUE(testing::killed_before_publish([&] { (void)save({kSvgDialog, "<svg>half</svg>"}, reply); }));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1) << "the temporary";
  EXPECT_FALSE(fs::exists(target));

  ASSERT_TRUE(save({kSvgDialog, "<svg/>"}, reply));
  EXPECT_EQ(read_file(target), "<svg/>");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1) << "the saved file only";
}

TEST(DialogFileSaver, CancelledDialogsWriteNothingAndBadAnswersAreLocationFailures) {
  ReplyChannel reply;
  // An empty optional inside a successful answer is a cancel, while an unexpected is a dialog that
  // failed. The cancel therefore comes back as a success with `saved` false.
  auto cancelled = dialog_file_saver(answering(std::optional<std::string>()))({kSvgDialog, "x"}, reply);
  ASSERT_TRUE(cancelled);
  EXPECT_FALSE(cancelled->saved);
  EXPECT_EQ(cancelled->path, "");

  struct Case {
    SaveDialogAnswer answer;
    std::string message;
  };
  const Case cases[] = {
      {std::unexpected(std::string("no window")), "no window"},
      {std::optional<std::string>("relative.svg"), "not a local file path: relative.svg"},
  };
  for (const Case& c : cases) {
    auto failed = dialog_file_saver(answering(c.answer))({kSvgDialog, "x"}, reply);
    ASSERT_FALSE(failed) << c.message;
    EXPECT_EQ(failed.error().stage, SaveFailure::Stage::location);
    EXPECT_EQ(failed.error().message, c.message);
  }
}

TEST(PageDownloadSaver, HandsTheFileToThePageWithTheAnswer) {
  ReplyChannel reply;
  const SaveFile save = save_file_for_call(page_download_saver(), reply);
  auto saved = save({kSvgDialog, "<svg/>"});
  ASSERT_TRUE(saved);
  EXPECT_TRUE(saved->saved);
  EXPECT_EQ(saved->path, "browser download: logo.svg");
  // A blank proposed name still gives the browser a file name of the right type.
  ASSERT_TRUE(save({{"Export Brennholt DXF", "  ", {{"DXF", "dxf"}}}, "0\nEOF\n"}));

  // The downloads are collected until the reply is resolved and travel with that one answer, in
  // the order of the saves. Reading the future before the resolve would block this thread for
  // good.
  reply.resolve(R"({"saved":true})");
  const CallAnswer answer = reply.future().get();
  ASSERT_EQ(answer.downloads.size(), 2u);
  EXPECT_EQ(answer.downloads[0].name, "logo.svg");
  EXPECT_EQ(answer.downloads[0].content, "<svg/>");
  // The proposed name was two spaces, so the name is a default stem plus the extension of the
  // dialog's filter, "dxf".
  EXPECT_EQ(answer.downloads[1].name, "brennholt_export.dxf");
}

TEST(PageDownloadSaver, ARejectedCallCarriesNoDownload) {
  ReplyChannel reply;
  ASSERT_TRUE(page_download_saver()({kSvgDialog, "<svg/>"}, reply));
  // The save itself succeeded; the rejection is what keeps its file out of the answer.
  reply.reject("conversion failed");
  EXPECT_TRUE(reply.future().get().downloads.empty());
}

}  // namespace
}  // namespace brennholt::platform
