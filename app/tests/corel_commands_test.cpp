/*
 * Runs the CorelDRAW commands by name over a fake bridge folder and a fake process listing.
 * CorelApp puts the fake bridge into the services, and call() folds answers and errors into one
 * string so that a table can compare both. The tests follow the path of a command: reading the
 * request record, writing a transfer into the folder, and answering from files placed there
 * beforehand.
 */
#include "app/bindings/corel_commands.hpp"

#include <gtest/gtest.h>

#include "app/tests/test_app.hpp"
#include "corel/tests/fake_corel.hpp"

namespace brennholt::app {
namespace {

// The program's services with CorelDRAW played by the fakes of the connector's tests.
struct CorelApp : testing::TestApp {
  corel::testing::FakeCorel corel;
  // The services belong to the base class and are already built, so the fake bridge is put in
  // here, before a command can run.
  CorelApp() {
    services.corel_bridge = corel.bridge;
    // The one row of the process listing; the status command counts it as modernCount 1.
    corel.listing = corel::testing::kModernRow;
  }
  // The prefix keeps an error from passing for an answer with the same text.
  std::string call(std::string_view name, const std::string& args) {
    auto answer = run(name, args);
    return answer ? *answer : "error: " + answer.error();
  }
};

// A record may be an object or an array of its fields in order, and unknown keys such as `extra`
// are ignored. The last two cases pass this reading, since null and a text count as present
// fields, and fail on the missing id inside.
TEST(CorelCommands, ReadTheirRequestRecordsFirst) {
  CorelApp app;
  const struct {
    std::string name, args, expected;
  } cases[] = {
      {"corel_bridge_ack", R"({"request":{"sessionId":1}})",
       "error: invalid args `request` for command `corel_bridge_ack`: invalid type: integer `1`, expected a string"},
      {"corel_bridge_ack", R"({"request":["abc"]})", R"({"ok":true,"alreadyGone":true})"},
      {"corel_bridge_ack", R"({"request":{"sessionId":"abc","extra":[1]}})", R"({"ok":true,"alreadyGone":true})"},
      {"corel_bridge_ack", "{}",
       "error: invalid args `request` for command `corel_bridge_ack`: command corel_bridge_ack missing required key "
       "request"},
      {"corel_bridge_write_transfer", R"({"request":{}})",
       "error: invalid args `request` for command `corel_bridge_write_transfer`: missing field `transfer`"},
      {"corel_bridge_write_transfer_x3", R"({"request":[]})",
       "error: invalid args `request` for command `corel_bridge_write_transfer_x3`: invalid length 0, expected struct "
       "CorelBridgeTransferRequest with 1 element"},
      {"corel_bridge_write_response", R"({"request":{"response":null}})", "error: Corel response has no session_id"},
      {"corel_bridge_write_transfer", R"({"request":{"transfer":"text"}})", "error: Corel transfer has no transfer_id"},
  };
  for (const auto& c : cases) EXPECT_EQ(app.call(c.name, c.args), c.expected) << c.name << " " << c.args;
}

// The file must hold the transfer's own text, not a parsed and rewritten copy: key order,
// 1234.5678 and the escaped quotes stay as they were. The neighbouring key `other` does not get
// into the file.
TEST(CorelCommands, PublishTheTransferAsThePageWroteIt) {
  CorelApp app;
  const std::string page =
      R"({"protocol":"brennholt-transfer/0.7","transfer_id":"BH_1709820309042_k3x9q2a","destination":"new",)"
      R"("width_mm":1234.5678,"precision_target_mm":0.05,"svg_xml":"<svg>\"é\"</svg>","z_last":{"b":1,"a":[]},)"
      R"("target_adapter":"modern-addon","target_process_id":4812})";
  EXPECT_EQ(app.call("corel_bridge_write_transfer", R"({"request": {"other": 1, "transfer": )" + page + "}}"),
            R"({"ok":true,"transferId":"BH_1709820309042_k3x9q2a","path":")" +
                app.corel.file("transfer_pending.json").string() + R"("})");
  EXPECT_EQ(app.corel.read("transfer_pending.json"), page);
}

TEST(CorelCommands, AnswerFromTheBridgeFolderAndTheProcessList) {
  CorelApp app;
  EXPECT_EQ(app.call("corel_bridge_peek", "{}"), R"({"pending":false})");
  app.corel.write("pending.json", corel::testing::fixture("x3_selection.json"));
  const std::string peeked = app.call("corel_bridge_peek", "{}");
  EXPECT_EQ(nlohmann::json::parse(peeked).at("session_id"), "X3C_20240307_150509_4218");
  // Peeking left the file in place, so the acknowledgement still finds the session and does not
  // answer alreadyGone.
  EXPECT_EQ(app.call("corel_bridge_ack", R"({"request":{"sessionId":"X3C_20240307_150509_4218"}})"),
            R"({"ok":true,"sessionId":"X3C_20240307_150509_4218"})");
  EXPECT_EQ(nlohmann::json::parse(app.call("corel_bridge_status", "{}")).at("modernCount"), 1);

  app.corel.write("transfer_result.json", R"({"transferId":"a","ok":true})");
  // Stands for an import in progress. While it is set, the result is reported as not available
  // although its file exists, and a second import is refused.
  app.run_flags.legacy_corel_import_running = true;
  EXPECT_EQ(app.call("corel_bridge_take_transfer_result", "{}"), R"({"available":false})");
  EXPECT_EQ(app.call("corel_x3_auto_import_trigger", "{}"), "error: Legacy Corel import is already running");
  // The refused command must not clear a flag that it did not claim.
  EXPECT_TRUE(app.run_flags.legacy_corel_import_running);
  app.run_flags.legacy_corel_import_running = false;
  // The same file is delivered now, so the earlier answer had not used it up; `available` is added
  // to its fields.
  EXPECT_EQ(app.call("corel_bridge_take_transfer_result", "{}"), R"({"transferId":"a","ok":true,"available":true})");
  // This time the claim succeeds and the import fails on the missing transfer file, after which
  // the flag must be down again.
  EXPECT_EQ(app.call("corel_x3_auto_import_trigger", "{}"),
            "error: Cannot read pending GMS transfer: No such file or directory");
  EXPECT_FALSE(app.run_flags.legacy_corel_import_running);
}

}  // namespace
}  // namespace brennholt::app
