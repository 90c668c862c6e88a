#include "platform/script_host_runner.hpp"

#include <thread>

#include "platform/child_process.hpp"

namespace brennholt::platform {
namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(10);

void append_capped(std::string& to, std::string_view line) {
  if (to.size() < kMaxScriptOutput) to.append(line.substr(0, kMaxScriptOutput - to.size()));
}

std::expected<ScriptEnd, std::string> run_script(const ScriptRun& run) {
  // A relative name would be found from whatever folder the program was started in.
  if (!run.host.is_absolute()) return std::unexpected(run.host.string() + " is not an absolute path");
  ChildCommand command;
  command.program = run.host;
  command.arguments = run.arguments;
  command.working_folder = run.working_folder;
  auto started = ChildProcess::start(command);
  if (!started) return std::unexpected(started.error());
  const std::shared_ptr<ChildProcess> child = *started;
  child->close_stdin();

  ScriptEnd end;
  std::thread reader([&] {
    child->read_lines(
        [&](ChildProcess::Stream stream, std::string_view line) {
          append_capped(stream == ChildProcess::Stream::out ? end.output : end.errors, line);
        },
        [&](const std::string& error) { append_capped(end.errors, error); });
  });
  const auto deadline = std::chrono::steady_clock::now() + run.time_limit;
  while (!child->has_ended()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      end.timed_out = true;
      (void)child->kill();
      break;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  // The reader ends once both pipes close, or soon after the child has ended when some
  // process it left behind holds them open.
  reader.join();
  auto status = child->wait();
  if (!status) return std::unexpected(status.error());
  end.exit_code = status->code ? *status->code : 128 + status->signal;
  return end;
}

}  // namespace

ScriptHostRunner child_process_script_host() { return run_script; }

}  // namespace brennholt::platform
