/*
 * Runs the commands for the print profile library and for saving print files. The library keeps
 * added profiles in a JSON file in the per-user folder, which the test moves to a folder of its
 * own. The save command takes the file as base64, checks its name and content, and hands the bytes
 * to the saver in the services. Tests plug in a scripted dialog or the saver that sends the file
 * to the page as a download.
 */
#include "app/bindings/neon_commands.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/tests/test_app.hpp"
#include "exchange/base64.hpp"
#include "platform/tests/test_folder.hpp"

namespace brennholt::app {
namespace {

using Json = nlohmann::json;

// A binary STL has an 80-byte header, a 4-byte triangle count and 50 bytes for each triangle, so
// one triangle makes 80 + 4 + 50 = 134 bytes. The count is copied in the machine's byte order,
// which must be little-endian to suit the format.
std::string one_triangle_stl() {
  std::string bytes(134, '\0');
  const std::uint32_t count = 1;
  std::memcpy(bytes.data() + 80, &count, 4);
  return bytes;
}

std::string save_args(std::string name, std::string_view bytes) {
  return Json{{"request", {{"suggestedName", std::move(name)}, {"contentBase64", exchange::encode_base64(bytes)}}}}.dump();
}

TEST(NeonCommands, LibraryAnswersFromThePerUserFolder) {
  brennholt::testing::TestFolder folder;
  // Set before the app is built and before the first command, so that the library is looked for in
  // the test folder.
  brennholt::testing::ScopedEnv local("LOCALAPPDATA", folder.path().c_str());
  testing::TestApp app;
  auto listed = app.run("neon_print_library", R"({"request": {"method": "GET", "id": null, "entry": null}})");
  ASSERT_TRUE(listed) << listed.error();
  // An empty folder already lists nine profiles, so the one added below makes ten.
  EXPECT_EQ(Json::parse(*listed)["profiles"].size(), 9u);
  const std::string entry = R"({"name": "Мій", "profile": {"width": 10, "height": 8,
    "loops": [[[-5, 0], [5, 0], [5, 8], [-5, 8]]]}})";
  // The array form: method, id, entry.
  auto added = app.run("neon_print_library", R"({"request": ["POST", null, )" + entry + "]}");
  ASSERT_TRUE(added) << added.error();
  EXPECT_EQ(Json::parse(*added)["profiles"].size(), 10u);
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "Brennholt" / "neon_print_profiles.json"));
  // `entry` may be left out, as it is here, but the request below shows that `method` may not.
  EXPECT_EQ(app.run("neon_print_library", R"({"request": {"method": "DELETE", "id": "builtin-3"}})").error(),
            "Built-in profiles are read-only");
  EXPECT_EQ(app.run("neon_print_library", R"({"request": {"id": "x"}})").error(),
            "invalid args `request` for command `neon_print_library`: missing field `method`");
}

TEST(NeonCommands, SaveChecksBeforeTheDialogAndAnswersWhereTheFileWent) {
  testing::TestApp app;
  std::vector<platform::SaveDialogRequest> asked;
  std::optional<std::string> answer;
  app.services.save_file = platform::dialog_file_saver([&](const platform::SaveDialogRequest& request) -> platform::SaveDialogAnswer {
    asked.push_back(request);
    return answer;
  });
  // One byte is far from oversized, so this refusal comes from the .obj ending of the name.
  EXPECT_EQ(app.run("neon_print_save", save_args("a.obj", "x")).error(), "Unsupported or oversized print export");
  // 84 zero bytes are a full header and a triangle count of 0: the length fits the count, but
  // there is nothing to print.
  EXPECT_EQ(app.run("neon_print_save", save_args("a.stl", std::string(84, '\0'))).error(), "Invalid print export content");
  EXPECT_TRUE(asked.empty()) << "no dialog for a refused export";

  // The ending is accepted in capitals. The dialog gets the name as written, while its filter has
  // the extension in small letters.
  EXPECT_EQ(app.run("neon_print_save", save_args("Housing.STL", one_triangle_stl())).value(), R"({"saved":false,"path":""})");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].title, "Brennholt · 3D print export");
  EXPECT_EQ(asked[0].suggested_name, "Housing.STL");
  ASSERT_EQ(asked[0].filters.size(), 1u);
  EXPECT_EQ(asked[0].filters[0].name, "STL");
  EXPECT_EQ(asked[0].filters[0].extension, "stl");

  brennholt::testing::TestFolder folder;
  answer = (folder.path() / "housing.stl").string();
  EXPECT_EQ(app.run("neon_print_save", save_args("Housing.STL", one_triangle_stl())).value(),
            nlohmann::ordered_json({{"saved", true}, {"path", *answer}}).dump());
  // Read back as binary and compared whole, because the bytes went through base64 on their way to
  // the file.
  std::ifstream in(*answer, std::ios::binary);
  std::stringstream written;
  written << in.rdbuf();
  EXPECT_EQ(written.str(), one_triangle_stl());

  // A failed write leaves nothing under the chosen name, and no temporary file beside it.
  answer = (folder.path() / "gone" / "part.stl").string();
  // The chosen folder does not exist. The save has to fail and must not create it.
  auto failed = app.run("neon_print_save", save_args("part.stl", one_triangle_stl()));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "Cannot save print export: No such file or directory");
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "gone"));
  // A web address is no place for a file; it is refused with another message than a failed write.
  answer = "https://example.com/a.stl";
  auto remote = app.run("neon_print_save", save_args("a.stl", one_triangle_stl()));
  ASSERT_FALSE(remote);
  EXPECT_FALSE(remote.error().starts_with("Cannot save print export: ")) << remote.error();
}

// The command's body is called directly here, because the test needs to hold the reply channel
// that carries the download.
TEST(NeonCommands, SaveWithoutAWindowHandsTheFileToThePage) {
  testing::TestApp app;
  app.services.save_file = platform::page_download_saver();
  auto args = CommandArgs::parse("neon_print_save", save_args("plates.stl", one_triangle_stl()));
  ASSERT_TRUE(args);
  platform::ReplyChannel reply;
  // The channel must be tied to the arguments before the body runs, since the saver attaches the
  // file to it.
  args->answer_through(reply);
  const CommandSpec* spec = find_command("neon_print_save");
  auto answer = spec->body(*spec, *args, app.services);
  ASSERT_TRUE(answer) << answer.error();
  // There is no file path to report in this mode, so `path` holds a note with the file name
  // instead.
  EXPECT_EQ(*answer, R"({"saved":true,"path":"browser download: plates.stl"})");
  // The answer has to be resolved before get(), which would otherwise wait on this same thread for
  // good.
  reply.resolve(*answer);
  const auto sent = reply.future().get();
  ASSERT_EQ(sent.downloads.size(), 1u);
  EXPECT_EQ(sent.downloads[0].name, "plates.stl");
  EXPECT_EQ(sent.downloads[0].content, one_triangle_stl());
}

}  // namespace
}  // namespace brennholt::app
