#pragma once
// The peak resident set of one benchmark case: the kernel's high-water mark, reset before
// the case (Linux: /proc/self/clear_refs) and read after it (VmHWM of /proc/self/status).

#include <fstream>
#include <string>

namespace brennholt::bench {

inline void reset_peak_rss() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Megabytes, or 0 where the kernel does not tell.
inline double peak_rss_mb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmHWM:")) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

}  // namespace brennholt::bench
