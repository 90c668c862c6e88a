#pragma once
// Runs a script host (a program given a script and its arguments) to its end or its time
// limit, collecting what it prints. A seam over the child-process service: the program
// starts nothing else through it, and tests may replace it.

#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace brennholt::platform {

struct ScriptRun {
  std::filesystem::path host;
  std::vector<std::string> arguments;  // passed as they are, without a shell
  std::chrono::milliseconds time_limit;
  std::optional<std::filesystem::path> working_folder = std::nullopt;  // the program's own when not set
};

struct ScriptEnd {
  bool timed_out = false;  // killed at the time limit; `exit_code` then means nothing
  int exit_code = 0;       // a child ended by signal N counts as 128 + N
  std::string output;      // standard output, at most kMaxScriptOutput bytes
  std::string errors;      // standard error, the same
};

inline constexpr std::size_t kMaxScriptOutput = std::size_t{1} << 20;

// The run's end, or the system's text when the host cannot be started. A host given by a
// relative path is not started.
using ScriptHostRunner = std::function<std::expected<ScriptEnd, std::string>(const ScriptRun&)>;

ScriptHostRunner child_process_script_host();

}  // namespace brennholt::platform
