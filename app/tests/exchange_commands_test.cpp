/*
 * Runs the DXF import and export commands by name and compares answers, errors and written files.
 * Import takes base64 text and answers a preview record. Export converts SVG text and then asks a
 * save dialog, which is played by a function that notes each request and returns a chosen answer.
 * Both commands also take their request as an array of the fields in order.
 */
#include "app/bindings/exchange_commands.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/tests/test_app.hpp"
#include "platform/tests/test_folder.hpp"

namespace brennholt::app {
namespace {

// A circle of radius 5 at (5, 5) in a millimetre drawing, in base64.
constexpr std::string_view kCircleDxf =
    "MApTRUNUSU9OCjIKSEVBREVSCjkKJElOU1VOSVRTCjcwCjQKMApFTkRTRUMKMApTRUNUSU9OCjIKRU5USVRJRVMKMApDSVJDTEUKMTAKNQoyMAo1"
    "CjMwCjAKNDAKNQowCkVORFNFQwowCkVPRgo=";

TEST(ExchangeCommands, DxfImportAnswersThePreviewRecord) {
  testing::TestApp app;
  auto answer = app.run("dxf_import", nlohmann::json{{"request", {{"bytesBase64", kCircleDxf}}}}.dump());
  ASSERT_TRUE(answer) << answer.error();
  // Parsed as ordered_json because the order of the keys is compared too; a plain json would sort
  // them.
  const auto result = nlohmann::ordered_json::parse(*answer);
  std::vector<std::string> keys;
  for (const auto& item : result.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"svg", "unitsConfirmed", "unitsLabel", "bounds", "version", "contours",
                                            "parts", "openContours", "warnings"}));
  // A radius of 5 around (5, 5) reaches from 0 to 10 on both axes.
  EXPECT_EQ(result["bounds"], nlohmann::ordered_json::parse("[0.0, 0.0, 10.0, 10.0]"));
  EXPECT_EQ(result["version"], "R12");
  EXPECT_EQ(result["parts"], 1);
  // The array form: the base64 text and the units.
  auto array = app.run("dxf_import", nlohmann::json{{"request", {kCircleDxf, "cm"}}}.dump());
  ASSERT_TRUE(array) << array.error();
  // The same drawing read in centimetres: 10 cm are 100.0 mm.
  EXPECT_EQ(nlohmann::json::parse(*array)["bounds"][2], 100.0);

  // The cases fail at different stages. A missing field and a third array element are faults of
  // the record, while `QQ` is a readable field and draws its error from the command itself.
  const struct Case {
    std::string args, expected;
  } cases[] = {
      {R"({"request": {"units": "mm"}})",
       "invalid args `request` for command `dxf_import`: missing field `bytesBase64`"},
      {R"({"request": {"bytesBase64": "QQ", "units": "mm"}})", "Invalid DXF bytes"},
      {R"({"request": ["QUJD", "mm", 1]})",
       "invalid args `request` for command `dxf_import`: invalid length 3, expected fewer elements in array"},
  };
  for (const Case& c : cases) EXPECT_EQ(app.run("dxf_import", c.args).error(), c.expected);
}

TEST(ExchangeCommands, SaveDxfConvertsFirstThenAsksWhereToSave) {
  testing::TestApp app;
  std::vector<platform::SaveDialogRequest> asked;
  std::optional<std::string> answer;
  // Holds `answer` by reference, so an assignment further down changes what the next dialog
  // returns. An empty answer stands for a cancelled dialog.
  app.services.save_file = platform::dialog_file_saver([&](const platform::SaveDialogRequest& request) -> platform::SaveDialogAnswer {
    asked.push_back(request);
    return answer;
  });
  const std::string svg =
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="10mm" height="10mm" viewBox="0 0 10 10">)"
      R"(<path d="M0 0L10 0L10 10Z"/></svg>)";
  const auto request = [&](std::string version) {
    return nlohmann::json{{"request", {{"content", svg}, {"suggestedName", "a_R2000-mm.dxf"}, {"version", version}}}}.dump();
  };
  // An unsupported version ends the command before the dialog, so the user is not asked for a
  // place that would stay unused.
  EXPECT_EQ(app.run("save_dxf", request("R12")).error(), "Export supports R13 / R2000 / R2018");
  EXPECT_TRUE(asked.empty());
  // Cancelling is no error: the command succeeds with `saved` false and no path.
  EXPECT_EQ(app.run("save_dxf", request("R2000")).value(), R"({"saved":false,"path":""})");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].title, "Export Brennholt DXF");
  EXPECT_EQ(asked[0].suggested_name, "a_R2000-mm.dxf");

  brennholt::testing::TestFolder folder;
  answer = (folder.path() / "a.dxf").string();
  // ordered_json keeps `saved` before `path`. A plain json would sort `path` first, and the texts
  // would differ.
  EXPECT_EQ(app.run("save_dxf", request("R2000")).value(), nlohmann::ordered_json({{"saved", true}, {"path", *answer}}).dump());
  // A rough lower bound, enough to show that a drawing was written without fixing its exact bytes.
  EXPECT_GT(std::filesystem::file_size(*answer), 1000u);
  // The array form: content, name, version and (optionally) units.
  auto array = app.run("save_dxf", nlohmann::json{{"request", {svg, "a.dxf", "R13", "in"}}}.dump());
  ASSERT_TRUE(array) << array.error();
  EXPECT_EQ(app.run("save_dxf", R"({"request": {"content": "<svg/>", "version": "R13"}})").error(),
            "invalid args `request` for command `save_dxf`: missing field `suggestedName`");
}

}  // namespace
}  // namespace brennholt::app
