#pragma once
// Process-wide flags of the commands that run one at a time, and the stop flag shared by
// the pattern commands.

#include <atomic>

namespace brennholt::app {

struct RunFlags {
  std::atomic<bool> pattern_running{false};
  std::atomic<bool> pattern_stop{false};
  std::atomic<bool> container_running{false};
  std::atomic<bool> tube_pack_running{false};
  std::atomic<bool> legacy_corel_import_running{false};
};

// Claims a flag by one compare-and-set and releases it on every way out of its holder.
class RunGuard {
 public:
  static bool claim(std::atomic<bool>& flag) {
    bool expected = false;
    return flag.compare_exchange_strong(expected, true);
  }
  explicit RunGuard(std::atomic<bool>& claimed) : flag_(&claimed) {}
  RunGuard(RunGuard&& other) noexcept : flag_(other.flag_) { other.flag_ = nullptr; }
  RunGuard(const RunGuard&) = delete;
  RunGuard& operator=(const RunGuard&) = delete;
  RunGuard& operator=(RunGuard&&) = delete;
  ~RunGuard() {
    if (flag_) flag_->store(false);
  }

 private:
  std::atomic<bool>* flag_;
};

}  // namespace brennholt::app
