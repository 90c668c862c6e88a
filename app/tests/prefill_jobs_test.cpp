// The PRE-FILL commands through the command layer with their real engines: progress events,
// stops of long runs, a failing worker's label, and job ids freed on every way out.

#include <future>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/engine_binding.hpp"
#include "app/tests/test_app.hpp"
#include "records/record_writer.hpp"
#include "nesting/raster/tests/prefill_fixtures.hpp"

namespace brennholt::app {
namespace {

using namespace std::chrono_literals;

// Pastes `request` in as raw JSON, so it must already be serialized text; `id` goes between quotes
// unescaped and so must hold no quote or backslash.
std::string job_args(const std::string& id, const std::string& request) {
  return R"({"jobId":")" + id + R"(","request":)" + request + "}";
}

struct PrefillApp : testing::TestApp {
  PrefillApp() { services.engines = built_engines(); }

  // Runs the command on a second thread so that this one can stop it. The lambda may hold
  // references to the parameters because `answer.get()` ends that thread's work before they go out
  // of scope.
  CommandAnswer stopped_run(std::string_view name, const std::string& id, const std::string& request) {
    auto answer = std::async(std::launch::async, [&] { return run(name, job_args(id, request)); });
    // Waits for the job to register, so that the stop finds its id: at most 600 waits of 100 ms,
    // one minute. The further 50 ms lets the job get into its work.
    for (int i = 0; i < 600 && jobs.live_count() == 0; ++i) std::this_thread::sleep_for(100ms);
    EXPECT_EQ(jobs.live_count(), 1u);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(run("native_fullnest_stop", R"({"jobId":")" + id + R"("})"), "null");
    CommandAnswer result = answer.get();
    EXPECT_EQ(jobs.live_count(), 0u);
    return result;
  }
};

TEST(PrefillJobs, AnEngineRunSendsProgressAndAnswersItsReply) {
  PrefillApp app;
  // Subscribed before the run, so events sent during it queue up here; the loop below can then
  // read them with a zero wait because the run has already returned.
  auto page = app.events.subscribe();
  const std::string request = models::write_json(raster::testing::lettering_sheet(3, 20, true));
  const CommandAnswer answer = app.run("native_prefill_engine", job_args("prefill-1", request));
  ASSERT_TRUE(answer) << answer.error();
  const auto reply = nlohmann::json::parse(*answer);
  EXPECT_FALSE(reply["actions"].empty());
  EXPECT_EQ(reply["states"].size(), 23u);
  int progress = 0;
  while (auto sent = page->next(0ms)) {
    const auto event = nlohmann::json::parse(*sent);
    if (event["event"] != "native-prefill-progress") continue;
    EXPECT_EQ(event["payload"]["jobId"], "prefill-1");
    ++progress;
  }
  EXPECT_GE(progress, 2);  // the first host-loop round and the end
  EXPECT_EQ(app.jobs.live_count(), 0u);
}

TEST(PrefillJobs, StopsEndAnEngineRunAndALongScan) {
  PrefillApp app;
  const std::string engine = models::write_json(raster::testing::lettering_sheet(8, 200, false));
  EXPECT_EQ(app.stopped_run("native_prefill_engine", "prefill-2", engine),
            std::unexpected(std::string("RARO DODI stopped")));

  // A ring scanned over 5,000,000 positions of a mostly blocked frame.
  models::prefill_scan::Request scan;
  scan.w = 2500;
  scan.h = 2000;
  scan.step = 1;
  // Each row is begun even when it gets no run. Rows 0, 97, 194 up to 1940 stay empty, 21 of 2000,
  // and the others get one run.
  for (std::size_t y = 0; y < scan.h; ++y) {
    scan.blocked.begin_row();
    if (y % 97 != 0) scan.blocked.add_run() = {1, 2498};
  }
  scan.variants.push_back({{{0, 0, 40, 40, raster::testing::ring_rows(40, 40, 4)}}, {{0, 0, 2499, 1999}}});
  EXPECT_EQ(app.stopped_run("native_prefill_scan", "scan-1", models::write_json(scan)),
            std::unexpected(std::string("RARO DODI stopped")));
  // The ids are free again.
  EXPECT_TRUE(app.run("native_prefill_plan", job_args("prefill-2", R"({"mode":"hosts","records":[]})")));
}

TEST(PrefillJobs, AFailingWorkerAnswersItsLabelAndFreesItsId) {
  testing::TestApp app;
  // The engine prepares without error and throws only when the prepared work runs, so the
  // exception comes out of the job itself and must end as an error answer with the label in front.
  app.services.engines = {{"native_prefill_engine", [](const CommandArgs&) -> std::expected<PreparedWork, std::string> {
                             return
                                 [](const WorkContext&) -> CommandAnswer { throw std::runtime_error("engine fault"); };
                           }}};
  EXPECT_EQ(app.run("native_prefill_engine", job_args("p", "{}")),
            std::unexpected(std::string("PRE-FILL engine worker: engine fault")));
  EXPECT_EQ(app.jobs.live_count(), 0u);
}

}  // namespace
}  // namespace brennholt::app
