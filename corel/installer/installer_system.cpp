/*
 * Supplies the POSIX side of the installer: renaming, writing a new file durably and starting a
 * program without waiting for it. system_installer adds the starter to the defaults that the
 * struct already has. The two file operations report failure as an errno value in the generic
 * category, a form state_of_error can classify.
 */
#include "corel/installer/installer_system.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <thread>

extern char** environ;

namespace brennholt::corel {
namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

// Starts the program detached: a thread of ours collects its end so that no zombie stays.
bool start_detached(const fs::path& program) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child gets /dev/null as its standard streams, so it neither reads from nor writes to ours.
  for (const int fd : {0, 1, 2}) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  std::string path = program.string();
  char* argv[] = {path.data(), nullptr};
  pid_t pid = 0;
  const int failed = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return false;
  std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
  return true;
}

}  // namespace

std::error_code rename_path(const fs::path& from, const fs::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return last_error();
  return {};
}

std::error_code write_new_file(const fs::path& path, std::string_view bytes) {
  // O_EXCL makes an existing path an error, a symbolic link included, so nothing already there is
  // overwritten.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return last_error();
  std::error_code error;
  for (std::size_t done = 0; done < bytes.size() && !error;) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    // An interrupted write is no error and the loop tries again; a short write advances `done` and
    // the rest follows in the next round.
    if (n < 0 && errno != EINTR) error = last_error();
    if (n > 0) done += static_cast<std::size_t>(n);
  }
  if (!error && ::fsync(fd) != 0) error = last_error();
  // The first error wins: a failing close is reported only when writing and flushing succeeded. A
  // partly written file stays for the caller to remove.
  if (::close(fd) != 0 && !error) error = last_error();
  return error;
}

InstallerSystem system_installer() {
  InstallerSystem system;
  system.start_program = start_detached;
  return system;
}

}  // namespace brennholt::corel
