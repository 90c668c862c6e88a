/*
 * Puts engine progress into the JSON shape the pages receive and emits it on the event hub under a
 * fixed name. Every raster event carries the job id beside its payload, which keeps concurrent
 * jobs apart. Pattern events have no id.
 */
#include "app/job_events.hpp"

namespace brennholt::app {

// Run is 0 and complete is false in every partial plan, whatever the engine has reached.
void JobEventSink::send_fullnest_partial(nlohmann::json placed, std::int32_t used_width, std::uint64_t tests) const {
  events_->emit(kFullnestPartialEvent,
                {{"jobId", job_id_},
                 {"plan",
                  {{"placed", std::move(placed)}, {"usedW", used_width}, {"tests", tests}, {"run", 0}, {"complete", false}}}});
}

void JobEventSink::send_classic_event(nlohmann::json record) const {
  events_->emit(kFullnestEvent, {{"jobId", job_id_}, {"event", std::move(record)}});
}

void JobEventSink::send_prefill_progress(std::uint64_t pass, std::uint64_t formed, std::uint64_t position_tests) const {
  events_->emit(kPrefillProgressEvent,
                {{"jobId", job_id_}, {"progress", {{"pass", pass}, {"formed", formed}, {"positionTests", position_tests}}}});
}

void send_pattern_phase(platform::EventHub& events, std::string_view phase, double progress) {
  events.emit(kPatternProgressEvent, {{"phase", phase}, {"progress", progress}});
}

void send_pattern_record(platform::EventHub& events, const nlohmann::json& record) {
  // A non-object or a missing or non-text type falls through to progress; "Debug" does too, as the
  // match is exact.
  const auto type = record.is_object() ? record.find("type") : record.end();
  const bool debug = record.is_object() && type != record.end() && type->is_string() && *type == "debug";
  events.emit(debug ? kPatternDebugEvent : kPatternProgressEvent, record);
}

}  // namespace brennholt::app
