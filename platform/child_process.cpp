/*
 * Spawns a program with its standard descriptors on pipes, then feeds, reads, signals and reaps
 * it. start builds pipes, file actions, signal settings, arguments and environment, and moves the
 * parent's pipe ends into a shared handle. Writers, kill and the final reaping meet at lock_:
 * reaped_ changes only under it, so a process id is used for a signal only while the child still
 * owns it. Waiting in poll or waitid happens outside the lock, so that a waiting thread does not
 * hold up the others. A descriptor of -1 means closed or not captured throughout.
 */
#include "platform/child_process.hpp"

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace brennholt::platform {
namespace {

std::string system_text(int error) { return std::error_code(error, std::generic_category()).message(); }

void close_descriptor(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// A pipe whose two ends are not 0, 1 or 2, so that placing the child's standard descriptors
// never overwrites another pipe end (the parent may have been started with one closed).
std::expected<std::array<int, 2>, int> make_pipe() {
  std::array<int, 2> ends{-1, -1};
  if (::pipe2(ends.data(), O_CLOEXEC) != 0) return std::unexpected(errno);
  // F_DUPFD_CLOEXEC picks the lowest free number from 3 up. If the pipe came back as 0 and 5 and 3
  // is free, end 0 becomes 3 and 5 stays.
  for (int& end : ends) {
    if (end > 2) continue;
    const int moved = ::fcntl(end, F_DUPFD_CLOEXEC, 3);
    // Saved before close, which may change errno.
    const int error = errno;
    ::close(end);
    end = moved;
    if (moved < 0) {
      // The failed end already holds -1 here, so this closes just the other one.
      for (int& other : ends) close_descriptor(other);
      return std::unexpected(error);
    }
  }
  return ends;
}

// Owns all pipe ends until start swaps the parent's ends out. The destructor then closes the
// child's ends in the parent; if the parent kept the write end of an output pipe, its reader would
// never see end of file.
struct Pipes {
  std::array<int, 2> in{-1, -1}, out{-1, -1}, err{-1, -1};
  ~Pipes() {
    for (auto* pipe : {&in, &out, &err})
      for (int& end : *pipe) close_descriptor(end);
  }
};

// The inherited environment with `changes` applied.
std::vector<std::string> child_environment(const std::vector<std::pair<std::string, std::string>>& changes) {
  std::vector<std::string> result;
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string_view text(*entry);
    const std::string_view name = text.substr(0, text.find('='));
    bool replaced = false;
    // Compares whole names: a change to PATH drops "PATH=/bin" but keeps "PATH_EXTRA=1".
    for (const auto& change : changes) replaced = replaced || change.first == name;
    if (!replaced) result.emplace_back(text);
  }
  for (const auto& [name, value] : changes) result.push_back(name + "=" + value);
  return result;
}

// Builds the null-terminated array that posix_spawn expects. The pointers lead into the strings of
// texts, which must stay alive and unchanged until the spawn call has returned.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (auto& text : texts) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

// Writing to a pipe whose reader is gone raises SIGPIPE: it is blocked around the write
// and a pending one taken back, so the writer only sees EPIPE whatever the process does
// with the signal.
ssize_t write_without_sigpipe(int fd, const char* data, std::size_t size) {
  sigset_t pipe_signal, previous;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  sigset_t pending;
  sigemptyset(&pending);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous);
  sigpending(&pending);
  // A SIGPIPE that was pending before the write is not ours, so it is remembered here and left
  // pending below.
  const bool was_pending = sigismember(&pending, SIGPIPE) == 1;
  ssize_t written;
  do {
    written = ::write(fd, data, size);
  } while (written < 0 && errno == EINTR);
  const int error = errno;
  if (written < 0 && error == EPIPE && !was_pending) {
    const timespec no_wait{0, 0};
    // A zero timeout takes the signal if it is there and returns at once if not. It must be
    // consumed before the old mask returns, or it would be delivered then.
    while (sigtimedwait(&pipe_signal, nullptr, &no_wait) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  // The callers choose between a full pipe and a failure by errno, which the signal calls may have
  // changed.
  errno = error;
  return written;
}

}  // namespace

std::expected<std::shared_ptr<ChildProcess>, std::string> ChildProcess::start(const ChildCommand& command) {
  Pipes pipes;
  for (auto* pipe : {&pipes.in, &pipes.out, &pipes.err}) {
    // Without capture this pair stays at -1, so stderr_fd_ does too and read_lines skips that
    // stream.
    if (pipe == &pipes.err && !command.capture_stderr) continue;
    auto made = make_pipe();
    if (!made) return std::unexpected(system_text(made.error()));
    *pipe = *made;
  }
  // The parent's end of standard input never blocks: a full pipe is an error, not a hang.
  ::fcntl(pipes.in[1], F_SETFL, ::fcntl(pipes.in[1], F_GETFL) | O_NONBLOCK);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Releases both spawn objects on each return path from here on.
  struct Cleanup {
    posix_spawn_file_actions_t& actions;
    posix_spawnattr_t& attributes;
    ~Cleanup() {
      posix_spawn_file_actions_destroy(&actions);
      posix_spawnattr_destroy(&attributes);
    }
  } cleanup{actions, attributes};

  // The copies made by dup2 lose close-on-exec, so descriptors 0 to 2 survive the exec while the
  // original pipe ends vanish with it. A leftover write end of its own input would keep the child
  // from seeing that input end.
  posix_spawn_file_actions_adddup2(&actions, pipes.in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, pipes.out[1], STDOUT_FILENO);
  if (command.capture_stderr)
    posix_spawn_file_actions_adddup2(&actions, pipes.err[1], STDERR_FILENO);
  else
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::string program = command.program.string();
  if (command.program_descriptor >= 0) {
    // Executed through its descriptor; duplicating it onto itself keeps it open across the
    // exec, which an interpreted program needs to read itself.
    posix_spawn_file_actions_adddup2(&actions, command.program_descriptor, command.program_descriptor);
    program = "/proc/self/fd/" + std::to_string(command.program_descriptor);
  }
  // File actions run in the child before the exec, so a relative program path is looked up from
  // the working folder.
  if (command.working_folder) posix_spawn_file_actions_addchdir_np(&actions, command.working_folder->c_str());

  // The program may block or ignore signals (it blocks SIGINT and SIGTERM to wait for them,
  // it ignores SIGPIPE); the child starts with none blocked and these at their defaults.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  // An ignored signal stays ignored across exec, unlike a handled one, so the defaults have to be
  // requested explicitly.
  for (int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&defaults, signal);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  // Without these flags the mask and the default set above would have no effect.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<std::string> argument_texts;
  argument_texts.push_back(command.name.empty() ? command.program.filename().string() : command.name);
  argument_texts.insert(argument_texts.end(), command.arguments.begin(), command.arguments.end());
  auto environment_texts = child_environment(command.environment);
  auto argv = pointers(argument_texts);
  auto envp = pointers(environment_texts);

  pid_t pid = -1;
  const int failed = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
  if (failed != 0) return std::unexpected(system_text(failed));

  std::shared_ptr<ChildProcess> child(new ChildProcess());
  child->pid_ = pid;
  // Each swap leaves -1 in pipes, so its destructor does not close what the handle now owns.
  std::swap(child->stdin_fd_, pipes.in[1]);
  std::swap(child->stdout_fd_, pipes.out[0]);
  std::swap(child->stderr_fd_, pipes.err[0]);
  return child;
}

ChildProcess::~ChildProcess() {
  close_descriptor(stdin_fd_);
  close_descriptor(stdout_fd_);
  close_descriptor(stderr_fd_);
  // Releasing the handle does not stop the child; one that has already ended is reaped.
  if (!reaped_ && pid_ > 0) {
    int status = 0;
    ::waitpid(pid_, &status, WNOHANG);
  }
}

// The lock is held across the write so that close_stdin cannot close the descriptor, and its
// number be reused, in between. The pipe end is non-blocking, so a full pipe does not keep the
// lock held.
std::expected<std::size_t, std::string> ChildProcess::write_stdin_some(std::string_view bytes) {
  std::lock_guard guard(lock_);
  if (stdin_fd_ < 0) return std::unexpected(system_text(EPIPE));
  const ssize_t written = write_without_sigpipe(stdin_fd_, bytes.data(), bytes.size());
  if (written >= 0) return static_cast<std::size_t>(written);
  if (errno == EAGAIN) return 0;
  return std::unexpected(system_text(errno));
}

// A failure can leave a first part already sent. If a 10000-byte text meets a pipe with room for
// 4096, one round may write 4096, the next gets 0 and the call fails with EAGAIN.
std::expected<void, std::string> ChildProcess::write_stdin(std::string_view bytes) {
  while (!bytes.empty()) {
    auto written = write_stdin_some(bytes);
    if (!written) return std::unexpected(written.error());
    if (*written == 0) return std::unexpected(system_text(EAGAIN));
    bytes.remove_prefix(*written);
  }
  return {};
}

bool ChildProcess::wait_stdin_writable(int timeout_ms) {
  int fd;
  {
    std::lock_guard guard(lock_);
    fd = stdin_fd_;
  }
  // A closed input counts as ready, so that the caller goes on to write and gets the EPIPE error
  // instead of waiting out the timeout.
  if (fd < 0) return true;
  pollfd entry{fd, POLLOUT, 0};
  return ::poll(&entry, 1, timeout_ms) > 0;
}

void ChildProcess::close_stdin() {
  std::lock_guard guard(lock_);
  close_descriptor(stdin_fd_);
}

std::expected<void, std::string> ChildProcess::kill() {
  std::lock_guard guard(lock_);
  if (reaped_) return {};
  // A child that has ended but is not reaped still holds its id, so the signal goes to no other
  // process.
  if (::kill(pid_, SIGKILL) != 0) return std::unexpected(system_text(errno));
  return {};
}

// The caller must hold lock_. A child that exits with 3 gives code 3 and signal 0; one ended by
// SIGKILL gives no code and signal 9.
ExitStatus ChildProcess::record_exit(int wait_status) {
  ExitStatus status;
  if (WIFEXITED(wait_status))
    status.code = WEXITSTATUS(wait_status);
  else if (WIFSIGNALED(wait_status))
    status.signal = WTERMSIG(wait_status);
  reaped_ = true;
  status_ = status;
  return status;
}

std::expected<std::optional<ExitStatus>, std::string> ChildProcess::try_wait() {
  std::lock_guard guard(lock_);
  // A process can be reaped only once, so later calls answer from the stored status.
  if (reaped_) return status_;
  int wait_status = 0;
  pid_t got;
  do {
    got = ::waitpid(pid_, &wait_status, WNOHANG);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return std::unexpected(system_text(errno));
  if (got == 0) return std::optional<ExitStatus>{};
  return std::optional<ExitStatus>{record_exit(wait_status)};
}

bool ChildProcess::has_ended() {
  std::lock_guard guard(lock_);
  if (reaped_) return true;
  // Zeroed first because waitid with WNOHANG also succeeds when nothing has ended; a nonzero
  // si_pid then tells the two apart. WNOWAIT leaves the child for try_wait to reap.
  siginfo_t info{};
  if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return errno == ECHILD;
  return info.si_pid != 0;
}

std::expected<ExitStatus, std::string> ChildProcess::wait() {
  // Waits without reaping, so that a kill from another thread can never reach a reused id;
  // the reaping itself happens under the lock.
  for (;;) {
    {
      std::lock_guard guard(lock_);
      if (reaped_) return *status_;
    }
    siginfo_t info{};
    // An interrupted wait falls through to try_wait, which finds nothing yet, and the loop waits
    // again.
    if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) != 0 && errno != EINTR)
      return std::unexpected(system_text(errno));
    auto status = try_wait();
    if (!status) return std::unexpected(status.error());
    if (*status) return **status;
  }
}

void ChildProcess::read_lines(const std::function<void(Stream, std::string_view)>& on_line,
                              const std::function<void(const std::string&)>& on_error, std::size_t max_line,
                              int drain_ms) {
  constexpr int kPollMs = 50;
  struct Source {
    Stream stream;
    // Points at the handle's own field, so closing a stream sets that field to -1 and the next
    // round no longer polls it.
    int* fd;
    std::string pending;
  };
  std::array<Source, 2> sources{Source{Stream::out, &stdout_fd_, {}}, Source{Stream::err, &stderr_fd_, {}}};
  // Hands out the complete lines in pending and keeps the rest. With max_line 4, "ab\ncdefgh"
  // gives "ab\n" and "cdef" and keeps "gh" for the next read. The views passed to on_line point
  // into pending and are valid only during the call. With flush set, the remainder goes out as a
  // last line without a terminator.
  const auto deliver = [&](Source& source, bool flush) {
    std::size_t start = 0;
    for (;;) {
      const std::size_t end = source.pending.find('\n', start);
      if (end != std::string::npos) {
        on_line(source.stream, std::string_view(source.pending).substr(start, end + 1 - start));
        start = end + 1;
      } else if (source.pending.size() - start >= max_line) {
        on_line(source.stream, std::string_view(source.pending).substr(start, max_line));
        start += max_line;
      } else {
        break;
      }
    }
    source.pending.erase(0, start);
    if (flush && !source.pending.empty()) {
      on_line(source.stream, source.pending);
      source.pending.clear();
    }
  };
  std::array<char, 1 << 16> buffer{};
  // The maximum stands for a drain period that has not begun; the first quiet poll that finds the
  // child ended replaces it with the current time.
  auto quiet_since = std::chrono::steady_clock::time_point::max();
  for (;;) {
    std::array<pollfd, 2> entries{};
    nfds_t count = 0;
    std::array<Source*, 2> polled{};
    for (auto& source : sources) {
      if (*source.fd < 0) continue;
      entries[count] = pollfd{*source.fd, POLLIN, 0};
      polled[count++] = &source;
    }
    if (count == 0) return;
    const int ready = ::poll(entries.data(), count, kPollMs);
    if (ready < 0 && errno != EINTR) {
      on_error(system_text(errno));
      break;
    }
    if (ready <= 0) {
      // Nothing arrived: once the child has ended, a pipe that stays quiet is held open by
      // some other process and is not waited for.
      if (quiet_since == std::chrono::steady_clock::time_point::max()) {
        if (has_ended()) quiet_since = std::chrono::steady_clock::now();
      } else if (std::chrono::steady_clock::now() - quiet_since >= std::chrono::milliseconds(drain_ms)) {
        break;
      }
      continue;
    }
    for (nfds_t i = 0; i < count; ++i) {
      // A hang-up without new data also sets revents, so the read below runs and returns 0 for the
      // end of the pipe.
      if (entries[i].revents == 0) continue;
      Source& source = *polled[i];
      const ssize_t got = ::read(*source.fd, buffer.data(), buffer.size());
      if (got < 0 && errno == EINTR) continue;
      if (got > 0) {
        source.pending.append(buffer.data(), static_cast<std::size_t>(got));
        deliver(source, false);
        continue;
      }
      if (got < 0) on_error(system_text(errno));
      // Both end of file and a read error finish this stream: its unterminated rest is delivered,
      // then its descriptor is closed.
      deliver(source, true);
      std::lock_guard guard(lock_);
      close_descriptor(*source.fd);
    }
  }
  // Reached when the drain period ran out or poll failed, with streams possibly still open.
  for (auto& source : sources) {
    deliver(source, true);
    std::lock_guard guard(lock_);
    close_descriptor(*source.fd);
  }
}

std::expected<std::string, std::string> ChildProcess::read_stdout(std::size_t limit,
                                                                  const std::function<bool()>& stop) {
  std::string bytes;
  std::array<char, 1 << 16> buffer{};
  std::expected<std::string, std::string> result;
  for (;;) {
    pollfd entry{stdout_fd_, POLLIN, 0};
    const int ready = ::poll(&entry, 1, 20);
    if (ready < 0 && errno != EINTR) {
      result = std::unexpected(system_text(errno));
      break;
    }
    if (ready <= 0) {
      // Stopping is not an error: the bytes gathered so far are returned.
      if (stop()) break;
      continue;
    }
    // Leaves room for one byte past the limit so that the caller can tell full from too long. With
    // limit 10, ten bytes are an acceptable result and an eleventh ends the reading. The loop
    // leaves once size exceeds limit, so room is at least 1 here.
    const std::size_t room = limit + 1 - bytes.size();
    const ssize_t got = ::read(stdout_fd_, buffer.data(), std::min(buffer.size(), room));
    if (got < 0) {
      if (errno == EINTR) continue;
      result = std::unexpected(system_text(errno));
      break;
    }
    if (got == 0) break;
    bytes.append(buffer.data(), static_cast<std::size_t>(got));
    if (bytes.size() > limit) break;
  }
  {
    std::lock_guard guard(lock_);
    close_descriptor(stdout_fd_);
  }
  if (!result) return result;
  return bytes;
}

}  // namespace brennholt::platform
