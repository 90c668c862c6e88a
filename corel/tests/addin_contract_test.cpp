// Both directions of the bridge between the desktop program's commands and the CorelDRAW
// add-in's core, which runs under mono against a fake CorelDRAW in the same bridge folder.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "corel/selection_intake.hpp"
#include "corel/tests/fake_corel.hpp"
#include "corel/transfer_commands.hpp"

namespace brennholt::corel {
namespace {

using testing::FakeCorel;

// Runs the add-in's contract runner with `arguments`; its standard output, or nothing
// when it failed.
std::optional<std::string> run_addin(const std::string& arguments) {
  // The variable must be set here, because a std::string cannot be built from a null pointer. The
  // fixture's SetUp skips the test before this can be reached without it.
  const char* runner = std::getenv("BRENNHOLT_ADDIN_RUNNER");
  // The runner's path is quoted for the shell here; paths inside the arguments have to be quoted
  // by the caller.
  const std::string command = "mono '" + std::string(runner) + "' " + arguments;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string out;
  // A line longer than 255 characters arrives in several pieces, which the loop joins again.
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  // The exit status is known only after the output has been read to its end. Anything but 0
  // discards that output, so a half-finished run is never taken for an answer.
  if (::pclose(pipe) != 0) return std::nullopt;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  // The line ends are gone by now, so callers can compare the text directly with "2" or use it as
  // a session id.
  return out;
}

class AddinContract : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* runner = std::getenv("BRENNHOLT_ADDIN_RUNNER");
    // The null test has to come before fs::exists. A skip in SetUp also keeps the test body from
    // running, so a machine without mono reports a skip and not a failure.
    if (!runner || !fs::exists(runner) || std::system("command -v mono >/dev/null 2>&1") != 0)
      GTEST_SKIP() << "mono or the add-in test runner is missing (install mono-devel)";
  }
};

TEST_F(AddinContract, ASelectionFromTheAddinIsPeekedAndAcknowledged) {
  FakeCorel corel;
  // The runner prints the id of the session it has published, which is the id the acknowledgement
  // must name.
  auto session = run_addin("add '" + corel.home.path().string() + "'");
  ASSERT_TRUE(session);
  auto peeked = corel_bridge_peek(corel.bridge.identity);
  ASSERT_TRUE(peeked) << peeked.error();
  const auto record = nlohmann::ordered_json::parse(*peeked);
  EXPECT_EQ(record["pending"], true);
  EXPECT_EQ(record["session_id"], *session);
  EXPECT_EQ(record["protocol"], "brennholt-canonical-geometry/0.7-corel-subpaths");
  EXPECT_EQ(record["objects"].size(), 1u);
  EXPECT_EQ(record["objects"][0]["bounds_mm"]["width"], 20);

  auto acked = corel_bridge_ack(*session, corel.bridge.identity);
  ASSERT_TRUE(acked) << acked.error();
  EXPECT_EQ(nlohmann::json::parse(*acked)["ok"], true);
  // Acknowledging renames the record: the waiting name becomes free for the next selection and the
  // content stays under the accepted name.
  EXPECT_FALSE(corel.has("pending.json"));
  EXPECT_TRUE(corel.has("accepted_" + *session + ".json"));
}

TEST_F(AddinContract, ATransferIsClaimedImportedAndItsResultTaken) {
  FakeCorel corel;
  // This row lists process 4812, the one the transfer below names as its target.
  corel.listing = testing::kModernRow;
  const auto transfer = nlohmann::ordered_json::parse(
      R"({"protocol":"brennholt-transfer/0.7","transfer_id":"BH_77","destination":"active","units":"mm",)"
      R"("svg_xml":"<svg xmlns=\"http://www.w3.org/2000/svg\"/>","source_audit":{"ok":true},"display_units":"mm",)"
      R"("target_adapter":"modern-addon","target_process_id":4812})");
  auto written = corel_bridge_write_transfer(transfer, corel.bridge);
  ASSERT_TRUE(written) << written.error();

  EXPECT_EQ(run_addin("import '" + corel.home.path().string() + "' 4999"), "0");  // another CorelDRAW leaves it
  EXPECT_TRUE(corel.has("transfer_pending.json"));
  // The runner prints how many objects it imported, and the result file must report the same 2 as
  // importedCount.
  EXPECT_EQ(run_addin("import '" + corel.home.path().string() + "' 4812"), "2");
  EXPECT_FALSE(corel.has("transfer_pending.json"));
  EXPECT_FALSE(corel.has("transfer_processing.json"));

  std::atomic<bool> importing{false};
  auto taken = corel_bridge_take_transfer_result(corel.bridge, importing);
  ASSERT_TRUE(taken) << taken.error();
  const auto result = nlohmann::ordered_json::parse(*taken);
  EXPECT_EQ(result["available"], true);
  EXPECT_EQ(result["ok"], true) << result.dump();
  EXPECT_EQ(result["transferId"], "BH_77");
  EXPECT_EQ(result["protocol"], "brennholt-transfer-result/0.7");
  EXPECT_EQ(result["receiverProcessId"], 4812);
  EXPECT_EQ(result["importedCount"], 2);
  // Taking the result also removes it, so it cannot be read a second time as the answer to a later
  // transfer.
  EXPECT_FALSE(corel.has("transfer_result.json"));
}

}  // namespace
}  // namespace brennholt::corel
