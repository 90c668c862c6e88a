/*
 * Runs commands through the test app against engines that block on demand, so that a job can be
 * held in a known state while the registry, the run flags and the answers are looked at. A test
 * binds an engine to a command's name, starts the command on a thread of its own, waits until a
 * counter shows that it has got there, and then sends stops or further commands from the test
 * thread. Commands with a jobId share one registry of live jobs, while pattern and tube packing
 * runs claim process-wide flags. The last test drives the event senders over a hub, without a
 * command.
 */
#include "app/command_tasks.hpp"

#include <fstream>
#include <future>
#include <stdexcept>

#include <gtest/gtest.h>

#include "app/tests/test_app.hpp"
#include "platform/file_digest.hpp"
#include "platform/tests/test_folder.hpp"

namespace brennholt::app {
namespace {

using namespace std::chrono_literals;
using testing::eventually;

// A test engine: reads `request` as any JSON object; runs until released or stopped.
struct BlockingEngine {
  // The error this engine answers with once it sees a stop; differing texts show which engine was
  // ended.
  std::string stop_text;
  // The flags and the counter sit behind shared pointers because binding() copies the whole engine
  // into its lambdas. The copies and the test's own object thus act on the same values.
  std::shared_ptr<std::atomic<bool>> release = std::make_shared<std::atomic<bool>>(false);
  // Number of engine bodies running now. Tests wait on it, because a started thread may not have
  // reached its engine yet.
  std::shared_ptr<std::atomic<int>> running = std::make_shared<std::atomic<int>>(0);
  // While true, the engine ignores the stop flag, which lets a test look at a stop that was sent
  // but not yet obeyed.
  std::shared_ptr<std::atomic<bool>> deaf = std::make_shared<std::atomic<bool>>(false);  // not polling

  // Works in two stages: the outer function reads the request and may refuse it, and the function
  // it returns is the work itself. A fault in the arguments is thus known before any work has
  // started.
  EngineBinding binding() const {
    return [*this](const CommandArgs& args) -> std::expected<PreparedWork, std::string> {
      auto request = args.json("request");
      if (!request) return std::unexpected(request.error());
      if (!request->is_object())
        return std::unexpected(args.invalid("request", "invalid type: sequence, expected struct Request"));
      // `fail` is copied out of the request here, since the request is a local of the outer
      // function and is gone when the work runs.
      return [*this, fail = request->value("fail", false)](const WorkContext& work) -> CommandAnswer {
        ++*running;
        // Lowers the count on every way out, the throw below included, so that the counter does
        // not stay up after a failed run.
        struct Done {
          std::atomic<int>& n;
          ~Done() { --n; }
        } done{*running};
        if (fail) throw std::runtime_error("engine fault");
        // Release is looked at before the stop, so a released engine answers ok even when a stop
        // is pending.
        while (!release->load()) {
          if (!deaf->load() && work.stop.load()) return std::unexpected(stop_text);
          std::this_thread::sleep_for(1ms);
        }
        return "{\"ok\":true}";
      };
    };
  }
};

// The id and the request are pasted in unescaped: the id must not hold quotes or backslashes, and
// the request must already be JSON text.
std::string job_args(const std::string& id, const std::string& request = "{}") {
  return R"({"jobId":")" + id + R"(","request":)" + request + "}";
}

// The destructor of a future from std::async waits for its thread, so a command has to be released
// or stopped before its Running goes out of scope.
struct Running {
  std::future<CommandAnswer> answer;
};

// The name is captured as a view and the app by reference, so both must outlive the thread; the
// callers pass string literals as names. launch::async is needed because a deferred call would not
// start before get(), and the waits for a running engine would fail.
Running start(testing::TestApp& app, std::string_view name, std::string args) {
  return {std::async(std::launch::async, [&app, name, args] { return app.run(name, args); })};
}

// The three kinds of job draw on one limit of sixteen, but a refusal uses the wording of the
// command that was refused.
TEST(JobTasks, SixteenLiveJobsAcrossKindsThenRefusalsByKind) {
  testing::TestApp app;
  brennholt::testing::TestFolder folder;
  std::ofstream(folder.path() / "engine") << "rectangle engine";
  // The rectangle command compares its engine file with a digest, so the test writes a file and
  // takes the digest from it.
  app.services.rectangle_engine = EngineFileSpec{{folder.path() / "engine"}, *platform::sha256_file(folder.path() / "engine")};
  BlockingEngine raster{"RARO DODI stopped"}, frame{"stopped"}, rectangle{"stopped"};
  app.services.engines = {{"native_gap_audit", raster.binding()},
                          {"native_frame_fit", frame.binding()},
                          {"native_rectangle", rectangle.binding()}};
  std::vector<Running> jobs;
  for (int i = 0; i < 16; ++i) {
    // Of the sixteen jobs, six are gap audits (0, 3, ... 15), five are frame fits (1, 4, ... 13)
    // and five are rectangles (2, 5, ... 14). job-1, stopped below, is therefore a frame fit.
    const char* name = i % 3 == 0 ? "native_gap_audit" : i % 3 == 1 ? "native_frame_fit" : "native_rectangle";
    jobs.push_back(start(app, name, job_args("job-" + std::to_string(i))));
  }
  // Waits until all the threads have registered; only then is the next job surely the seventeenth.
  ASSERT_TRUE(eventually([&] { return app.jobs.live_count() == 16; }));
  EXPECT_EQ(app.run("native_gap_audit", job_args("extra")),
            std::unexpected(std::string("RARO DODI jobs already running")));
  EXPECT_EQ(app.run("native_rectangle", job_args("extra")),
            std::unexpected(std::string("Rectangle jobs already running")));
  // Still sixteen: the refused jobs have left no entry behind.
  EXPECT_EQ(app.jobs.live_count(), 16u);

  // Stopping one frees its id as soon as it has answered.
  EXPECT_EQ(app.run("native_fullnest_stop", R"({"jobId":"job-1"})"), "null");
  // get() returns once the command has answered, so the count can be read right after it without
  // waiting. It also leaves this future invalid, which the loop at the end relies on.
  EXPECT_EQ(jobs[1].answer.get(), std::unexpected(std::string("stopped")));
  EXPECT_EQ(app.jobs.live_count(), 15u);
  // The freed id is taken again by a command of another kind, and this fills the sixteenth place.
  jobs.push_back(start(app, "native_gap_audit", job_args("job-1")));
  ASSERT_TRUE(eventually([&] { return app.jobs.live_count() == 16; }));
  // The id is in use again and the registry is full; the refusal has the same text as the one for
  // a full registry above.
  EXPECT_EQ(app.run("native_frame_fit", job_args("job-1")),
            std::unexpected(std::string("RARO DODI jobs already running")));

  *raster.release = *frame.release = *rectangle.release = true;
  for (auto& job : jobs) {
    if (!job.answer.valid()) continue;  // the stopped job, already answered
    EXPECT_EQ(job.answer.get(), "{\"ok\":true}");
  }
  EXPECT_EQ(app.jobs.live_count(), 0u);
}

// An id has 1 to 128 characters, and the accepted ones here hold ASCII letters, digits and
// hyphens. 128 letters pass and 129 fail; an underscore, a space and a letter outside ASCII are
// refused.
TEST(JobTasks, JobIdRuleAndReadingOrder) {
  testing::TestApp app;
  BlockingEngine engine{"stopped"};
  *engine.release = true;
  // The engine is released from the start, so a job with a valid id answers at once and run() does
  // not block.
  app.services.engines = {{"native_common_axis", engine.binding()}};
  struct Case {
    std::string id;
    bool valid;
  };
  const Case cases[] = {{std::string(128, 'a'), true}, {"A-z-09", true},         {std::string(129, 'a'), false},
                        {"", false},                   {"a_b", false},           {"a b", false},
                        {"\xc3\xa9", false}};
  for (const Case& c : cases) {
    auto answer = app.run("native_common_axis", job_args(c.id));
    EXPECT_EQ(answer.has_value(), c.valid) << c.id;
    if (!c.valid) {
      EXPECT_EQ(answer, std::unexpected(std::string("Invalid RARO DODI job id"))) << c.id;
    }
  }
  // The request is read before the id is looked at, and nothing is registered.
  EXPECT_EQ(app.run("native_common_axis", job_args("a_b", "[]")),
            std::unexpected(std::string(
                "invalid args `request` for command `native_common_axis`: invalid type: sequence, expected struct Request")));
  // No engine is bound to the rectangle command in this test, yet the answer is about the id, so
  // the id is looked at before a missing engine is noticed.
  EXPECT_EQ(app.run("native_rectangle", job_args("a_b")), std::unexpected(std::string("Invalid rectangle job id")));
  EXPECT_EQ(app.jobs.live_count(), 0u);
}

// A stop answers null whether or not it finds a job, so an unknown, empty or malformed id is no
// error.
TEST(JobTasks, StopsReachOnlyLiveJobs) {
  testing::TestApp app;
  BlockingEngine engine{"Copy identity stopped"};
  app.services.engines = {{"native_copy_identity", engine.binding()}};
  for (const char* id : {"never-registered", "", "a_b"})
    EXPECT_EQ(app.run("native_fullnest_stop", std::string(R"({"jobId":")") + id + "\"}"), "null");
  auto job = start(app, "native_copy_identity", job_args("c"));
  // Waits for the engine and not just for the thread, so that the stop below meets a job that is
  // already registered.
  ASSERT_TRUE(eventually([&] { return *engine.running == 1; }));
  EXPECT_EQ(app.run("native_fullnest_stop", R"({"jobId":"c"})"), "null");
  // By now the job may still be winding down or may have ended; the second stop answers null in
  // both cases.
  EXPECT_EQ(app.run("native_fullnest_stop", R"({"jobId":"c"})"), "null");
  EXPECT_EQ(job.answer.get(), std::unexpected(std::string("Copy identity stopped")));
  // A stop sent while the id is free is lost: the next job with that id runs to its end.
  EXPECT_EQ(app.run("native_fullnest_stop", R"({"jobId":"c"})"), "null");
  *engine.release = true;
  EXPECT_EQ(app.run("native_copy_identity", job_args("c")), "{\"ok\":true}");
}

// An exception from the engine becomes an error answer made of the command's label and the text of
// what(). The registry and the run flags are both covered, since they are claimed in different
// ways.
TEST(JobTasks, AFailingEngineIsAnsweredWithItsLabelAndFreesItsClaim) {
  testing::TestApp app;
  BlockingEngine engine{"stopped"};
  app.services.engines = {{"native_frame_fit", engine.binding()},
                          {"native_pattern_fit", engine.binding()},
                          {"native_container_prepare", engine.binding()}};
  const std::string fail = R"({"fail":true})";
  EXPECT_EQ(app.run("native_frame_fit", job_args("f", fail)),
            std::unexpected(std::string("Frame fitting worker: engine fault")));
  EXPECT_EQ(app.jobs.live_count(), 0u);
  EXPECT_EQ(app.run("native_pattern_fit", R"({"request":{"fail":true}})"),
            std::unexpected(std::string("Pattern worker: engine fault")));
  EXPECT_EQ(app.run("native_container_prepare", R"({"request":{"fail":true}})"),
            std::unexpected(std::string("Container preparation worker: engine fault")));
  // A flag still set here would make the next claim fail, and that family of commands would stay
  // refused.
  EXPECT_FALSE(app.run_flags.pattern_running);
  EXPECT_FALSE(app.run_flags.container_running);
}

// native_pattern_family and native_pattern_fit claim the same flag, so one is refused while the
// other runs, and a single stop command serves both.
TEST(RunFlagTasks, OnePatternRunAtATimeWithASharedStop) {
  testing::TestApp app;
  BlockingEngine engine{"Pattern stopped"};
  BlockingEngine tubes{"never"};
  app.services.engines = {{"native_pattern_family", engine.binding()},
                          {"native_pattern_fit", engine.binding()},
                          {"native_tube_pack", tubes.binding()}};
  // A stop while nothing runs does not reach the next run.
  EXPECT_EQ(app.run("native_pattern_stop", "{}"), "null");
  auto family = start(app, "native_pattern_family", R"({"request":{}})");
  ASSERT_TRUE(eventually([&] { return *engine.running == 1; }));
  // Read only after the engine has started, so this is the value that the engine sees when it
  // polls for a stop.
  EXPECT_FALSE(app.run_flags.pattern_stop);
  EXPECT_EQ(app.run("native_pattern_fit", R"({"request":{}})"),
            std::unexpected(std::string("Pattern is already running")));
  // The pattern flag is held at this point, yet the answer is about the missing key: arguments are
  // read before the flag is claimed.
  EXPECT_EQ(app.run("native_pattern_fit", "{}"),
            std::unexpected(std::string(
                "invalid args `request` for command `native_pattern_fit`: command native_pattern_fit missing required key request")));
  // Tube packing is a family of its own.
  auto tube = start(app, "native_tube_pack", R"({"request":{}})");
  ASSERT_TRUE(eventually([&] { return *tubes.running == 1; }));
  EXPECT_EQ(app.run("native_tube_pack", R"({"request":{}})"),
            std::unexpected(std::string("Tube packing is already running")));

  // A refused claim leaves a pending stop alone; the stop ends the running engine.
  *engine.deaf = true;
  // The deaf engine keeps its run alive after the stop. Otherwise it could end and free the flag
  // before the next command is sent, and that command would be accepted.
  EXPECT_EQ(app.run("native_pattern_stop", "{}"), "null");
  EXPECT_EQ(app.run("native_pattern_fit", R"({"request":{}})"),
            std::unexpected(std::string("Pattern is already running")));
  // Had the refused command cleared the stop, the engine would go on running and the get() below
  // would not return.
  EXPECT_TRUE(app.run_flags.pattern_stop);
  *engine.deaf = false;
  EXPECT_EQ(family.answer.get(), std::unexpected(std::string("Pattern stopped")));
  EXPECT_EQ(*tubes.running, 1);  // the pattern stop leaves tube packing alone
  *tubes.release = true;
  EXPECT_EQ(tube.answer.get(), "{\"ok\":true}");

  *engine.release = true;
  // The flag came free when the stopped run ended, so the other pattern command is now accepted
  // and runs to its end.
  EXPECT_EQ(app.run("native_pattern_fit", R"({"request":{}})"), "{\"ok\":true}");
}

// The candidates are tried in order, first `beside` and then `built`. The first one that is a file
// counts, and its SHA-256 must equal the expected digest.
TEST(RectangleTask, TheEngineFileIsCheckedBeforeTheJobIsEntered) {
  testing::TestApp app;
  brennholt::testing::TestFolder folder;
  BlockingEngine engine{"stopped"};
  *engine.release = true;
  app.services.engines = {{"native_rectangle", engine.binding()}};
  const auto beside = folder.path() / "beside", built = folder.path() / "built";
  app.services.rectangle_engine = EngineFileSpec{{beside, built}, ""};
  const std::string prepare = job_args("r", R"({"action":"prepare"})");
  // Neither candidate exists yet, so the command ends before a digest is compared.
  EXPECT_EQ(app.run("native_rectangle", prepare), std::unexpected(std::string("Native rectangle engine missing")));

  std::filesystem::create_directory(beside);  // a folder is no engine file: the next candidate counts
  std::ofstream(built) << "engine bytes";
  app.services.rectangle_engine.expected_sha256 = *platform::sha256_file(built);
  EXPECT_EQ(app.run("native_rectangle", prepare), "{\"ok\":true}");
  // One changed byte at the same length is enough for a refusal. The file is hashed again for this
  // run; a result kept from the run above would have let it through.
  std::ofstream(built) << "engine bytez";
  EXPECT_EQ(app.run("native_rectangle", prepare),
            std::unexpected(std::string("Native rectangle integrity check failed")));
  EXPECT_EQ(app.jobs.live_count(), 0u);
}

// The missing engine is reported last: the valid id `g` gets that answer, while `g_` is refused
// for its underscore first.
TEST(EngineCommands, WithoutAnEngineTheyAnswerNotAvailableAfterTheirChecks) {
  testing::TestApp app;
  EXPECT_EQ(app.run("native_gap_audit", job_args("g")),
            std::unexpected(std::string("native_gap_audit is not available yet in this build")));
  EXPECT_EQ(app.run("native_gap_audit", job_args("g_")), std::unexpected(std::string("Invalid RARO DODI job id")));
  EXPECT_EQ(app.run("native_tube_pack", R"({"request":{}})"),
            std::unexpected(std::string("native_tube_pack is not available yet in this build")));
  // The answer leaves the flag free, so a missing engine does not make later calls look like a
  // second run.
  EXPECT_FALSE(app.run_flags.tube_pack_running);
  EXPECT_EQ(app.jobs.live_count(), 0u);
}

TEST(FrameCommands, EveryRequestIsReadBeforeTheJobIdAndNothingIsLeftBehind) {
  testing::TestApp app;
  app.services.engines = built_engines();
  BlockingEngine blocking{"stopped"};
  // Replaces one of the bindings from built_engines() with a blocking one, so that the registry
  // can be filled further down while the frame commands keep theirs.
  app.services.engines["native_gap_audit"] = blocking.binding();
  const char* frame_commands[] = {"native_frame_rails",   "native_frame_members", "native_frame_analysis",
                                  "native_frame_direction", "native_frame_traces", "native_frame_trim",
                                  "native_frame_pieces",  "native_frame_merge",   "native_frame_butt",
                                  "native_frame_drilling", "native_frame_fit",    "native_frame_accept",
                                  "native_frame_braces",  "native_frame_chain"};
  // The request and the id are both wrong here, and the answer must be about the request.
  for (std::string name : frame_commands) {
    auto answer = app.run(name, job_args("bad_id", R"({"unknownKey": 1})"));
    ASSERT_FALSE(answer.has_value());
    // rfind with position 0 tests for a prefix. The rest of the message is left open, because it
    // depends on the request that each command expects.
    EXPECT_EQ(answer.error().rfind("invalid args `request` for command `" + name + "`: ", 0), 0u) << answer.error();
  }
  // Limits on the content come after the id: a single point breaks the node limit under the valid
  // id `d`, while the request under `d_` is refused for its id.
  EXPECT_EQ(app.run("native_frame_direction", job_args("d", R"({"points": [[0, 0]]})")),
            std::unexpected(std::string("Frame direction node limit")));
  EXPECT_EQ(app.run("native_frame_direction", job_args("d_", R"({"points": []})")),
            std::unexpected(std::string("Invalid RARO DODI job id")));
  EXPECT_EQ(app.run("native_frame_rails",
                    job_args("r", R"({"mode": "heights", "lines": [], "profile": 1, "boundsY": 0, "boundsHeight": 2.1})")),
            "[0.5]");
  EXPECT_EQ(app.jobs.live_count(), 0u);

  std::vector<Running> jobs;
  for (int i = 0; i < 16; ++i) jobs.push_back(start(app, "native_gap_audit", job_args("held-" + std::to_string(i))));
  ASSERT_TRUE(eventually([&] { return app.jobs.live_count() == 16; }));
  // The array form gives the same five values by position: mode, lines, profile, boundsY and
  // boundsHeight. The request is valid, so the refusal comes from the full registry.
  EXPECT_EQ(app.run("native_frame_rails", job_args("r", R"(["heights", [], 1, 0, 2.1])")),
            std::unexpected(std::string("RARO DODI jobs already running")));
  *blocking.release = true;
  for (auto& job : jobs) EXPECT_TRUE(job.answer.get().has_value());
}

// The senders run on this thread, so next(0ms) needs no waiting time: the event is there before it
// is asked for.
TEST(JobEvents, SinkAndPatternRecords) {
  platform::EventHub hub;
  auto page = hub.subscribe();
  JobEventSink sink(hub, "job-7");
  // JSON has no NaN, so the angle is written as null. The keys come out in alphabetical order
  // because nlohmann::json sorts them.
  sink.send_fullnest_partial(nlohmann::json::array({{{"itemIndex", 0}, {"angle", std::nan("")}}}), 12, 99);
  EXPECT_EQ(page->next(0ms),
            R"({"event":"native-fullnest-partial","payload":{"jobId":"job-7","plan":{"complete":false,"placed":[{"angle":null,"itemIndex":0}],"run":0,"tests":99,"usedW":12}}})");
  // The arguments are pass, formed and position tests in that order, whereas the text lists them
  // sorted by key.
  sink.send_prefill_progress(1, 2, 3);
  EXPECT_EQ(page->next(0ms),
            R"({"event":"native-prefill-progress","payload":{"jobId":"job-7","progress":{"formed":2,"pass":1,"positionTests":3}}})");

  struct Case {
    nlohmann::json record;
    std::string_view event;
  };
  // Only a `type` that is exactly the string "debug" selects the debug event. Another case, a
  // number or no type at all goes out as progress, and the record itself is sent unchanged.
  const Case cases[] = {{{{"type", "debug"}}, kPatternDebugEvent},
                        {{{"type", "Debug"}}, kPatternProgressEvent},
                        {{{"type", "progress"}}, kPatternProgressEvent},
                        {{{"type", 1}}, kPatternProgressEvent},
                        {{{"phase", "x"}}, kPatternProgressEvent}};
  for (const Case& c : cases) {
    send_pattern_record(hub, c.record);
    auto sent = nlohmann::json::parse(*page->next(0ms));
    EXPECT_EQ(sent["event"], c.event) << c.record;
    EXPECT_EQ(sent["payload"], c.record);
  }
  // Infinity has no JSON form either and becomes null like the NaN above.
  send_pattern_phase(hub, "LATTICE", std::numeric_limits<double>::infinity());
  EXPECT_EQ(page->next(0ms), R"({"event":"native-pattern-progress","payload":{"phase":"LATTICE","progress":null}})");
}

}  // namespace
}  // namespace brennholt::app
