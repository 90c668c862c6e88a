/*
 * Starts a child with posix_spawn, its three standard streams tied to pipes, and gathers both
 * outputs in one poll loop until they are closed; only then is the child waited for. Reading both
 * streams together keeps a child from blocking on one full pipe while the other is being read.
 * Standard input is sent either at once or when a marker text shows up in the output. The
 * temporary folder type is independent of all this.
 */
#pragma once

// Test helper: runs a program with an argument vector (no shell) and collects its exit code
// and output.

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace tivver::testing {

struct ChildResult {
  int exit_code = -1;
  std::string out;
  std::string err;
};

struct ChildOptions {
  std::string working_directory;       // empty: the test's own
  std::vector<std::string> set_env;    // "NAME=value" entries to add or replace
  std::vector<std::string> unset_env;  // names to remove
  std::string stdin_text;              // written, then standard input is closed
  std::string stdin_after;             // when set: stdin_text waits until standard output holds it
};

inline ChildResult run_child(const std::vector<std::string>& argv,
                             const ChildOptions& options = {}) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    bool dropped = false;
    for (const auto& unset : options.unset_env) dropped = dropped || unset == name;
    for (const auto& set : options.set_env)
      dropped = dropped || set.substr(0, set.find('=')) == name;
    if (!dropped) env.push_back(text);
  }
  // Added after the filter, so a name given in both lists ends up set.
  for (const auto& set : options.set_env) env.push_back(set);

  std::vector<char*> argv_pointers;
  for (const auto& arg : argv) argv_pointers.push_back(const_cast<char*>(arg.c_str()));
  argv_pointers.push_back(nullptr);
  std::vector<char*> env_pointers;
  for (const auto& entry : env) env_pointers.push_back(const_cast<char*>(entry.c_str()));
  env_pointers.push_back(nullptr);

  std::array<int, 2> in{}, out{}, err{};
  if (pipe(in.data()) != 0 || pipe(out.data()) != 0 || pipe(err.data()) != 0) {
    throw std::runtime_error("pipe failed");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  // The actions run in order, so the copies onto 0, 1 and 2 exist before the originals go. A child
  // that kept in[1] would never see the end of its own input.
  for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
    posix_spawn_file_actions_addclose(&actions, fd);
  if (!options.working_directory.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, options.working_directory.c_str());
  }
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv_pointers[0], &actions, nullptr, argv_pointers.data(),
                                  env_pointers.data());
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  // With out[1] or err[1] still open here, the reads below would never reach the end of the
  // output.
  close(out[1]);
  close(err[1]);
  if (spawned != 0) {
    close(in[1]);
    close(out[0]);
    close(err[0]);
    throw std::runtime_error("could not start " + argv[0]);
  }
  int stdin_fd = in[1];
  // Does its work once: the closed descriptor is marked -1, so later calls return at once.
  const auto send_stdin = [&] {
    if (stdin_fd < 0) return;
    if (!options.stdin_text.empty()) {
      [[maybe_unused]] auto written =
          write(stdin_fd, options.stdin_text.data(), options.stdin_text.size());
    }
    close(stdin_fd);
    stdin_fd = -1;
  };
  if (options.stdin_after.empty()) send_stdin();

  ChildResult result;
  std::array<pollfd, 2> fds{{{out[0], POLLIN, 0}, {err[0], POLLIN, 0}}};
  std::array<std::string*, 2> sinks{&result.out, &result.err};
  int open_fds = 2;
  while (open_fds > 0) {
    if (poll(fds.data(), fds.size(), -1) < 0) continue;
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const auto got = read(fds[i].fd, buffer, sizeof buffer);
      if (got <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_fds;
      } else {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
        // Searches all output so far, so a marker split over two reads is found. An empty marker
        // matches too, but then the input has already gone out.
        if (i == 0 && result.out.find(options.stdin_after) != std::string::npos) send_stdin();
      }
    }
  }
  // The marker may never have come; closing the input now lets a child that still reads it finish
  // before the wait.
  send_stdin();
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal has no exit code of its own; it gets 128 plus the signal number, so
  // SIGKILL (9) reads as 137.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

// A fresh private folder under the temporary folder, removed when the value goes away.
struct TempDir {
  std::filesystem::path path;

  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tivver-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the six X characters, so pattern is the real path
    // afterwards.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
};

}  // namespace tivver::testing
