#pragma once
// Progress events of running engines. Raster jobs send through their job's sink, which
// adds the job id; pattern engines send through the application handle. A send never
// waits for a page and never fails the engine.

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/event_hub.hpp"

namespace brennholt::app {

inline constexpr std::string_view kFullnestPartialEvent = "native-fullnest-partial";
inline constexpr std::string_view kFullnestEvent = "native-fullnest-event";
inline constexpr std::string_view kPrefillProgressEvent = "native-prefill-progress";
inline constexpr std::string_view kPatternProgressEvent = "native-pattern-progress";
inline constexpr std::string_view kPatternDebugEvent = "native-pattern-debug";

class JobEventSink {
 public:
  JobEventSink(platform::EventHub& events, std::string job_id) : events_(&events), job_id_(std::move(job_id)) {}

  const std::string& job_id() const { return job_id_; }

  // `placed` is the array of placements (itemIndex, variantIndex, x, y, w, h, angle, area).
  void send_fullnest_partial(nlohmann::json placed, std::int32_t used_width, std::uint64_t tests) const;
  void send_classic_event(nlohmann::json record) const;
  void send_prefill_progress(std::uint64_t pass, std::uint64_t formed, std::uint64_t position_tests) const;

 private:
  platform::EventHub* events_;
  std::string job_id_;
};

void send_pattern_phase(platform::EventHub& events, std::string_view phase, double progress);
// A record whose `type` is exactly the text "debug" goes out as a debug event, any other as progress.
void send_pattern_record(platform::EventHub& events, const nlohmann::json& record);

}  // namespace brennholt::app
