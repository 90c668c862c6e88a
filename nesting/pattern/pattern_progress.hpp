#pragma once
// Where a pattern engine reports how far it has come: a phase text and a fraction from 0
// to 1. The command sends it to the pages; a sink that cannot send drops the report.
//
// The searches that also send debug records hand whole records to an event sink: an object
// whose `type` is "debug" goes out as a debug event, every other record as progress.

#include <functional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace brennholt::pattern {

using ProgressSink = std::function<void(std::string_view phase, double progress)>;
using PatternEventSink = std::function<void(const nlohmann::json& record)>;

// {type: "progress", phase, progress}, handed to the sink when there is one.
inline void send_progress_record(const PatternEventSink& sink, std::string_view phase, double progress) {
  if (sink) sink(nlohmann::json{{"type", "progress"}, {"phase", phase}, {"progress", progress}});
}

}  // namespace brennholt::pattern
