#pragma once
// Child processes: started with posix_spawn from an argument vector (never through a shell),
// with pipes for standard input and output. The handle can be shared between threads: one
// thread reads and reaps, others write to standard input or kill. A killed or reaped child
// is never signalled again, so a reused process id is never hit.

#include <csignal>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace brennholt::platform {

struct ChildCommand {
  std::filesystem::path program;
  // When set, the program started is this open file rather than `program` (which then only
  // names it in errors): what was checked on the descriptor is exactly what runs.
  int program_descriptor = -1;
  std::string name;  // the child's argv[0]; the program's file name when empty
  std::vector<std::string> arguments;
  // Added to the inherited environment, replacing a variable of the same name.
  std::vector<std::pair<std::string, std::string>> environment;
  std::optional<std::filesystem::path> working_folder;
  bool capture_stderr = true;  // false: standard error goes to /dev/null
};

struct ExitStatus {
  std::optional<int> code;  // absent when a signal ended the child
  int signal = 0;

  bool illegal_instruction() const { return signal == SIGILL; }
};

class ChildProcess {
 public:
  enum class Stream { out, err };

  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Fails with the system's error text.
  static std::expected<std::shared_ptr<ChildProcess>, std::string> start(const ChildCommand& command);

  pid_t pid() const { return pid_; }

  // Writes all of `bytes` to the child's standard input at once, or fails without waiting
  // ("Resource temporarily unavailable" when the pipe is full; writes of up to 4096 bytes
  // are all or nothing). A child that closed its input gives "Broken pipe", never SIGPIPE.
  std::expected<void, std::string> write_stdin(std::string_view bytes);
  // Writes what fits now; the count written (0 when the pipe is full).
  std::expected<std::size_t, std::string> write_stdin_some(std::string_view bytes);
  // Waits up to `timeout_ms` until standard input takes bytes; true when it does (or is broken).
  bool wait_stdin_writable(int timeout_ms);
  void close_stdin();

  // SIGKILL, unless the child has been reaped already.
  std::expected<void, std::string> kill();

  // The exit status once the child has ended (reaping it), nothing while it runs.
  std::expected<std::optional<ExitStatus>, std::string> try_wait();
  // Blocks until the child ends and reaps it.
  std::expected<ExitStatus, std::string> wait();
  // True once the child has ended, without reaping it.
  bool has_ended();

  // Reads both output pipes until both are at their end, or, once the child has ended, until
  // nothing more arrives within `drain_ms` (a grandchild may keep a pipe open). Each line
  // goes to `on_line` with its terminator; a longer run than `max_line` bytes without one is
  // delivered in pieces. Read errors go to `on_error`.
  void read_lines(const std::function<void(Stream, std::string_view)>& on_line,
                  const std::function<void(const std::string&)>& on_error, std::size_t max_line = std::size_t{1} << 20,
                  int drain_ms = 200);

  // Reads standard output until its end or until more than `limit` bytes have arrived, then
  // closes it. `stop` is polled every 20 ms. Gives the bytes read (at most limit + 1).
  std::expected<std::string, std::string> read_stdout(std::size_t limit, const std::function<bool()>& stop);

 private:
  ChildProcess() = default;
  ExitStatus record_exit(int wait_status);

  pid_t pid_ = -1;
  int stdin_fd_ = -1;
  int stdout_fd_ = -1;
  int stderr_fd_ = -1;
  std::mutex lock_;  // guards reaping against kill, and the stdin descriptor
  bool reaped_ = false;
  std::optional<ExitStatus> status_;
};

}  // namespace brennholt::platform
