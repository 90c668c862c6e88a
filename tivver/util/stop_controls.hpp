#pragma once

#include "tivver/util/terminator.hpp"

#include <atomic>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace tivver {

inline constexpr char kStdinControlVariable[] = "BRENNHOLT_STDIN_CONTROL";
inline constexpr std::string_view kSoftStopLine = "BRENNHOLT_SOFT_STOP_V1";

// Installs the console-interrupt handler and, when BRENNHOLT_STDIN_CONTROL is exactly "1",
// starts the standard-input watcher. Either failing is fatal (exit code 101).
Terminator install_stop_controls();

// Runs `ctrl_c_handler` on a thread of its own for every SIGINT: logs " terminating..." and
// raises `interrupt_flag`; the signal no longer ends the process. Fails when a handler is
// already installed or the system refuses a step.
std::expected<void, std::string> install_ctrl_c_handler(
    std::shared_ptr<std::atomic<bool>> interrupt_flag);

// Whether the variable's value turns the standard-input control on: exactly "1".
bool stdin_control_enabled(const char* variable_value);

// Reads lines from `fd` until the soft-stop line arrives (then raises `soft_stop_flag` and
// logs "[BRENNHOLT] graceful stop requested"), the input ends, a read fails, or a line is not
// UTF-8. A trailing "\n" or "\r\n" is not part of the line.
void stdin_soft_stop_thread(int fd, std::shared_ptr<std::atomic<bool>> soft_stop_flag);

}  // namespace tivver
