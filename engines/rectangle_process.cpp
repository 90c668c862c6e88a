/*
 * Takes one rectangle request from raw job to checked answer. A prepare request ends after
 * validation; a solve goes on to write the engine's instance, start the engine from a verified
 * file, feed it while a second thread collects its output, wait for its exit and hand the parsed
 * answer to the certificate reader. Once the child is wrapped in `EngineRun`, each way out passes
 * its destructor, which ends process and reader.
 */
#include "engines/rectangle_process.hpp"

#include <cmath>
#include <future>
#include <memory>
#include <thread>

#include "engines/engine_file.hpp"
#include "engines/rectangle_certificate.hpp"
#include "engines/rectangle_request.hpp"
#include "engines/rectangle_validation.hpp"
#include "platform/child_process.hpp"

namespace brennholt::engines::rectangle {
namespace {

using Clock = std::chrono::steady_clock;

// Deeper answers are refused before they are built: a faulty engine could otherwise make
// the program build a tree of millions of levels.
constexpr int kMaxAnswerDepth = 512;
// How long the reader may go on after the engine has ended (a process it left behind may
// hold the pipe open).
constexpr std::chrono::seconds kReaderAfterExit{2};

std::unexpected<std::string> fail(const char* text) { return std::unexpected(std::string(text)); }

// The engine process with its output reader; stopping it kills, reaps and joins.
class EngineRun {
 public:
  explicit EngineRun(std::shared_ptr<platform::ChildProcess> child) : child_(std::move(child)) {}
  ~EngineRun() { stop(); }
  EngineRun(const EngineRun&) = delete;
  EngineRun& operator=(const EngineRun&) = delete;

  bool start_reader() {
    try {
      // The lambda holds its own shared references to the child and the flag, so neither can
      // vanish while the reader still runs. With launch::async, a thread that cannot be started
      // throws std::system_error here.
      reader_ = std::async(std::launch::async, [child = child_, cut = cut_] {
        return child->read_stdout(kMaxEngineAnswerBytes, [&] { return cut->load(); });
      });
      return true;
    } catch (const std::system_error&) {
      return false;
    }
  }

  platform::ChildProcess& child() { return *child_; }

  // The reader's outcome once the engine has ended; a reader that fails by an exception
  // rethrows it here.
  std::expected<std::string, std::string> join_reader() {
    // The flag only asks the reader to end; `get` below still blocks until it has returned. That
    // call also empties the future, so a later `stop` skips the join.
    if (reader_.wait_for(kReaderAfterExit) != std::future_status::ready) cut_->store(true);
    return reader_.get();
  }

  // Ends the process before joining, since the reader could otherwise go on waiting for output
  // from a live engine. The destructor runs it again after an explicit call, and `valid` keeps it
  // from taking the result twice.
  void stop() {
    (void)child_->kill();
    (void)child_->wait();
    cut_->store(true);
    if (reader_.valid()) {
      try {
        (void)reader_.get();
      } catch (...) {
        // Its result is not used once the engine has been stopped.
      }
    }
  }

 private:
  std::shared_ptr<platform::ChildProcess> child_;
  std::shared_ptr<std::atomic<bool>> cut_ = std::make_shared<std::atomic<bool>>(false);
  std::future<std::expected<std::string, std::string>> reader_;
};

// When a cancel and an expired deadline meet, the cancel decides the message.
std::unexpected<std::string> stopped_or_timed_out(EngineRun& run, const std::atomic<bool>& cancel) {
  run.stop();
  return fail(cancel.load() ? "stopped" : "Native rectangle timeout");
}

nlohmann::json parse_answer(const std::string& text) {
  // Returning true keeps the parsed value. Depth 512 still passes; at 513 the exception leaves the
  // parser and `solve` reports it as a protocol error.
  return nlohmann::json::parse(text, [](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
    if (depth > kMaxAnswerDepth) throw std::invalid_argument("JSON nested deeper than 512 levels");
    return true;
  });
}

std::expected<nlohmann::json, std::string> solve(const Solve& request, const std::filesystem::path& engine_path,
                                                 std::string_view engine_sha256, const std::atomic<bool>& cancel,
                                                 const RectangleEngineLimits& limits) {
  // NaN would slip through both comparisons, hence the separate finite check; 1 and 60 themselves
  // are accepted.
  if (!std::isfinite(request.seconds) || request.seconds < kMinSolveSeconds || request.seconds > kMaxSolveSeconds)
    return fail("Invalid native rectangle time limit");
  // Taken before validation, so `wallSeconds` covers the checks as well as the engine's run.
  const auto solve_started = Clock::now();
  auto prepared = validate_rectangle_job(request.job, cancel);
  if (!prepared) return std::unexpected(prepared.error());
  auto engine_request = write_rectangle_request(*prepared, request.objective);
  if (!engine_request) return std::unexpected(engine_request.error());
  const std::string input = rectangle_engine_input(engine_request->instance, request.seconds);

  std::shared_ptr<platform::ChildProcess> child;
  {
    // This scope keeps the opened engine alive until the child has been started from its
    // descriptor, and drops it before the long wait.
    auto engine = open_verified_engine(engine_path, engine_sha256, "Native rectangle integrity check failed");
    if (!engine) return std::unexpected(engine.error());
    platform::ChildCommand command;
    command.program = engine->path();
    command.program_descriptor = engine->descriptor();
    command.name = engine_path.filename().string();
    command.capture_stderr = false;
    auto started = platform::ChildProcess::start(command);
    if (!started) return std::unexpected("Native rectangle launch: " + started.error());
    child = *started;
  }
  EngineRun run(child);
  // The reader runs before the input is written: an engine that answers before it has read
  // everything must not block the write.
  if (!run.start_reader()) {
    run.stop();
    return fail("Native rectangle reader panic");
  }

  // Used twice: the write gets its own allowance, and the engine's starts afresh once its input is
  // closed. With 10 seconds asked and the default grace of 30, each is 40 seconds.
  const auto deadline_after = [&](Clock::time_point from) {
    return from + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(request.seconds)) +
           limits.grace;
  };
  // The write waits in short slices, so a stop or an engine that never reads is noticed.
  const auto write_deadline = deadline_after(Clock::now());
  for (std::string_view rest = input; !rest.empty();) {
    if (cancel.load() || Clock::now() > write_deadline) return stopped_or_timed_out(run, cancel);
    // A write may take only part of the text. `rest` is a view into `input` that shrinks by what
    // was taken, and the wait of at most 20 ms follows only when nothing was.
    auto written = run.child().write_stdin_some(rest);
    if (!written) {
      run.stop();
      return std::unexpected(written.error());
    }
    rest.remove_prefix(*written);
    if (!rest.empty() && *written == 0) (void)run.child().wait_stdin_writable(static_cast<int>(kEnginePoll.count()));
  }
  run.child().close_stdin();

  const auto deadline = deadline_after(Clock::now());
  platform::ExitStatus status;
  for (;;) {
    if (cancel.load() || Clock::now() > deadline) return stopped_or_timed_out(run, cancel);
    auto exited = run.child().try_wait();
    if (!exited) {
      run.stop();
      return std::unexpected(exited.error());
    }
    if (*exited) {
      status = **exited;
      break;
    }
    std::this_thread::sleep_for(kEnginePoll);
  }

  std::expected<std::string, std::string> output;
  try {
    output = run.join_reader();
  } catch (...) {
    return fail("Native rectangle reader panic");
  }
  if (!output) return std::unexpected(output.error());
  if (output->size() > kMaxEngineAnswerBytes) return fail("Native rectangle output limit");
  nlohmann::json answer;
  try {
    answer = parse_answer(*output);
  } catch (const std::exception& error) {
    return std::unexpected(std::string("Native rectangle protocol: ") + error.what());
  }
  // The engine's own message is looked at before the exit code, so a failing engine that explains
  // itself is not reduced to the general failure text.
  if (answer.is_object()) {
    const auto error = answer.find("error");
    if (error != answer.end() && error->is_string())
      return std::unexpected("PackingEngine: " + error->get<std::string>());
  }
  if (status.code != 0) return fail("Native rectangle process failed");
  if (cancel.load()) return fail("stopped");
  // Gets the request's objective, not the engine's rewritten one, because the reader builds the
  // instance and its groups anew from it.
  auto result = read_rectangle_certificate(request.job, *prepared, request.objective, answer, cancel);
  if (!result) return std::unexpected(result.error());
  (*result)["solver"]["wallSeconds"] = std::chrono::duration<double>(Clock::now() - solve_started).count();
  return result;
}

}  // namespace

std::expected<nlohmann::json, std::string> solve_rectangle_job(const Request& request,
                                                               const std::filesystem::path& engine_path,
                                                               std::string_view engine_sha256,
                                                               const std::atomic<bool>& cancel,
                                                               const RectangleEngineLimits& limits) {
  if (const auto* prepare = std::get_if<Prepare>(&request.variant)) {
    auto prepared = validate_rectangle_job(prepare->job, cancel);
    if (!prepared) return std::unexpected(prepared.error());
    return to_json(*prepared);
  }
  return solve(std::get<Solve>(request.variant), engine_path, engine_sha256, cancel, limits);
}

}  // namespace brennholt::engines::rectangle
