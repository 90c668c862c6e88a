#pragma once
// How a long command reaches its engine: the binding reads the command's request record
// completely (before any job id or running flag is taken) and returns the engine call
// bound to it. The engine call runs on a worker with what the task hands it.

#include <atomic>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "app/command_answer.hpp"
#include "app/command_args.hpp"
#include "app/job_events.hpp"
#include "platform/event_hub.hpp"

namespace brennholt::app {

struct WorkContext {
  const std::atomic<bool>& stop;      // the job's cancel flag, or the family's stop flag
  const JobEventSink* job_events;     // the job's sink (job commands only)
  platform::EventHub& app_events;     // the application handle
  std::filesystem::path engine_path;  // the checked engine file (rectangle jobs only)
};

using PreparedWork = std::function<CommandAnswer(const WorkContext&)>;
using EngineBinding = std::function<std::expected<PreparedWork, std::string>(const CommandArgs&)>;
using EngineTable = std::unordered_map<std::string_view, EngineBinding>;

// The engines this build of the program has, by command name.
EngineTable built_engines();

}  // namespace brennholt::app
