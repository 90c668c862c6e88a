/*
 * Drives peek and ack over a pending.json that each test writes into its own bridge folder. Peek
 * returns the record with "pending" set to true and leaves the file alone; ack moves it to an
 * accepted_ file when the session ids agree. Both refuse nesting that is too deep, oversized files
 * and anything but a regular file, with the same error text.
 */
#include "corel/selection_intake.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "corel/tests/fake_corel.hpp"
#include "platform/tests/intruders.hpp"

namespace brennholt::corel {
namespace {

using testing::FakeCorel;
using testing::fixture;

// Folds success and failure into one string, so that a table row can hold either.
std::string outcome(const std::expected<std::string, std::string>& answer) {
  return answer ? *answer : "error: " + answer.error();
}

TEST(SelectionPeek, AnswersTheWaitingRecordUntouched) {
  FakeCorel corel;
  EXPECT_EQ(outcome(corel_bridge_peek(corel.bridge.identity)), R"({"pending":false})");
  EXPECT_FALSE(fs::exists(corel.folder()));  // peek only reads

  // Top-level "pending" members all become true, a nested one keeps its value, and one is appended
  // when there is none. A non-object comes back without outer blanks. A byte order mark is
  // dropped, as is everything from a NUL on.
  const struct {
    std::string file;
    std::string answer;
  } cases[] = {
      {"[]", "[]"},
      {" \"text\" ", "\"text\""},
      {"{}", R"({"pending":true})"},
      {R"({"session_id":"a"})", R"({"session_id":"a","pending":true})"},
      {R"({"pending":false,"x":{"pending":0},"pending":"yes"})", R"({"pending":true,"x":{"pending":0},"pending":true})"},
      {"\xEF\xBB\xBF{\"a\":1}\n", R"({"a":1,"pending":true})"},
      {std::string("{\"a\":1} \0 trailing", 16), R"({"a":1,"pending":true})"},
      {"{\"a\":", "error: Corel pending JSON error: parse error at line 1, column 6: syntax error while parsing value - unexpected end of input; expected "
                  "'[', '{', or a literal"},
      {"{\"a\":\"\xC3\"}", "error: cannot read Corel pending request: stream did not contain valid UTF-8"},
  };
  for (const auto& c : cases) {
    corel.write("pending.json", c.file);
    EXPECT_EQ(outcome(corel_bridge_peek(corel.bridge.identity)), c.answer) << c.file;
    // Holds for the failing rows too: a broken record stays in place.
    EXPECT_EQ(corel.read("pending.json"), c.file);
  }
}

TEST(SelectionPeek, PassesBothReceiversRecordsOnAsTheyParse) {
  FakeCorel corel;
  for (const char* name : {"modern_selection.json", "x3_selection.json"}) {
    const std::string record = fixture(name);
    ASSERT_FALSE(record.empty()) << name;
    corel.write("pending.json", record);
    auto answer = corel_bridge_peek(corel.bridge.identity);
    ASSERT_TRUE(answer) << answer.error();
    auto expected = nlohmann::json::parse(record);
    expected["pending"] = true;
    // Both sides are parsed, so spacing and key order do not matter here, only the values.
    EXPECT_EQ(nlohmann::json::parse(*answer), expected) << name;
  }
}

TEST(SelectionAck, MovesTheMatchingSelectionAsideOnce) {
  FakeCorel corel;
  const std::string record = fixture("modern_selection.json");
  corel.write("pending.json", record);
  // The trailing blank is cleaned off the id before the comparison, and the answer carries the
  // cleaned id.
  EXPECT_EQ(outcome(corel_bridge_ack("20240307140509042_3f2a9c01 ", corel.bridge.identity)),
            R"({"ok":true,"sessionId":"20240307140509042_3f2a9c01"})");
  EXPECT_FALSE(corel.has("pending.json"));
  EXPECT_EQ(corel.read("accepted_20240307140509042_3f2a9c01.json"), record);
  // Repeating an ack is no error: with no pending file left it answers alreadyGone.
  EXPECT_EQ(outcome(corel_bridge_ack("20240307140509042_3f2a9c01", corel.bridge.identity)),
            R"({"ok":true,"alreadyGone":true})");

  // A later selection of the same session replaces the accepted file.
  corel.write("pending.json", R"({"session_id":"20240307140509042_3f2a9c01","n":2})");
  ASSERT_TRUE(corel_bridge_ack("20240307140509042_3f2a9c01", corel.bridge.identity));
  EXPECT_EQ(corel.read("accepted_20240307140509042_3f2a9c01.json"), R"({"session_id":"20240307140509042_3f2a9c01","n":2})");
}

TEST(SelectionAck, RefusesAnotherSessionAndKeepsTheFile) {
  FakeCorel corel;
  // A session_id that is not a string counts as empty, so the number 5 does not match the ack "5".
  // An ack with no usable characters is refused as invalid. With duplicate keys the last one
  // counts, which is why "b" matches.
  const struct {
    std::string file;
    std::string ack;
    std::string answer;
  } cases[] = {
      {R"({"session_id":"X3C_20240307_150509_4218"})", "X3C_20240307_150509_4219",
       "error: Corel ACK session mismatch: pending=X3C_20240307_150509_4218, ack=X3C_20240307_150509_4219"},
      {R"({"session_id":5})", "5", "error: Corel ACK session mismatch: pending=, ack=5"},
      {R"(["s"])", "s", "error: Corel ACK session mismatch: pending=, ack=s"},
      {R"({"session_id":"s"})", "///", "error: invalid Corel session id"},
      {R"({"session_id":"a","session_id":"b"})", "b", R"({"ok":true,"sessionId":"b"})"},
  };
  for (const auto& c : cases) {
    corel.write("pending.json", c.file);
    const std::string answer = outcome(corel_bridge_ack(c.ack, corel.bridge.identity));
    EXPECT_EQ(answer, c.answer) << c.file;
    if (answer.starts_with("error")) {
      EXPECT_EQ(corel.read("pending.json"), c.file);
    }
  }
  EXPECT_TRUE(corel.has("accepted_b.json"));
  EXPECT_FALSE(corel.has("accepted_s.json"));
}

TEST(SelectionPeek, BoundsTheDepthAndSizeOfWhatItPassesOn) {
  FakeCorel corel;
  // Opens and closes the given number of arrays. An enclosing object counts as a level too, so 127
  // arrays inside one reach the limit of 128 and 128 arrays exceed it.
  const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  const std::string too_deep = "error: Corel pending JSON error: JSON nested deeper than 128 levels";
  const struct {
    std::string file;
    std::string answer;
  } cases[] = {
      {nested(128), nested(128)},
      {nested(129), too_deep},
      {"{\"objects\":" + nested(127) + "}", "{\"objects\":" + nested(127) + ",\"pending\":true}"},
      {"{\"objects\":" + nested(128) + "}", too_deep},
      {nested(1'000'000), too_deep},
  };
  for (const auto& c : cases) {
    corel.write("pending.json", c.file);
    EXPECT_EQ(outcome(corel_bridge_peek(corel.bridge.identity)), c.answer) << c.file.size();
    if (c.answer == too_deep) {
      EXPECT_EQ(outcome(corel_bridge_ack("s", corel.bridge.identity)), too_deep);
    }
  }
  // A selection larger than the page takes is refused before it is read.
  corel.write("pending.json", R"({"session_id":"s"})");
  // Growing the file by resize fills it with NUL bytes behind a valid record. As a NUL tail is
  // otherwise ignored, ack would match "s" here if the size were not checked first. The length is
  // one byte over 64 MiB.
  fs::resize_file(corel.file("pending.json"), 64 * 1024 * 1024 + 1);
  const std::string too_large = "error: Corel selection too large: pending.json is larger than 64 MiB; add fewer shapes at a time";
  EXPECT_EQ(outcome(corel_bridge_peek(corel.bridge.identity)), too_large);
  EXPECT_EQ(outcome(corel_bridge_ack("s", corel.bridge.identity)), too_large);
  EXPECT_TRUE(corel.has("pending.json"));
}

TEST(SelectionPeek, ReadsOnlyARegularFileAndAnswersAtOnce) {
  for (const brennholt::testing::Intruder intruder : brennholt::testing::kIntruders) {
    // Built anew for each kind, so nothing placed in one round is left for the next.
    FakeCorel corel;
    fs::create_directories(corel.folder());
    const brennholt::testing::OutsideFile outside(corel.home.path());
    brennholt::testing::place_intruder(intruder, corel.file("pending.json"), outside.path);
    const std::string refused = "error: cannot read Corel pending request: " + brennholt::testing::not_regular_text(intruder);
    EXPECT_EQ(outcome(corel_bridge_peek(corel.bridge.identity)), refused);
    EXPECT_EQ(outcome(corel_bridge_ack("s", corel.bridge.identity)), refused);
    // Neither call may change the file outside the bridge folder by way of what stands at
    // pending.json.
    EXPECT_TRUE(outside.untouched());
  }
}

TEST(SelectionCommands, FailWithoutAUserFolder) {
  FakeCorel corel;
  // Declared after corel, so these override the LOCALAPPDATA it set and are destroyed before it.
  brennholt::testing::ScopedEnv no_local("LOCALAPPDATA", nullptr), no_xdg("XDG_DATA_HOME", nullptr),
      no_home("HOME", nullptr);
  EXPECT_EQ(outcome(corel_bridge_peek(corel.bridge.identity)), "error: LOCALAPPDATA is not available");
  EXPECT_EQ(outcome(corel_bridge_ack("a", corel.bridge.identity)), "error: LOCALAPPDATA is not available");
}

}  // namespace
}  // namespace brennholt::corel
