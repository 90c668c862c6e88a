// The desktop program with test engines behind `native_fullnest_fresh`, for browser tests and
// benchmarks of the job machinery before the real engines exist. The request is
//   {"runMs": total time, "periodMs": time between partial plans, "placements": per partial,
//    "spin": true to keep a core busy between polls}
// Each partial plan carries the time it was sent (microseconds since the epoch) as `tests`.

#include <chrono>
#include <cmath>
#include <thread>

#include "app/desktop_app.hpp"

namespace {

using namespace brennholt::app;
using Clock = std::chrono::steady_clock;

std::uint64_t now_us() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count());
}

nlohmann::json placements(int count) {
  nlohmann::json placed = nlohmann::json::array();
  for (int i = 0; i < count; ++i)
    placed.push_back({{"itemIndex", i}, {"variantIndex", 0}, {"x", i % 100}, {"y", i / 100}, {"w", 10}, {"h", 10},
                      {"angle", 0.0}, {"area", 100.0}});
  return placed;
}

CommandAnswer run_test_fresh_engine(const nlohmann::json& request, const WorkContext& work) {
  const auto run_for = std::chrono::milliseconds(request.value("runMs", 1000));
  const auto period = std::chrono::milliseconds(request.value("periodMs", 0));
  const int per_partial = request.value("placements", 0);
  const bool spin = request.value("spin", false);
  const auto start = Clock::now();
  auto next_partial = start + period;
  double sink = 0;
  while (Clock::now() - start < run_for) {
    if (work.stop.load()) return std::unexpected(std::string("RARO DODI stopped"));
    if (period.count() > 0 && Clock::now() >= next_partial) {
      work.job_events->send_fullnest_partial(placements(per_partial), 0, now_us());
      next_partial += period;
    }
    if (spin) {
      // About a millisecond of arithmetic between polls of the cancel flag.
      const auto slice_end = Clock::now() + std::chrono::milliseconds(1);
      while (Clock::now() < slice_end) sink += std::sqrt(sink + 1.0);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  return nlohmann::json{{"placed", nlohmann::json::array()},
                        {"usedW", 0},
                        {"tests", static_cast<std::uint64_t>(sink) % 2},
                        {"run", 0},
                        {"complete", true}}
      .dump();
}

}  // namespace

int main(int argc, char** argv) {
  EngineTable engines = built_engines();
  engines["native_fullnest_fresh"] = [](const CommandArgs& args) -> std::expected<PreparedWork, std::string> {
    auto request = args.json("request");
    if (!request) return std::unexpected(request.error());
    if (!request->is_object()) return std::unexpected(args.invalid("request", "expected an object"));
    return [request = *request](const WorkContext& work) { return run_test_fresh_engine(request, work); };
  };
  return desktop_main(argc, argv, std::move(engines));
}
