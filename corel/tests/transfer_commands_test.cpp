/*
 * Runs the commands that carry files between the page and CorelDRAW's receivers: modern and X3
 * transfers going out, a transfer result coming back, and placement responses. A send first asks
 * the faked process list for a fitting target, then looks for a transfer still waiting, and only
 * then publishes its file and removes the old result. The tests therefore check which files exist
 * after a failure as closely as the answers. The last test puts other things where the files
 * belong.
 */
#include "corel/transfer_commands.hpp"

#include <gtest/gtest.h>

#include "corel/corel_processes.hpp"
#include "corel/tests/fake_corel.hpp"
#include "platform/tests/intruders.hpp"

namespace brennholt::corel {
namespace {

using testing::FakeCorel;
using testing::fixture;

const std::string kModernPath = "C:\\Program Files\\Corel\\CorelDRAW Graphics Suite 2022\\Programs64\\CorelDRW.exe";
// The same path as in kX3Row, since a legacy transfer is refused when its path differs from the
// listed one.
const std::string kX3Path = "C:\\Program Files (x86)\\Corel\\CorelDRAW Graphics Suite 13\\Programs\\CorelDRW.exe";

// A transfer as the page sends it (compact, the page's key order), with `extra` keys after.
std::string page_transfer(const std::string& extra = "") {
  // The backslashes are JSON escapes that the raw string keeps. The text has no optional spaces,
  // so it can be compared with the published file byte for byte.
  return R"({"protocol":"brennholt-transfer/0.7","transfer_id":"BH_1709820309042_k3x9q2a","destination":"active",)"
         R"("units":"mm","precision_target_mm":0.05,"width_mm":1234.5678,"svg_xml":"<?xml version=\"1.0\" )"
         R"(encoding=\"UTF-8\"?>\n<svg/>","source_audit":{"ok":true,"expected":3},"display_units":"mm")" +
         extra + "}";
}

// ordered_json keeps the keys in the order of the text; the plain json type would sort them and
// break the byte comparisons.
nlohmann::ordered_json parsed(const std::string& text) { return nlohmann::ordered_json::parse(text); }

std::string outcome(const std::expected<std::string, std::string>& answer) {
  return answer ? *answer : "error: " + answer.error();
}

TEST(ModernTransfer, IsPublishedByteForByteAsThePageSentIt) {
  FakeCorel corel;
  corel.listing = testing::kModernRow;
  // A result left from an earlier transfer, which must be gone once the new one is published, or
  // it could be taken for the new one's answer.
  corel.write("transfer_result.json", R"({"transferId":"old"})");
  const std::string page = page_transfer(R"(,"target_adapter":"modern-addon","target_process_id":4812)");
  // The path is put into the expected JSON unescaped, which works as long as the test folder's
  // path has no quotes or backslashes.
  EXPECT_EQ(outcome(corel_bridge_write_transfer(parsed(page), corel.bridge)),
            R"({"ok":true,"transferId":"BH_1709820309042_k3x9q2a","path":")" + corel.file("transfer_pending.json").string() +
                R"("})");
  EXPECT_EQ(corel.read("transfer_pending.json"), page);
  EXPECT_FALSE(corel.has("transfer_result.json"));
}

TEST(ModernTransfer, ChecksTargetsInOrderBeforeWritingAnything) {
  const std::string x3_row = testing::kX3Row, modern_row = testing::kModernRow;
  const std::string not_running = "error: " + std::string(kCorelNotRunning);
  struct Case {
    std::string listing;
    std::string extra;
    std::string expected;  // "ok" or the error
  };
  // A process id may be a number or a string of digits, and the path is compared without regard to
  // case or outer blanks. An adapter that is empty or not a string counts as absent. Ids such as
  // -4812, 4812.5 or "+1200" count as no id: were "+1200" read as 1200, the X3 row would give the
  // kLegacyNeedsGms error instead. With no usable id, a modern receiver has to be in the list.
  const Case cases[] = {
      {modern_row, "", "ok"},
      {modern_row, R"(,"target_process_id":"4812","target_process_path":"  c:\\program files\\corel\\coreldraw graphics suite 2022\\programs64\\coreldrw.exe ")", "ok"},
      {modern_row, R"(,"target_adapter":"")", "ok"},
      {modern_row, R"(,"target_adapter":7)", "ok"},
      {modern_row, R"(,"target_adapter":"Modern-Addon")", "error: Modern transfer has wrong target_adapter: Modern-Addon"},
      {modern_row, R"(,"target_adapter":"x3-gms")", "error: Modern transfer has wrong target_adapter: x3-gms"},
      {modern_row, R"(,"target_process_id":99)", "error: Target CorelDRAW process PID 99 is not running. No transfer was queued."},
      {modern_row, R"(,"target_process_id":4812,"target_process_path":"D:\\Other\\CorelDRW.exe")",
       "error: Target CorelDRAW PID 4812 path changed. No transfer was queued."},
      {modern_row + x3_row, R"(,"target_process_id":1200)", "error: " + std::string(kLegacyNeedsGms)},
      {modern_row + "3300\tCorelDRW.exe\t15\tC:\\X5\\CorelDRW.exe\n", R"(,"target_process_id":3300)",
       "error: " + std::string(kLegacyNeedsGms)},
      {x3_row, "", "error: No compatible Modern CorelDRAW receiver is running. No transfer was queued."},
      {x3_row, R"(,"target_process_id":-4812)", "error: No compatible Modern CorelDRAW receiver is running. No transfer was queued."},
      {x3_row, R"(,"target_process_id":4812.5)", "error: No compatible Modern CorelDRAW receiver is running. No transfer was queued."},
      {x3_row, R"(,"target_process_id":4294968508)", "error: No compatible Modern CorelDRAW receiver is running. No transfer was queued."},
      {x3_row, R"(,"target_process_id":"+1200")", "error: No compatible Modern CorelDRAW receiver is running. No transfer was queued."},
      {"", "", not_running},
  };
  for (const Case& c : cases) {
    FakeCorel corel;
    corel.listing = c.listing;
    auto answer = corel_bridge_write_transfer(parsed(page_transfer(c.extra)), corel.bridge);
    EXPECT_EQ(answer ? "ok" : "error: " + answer.error(), c.expected) << c.extra;
    // A refused transfer must leave no file behind, as a receiver could still pick it up.
    EXPECT_EQ(corel.has("transfer_pending.json"), c.expected == "ok") << c.extra;
  }
  // The transfer id is checked before the protocol, so a bare string is told that it has no id.
  // The id is then cleaned: "a.b/c" becomes "abc", and "..." leaves nothing and is invalid. A
  // protocol that is not a string is reported as an empty name.
  const struct {
    std::string transfer, expected;
  } records[] = {
      {R"({"protocol":"brennholt-transfer/0.6","transfer_id":"a.b/c"})", R"("transferId":"abc")"},
      {R"({"protocol":"brennholt-transfer/0.7"})", "error: Corel transfer has no transfer_id"},
      {R"({"protocol":"brennholt-transfer/0.7","transfer_id":7})", "error: Corel transfer has no transfer_id"},
      {R"({"protocol":"brennholt-transfer/0.7","transfer_id":"..."})", "error: invalid Corel session id"},
      {R"({"protocol":"brennholt-transfer/0.5","transfer_id":"a"})", "error: unsupported Corel transfer protocol: brennholt-transfer/0.5"},
      {R"({"protocol":1,"transfer_id":"a"})", "error: unsupported Corel transfer protocol: "},
      {R"("text")", "error: Corel transfer has no transfer_id"},
  };
  for (const auto& r : records) {
    FakeCorel corel;
    corel.listing = modern_row;
    const std::string got = outcome(corel_bridge_write_transfer(parsed(r.transfer), corel.bridge));
    // A success answer also holds the folder's path, so only the part with the id is looked for.
    if (r.expected.starts_with("error")) EXPECT_EQ(got, r.expected);
    else EXPECT_NE(got.find(r.expected), std::string::npos) << got;
  }
}

TEST(ModernTransfer, WithoutCorelClearsTheWaitingTransferButAFailedQueryClearsNothing) {
  FakeCorel corel;
  corel.write("transfer_pending.json", page_transfer());
  // A failed query does not tell whether CorelDRAW is running, so the waiting transfer has to
  // stay: a receiver may still be about to read it.
  corel.query_failure = "powershell.exe cannot be started";
  EXPECT_EQ(outcome(corel_bridge_write_transfer(parsed(page_transfer()), corel.bridge)),
            "error: Cannot list running CorelDRAW processes: powershell.exe cannot be started");
  EXPECT_TRUE(corel.has("transfer_pending.json"));

  // Now the query succeeds with an empty listing, which does prove that no receiver is left to
  // take the waiting file.
  corel.query_failure.reset();
  EXPECT_EQ(outcome(corel_bridge_write_transfer(parsed(page_transfer()), corel.bridge)),
            "error: " + std::string(kCorelNotRunning));
  EXPECT_FALSE(corel.has("transfer_pending.json"));
}

TEST(ModernTransfer, WaitsForTheReceiverUntilTheWaitingFileIsAbandoned) {
  FakeCorel corel;
  corel.listing = testing::kModernRow;
  // Sends a minimal record that differs only in its id, so the file's text shows which transfer is
  // waiting.
  const auto send = [&](const std::string& id) {
    return corel_bridge_write_transfer(parsed(R"({"protocol":"brennholt-transfer/0.7","transfer_id":")" + id + "\"}"),
                                       corel.bridge);
  };
  ASSERT_TRUE(send("first"));
  // The limit lies between 30.9 and 31 seconds. The tenth of a second left over has to cover the
  // time between setting the age and the check in send.
  corel.age("transfer_pending.json", 30.9);
  EXPECT_EQ(outcome(send("second")), "error: " + std::string(kTransferPending));
  corel.age("transfer_pending.json", -60);  // a clock gone back: the receiver may still work on it
  EXPECT_EQ(outcome(send("second")), "error: " + std::string(kTransferPending));
  // The refused sends left the first transfer in place; at 31 seconds it counts as abandoned and
  // the next send replaces it.
  corel.age("transfer_pending.json", 31);
  ASSERT_TRUE(send("second"));
  EXPECT_NE(corel.read("transfer_pending.json").find("second"), std::string::npos);
}

TEST(X3Transfer, GoesOnlyToTheSelectedLegacyProcess) {
  // dump gives the path with its quotes and doubled backslashes, ready to be put into a JSON text.
  const std::string escaped_path = nlohmann::json(kX3Path).dump();
  const std::string selected = R"(,"target_adapter":"x3-gms","target_process_id":1200,"target_process_path":)" + escaped_path;
  struct Case {
    std::string listing, extra, expected;
  };
  const std::string x3_row = testing::kX3Row, modern_row = testing::kModernRow;
  // A modern process beside the X3 one does no harm, but a row with version 0 and no path spoils
  // the count of legacy targets. The path must match exactly: the second row puts a blank in
  // front, which the modern command would trim and this one refuses. The adapter has to be named,
  // so leaving it out is an error here.
  const Case cases[] = {
      {x3_row + modern_row, selected, "ok"},
      {x3_row, R"(,"target_adapter":"x3-gms","target_process_id":1200,"target_process_path":" )" + escaped_path.substr(1),
       "error: " + std::string(kLegacyTargetChanged)},
      {"", selected, "error: " + std::string(kLegacyTargetCount)},
      {x3_row + "5\tCorelDRW.exe\t0\t\n", selected, "error: " + std::string(kLegacyTargetCount)},
      {x3_row, R"(,"target_adapter":"x3","target_process_id":1200,"target_process_path":)" + escaped_path,
       "error: X3 transfer has wrong target_adapter: x3"},
      {x3_row, R"(,"target_process_id":1200,"target_process_path":)" + escaped_path, "error: X3 transfer has wrong target_adapter: "},
  };
  for (const Case& c : cases) {
    FakeCorel corel;
    corel.listing = c.listing;
    // Written before each send to show that only a published transfer removes the old result.
    corel.write("transfer_result.json", "{}");
    const std::string page = page_transfer(c.extra);
    auto answer = corel_bridge_write_transfer_x3(parsed(page), corel.bridge);
    EXPECT_EQ(answer ? "ok" : "error: " + answer.error(), c.expected) << c.extra;
    if (!answer) {
      EXPECT_TRUE(corel.has("transfer_result.json"));
      continue;
    }
    EXPECT_EQ(*answer, R"({"ok":true,"transferId":"BH_1709820309042_k3x9q2a","path":")" +
                           corel.file("transfer_pending_x3.json").string() + R"(","adapter":"x3-gms"})");
    EXPECT_EQ(corel.read("transfer_pending_x3.json"), page);
    // The X3 transfer has a file name of its own, so a modern receiver does not find it under
    // transfer_pending.json.
    EXPECT_FALSE(corel.has("transfer_pending.json"));
    EXPECT_FALSE(corel.has("transfer_result.json"));
  }

  FakeCorel corel;
  corel.listing = x3_row;
  // Leaves a fresh transfer waiting, which the next send has to respect.
  ASSERT_TRUE(corel_bridge_write_transfer_x3(parsed(page_transfer(selected)), corel.bridge));
  EXPECT_EQ(outcome(corel_bridge_write_transfer_x3(parsed(page_transfer(selected)), corel.bridge)),
            "error: " + std::string(kX3TransferPending));
  // The waiting file is still there, yet the query's error is reported: the processes are listed
  // before the waiting file is looked at.
  corel.query_failure = "WMI unavailable";
  EXPECT_EQ(outcome(corel_bridge_write_transfer_x3(parsed(page_transfer(selected)), corel.bridge)),
            "error: Cannot list running CorelDRAW processes: WMI unavailable");
}

TEST(TransferResult, IsTakenOnceWithEveryReceiversForm) {
  FakeCorel corel;
  // The caller's flag for a running import; while it is false, a take may read and remove the
  // result.
  std::atomic<bool> importing{false};
  EXPECT_EQ(outcome(corel_bridge_take_transfer_result(corel.bridge, importing)), R"({"available":false})");
  for (const char* name : {"result_addin_success.json", "result_addin_failure.json", "result_x3_success.json",
                           "result_x3_failure.json"}) {
    const std::string record = fixture(name);
    corel.write("transfer_result.json", record);
    auto answer = corel_bridge_take_transfer_result(corel.bridge, importing);
    ASSERT_TRUE(answer) << answer.error();
    auto expected = nlohmann::ordered_json::parse(record);
    // Replaces the member if the record has one and appends it otherwise. The comparison of
    // ordered_json values also covers the key order.
    expected["available"] = true;
    EXPECT_EQ(nlohmann::ordered_json::parse(*answer), expected) << name;
    // A successful take removes the file, so the same result is not reported twice.
    EXPECT_FALSE(corel.has("transfer_result.json"));
  }
  // The receiver's own "available" is overwritten where it stands, not added a second time.
  corel.write("transfer_result.json", R"({"available":false,"ok":true})");
  EXPECT_EQ(outcome(corel_bridge_take_transfer_result(corel.bridge, importing)), R"({"available":true,"ok":true})");
  // Only an object can carry the member, so an array is passed on unchanged.
  corel.write("transfer_result.json", "[1]");
  EXPECT_EQ(outcome(corel_bridge_take_transfer_result(corel.bridge, importing)), "[1]");
}

TEST(TransferResult, BrokenJsonFailsEveryTakeAndARunningImportHidesTheFile) {
  FakeCorel corel;
  std::atomic<bool> importing{false};
  corel.write("transfer_result.json", R"({"transferId":"a","ok":tru})");
  // The second take gives the same error because a record that cannot be parsed is not removed.
  // Column 27 is the closing brace, where "tru" fails to become "true".
  for (int take = 0; take < 2; ++take) {
    const std::string got = outcome(corel_bridge_take_transfer_result(corel.bridge, importing));
    EXPECT_EQ(got, "error: Corel transfer result JSON error: parse error at line 1, column 27: syntax error while parsing "
                   "value - invalid literal; last read: '\"ok\":tru}'");
    EXPECT_TRUE(corel.has("transfer_result.json"));
  }
  // Passing the record on writes it by recursion: deep nesting is refused.
  corel.write("transfer_result.json", "{\"a\":" + std::string(100'000, '[') + std::string(100'000, ']') + "}");
  EXPECT_EQ(outcome(corel_bridge_take_transfer_result(corel.bridge, importing)),
            "error: Corel transfer result JSON error: JSON nested deeper than 128 levels");
  // The record is valid this time, so only the flag can be what hides it.
  corel.write("transfer_result.json", R"({"transferId":"a","ok":true})");
  importing = true;
  EXPECT_EQ(outcome(corel_bridge_take_transfer_result(corel.bridge, importing)), R"({"available":false})");
  EXPECT_TRUE(corel.has("transfer_result.json"));
}

TEST(PlacementResponse, IsWrittenIndentedUnderTheCleanedSession) {
  FakeCorel corel;
  // The id is cleaned for the file name and the answer alone, "s 1/2" becoming "s12"; the record
  // itself keeps the id as it was sent.
  const auto response = parsed(R"({"session_id":"s 1/2","placements":[{"id":"S0001","x":1.5}]})");
  EXPECT_EQ(outcome(corel_bridge_write_response(response, corel.bridge)),
            R"({"ok":true,"sessionId":"s12","path":")" + corel.file("response_s12.json").string() + R"("})");
  EXPECT_EQ(corel.read("response_s12.json"),
            "{\n  \"session_id\": \"s 1/2\",\n  \"placements\": [\n    {\n      \"id\": \"S0001\",\n      \"x\": 1.5\n"
            "    }\n  ]\n}");
  // A second response for the same cleaned session replaces the first at once; unlike a transfer,
  // it does not wait for the earlier file to be read.
  ASSERT_TRUE(corel_bridge_write_response(parsed(R"({"session_id":"s12","n":2})"), corel.bridge));
  EXPECT_EQ(corel.read("response_s12.json"), "{\n  \"session_id\": \"s12\",\n  \"n\": 2\n}");
  // A session_id that is not a string counts as missing, as does a response that is not an object.
  // One that cleans down to nothing is reported as invalid instead.
  EXPECT_EQ(outcome(corel_bridge_write_response(parsed(R"({"session_id":1})"), corel.bridge)),
            "error: Corel response has no session_id");
  EXPECT_EQ(outcome(corel_bridge_write_response(parsed("null"), corel.bridge)), "error: Corel response has no session_id");
  EXPECT_EQ(outcome(corel_bridge_write_response(parsed(R"({"session_id":"//"})"), corel.bridge)),
            "error: invalid Corel session id");
}

// Each kind of intruder is put in turn at the transfer, the response and the result. Writing must
// replace it or fail, and reading must refuse it, without changing the file outside.
TEST(BridgeFiles, NothingIsWrittenThroughOrWaitedForWhatStandsInAFilesPlace) {
  using brennholt::testing::Intruder;
  for (const Intruder intruder : brennholt::testing::kIntruders) {
    const std::string kind = brennholt::testing::intruder_name(intruder);
    FakeCorel corel;
    corel.listing = testing::kModernRow;
    const brennholt::testing::OutsideFile outside(corel.home.path());
    fs::create_directories(corel.folder());
    const auto place = [&](std::string_view name) {
      brennholt::testing::place_intruder(intruder, corel.file(name), outside.path);
    };
    // A folder cannot be replaced by a file, so publishing must fail with the given text. Any
    // other kind must give way to a plain file. In both cases the outside file stays as it was,
    // which shows that nothing was written through a link.
    const auto written_as_file = [&](std::string_view name, const std::expected<std::string, std::string>& answer,
                                     std::string_view failure) {
      if (intruder == Intruder::folder) {
        EXPECT_TRUE(outcome(answer).starts_with("error: " + std::string(failure))) << kind << ": " << outcome(answer);
      } else {
        EXPECT_TRUE(answer) << kind << ": " << outcome(answer);
        EXPECT_TRUE(brennholt::testing::is_plain_file(corel.file(name))) << kind;
      }
      EXPECT_TRUE(outside.untouched()) << kind;
    };

    // A transfer: what stands in its place counts as waiting until it is abandoned, then is replaced.
    place("transfer_pending.json");
    EXPECT_EQ(outcome(corel_bridge_write_transfer(parsed(page_transfer()), corel.bridge)),
              "error: " + std::string(kTransferPending)) << kind;
    // Sets the time of the entry itself, not of a link's target, so a link has to be judged by its
    // own age. 60 seconds is well past the limit.
    corel.age("transfer_pending.json", 60);
    written_as_file("transfer_pending.json", corel_bridge_write_transfer(parsed(page_transfer()), corel.bridge),
                    "cannot publish Corel transfer: ");

    // Needs no ageing, since a response has no waiting period.
    place("response_s1.json");
    written_as_file("response_s1.json", corel_bridge_write_response(parsed(R"({"session_id":"s1"})"), corel.bridge),
                    "cannot publish Corel response: ");

    // The receiver's result is read only as a regular file, at once.
    place("transfer_result.json");
    const std::atomic<bool> importing{false};
    EXPECT_EQ(outcome(corel_bridge_take_transfer_result(corel.bridge, importing)),
              "error: cannot read Corel transfer result: " + brennholt::testing::not_regular_text(intruder))
        << kind;
    EXPECT_TRUE(outside.untouched()) << kind;
  }
}

}  // namespace
}  // namespace brennholt::corel
