/*
 * Runs an engine for a command while the calling task waits. run_engine_command finds the engine
 * by name and splits by shape: jobs are entered in a registry under their id, other shapes claim a
 * flag for their family. Both paths check the arguments before they claim, so a call refused for
 * its arguments leaves no claim behind, and both end in run_worker. The two stop functions work
 * from outside the run, through the same registry and flags.
 */
#include "app/command_tasks.hpp"

#include <exception>
#include <future>
#include <optional>

namespace brennholt::app {
namespace {

std::string not_available(std::string_view name) { return std::string(name) + " is not available yet in this build"; }

// Runs the engine call on a blocking worker and waits for it; an escaping failure becomes the
// command's worker text. `claim` (a job guard or run guard) is released on the worker as soon
// as the engine is done, before the answer reaches the task.
template <class Claim>
CommandAnswer run_worker(platform::TaskPool& workers, std::string_view worker_label, Claim claim,
                         const std::function<CommandAnswer()>& engine) {
  std::optional<Claim> held(std::move(claim));
  std::promise<CommandAnswer> finished;
  auto answer = finished.get_future();
  // Captures by reference, which relies on this frame waiting in answer.get() until the worker has
  // set its answer.
  workers.spawn([&] {
    CommandAnswer result;
    try {
      result = engine();
    } catch (const std::exception& failure) {
      result = std::unexpected(std::string(worker_label) + failure.what());
    } catch (...) {
      result = std::unexpected(std::string(worker_label) + "unknown failure");
    }
    // Must come before set_value. The other way round, a page that starts its next run on getting
    // the answer could be refused because the old claim still stands.
    held.reset();
    finished.set_value(std::move(result));
  });
  return answer.get();
}

// Reads the request through the engine's binding, or, without an engine, checks that it is there.
std::expected<PreparedWork, std::string> read_request(const CommandArgs& args, const EngineBinding* binding) {
  if (binding) return (*binding)(args);
  if (auto request = args.raw("request"); !request) return std::unexpected(request.error());
  return PreparedWork{};
}

CommandAnswer run_job(const EngineCommand& command, const CommandArgs& args, AppServices& app,
                      const EngineBinding* binding) {
  const JobTexts& texts = command.shape == TaskShape::rectangle_job ? kRectangleJobTexts : kRasterJobTexts;
  auto job_id = args.text("jobId");
  if (!job_id) return std::unexpected(job_id.error());
  auto work = read_request(args, binding);
  if (!work) return std::unexpected(work.error());
  // Comes after the request is read, so a call with both a bad request and a bad id is answered
  // about the request.
  if (!valid_job_id(*job_id)) return std::unexpected(std::string(texts.invalid_id));

  std::filesystem::path engine_path;
  if (command.shape == TaskShape::rectangle_job) {
    auto checked = check_rectangle_engine_file(app.rectangle_engine);
    if (!checked) return std::unexpected(checked.error());
    engine_path = *checked;
  }
  // Without an engine call (none bound, or one that only reads the request) nothing runs.
  if (!binding || !*work) return std::unexpected(not_available(command.name));

  auto cancel = app.jobs.enter(*job_id);
  if (!cancel)
    return std::unexpected(std::string(cancel.error() == JobRegistry::Refusal::lock_poisoned ? texts.lock : texts.full));
  const JobEventSink sink(app.events, *job_id);
  return run_worker(app.engine_workers, command.worker_label, NativeJobGuard(app.jobs, *job_id), [&] {
    return (*work)(WorkContext{**cancel, &sink, app.events, engine_path});
  });
}

struct FlagFamily {
  std::atomic<bool>& running;
  std::string_view refusal;
};

FlagFamily flag_family(TaskShape shape, RunFlags& flags) {
  switch (shape) {
    case TaskShape::pattern_run:
      return {flags.pattern_running, "Pattern is already running"};
    case TaskShape::container_run:
      return {flags.container_running, "Container preparation is already running"};
    // Takes tube_run and any other shape not named above.
    default:
      return {flags.tube_pack_running, "Tube packing is already running"};
  }
}

CommandAnswer run_flagged(const EngineCommand& command, const CommandArgs& args, AppServices& app,
                          const EngineBinding* binding) {
  auto work = read_request(args, binding);
  if (!work) return std::unexpected(work.error());
  if (!binding || !*work) return std::unexpected(not_available(command.name));
  FlagFamily family = flag_family(command.shape, app.run_flags);
  if (!RunGuard::claim(family.running)) return std::unexpected(std::string(family.refusal));
  RunGuard guard(family.running);
  // Only the pattern family can be stopped; the others run with a flag nothing raises.
  std::atomic<bool> never_raised{false};
  const std::atomic<bool>* stop = &never_raised;
  if (command.shape == TaskShape::pattern_run) {
    // Cleared only after the claim. This drops a stop left over from before this run, while
    // clearing ahead of the claim could wipe out a stop meant for a run still going.
    app.run_flags.pattern_stop.store(false);
    stop = &app.run_flags.pattern_stop;
  }
  return run_worker(app.engine_workers, command.worker_label, std::move(guard), [&] {
    // These runs have no job id, so there is no job event sink to pass.
    return (*work)(WorkContext{*stop, nullptr, app.events, {}});
  });
}

}  // namespace

CommandAnswer run_engine_command(const EngineCommand& command, const CommandArgs& args, AppServices& app) {
  const auto found = app.engines.find(command.name);
  // A name without an engine is not refused yet, so that argument errors are still answered first.
  const EngineBinding* binding = found == app.engines.end() ? nullptr : &found->second;
  if (command.shape == TaskShape::job || command.shape == TaskShape::rectangle_job)
    return run_job(command, args, app, binding);
  return run_flagged(command, args, app, binding);
}

CommandAnswer run_on_blocking_worker(AppServices& app, std::string_view worker_label,
                                     const std::function<CommandAnswer()>& work) {
  // Fills the claim's place where there is nothing to release.
  struct NoClaim {};
  return run_worker(app.engine_workers, worker_label, NoClaim{}, work);
}

CommandAnswer native_fullnest_stop(const CommandArgs& args, AppServices& app) {
  auto job_id = args.text("jobId");
  if (!job_id) return std::unexpected(job_id.error());
  // The answer is null whether or not a job with this id is running.
  app.jobs.request_stop(*job_id);
  return "null";
}

CommandAnswer native_pattern_stop(AppServices& app) {
  // With no pattern running, the flag stays raised until the next pattern run clears it.
  app.run_flags.pattern_stop.store(true);
  return "null";
}

}  // namespace brennholt::app
