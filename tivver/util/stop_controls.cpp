#include "tivver/util/stop_controls.hpp"

#include "tivver/util/fatal_error.hpp"
#include "tivver/util/thread_name.hpp"
#include "tivver/util/utf8.hpp"

#include <spdlog/spdlog.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace tivver {
namespace {

// The signal handler may only do async-signal-safe work: it writes one byte into a pipe,
// and the interrupt thread does the rest.
std::atomic<bool> g_ctrl_c_installed{false};
int g_signal_pipe_write = -1;

extern "C" void on_interrupt_signal(int) {
  const int saved_errno = errno;
  const char byte = 1;
  // A full pipe already holds pending events; dropping this one loses nothing the
  // handler would do differently.
  [[maybe_unused]] const auto written = write(g_signal_pipe_write, &byte, 1);
  errno = saved_errno;
}

void ctrl_c_handler(const std::shared_ptr<std::atomic<bool>>& interrupt_flag) {
  spdlog::warn(" terminating...");
  interrupt_flag->store(true);
}

void interrupt_thread(int read_fd, std::shared_ptr<std::atomic<bool>> interrupt_flag) {
  set_current_thread_name("ctrl-c");
  for (;;) {
    char byte = 0;
    const auto got = read(read_fd, &byte, 1);
    if (got == 1) {
      ctrl_c_handler(interrupt_flag);
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      std::fputs("Critical system error while waiting for Ctrl-C\n", stderr);
      return;
    }
  }
}

std::string system_error_text(const char* step) {
  return std::string(step) + ": " + std::strerror(errno);
}

}  // namespace

std::expected<void, std::string> install_ctrl_c_handler(
    std::shared_ptr<std::atomic<bool>> interrupt_flag) {
  if (g_ctrl_c_installed.exchange(true)) return std::unexpected("handler already installed");
  std::array<int, 2> fds{};
  if (pipe2(fds.data(), O_CLOEXEC) != 0) return std::unexpected(system_error_text("pipe2"));
  const int flags = fcntl(fds[1], F_GETFL);
  if (flags < 0 || fcntl(fds[1], F_SETFL, flags | O_NONBLOCK) != 0) {
    return std::unexpected(system_error_text("fcntl"));
  }
  g_signal_pipe_write = fds[1];
  // The thread waits before the handler exists, so no signal is swallowed unhandled.
  try {
    std::thread(interrupt_thread, fds[0], std::move(interrupt_flag)).detach();
  } catch (const std::system_error& error) {
    return std::unexpected(std::string("could not start the interrupt thread: ") + error.what());
  }
  struct sigaction action {};
  action.sa_handler = on_interrupt_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  if (sigaction(SIGINT, &action, nullptr) != 0) {
    return std::unexpected(system_error_text("sigaction"));
  }
  return {};
}

bool stdin_control_enabled(const char* variable_value) {
  return variable_value != nullptr && std::string_view(variable_value) == "1";
}

void stdin_soft_stop_thread(int fd, std::shared_ptr<std::atomic<bool>> soft_stop_flag) {
  // Only the start of a line can match, so a long line is checked for UTF-8 as it streams
  // by and only its first bytes are kept: one byte more than the stop line, for its "\r".
  const std::size_t kept_limit = kSoftStopLine.size() + 1;
  std::string kept;
  std::size_t line_length = 0;
  Utf8Validator utf8;
  const auto matches = [&](bool ended_by_line_feed) {
    std::string_view line(kept);
    if (line_length > kept.size()) return false;
    if (ended_by_line_feed && line.ends_with('\r')) line.remove_suffix(1);
    return line == kSoftStopLine;
  };
  const auto request_stop = [&] {
    soft_stop_flag->store(true);
    spdlog::warn("[BRENNHOLT] graceful stop requested");
  };

  std::array<char, 4096> buffer{};
  for (;;) {
    const auto got = read(fd, buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (got == 0) {
      // A last line without a line feed still counts.
      if (line_length > 0 && utf8.complete() && matches(false)) request_stop();
      return;
    }
    for (std::size_t i = 0; i < static_cast<std::size_t>(got); ++i) {
      const char c = buffer[i];
      if (c == '\n') {
        if (!utf8.complete()) return;
        if (matches(true)) {
          request_stop();
          return;
        }
        kept.clear();
        line_length = 0;
        continue;
      }
      if (!utf8.feed(static_cast<std::uint8_t>(c))) return;
      ++line_length;
      if (kept.size() < kept_limit) kept.push_back(c);
    }
  }
}

Terminator install_stop_controls() {
  Terminator terminator;
  if (auto installed = install_ctrl_c_handler(terminator.interrupt_flag); !installed) {
    fatal_error("Error setting Ctrl-C handler: " + installed.error());
  }
  if (stdin_control_enabled(std::getenv(kStdinControlVariable))) {
    try {
      std::thread(stdin_soft_stop_thread, STDIN_FILENO, terminator.soft_stop_flag).detach();
    } catch (const std::system_error&) {
      fatal_error("failed to spawn thread");
    }
  }
  return terminator;
}

}  // namespace tivver
