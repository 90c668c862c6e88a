#pragma once
// The work of one `native_rectangle` job. "prepare" only checks the job; "solve" checks it,
// runs the rectangle engine once under its time limit, an output cap and the job's cancel
// flag, and answers only a placement that its certificate proves.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "engines/rectangle_job_records.hpp"

namespace brennholt::engines::rectangle {

inline constexpr double kMinSolveSeconds = 1;
inline constexpr double kMaxSolveSeconds = 60;
// An engine that overruns its own time limit by this much is killed.
inline constexpr std::chrono::seconds kEngineGrace{30};
inline constexpr std::chrono::milliseconds kEnginePoll{20};
inline constexpr std::size_t kMaxEngineAnswerBytes = std::size_t{64} << 20;

struct RectangleEngineLimits {
  std::chrono::milliseconds grace = kEngineGrace;  // beyond the solve's own time limit
};

// `engine_path` has passed the task's file check; the file is opened once more and what was
// opened is hashed against `engine_sha256` and started, so a file swapped in between is refused.
std::expected<nlohmann::json, std::string> solve_rectangle_job(const Request& request,
                                                               const std::filesystem::path& engine_path,
                                                               std::string_view engine_sha256,
                                                               const std::atomic<bool>& cancel,
                                                               const RectangleEngineLimits& limits = {});

}  // namespace brennholt::engines::rectangle
