/*
 * Runs the solver's process handling against small shell scripts that stand in for the engine. A
 * test writes a script with engine(), which also records its digest, then passes a request through
 * solve() or error_of() and compares the answer or the error text. Together the tests fix the
 * order of the checks: time limit, job, objective, digest, launch, then output and exit status.
 * Timeout, stop flag and output size are tested with scripts that sleep or write too much.
 */
#include "engines/rectangle_process.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <future>

#include "engines/rectangle_request.hpp"
#include "engines/tests/rectangle_fixtures.hpp"
#include "engines/tests/script_engine.hpp"
#include "platform/tests/test_folder.hpp"

namespace brennholt::engines::rectangle {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::boxes;

// GoogleTest builds a new fixture for each test, so a raised cancel flag, a shortened grace or a
// leftover script does not reach the next one.
struct RectangleProcessTest : ::testing::Test {
  brennholt::testing::TestFolder folder;
  fs::path engine_path = folder.path() / "brennholt_rectangle";
  std::string digest;
  std::atomic<bool> cancel{false};
  RectangleEngineLimits limits;

  // Replaces the script and its digest together, so the integrity check passes unless a test
  // changes one of them afterwards.
  void engine(const std::string& body) { digest = engines::testing::write_script_engine(engine_path, body); }

  static Request solve_request(Job job, double seconds = 2, std::string objective = "bin-packing") {
    return Request{Solve{std::move(job), seconds, std::move(objective)}};
  }

  std::expected<nlohmann::json, std::string> solve(const Request& request) {
    return solve_rectangle_job(request, engine_path, digest, cancel, limits);
  }
  // Turns a success into the word "answered", so an unexpected answer shows up as a plain text
  // mismatch.
  std::string error_of(const Request& request) {
    auto answer = solve(request);
    return answer ? "answered" : answer.error();
  }
};

// The error text tells which check was reached: 1 and 60 get through to the job check, so both
// ends of the range are allowed. NaN needs its own case because it compares false with both
// limits.
TEST_F(RectangleProcessTest, TheTimeLimitIsCheckedBeforeAnythingElse) {
  struct Case {
    double seconds;
    std::string expected;
  };
  // An empty job would fail validation, and there is no engine file.
  const Case cases[] = {{0.5, "Invalid native rectangle time limit"},
                        {61, "Invalid native rectangle time limit"},
                        {std::nan(""), "Invalid native rectangle time limit"},
                        {INFINITY, "Invalid native rectangle time limit"},
                        {1, "Invalid rectangle input"},
                        {60, "Invalid rectangle input"}};
  for (const Case& c : cases) EXPECT_EQ(error_of(solve_request(Job{}, c.seconds)), c.expected) << c.seconds;
}

TEST_F(RectangleProcessTest, PrepareChecksTheJobWithoutAnEngine) {
  auto prepared = solve(Request{Prepare{boxes(2, 100, 50)}});
  ASSERT_TRUE(prepared) << prepared.error();
  EXPECT_EQ((*prepared)["request"]["items"].size(), 2u);
  EXPECT_EQ((*prepared)["registry"][1]["index"], 1);
  // No script was written in this test, so getting the objective error shows that the objective is
  // checked before the engine file is needed.
  EXPECT_EQ(error_of(solve_request(boxes(1, 100, 50), 2, "area")), "Invalid rectangle objective");
}

TEST_F(RectangleProcessTest, TheEngineReadsItsRequestAndTheAnswerIsItsCheckedCertificate) {
  const fs::path received = folder.path() / "received.json";
  const fs::path canned = folder.path() / "answer.json";
  // Lengths are in hundredths of a millimetre: the 3000 × 1500 mm sheet is 300000 × 150000, a 100
  // × 50 mm part is 10000 × 5000. The second item starts at X 10000, exactly where the first one
  // ends, which is valid because the gap is 0.
  const nlohmann::json answer = {{"output", {{"Solution", {{"NumberOfItems", 2}, {"NumberOfBins", 1}}}}},
                                 {"certificate",
                                  "TYPE,ID,COPIES,BIN,X,Y,LX,LY,GROUP_ID\nBIN,0,1,0,0,0,300000,150000,\n"
                                  "ITEM,0,1,0,0,0,10000,5000,0\nITEM,0,1,0,10000,0,10000,5000,0\n"}};
  std::ofstream(canned) << answer.dump() << "\n";
  // It reads all of its input, writes plenty to its standard error, and answers one line.
  engine("cat > '" + received.string() + "'; head -c 300000 /dev/zero >&2; cat '" + canned.string() + "'");
  const Job job = boxes(2, 100, 50);
  auto result = solve(solve_request(job, 2.5));
  ASSERT_TRUE(result) << result.error();

  std::atomic<bool> clear{false};
  // Builds the expected instance by the same steps as the solver, so the text the engine received
  // can be compared exactly. The instance is copied out, as the temporary that holds it ends with
  // this line.
  const auto instance = write_rectangle_request(*validate_rectangle_job(job, clear), "bin-packing")->instance;
  EXPECT_EQ(engines::testing::read_text(received), rectangle_engine_input(instance, 2.5));
  EXPECT_EQ((*result)["sheets"][0]["plan"]["placedCount"], 2);
  EXPECT_TRUE((*result)["solver"]["wallSeconds"].is_number_float());
  EXPECT_GT((*result)["solver"]["wallSeconds"].get<double>(), 0);
  EXPECT_EQ((*result)["solver"]["certificate"], answer["certificate"]);
}

TEST_F(RectangleProcessTest, WhatTheEngineAnswersDecidesTheText) {
  struct Case {
    std::string body;
    std::string expected;
  };
  // An error string from the engine wins whatever the exit status. Next the output must parse, so
  // an empty answer with exit 3 is a protocol error, while valid JSON with exit 3 is a process
  // failure. An error that is not a string, such as 7, is not passed on. Spaces around the JSON do
  // no harm.
  const Case cases[] = {
      {R"(cat >/dev/null; echo '{"error":"Time limit"}'; exit 1)", "PackingEngine: Time limit"},
      {R"(cat >/dev/null; echo '{"error":"Input limit","output":1}'; exit 0)", "PackingEngine: Input limit"},
      {"cat >/dev/null; exit 3", "Native rectangle protocol: "},
      {"cat >/dev/null; echo '[[[['; exit 0", "Native rectangle protocol: "},
      {R"(cat >/dev/null; echo '{"answer":true}'; exit 3)", "Native rectangle process failed"},
      {R"(cat >/dev/null; echo '{"error":7}'; kill -KILL $$)", "Native rectangle process failed"},
      {R"(cat >/dev/null; echo '  {"output":{}}  ')", "Missing native rectangle certificate"},
  };
  for (const Case& c : cases) {
    engine(c.body);
    const std::string error = error_of(solve_request(boxes(1, 100, 50)));
    // Compares only the start, because protocol errors go on with details that the table leaves
    // open.
    EXPECT_TRUE(error.starts_with(c.expected)) << c.body << " → " << error;
  }
}

TEST_F(RectangleProcessTest, AnEngineThatDoesNotEndIsKilledAfterItsTimeAndGrace) {
  // With exec the shell becomes the sleep, so killing the started process leaves no child behind
  // that holds the pipes open.
  engine("exec sleep 30");
  limits.grace = 300ms;
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(error_of(solve_request(boxes(1, 100, 50), 1)), "Native rectangle timeout");
  const auto took = std::chrono::steady_clock::now() - started;
  // 1 s of solving time plus 300 ms of grace gives the lower bound; the upper one is far below the
  // 30 s sleep.
  EXPECT_GE(took, 1300ms);
  EXPECT_LT(took, 5s);
}

TEST_F(RectangleProcessTest, AStopKillsTheEngineWithinAPoll) {
  engine("exec sleep 30");
  // The limit of 10 s lies well beyond the stop, so a timeout cannot be what ends this run. The
  // lambda uses the fixture by reference, and get() below waits for it before the test ends.
  auto running = std::async(std::launch::async, [&] { return error_of(solve_request(boxes(1, 100, 50), 10)); });
  std::this_thread::sleep_for(300ms);
  const auto stopped = std::chrono::steady_clock::now();
  cancel.store(true);
  EXPECT_EQ(running.get(), "stopped");
  EXPECT_LT(std::chrono::steady_clock::now() - stopped, 1s);
}

TEST_F(RectangleProcessTest, OutputBeyondSixtyFourMebibytesIsRefused) {
  // 64 × 1024 × 1024 is 67108864, so this is one byte too many. The second script writes exactly
  // the limit: it gets past the size check and fails later, because zero bytes are not JSON.
  engine("cat >/dev/null; head -c 67108865 /dev/zero");
  EXPECT_EQ(error_of(solve_request(boxes(1, 100, 50))), "Native rectangle output limit");
  engine("cat >/dev/null; head -c 67108864 /dev/zero");
  EXPECT_TRUE(error_of(solve_request(boxes(1, 100, 50))).starts_with("Native rectangle protocol: "));
}

TEST_F(RectangleProcessTest, AnEngineThatAnswersBeforeReadingCannotBlockTheRequest) {
  // More than a pipe holds in both directions: 3,000 item types in, 200 kB out first.
  std::vector<Part> parts;
  // Each part is 0.01 mm wider than the one before, one unit of the request, so equal parts cannot
  // merge into one short item type and the request stays large.
  for (std::size_t i = 0; i < 3000; ++i) parts.push_back(testing::part_of(i, testing::box(0, 0, 1 + 0.01 * i, 1)));
  // Writing before reading would deadlock a caller that sends its whole request first: the script
  // would wait on its full output pipe and the caller on its full input pipe.
  engine("head -c 200000 /dev/zero; cat >/dev/null; exit 3");
  EXPECT_TRUE(error_of(solve_request(testing::job_of(std::move(parts)))).starts_with("Native rectangle protocol: "));
}

TEST_F(RectangleProcessTest, TheStartedEngineIsTheCheckedOne) {
  engine("cat >/dev/null; exit 0");
  const std::string checked = digest;
  engine("cat >/dev/null; echo '{\"error\":\"swapped\"}'");  // swapped after the task's check
  // Puts back the digest of the first script while the second one lies at the path.
  digest = checked;
  EXPECT_EQ(error_of(solve_request(boxes(1, 100, 50))), "Native rectangle integrity check failed");

  // Removing the execute bits leaves the content unchanged, so the digest still matches and the
  // failure comes from the launch itself.
  fs::permissions(engine_path, fs::perms::owner_read | fs::perms::owner_write);
  digest = *platform::sha256_file(engine_path);
  EXPECT_EQ(error_of(solve_request(boxes(1, 100, 50))), "Native rectangle launch: Permission denied");
}

}  // namespace
}  // namespace brennholt::engines::rectangle
