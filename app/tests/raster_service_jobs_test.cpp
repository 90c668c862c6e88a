// The raster service commands through the command layer with their real engines: answers,
// reader errors, stops of long runs at their limits, and the classic run's events.

#include <future>
#include <numbers>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/engine_binding.hpp"
#include "app/tests/test_app.hpp"

namespace brennholt::app {
namespace {

using namespace std::chrono_literals;

// Serializes through the JSON library, so `id` needs no escaping by the caller and `request` is a
// value, not text.
std::string job_args(const std::string& id, const nlohmann::json& request) {
  return nlohmann::json{{"jobId", id}, {"request", request}}.dump();
}

struct ServiceApp : testing::TestApp {
  ServiceApp() { services.engines = built_engines(); }

  // The task copies `args` but holds only a view of `name` and the bare `this`, so the name's
  // characters and the app must outlive the future.
  std::future<CommandAnswer> start(std::string_view name, std::string args) {
    return std::async(std::launch::async, [this, name, args] { return run(name, args); });
  }

  // Starts a long job, stops it once it runs, and answers its answer; the id is free after.
  CommandAnswer stopped_run(std::string_view name, const std::string& id, const nlohmann::json& request) {
    auto answer = start(name, job_args(id, request));
    // Reading a request of millions of numbers takes a while in a sanitized build.
    for (int i = 0; i < 600 && jobs.live_count() == 0; ++i) std::this_thread::sleep_for(100ms);
    EXPECT_EQ(jobs.live_count(), 1u);
    // Lets the engine get into its loops. The request must be large enough to be still running
    // after these 20 ms, or the answer would be a normal one.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(run("native_fullnest_stop", nlohmann::json{{"jobId", id}}.dump()), "null");
    CommandAnswer result = answer.get();
    EXPECT_EQ(jobs.live_count(), 0u);
    return result;
  }
};

nlohmann::json square(double x, double y, double side) {
  return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
}

TEST(RasterServiceJobs, EveryCommandAnswersThroughItsEngine) {
  ServiceApp app;
  struct Case {
    std::string_view command;
    nlohmann::json request;
    std::string answer;
  };
  // In the first case edge 0 runs from (0,0) to (1,1) and edge 2 from (1,0) to (0,1), and they
  // cross at (0.5,0.5). In the second, the squares span x 0 to 1 and 1.5 to 2.5: the gap 0.5
  // misses the target 1, while a boundary distance of 0 still meets a margin of 0. The pair gives
  // the `rootIndex` values 4 and 9, not positions in the list.
  const Case cases[] = {
      {"native_polygon_preflight",
       {{"points", {{0, 0}, {1, 1}, {1, 0}, {0, 1}}}},
       R"({"edgeA":0,"edgeB":2,"degenerate":false})"},
      {"native_gap_audit",
       {{"placed",
         {{{"points", square(0, 0, 1)}, {"rootIndex", 4}}, {{"points", square(1.5, 0, 1)}, {"rootIndex", 9}}}},
        {"target", 1},
        {"margin", 0},
        {"boundaryOffset", 0},
        {"stripHeight", 10}},
       R"({"minGap":0.5,"minBoundary":0.0,"pair":[4,9],"checked":1,"gapOk":false,"marginOk":true})"},
      {"native_proxy_polygon", {{"paths", nlohmann::json::array()}, {"cleaned", nlohmann::json::array()}}, "null"},
      {"native_vector_proxy",
       {{"candidates", {{{"points", square(0, 0, 1)}, {"area", 0}}}}, {"matrix", {1, 0, 0, 1, 0, 0}}, {"upm", 1}},
       "null"},
      {"native_proxy_normalize",
       {{"mode", "plain"}, {"paths", {square(0, 0, 1), square(0, 0, 1)}}},
       "Plain proxy requires one component"},
      {"native_copy_identity",
       {{"shapes", {nullptr}}},
       R"([{"base":0,"angle":0.0,"c":1.0,"s":0.0,"tx":0.0,"ty":0.0,"error":0.0}])"},
      {"native_common_axis",
       {{"mode", "coarse"},
        {"all", {0, 45, 90}},
        {"first", nlohmann::json::array()},
        {"records", nlohmann::json::array()}},
       R"({"probes":[0.0,45.0,90.0],"order":[],"needsFine":false})"},
      {"native_vector_proxy",
       {{"candidates", nlohmann::json::array()}, {"matrix", {1, 0, 0, 1, 0}}, {"upm", 1}},
       "invalid args `request` for command `native_vector_proxy`: invalid length 5, expected an array of length 6"},
  };
  for (const Case& c : cases) {
    const CommandAnswer answer = app.run(c.command, job_args("svc", c.request));
    // Success and error texts are compared alike, so the table can mix answers with refusals. Each
    // case reuses the id `svc`, which the run before it must have released.
    EXPECT_EQ(answer ? *answer : answer.error(), c.answer) << c.command;
  }
  EXPECT_EQ(app.jobs.live_count(), 0u);
}

TEST(RasterServiceJobs, StopsEndRunsAtTheirLimitsAndFreeTheirIds) {
  ServiceApp app;
  // A clean comb of 100,000 points whose teeth span the whole outline: every edge pair is compared.
  nlohmann::json comb = nlohmann::json::array({{0, 0}});
  // Each pass adds a tooth tip at y = 200,000 and a valley at y = 1, so the size goes 1, 3, 5 up
  // to 99,999 after 49,999 passes. Valleys stay above the closing edge on y = 0, which keeps the
  // outline free of crossings that could be answered before the stop.
  for (int i = 0; comb.size() < 99'998; ++i) {
    comb.push_back({2 * i + 1, 200'000});
    comb.push_back({2 * i + 2, 1});
  }
  // Point 100,000 drops straight down from the last valley, (99998, 1) to (99998, 0), so that the
  // edge back to (0, 0) lies flat under the teeth.
  comb.push_back({comb.back()[0], 0});
  EXPECT_EQ(app.stopped_run("native_polygon_preflight", "preflight", {{"points", comb}}),
            std::unexpected(std::string("stopped")));

  // 10,000 octagons, all close together: every pair is measured.
  nlohmann::json placed = nlohmann::json::array();
  // Centres lie at x 50 to 56 and y 50 with radius 10, so any two octagons overlap and none can be
  // dismissed as far away. 10,000 parts make 49,995,000 pairs.
  for (int part = 0; part < 10'000; ++part) {
    nlohmann::json ring = nlohmann::json::array();
    for (int i = 0; i < 8; ++i) {
      const double angle = 2 * std::numbers::pi * i / 8;
      ring.push_back({50 + (part % 7) + 10 * std::cos(angle), 50 + 10 * std::sin(angle)});
    }
    placed.push_back({{"points", ring}, {"rootIndex", part}});
  }
  const nlohmann::json audit = {
      {"placed", placed}, {"target", 2}, {"margin", 0}, {"boundaryOffset", 0}, {"stripHeight", 100}};
  EXPECT_EQ(app.stopped_run("native_gap_audit", "audit", audit), std::unexpected(std::string("stopped")));

  // The ids are free again for the next jobs.
  EXPECT_EQ(app.run("native_polygon_preflight", job_args("preflight", {{"points", square(0, 0, 1)}})), "null");
  EXPECT_TRUE(app.run("native_gap_audit", job_args("audit", {{"placed", nlohmann::json::array()},
                                                             {"target", 1},
                                                             {"margin", 0},
                                                             {"boundaryOffset", 0},
                                                             {"stripHeight", 1}})));
}

TEST(RasterServiceJobs, AClassicRunSendsBestEventsAndAnswersItsStatistics) {
  ServiceApp app;
  auto page = app.events.subscribe();
  nlohmann::json items = nlohmann::json::array();
  // Sides run 3, 4, 5, 3, 4, 5. Each square is solid: a row holds one run from 0 to side - 1 with
  // both ends counted, so side 3 has the run 0 to 2 in three rows and area 9. `labDW` and `labDH`
  // are the side plus `labPad` twice, 3 + 2 = 5.
  for (int i = 0; i < 6; ++i) {
    const int side = 3 + i % 3;
    nlohmann::json rows = nlohmann::json::array();
    for (int y = 0; y < side; ++y) rows.push_back({{0, side - 1}});
    items.push_back({{"itemIndex", i},
                     {"area", side * side},
                     {"variants",
                      {{{"variantIndex", 0},
                        {"angle", 0},
                        {"w", side},
                        {"h", side},
                        {"parts",
                         {{{"x", 0},
                           {"y", 0},
                           {"w", side},
                           {"h", side},
                           {"labPad", 1},
                           {"labDW", side + 2},
                           {"labDH", side + 2},
                           {"labSourceRuns", rows},
                           {"labPreserveHoles", false}}}}}}}});
  }
  const nlohmann::json raster = {
      {"items", items}, {"GH", 12},         {"GW", 0},   {"resMm", 1},
      {"gapPx", 1},     {"workerIndex", 0}, {"seed", 5}, {"blockedRuns", nlohmann::json::array()}};
  const CommandAnswer answer =
      app.run("native_fullnest_classic", job_args("classic", {{"raster", raster}, {"timeLimit", 0.1}}));
  ASSERT_TRUE(answer) << answer.error();
  const auto stats = nlohmann::json::parse(*answer);
  EXPECT_EQ(stats["type"], "done");
  EXPECT_EQ(stats["best"]["placed"].size(), 6u);
  // A timed run may send differing numbers of events, so only the presence of each type is
  // collected. The type sits deeper than the hub's event name, under `payload.event`.
  bool partial = false, best = false;
  while (auto sent = page->next(0ms)) {
    const auto event = nlohmann::json::parse(*sent);
    if (event["event"] != "native-fullnest-event") continue;
    EXPECT_EQ(event["payload"]["jobId"], "classic");
    partial |= event["payload"]["event"]["type"] == "partial";
    best |= event["payload"]["event"]["type"] == "best";
  }
  EXPECT_TRUE(partial);
  EXPECT_TRUE(best);
  // An excessive time limit is refused with an error, not cut down to an allowed one.
  EXPECT_EQ(app.run("native_fullnest_classic", job_args("classic", {{"raster", raster}, {"timeLimit", 1800.5}})),
            std::unexpected(std::string("Invalid RARO DODI time limit")));
}

}  // namespace
}  // namespace brennholt::app
