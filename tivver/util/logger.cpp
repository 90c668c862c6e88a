/*
 * Routes spdlog's default logger into one sink that writes to standard output and to a log file.
 * init_logger opens the file, claims a process-wide flag and only then swaps the default logger,
 * so a failed open leaves logging as it was. For each record the sink takes the time since
 * epoch(), builds the text with format_log_line and hands it to both outputs in turn.
 */
#include "tivver/util/logger.hpp"

#include "tivver/util/thread_name.hpp"

#include <fmt/format.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/sink.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>

namespace tivver {
namespace {

constexpr std::size_t kPrefixWidth = 25;

// Formats each record once and writes the same line to standard output and then to the
// log file, each output under its own lock so that lines of different threads never mix.
class StdoutAndFileSink final : public spdlog::sinks::sink {
 public:
  explicit StdoutAndFileSink(std::FILE* file) : file_(file) {}

  void log(const spdlog::details::log_msg& msg) override {
    // On the very first line epoch() may be fixed after now() was read, which gives a negative
    // difference; that counts as 0.
    const auto elapsed = std::chrono::steady_clock::now() - epoch();
    const auto seconds =
        elapsed.count() > 0 ? std::chrono::duration_cast<std::chrono::seconds>(elapsed).count() : 0;
    std::string line =
        format_log_line(msg.level, static_cast<std::uint64_t>(seconds), current_thread_label(),
                        std::string_view(msg.payload.data(), msg.payload.size()));
    line += '\n';
    {
      // The two locks are never held together, so lines of different threads may reach the file in
      // another order than standard output.
      std::lock_guard lock(stdout_mutex_);
      write_line(stdout, "standard output", line);
    }
    {
      std::lock_guard lock(file_mutex_);
      write_line(file_, "the log file", line);
    }
  }

  // Nothing is left to flush, because write_line flushes after every line.
  void flush() override {}
  void set_pattern(const std::string&) override {}
  void set_formatter(std::unique_ptr<spdlog::formatter>) override {}

 private:
  // A failed output is reported and skipped; the other output and the run go on.
  static void write_line(std::FILE* out, const char* what, const std::string& line) {
    // Cleared so that an old error is not reported as the cause; a 0 left after a failure prints
    // as "write error".
    errno = 0;
    const bool written = std::fwrite(line.data(), 1, line.size(), out) == line.size();
    // fwrite may only fill the buffer, so a full disk can first show here.
    const bool flushed = std::fflush(out) == 0;
    if (!written || !flushed) {
      const int error = errno;
      std::clearerr(out);
      std::fprintf(stderr, "failed to write a log line to %s: %s: %s", what,
                   error != 0 ? std::strerror(error) : "write error", line.c_str());
    }
  }

  std::FILE* file_;  // open for the rest of the process
  std::mutex stdout_mutex_;
  std::mutex file_mutex_;
};

// Goes from false to true once and never back, and only after the log file has opened, so a call
// that failed to open it can be repeated.
std::atomic<bool> g_logger_installed{false};

}  // namespace

std::chrono::steady_clock::time_point epoch() {
  static const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  return start;
}

void silence_logging_until_init() {
  // After init_logger the default logger is the engine's own, and switching it off would mute the
  // run.
  if (!g_logger_installed.load()) spdlog::default_logger_raw()->set_level(spdlog::level::off);
}

spdlog::level::level_enum to_spdlog_level(LogLevel level) {
  switch (level) {
    case LogLevel::error:
      return spdlog::level::err;
    case LogLevel::warn:
      return spdlog::level::warn;
    case LogLevel::info:
      return spdlog::level::info;
    case LogLevel::debug:
      return spdlog::level::debug;
    case LogLevel::trace:
      return spdlog::level::trace;
  }
  return spdlog::level::trace;
}

std::string_view log_level_name(spdlog::level::level_enum level) {
  switch (level) {
    case spdlog::level::trace:
      return "TRACE";
    case spdlog::level::debug:
      return "DEBUG";
    case spdlog::level::info:
      return "INFO";
    case spdlog::level::warn:
      return "WARN";
    default:
      return "ERROR";
  }
}

std::string format_log_line(spdlog::level::level_enum level, std::uint64_t elapsed_seconds,
                            std::string_view thread_label, std::string_view message) {
  // Hours do not wrap at 24: 3725 s prints 01:02:05 and 360000 s prints 100:00:00.
  const std::uint64_t hours = elapsed_seconds / 3600;
  const std::uint64_t minutes = (elapsed_seconds / 60) % 60;
  const std::uint64_t seconds = elapsed_seconds % 60;
  const std::string prefix = fmt::format("[{}] [{:0>2}:{:0>2}:{:0>2}] <{}>", log_level_name(level),
                                         hours, minutes, seconds, thread_label);
  // "[INFO] [00:00:05] <main>" has 24 characters and gets one blank; a prefix of 25 or more is not
  // cut and touches the message.
  return fmt::format("{:<{}}{}", prefix, kPrefixWidth, message);
}

std::string rfc3339_utc(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  const auto since_epoch = duration_cast<nanoseconds>(time.time_since_epoch());
  // Rounding down rather than toward zero keeps the fraction positive before 1970: -0.5 s becomes
  // second -1 plus 500000000 ns.
  auto whole = floor<seconds>(since_epoch);
  const auto nanos = (since_epoch - whole).count();
  const std::time_t t = static_cast<std::time_t>(whole.count());
  std::tm utc{};
  gmtime_r(&t, &utc);
  std::string text = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", utc.tm_year + 1900,
                                 utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
  if (nanos != 0) text += fmt::format(".{:09}", nanos);
  text += 'Z';
  return text;
}

std::expected<void, Error> init_logger(LogLevel max_level, const std::string& log_path) {
  // Returns before a file is created. Two calls may both pass here; the exchange below then picks
  // one, and the other closes its file.
  if (g_logger_installed.load()) {
    return std::unexpected(Error{"a logger is already installed", {}});
  }
  errno = 0;
  // "a" keeps earlier contents, and "e" closes the descriptor when the process executes another
  // program.
  std::FILE* file = std::fopen(log_path.c_str(), "ae");
  if (file == nullptr) {
    return std::unexpected(make_error("could not open log file " + log_path, std::strerror(errno)));
  }
  if (g_logger_installed.exchange(true)) {
    std::fclose(file);
    return std::unexpected(Error{"a logger is already installed", {}});
  }
  auto logger =
      std::make_shared<spdlog::logger>("tivver", std::make_shared<StdoutAndFileSink>(file));
  logger->set_level(to_spdlog_level(max_level));
  spdlog::set_default_logger(std::move(logger));
  // Logged at info, so a max_level of warn or error drops it.
  spdlog::info("[EPOCH]: {}", rfc3339_utc(std::chrono::system_clock::now()));
  return {};
}

}  // namespace tivver
