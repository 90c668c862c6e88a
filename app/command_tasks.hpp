#pragma once
// The shape of every long command: read the arguments completely, claim a job id or a
// running flag, run the engine on a worker, free the claim on every way out, answer.

#include <functional>
#include <string_view>

#include "app/app_services.hpp"
#include "app/command_answer.hpp"
#include "app/command_args.hpp"

namespace brennholt::app {

enum class TaskShape {
  none,           // not an engine command
  job,            // job id in the registry, raster and frame texts
  rectangle_job,  // job id in the registry, rectangle texts, engine file checked first
  pattern_run,    // the pattern family's running flag and shared stop flag
  container_run,  // container preparation's running flag; cannot be stopped
  tube_run,       // tube packing's running flag; cannot be stopped
};

struct JobTexts {
  std::string_view invalid_id, lock, full;
};
inline constexpr JobTexts kRasterJobTexts{"Invalid RARO DODI job id", "RARO DODI job lock",
                                          "RARO DODI jobs already running"};
inline constexpr JobTexts kRectangleJobTexts{"Invalid rectangle job id", "Rectangle job lock",
                                             "Rectangle jobs already running"};

struct EngineCommand {
  std::string_view name;
  TaskShape shape;
  std::string_view worker_label;  // ends in " worker: "
};

CommandAnswer run_engine_command(const EngineCommand& command, const CommandArgs& args, AppServices& app);

// Runs `work` on a blocking worker and waits for its answer; an escaping failure becomes
// `worker_label` followed by its text.
CommandAnswer run_on_blocking_worker(AppServices& app, std::string_view worker_label,
                                     const std::function<CommandAnswer()>& work);

// Main-thread stop commands: both answer null whatever happens.
CommandAnswer native_fullnest_stop(const CommandArgs& args, AppServices& app);
CommandAnswer native_pattern_stop(AppServices& app);

}  // namespace brennholt::app
