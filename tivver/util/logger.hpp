#pragma once

#include "tivver/util/error.hpp"
#include "tivver/util/log_level.hpp"

#include <spdlog/common.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

// The engine's one process-wide log. Code logs through spdlog's default logger
// (spdlog::info, spdlog::warn, ...); `init_logger` installs the engine's dispatcher there.
// Until then nothing is written.
namespace tivver {

inline constexpr char kLogFileTemplate[] = "{}/log.txt";

// Installs the logger: every line passing `max_level` goes to standard output, then is
// appended to the file at `log_path` and flushed. Logs the "[EPOCH]: " line. Fails when the
// file cannot be opened or a logger is already installed.
std::expected<void, Error> init_logger(LogLevel max_level, const std::string& log_path);

// Silences spdlog's default logger until `init_logger` runs.
void silence_logging_until_init();

// The start instant of the run: fixed at its first use (the first log line), origin of the
// log's elapsed times and of the solution's run time.
std::chrono::steady_clock::time_point epoch();

// One log line without its line separator: the prefix
// "[LEVEL] [hh:mm:ss] <thread>" padded with blanks to 25 characters, then the message.
std::string format_log_line(spdlog::level::level_enum level, std::uint64_t elapsed_seconds,
                            std::string_view thread_label, std::string_view message);

// The level's name as log lines print it: ERROR, WARN, INFO, DEBUG or TRACE.
std::string_view log_level_name(spdlog::level::level_enum level);

spdlog::level::level_enum to_spdlog_level(LogLevel level);

// UTC date and time in RFC 3339 form, e.g. 2026-01-31T08:05:09.123456789Z; the fraction is
// written only when it is not zero.
std::string rfc3339_utc(std::chrono::system_clock::time_point time);

}  // namespace tivver
