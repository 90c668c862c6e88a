/*
 * Keeps the live job ids and their cancel flags under one mutex. A job enters its id, polls the
 * flag it gets back, and removes the id at its end; a stop request reaches it through the same
 * shared flag.
 */
#include "app/job_registry.hpp"

#include <algorithm>

namespace brennholt::app {

bool valid_job_id(std::string_view id) {
  return !id.empty() && id.size() <= kMaxJobIdLength && std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
  });
}

std::expected<CancelFlag, JobRegistry::Refusal> JobRegistry::enter(const std::string& id) {
  auto flag = std::make_shared<std::atomic<bool>>(false);
  auto held = mutex_.lock();
  if (!held) return std::unexpected(Refusal::lock_poisoned);
  // A seventeenth job and an id that is still live get the same refusal.
  if (jobs_.size() >= kMaxLiveJobs || jobs_.contains(id)) return std::unexpected(Refusal::full_or_live);
  jobs_.emplace(id, flag);
  return flag;
}

void JobRegistry::remove(const std::string& id) {
  if (auto held = mutex_.lock()) jobs_.erase(id);
}

void JobRegistry::request_stop(const std::string& id) {
  auto held = mutex_.lock();
  if (!held) return;
  // An id that has already been removed is ignored.
  if (auto it = jobs_.find(id); it != jobs_.end()) it->second->store(true);
}

std::size_t JobRegistry::live_count() {
  auto held = mutex_.lock();
  return held ? jobs_.size() : 0;
}

}  // namespace brennholt::app
