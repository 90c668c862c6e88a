#pragma once
// The registry of running jobs: each live job id with its cancel flag. Shared by every
// command that carries a job id (raster, frame and rectangle jobs together).

#include <atomic>
#include <cstddef>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/poisonable_mutex.hpp"

namespace brennholt::app {

inline constexpr std::size_t kMaxLiveJobs = 16;
inline constexpr std::size_t kMaxJobIdLength = 128;

// Raised once by a stop request, never lowered; the engine polls it.
using CancelFlag = std::shared_ptr<std::atomic<bool>>;

// 1 to 128 characters, each an ASCII letter, a digit or '-'.
bool valid_job_id(std::string_view id);

class JobRegistry {
 public:
  enum class Refusal { lock_poisoned, full_or_live };

  // Enters the id with a new, clear cancel flag.
  std::expected<CancelFlag, Refusal> enter(const std::string& id);
  // Removes the id; does nothing when the lock is poisoned (the ids stay live).
  void remove(const std::string& id);
  // Raises the id's cancel flag if it is live.
  void request_stop(const std::string& id);
  std::size_t live_count();

  platform::PoisonableMutex& mutex_for_testing() { return mutex_; }

 private:
  platform::PoisonableMutex mutex_;
  std::unordered_map<std::string, CancelFlag> jobs_;
};

// Frees a job id on every way out of the job that holds it.
class NativeJobGuard {
 public:
  NativeJobGuard(JobRegistry& registry, std::string id) : registry_(&registry), id_(std::move(id)) {}
  NativeJobGuard(NativeJobGuard&& other) noexcept : registry_(other.registry_), id_(std::move(other.id_)) {
    other.registry_ = nullptr;
  }
  NativeJobGuard(const NativeJobGuard&) = delete;
  NativeJobGuard& operator=(const NativeJobGuard&) = delete;
  NativeJobGuard& operator=(NativeJobGuard&&) = delete;
  ~NativeJobGuard() {
    if (registry_) registry_->remove(id_);
  }

 private:
  JobRegistry* registry_;
  std::string id_;
};

}  // namespace brennholt::app
