/*
 * Tests a whole run through run_tivver_sidecar, with shell scripts installed in place of the
 * engine builds. The fixture owns a temporary folder tree, the engine setup, the registry and the
 * event hub; a test installs a script, adjusts a request and compares the answer or the exact
 * refusal text. Scripts report back through the final drawing, so the returned SVG shows what the
 * engine received. Tests that stop a run start it on a second thread and wait for its registry
 * entry before they act. Many tests end by checking that no run folder, table entry or child
 * process remains.
 */
#include "engines/tivver_run.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <future>
#include <stdexcept>

#include "engines/tests/script_engine.hpp"
#include "engines/tivver_batches.hpp"
#include "platform/tests/test_folder.hpp"

namespace brennholt::engines {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Writes the final drawing and its JSON sibling as the engine does at the end of a run.
constexpr const char* kWriteFinal =
    "mkdir -p output && printf '<svg>final</svg>' > output/final_x.svg && echo '{}' > output/final_x.json";
// The profile text when no CPU feature is set. It is part of several refusal texts, so those
// comparisons depend on it character by character.
const std::string kProfile =
    "x64 \u00b7 V3=false AVX2=false FMA=false BMI1=false BMI2=false F16C=false "
    "LZCNT=false MOVBE=false";

// Returns only lines that end in a newline; a last piece without one is dropped. For example,
// "a\nb" gives just "a".
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

// Member order matters here: the two paths are built from root, and services is built from the
// registry, hub and setup declared above it. Changes made to setup later, by engine() or by a
// test, apply to the next run.
struct TivverRunTest : ::testing::Test {
  brennholt::testing::TestFolder root;
  fs::path engines = root.path() / "engines", temp = root.path() / "tmp";
  EngineSetup setup;
  TivverRegistry registry;
  platform::EventHub hub;
  TivverRunServices services{registry, hub, setup};

  TivverRunTest() {
    fs::create_directories(engines);
    fs::create_directories(temp);
    setup.files.folders = {engines};
    setup.temp_folder = temp;
  }

  // Both legacy builds run `body`.
  void engine(const std::string& body) {
    // Each script is stored together with its hash, because a run refuses an engine file that does
    // not match the recorded one. Both builds get the same body, so a test works for live and
    // plain runs alike.
    for (const char* build : {"tivver_legacy_match", "tivver_legacy_live_match"})
      setup.files.sha256[build] = testing::write_script_engine(engines / build, body);
  }

  // A small valid request without a batch, which tests then change. Callers write the class name
  // in front because their local variable, also called request, would hide this function in its
  // own initializer.
  static models::NativeRunRequest request() {
    models::NativeRunRequest request;
    request.input = {{"name", "x"}, {"items", nlohmann::json::array()}, {"strip_height", 10}};
    request.time_limit = 5;
    request.workers = 2;
    request.seed = "7";
    return request;
  }

  std::expected<NativeRunResult, std::string> run(const models::NativeRunRequest& request) {
    return run_tivver_sidecar(request, services);
  }

  // Counts the entries directly under the temporary folder; 0 means that no run has left its
  // folder behind.
  std::size_t run_folders() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(temp), fs::directory_iterator()));
  }

  // Starts a run on its own thread and waits until its engine is registered.
  std::future<std::expected<NativeRunResult, std::string>> start_registered(models::NativeRunRequest request) {
    // The request is captured by copy, since the thread goes on after this function and its
    // parameter are gone.
    auto running = std::async(std::launch::async, [this, request] { return run(request); });
    // Looks up to 500 times, 10 ms apart, so about 5 seconds. The lock is released before each
    // sleep, which lets the run enter its process.
    for (int i = 0; i < 500 && (*registry.processes.lock())->empty(); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_FALSE((*registry.processes.lock())->empty());
    return running;
  }
};

// ECHILD means that the test process has no children at all. A child still running would give 0,
// and one that exited without being reaped would give its process id, so this catches both.
bool no_child_left() { return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD; }

TEST_F(TivverRunTest, TheEngineGetsItsExactCommandLineAndTheRunAnswersItsCertifiedDrawing) {
  engine(R"(mkdir -p output
{ for a in "$@"; do printf '%s\n' "$a"; done; echo "env=$BRENNHOLT_STDIN_CONTROL"; pwd; } > output/final_x.svg
echo '{}' > output/final_x.json
echo "engine line"; echo "to stderr" >&2)");
  auto request = TivverRunTest::request();
  // Below and above the accepted limits on purpose: 0 seconds arrives as 1, and 64 workers arrive
  // as 32.
  request.time_limit = 0;
  request.workers = 64;
  // The blanks around the seed must reach the engine unchanged; the seed is tested for being empty
  // but not trimmed.
  request.seed = " 42 ";
  auto result = run(request);
  ASSERT_TRUE(result) << result.error();

  const auto lines = lines_of(result->svg);
  ASSERT_EQ(lines.size(), 12u) << result->svg;
  const fs::path folder = lines[11];
  EXPECT_EQ(folder.parent_path(), fs::canonical(temp));
  EXPECT_TRUE(folder.filename().string().starts_with("velmora_desktop-" + result->run_id + "-"));
  const std::vector<std::string> expected{
      "-i", (folder / "input.json").string(), "-t",     "1",    "-s", " 42 ", "--workers",
      "32", "--min-item-separation",          "0.0000", "env=1"};
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 11), expected);

  // "run_", the milliseconds since 1970, "_", the run counter (0 for the first run).
  EXPECT_TRUE(result->run_id.starts_with("run_1") && result->run_id.ends_with("_0")) << result->run_id;
  // Four characters of prefix, 13 digits of milliseconds and two for the counter make 19.
  EXPECT_EQ(result->run_id.size(), std::string("run_1700000000000_0").size()) << result->run_id;
  // The script ends its line with one newline; the captured text carries a second one.
  EXPECT_EQ(result->stdout_text, "engine line\n\n");
  EXPECT_EQ(result->stderr_text, "to stderr\n\n");
  EXPECT_EQ(result->exit_code, 0);
  EXPECT_EQ(run_folders(), 0u);  // the run folder is gone
  const auto json = to_json(*result);
  // Collected as a list so that the order of the keys is checked too. It is not alphabetical, so
  // the answer has to keep its insertion order.
  std::vector<std::string> keys;
  for (const auto& [key, value] : json.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"ok", "runId", "svg", "elapsedMs", "exitCode", "stdout", "stderr",
                                            "minItemSeparation", "engineVariant", "cpuProfile"}));
  EXPECT_EQ(json["ok"], true);
  EXPECT_EQ(json["minItemSeparation"], 0.0);
  EXPECT_EQ(json["engineVariant"], "legacy-portable");
  EXPECT_EQ(json["cpuProfile"], kProfile);
}

TEST_F(TivverRunTest, TheInputIsWrittenUnchangedWithTwoSpaceIndent) {
  // The engine returns its own input file as the drawing, which lets the test compare the written
  // bytes.
  engine("mkdir -p output && cp input.json output/final_x.svg && echo '{}' > output/final_x.json");
  auto request = TivverRunTest::request();
  request.input = nlohmann::json::parse(R"({"name":"x","items":[{"id":0,"shape":{"data":[[0,0],[1.5,0]]}}]})");
  auto result = run(request);
  ASSERT_TRUE(result) << result.error();
  // An exact comparison, so even an extra newline at the end of the file would fail.
  EXPECT_EQ(result->svg, request.input.dump(2));
}

TEST_F(TivverRunTest, LimitsAreClampedAndTheSeparationIsWrittenWithFourDecimals) {
  // printf repeats its format for each argument, so every one is followed by a space, including
  // the last.
  engine(std::string("mkdir -p output && printf '%s ' \"$@\" > output/final_x.svg && echo '{}' > output/final_x.json"));
  struct Case {
    std::uint64_t seconds;
    std::uint32_t workers;
    std::optional<float> separation;
    std::string seconds_argument, workers_argument, separation_argument;
    // A double on purpose: 0.1F widened directly would be about 0.100000001, while the answer must
    // be the plain 0.1.
    double answered_separation;
  };
  // The first row goes past both limits: 500 seconds become 120 and 0 workers become 1. The second
  // sits exactly on the upper limits and passes unchanged. The last shows that negative zero is
  // accepted and loses its sign.
  const Case cases[] = {
      {500, 0, 2.5F, "120", "1", "2.5000", 2.5},
      {120, 32, 1000.0F, "120", "32", "1000.0000", 1000},
      {1, 1, 0.1F, "1", "1", "0.1000", 0.1},
      {7, 5, -0.0F, "7", "5", "0.0000", 0},
  };
  for (const Case& c : cases) {
    auto request = TivverRunTest::request();
    request.time_limit = c.seconds;
    request.workers = c.workers;
    request.min_item_separation = c.separation;
    auto result = run(request);
    ASSERT_TRUE(result) << result.error();
    const auto arguments = result->svg;
    // The spaces at both ends make the search match whole arguments; without them a worker count
    // of 1 would also be found inside 12.
    EXPECT_NE(arguments.find(" -t " + c.seconds_argument + " -s 7 --workers " + c.workers_argument +
                             " --min-item-separation " + c.separation_argument + " "),
              std::string::npos)
        << arguments;
    EXPECT_EQ(to_json(*result)["minItemSeparation"], c.answered_separation);
  }
}

TEST_F(TivverRunTest, BadRequestsAreRefusedBeforeAnythingIsCreated) {
  engine(kWriteFinal);
  struct Case {
    std::optional<float> separation;
    std::string seed;
    std::string text;
  };
  // Values just outside either end of the range, infinity, and a seed made only of blanks. The
  // refusals print the number in its short form, not with the four decimals used for the engine.
  const Case cases[] = {
      {1000.01F, "1", "invalid minItemSeparation=1000.01; expected 0..1000 mm"},
      {-0.5F, "1", "invalid minItemSeparation=-0.5; expected 0..1000 mm"},
      {HUGE_VALF, "1", "invalid minItemSeparation=inf; expected 0..1000 mm"},
      {std::nullopt, " \t ", "seed is empty"},
  };
  for (const Case& c : cases) {
    auto request = TivverRunTest::request();
    request.min_item_separation = c.separation;
    request.seed = c.seed;
    EXPECT_EQ(run(request), std::unexpected(c.text));
  }
  // Checked after all the cases, so a folder left by any of the refusals would show up here.
  EXPECT_EQ(run_folders(), 0u);
}

TEST_F(TivverRunTest, TheEngineChoice) {
  engine(kWriteFinal);
  struct Case {
    std::optional<std::string> choice;
    bool modern_cpu;
    std::optional<std::string> refusal;
  };
  // Choices are matched without regard to case or surrounding blanks, which is why the refusal for
  // " Turbo " quotes 'turbo'. An empty choice works like none. Asking for modern on a capable CPU
  // still answers legacy-portable here, where only the two legacy builds are installed.
  const Case cases[] = {
      {std::nullopt, false, std::nullopt},
      {" Legacy-Portable ", false, std::nullopt},
      {"", false, std::nullopt},
      {"AUTO", false, std::nullopt},
      {"modern", true, std::nullopt},
      {"modern", false, "MODERN Tivver override is not supported by this CPU \u00b7 " + kProfile},
      {" Turbo ", false, "invalid Tivver engineOverride='turbo'; expected auto, modern or legacy"},
  };
  for (const Case& c : cases) {
    setup.cpu =
        c.modern_cpu ? platform::CpuFeatures{true, true, true, true, true, true, true} : platform::CpuFeatures{};
    auto request = TivverRunTest::request();
    request.engine_override = c.choice;
    auto result = run(request);
    if (c.refusal) {
      EXPECT_EQ(result, std::unexpected(*c.refusal));
    } else {
      ASSERT_TRUE(result) << result.error();
      EXPECT_EQ(result->engine_variant, "legacy-portable");
    }
  }
}

TEST_F(TivverRunTest, RunsOfEndedOrStoppingBatchesDoNotStart) {
  engine(kWriteFinal);
  auto request = TivverRunTest::request();
  // A run only looks its batch up and does not create it, so an id that was never begun is refused
  // as ended.
  request.batch_id = "never-begun";
  EXPECT_EQ(run(request), std::unexpected(std::string("Tivver batch ended")));
  ASSERT_TRUE(begin_native_tivver_batch(registry, "soft"));
  // Tests that the request succeeded, not its count, which is 0 because nothing is running yet.
  ASSERT_TRUE(request_native_tivver_stop(registry, "soft", false));
  request.batch_id = "soft";
  EXPECT_EQ(run(request), std::unexpected(std::string("Tivver stopped before launch")));
  ASSERT_TRUE(end_native_tivver_batch(registry, "soft"));
  EXPECT_EQ(run(request), std::unexpected(std::string("Tivver batch ended")));
  // After stop-all, live batches refuse new runs.
  ASSERT_TRUE(begin_native_tivver_batch(registry, "live"));
  // No engine is running, so the count is 0, yet the live batch is raised to the hard stop and
  // refuses the run below.
  EXPECT_EQ(stop_all_tivver_runs(registry), 0u);
  request.batch_id = "live";
  EXPECT_EQ(run(request), std::unexpected(std::string("Tivver stopped before launch")));
  EXPECT_EQ(run_folders(), 0u);
}

TEST_F(TivverRunTest, ASoftStopReachesTheRunningEngineWhichStillCertifies) {
  // The engine takes exactly the stop line from its input as its final drawing.
  engine("mkdir -p output && head -c 23 > output/final_x.svg && echo '{}' > output/final_x.json");
  // 23 bytes are the 22 characters of the stop line and its newline. head waits for them, so the
  // engine stays alive until the stop arrives and the calls below find it running.
  auto request = TivverRunTest::request();
  request.batch_id = "soft";
  ASSERT_TRUE(begin_native_tivver_batch(registry, "soft"));
  auto running = start_registered(request);
  EXPECT_EQ(end_native_tivver_batch(registry, "soft"), std::unexpected(std::string("Tivver batch still draining")));
  EXPECT_EQ(request_native_tivver_stop(registry, "soft", false), 1u);
  auto result = running.get();
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->svg, "BRENNHOLT_SOFT_STOP_V1\n");
  // A soft stop leaves the entry in place; the run itself removes it when its engine is done, and
  // only then can the batch end.
  EXPECT_TRUE((*registry.processes.lock())->empty());
  EXPECT_TRUE(end_native_tivver_batch(registry, "soft"));
}

TEST_F(TivverRunTest, AHardStopKillsTheEngineAndNothingIsCertified) {
  // The final files exist before the sleep, so the refusal below comes from the kill and not from
  // a missing drawing.
  engine(std::string(kWriteFinal) + "\nexec sleep 30");
  auto request = TivverRunTest::request();
  request.batch_id = "hard";
  ASSERT_TRUE(begin_native_tivver_batch(registry, "hard"));
  auto running = start_registered(request);
  std::this_thread::sleep_for(200ms);  // the final files are written by now
  const auto stopped = std::chrono::steady_clock::now();
  EXPECT_EQ(request_native_tivver_stop(registry, "hard", true), 1u);
  // A process ended by a signal has no exit code, hence exit=None.
  EXPECT_EQ(running.get(), std::unexpected("Native Tivver finished without a certified final SVG. "
                                           "engine=legacy-portable \u00b7 " +
                                           kProfile + " \u00b7 exit=None. stderr="));
  // Far less than the 30 seconds the script would sleep, so the run must have ended through the
  // kill.
  EXPECT_LT(std::chrono::steady_clock::now() - stopped, 5s);
  EXPECT_EQ(run_folders(), 0u);
  EXPECT_TRUE(no_child_left());
}

TEST_F(TivverRunTest, OnlyOneFinalDrawingWithItsSiblingAfterExitZeroIsCertified) {
  const std::string failed = "Native Tivver finished without a certified final SVG. engine=legacy-portable \u00b7 " +
                             kProfile + " \u00b7 exit=";
  struct Case {
    std::string body;
    std::string text;
  };
  // In order: a nonzero exit despite good files, with blanks trimmed from the error output; two
  // complete finals; a drawing without its JSON sibling; a prefix in capitals, which does not
  // count; and a shell that kills itself with an illegal instruction signal, which gets a text of
  // its own.
  const Case cases[] = {
      {std::string(kWriteFinal) + "; echo '  engine failed  ' >&2; exit 3", failed + "Some(3). stderr=engine failed"},
      {std::string(kWriteFinal) +
           "; cp output/final_x.svg output/final_y.svg; cp output/final_x.json output/final_y.json",
       failed + "Some(0). stderr="},
      {"mkdir -p output && echo '<svg/>' > output/final_x.svg", failed + "Some(0). stderr="},
      {"mkdir -p output && echo '<svg/>' > output/FINAL_x.svg && echo '{}' > output/FINAL_x.json",
       failed + "Some(0). stderr="},
      {"kill -ILL $$",
       "Native Tivver CPU instruction crash (0xC000001D / ILLEGAL INSTRUCTION) \u00b7 "
       "engine=legacy-portable \u00b7 " +
           kProfile},
  };
  for (const Case& c : cases) {
    // Writes the script again for each case and records its new hash, so the integrity check
    // passes and the case itself decides the result.
    engine(c.body);
    EXPECT_EQ(run(request()), std::unexpected(c.text)) << c.body;
    EXPECT_EQ(run_folders(), 0u) << c.body;
  }
}

TEST_F(TivverRunTest, AChangedEngineFileIsNeverStarted) {
  // The script creates this file as its first act, so its presence shows that the engine was
  // started.
  const fs::path marker = root.path() / "started";
  engine("touch '" + marker.string() + "'; " + kWriteFinal);
  ASSERT_TRUE(run(request()));
  // Removes the mark of the successful first run; if it exists later, the second run made it.
  fs::remove(marker);
  {
    // Opening for both reading and writing keeps the existing content. The enclosing block closes
    // the file, so the change is written out before the next run reads it.
    std::fstream file(engines / "tivver_legacy_match", std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(-2, std::ios::end);
    // Replaces one byte without changing the length, so a check of the file size alone would not
    // notice.
    file.put(' ');
  }
  EXPECT_EQ(run(request()), std::unexpected(std::string("INTEGRITY CHECK FAILED")));
  EXPECT_FALSE(fs::exists(marker));
}

TEST_F(TivverRunTest, ALiveRunSendsItsDrawingsWhileTheEngineRuns) {
  // The drawings appear in two different places, and the pauses give the watcher time to pick up
  // each one before the next.
  engine(R"(mkdir -p output/sols_x data/live
printf '<svg>1</svg>' > output/sols_x/1.svg
sleep 0.5
printf '<svg>live 2</svg>' > data/live/.live_solution.svg
sleep 0.5
)" + std::string(kWriteFinal));
  // Subscribed before the run starts, so the page is already listening when the first drawing is
  // sent.
  auto page = hub.subscribe();
  auto request = TivverRunTest::request();
  request.live = true;
  auto result = run(request);
  ASSERT_TRUE(result) << result.error();
  // The run has returned by now, so the loop reads without waiting and stops when nothing is left.
  std::vector<nlohmann::json> payloads;
  while (auto text = page->next(0ms)) payloads.push_back(nlohmann::json::parse(*text)["payload"]);
  ASSERT_GE(payloads.size(), 2u);
  EXPECT_EQ(payloads[0]["svg"], "<svg>1</svg>");
  EXPECT_EQ(payloads[1]["svg"], "<svg>live 2</svg>");
  // Revisions count from 1 without gaps. The batch id is null because the request names no batch.
  for (std::size_t i = 0; i < payloads.size(); ++i) {
    EXPECT_EQ(payloads[i]["revision"], i + 1);
    EXPECT_EQ(payloads[i]["runId"], result->run_id);
    EXPECT_TRUE(payloads[i]["batchId"].is_null());
  }
  EXPECT_TRUE((*registry.watchers.lock())->empty());
}

template <class T>
void poison(platform::PoisonableGuarded<T>& table) {
  try {
    auto held = table.lock();
    // Thrown while the table is held, so that leaving the scope by exception poisons it.
    throw std::runtime_error("a holder failed");
  } catch (const std::runtime_error&) {
  }
}

TEST_F(TivverRunTest, AnEngineThatCannotBeRegisteredIsKilledAndReaped) {
  engine("exec sleep 30");
  // The engine starts but cannot be entered in the table, so no stop request could find it; the
  // run has to kill it itself.
  poison(registry.processes);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(run(request()), std::unexpected(std::string("native process state poisoned")));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  EXPECT_TRUE(no_child_left());
}

TEST_F(TivverRunTest, AnEngineWhoseWatcherCannotBeRegisteredIsKilledReapedAndForgotten) {
  engine("exec sleep 30");
  poison(registry.watchers);
  auto request = TivverRunTest::request();
  // Only a live run needs a watcher. The process table still works here, so the engine is entered
  // before the failure and its entry has to be removed again.
  request.live = true;
  EXPECT_EQ(run(request), std::unexpected(std::string("native watcher state poisoned")));
  EXPECT_TRUE((*registry.processes.lock())->empty());
  EXPECT_TRUE(no_child_left());
}

}  // namespace
}  // namespace brennholt::engines
