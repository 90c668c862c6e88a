#include "bench/exchange/peak_memory.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace brennholt::bench {
namespace {

// A field of this process's status (VmHWM, VmRSS) in kilobytes.
long status_kb(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  return -1;
}

// The peak in a forked child, less what was resident when the work began when `growth`.
double peak_in_child_mb(const std::function<void()>& work, bool growth) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return -1;
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    close(pipe_ends[0]);
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak restarts at what is resident now
    const long start = growth ? status_kb("VmRSS") : 0;
    work();
    const long kb = status_kb("VmHWM") - start;
    [[maybe_unused]] auto written = write(pipe_ends[1], &kb, sizeof kb);
    _exit(0);
  }
  close(pipe_ends[1]);
  long kb = -1;
  if (read(pipe_ends[0], &kb, sizeof kb) != sizeof kb) kb = -1;
  close(pipe_ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return kb < 0 ? -1.0 : static_cast<double>(kb) / 1024.0;
}

}  // namespace

double peak_rss_mb(const std::function<void()>& work) { return peak_in_child_mb(work, false); }

double peak_growth_mb(const std::function<void()>& work) { return peak_in_child_mb(work, true); }

}  // namespace brennholt::bench
