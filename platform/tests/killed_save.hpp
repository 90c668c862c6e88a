#pragma once
// Runs a save in a child process that is killed between writing its temporary and renaming it,
// as a crash or a kill of the program mid-save leaves it.

#include <csignal>
#include <functional>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/regular_file.hpp"

namespace brennholt::testing {

// True when the child died by the kill, that is, before the save could finish.
inline bool killed_before_publish(const std::function<void()>& save) {
  const pid_t child = ::fork();
  if (child == 0) {
    platform::set_before_publish_hook([](const std::filesystem::path&) { ::raise(SIGKILL); });
    save();
    ::_exit(0);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return false;
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

}  // namespace brennholt::testing
