/*
 * Keeps the table of batches and carries stops to running engines. A batch is created by its first
 * begin or stop request, shares one stop state with its runs, and on ending moves to a bounded
 * list of ended ids that cannot be begun again. Stops raise the shared state first and then act on
 * the process table, so runs that are just starting are reached as well. Refusals and poisoned
 * locks are returned as texts.
 */
#include "engines/tivver_batches.hpp"

#include <algorithm>
#include <vector>

namespace brennholt::engines {
namespace {

constexpr const char* kControlLock = "Tivver control lock";
constexpr const char* kChildLock = "Tivver child lock";
constexpr const char* kWatcherPoisoned = "native watcher state poisoned";
// The process table has two failure texts: this one for stop-all and the child lock text for the
// batch commands. Callers can see the difference, so they must not be merged.
constexpr const char* kProcessPoisoned = "native process state poisoned";

bool is_ended(const TivverBatchControl& control, const std::string& id) {
  return std::find(control.ended_ids.begin(), control.ended_ids.end(), id) != control.ended_ids.end();
}

// Ends the batch in a control already locked.
void end_locked(TivverBatchControl& control, const std::string& id) {
  // Erasing comes before the early return, so a live entry goes even when the id is already
  // recorded. Runs that hold the state keep it through their own pointer.
  control.live_batches.erase(id);
  if (is_ended(control, id)) return;
  // An id is added once and keeps its place, so ending it again does not make it last longer in
  // the list.
  control.ended_ids.push_back(id);
  while (control.ended_ids.size() > kMaxEndedTivverBatches) control.ended_ids.pop_front();
}

}  // namespace

bool valid_tivver_batch_id(std::string_view id) {
  if (id.empty() || id.size() > kMaxTivverBatchIdLength) return false;
  // Plain ASCII ranges do not depend on the locale, and bytes of other alphabets fall outside all
  // of them.
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
  });
}

std::expected<std::shared_ptr<TivverBatchState>, std::string> register_tivver_batch(TivverRegistry& registry,
                                                                                    const std::string& id) {
  if (!valid_tivver_batch_id(id)) return std::unexpected(std::string("Invalid Tivver batch id"));
  auto control = registry.batches.lock();
  if (!control) return std::unexpected(std::string(kControlLock));
  if (is_ended(**control, id)) return std::unexpected(std::string("Tivver batch ended"));
  auto& live = (*control)->live_batches;
  // Looked up before the limit is checked, so a batch that is already live is accepted even when
  // 64 are.
  if (auto found = live.find(id); found != live.end()) return found->second;
  if (live.size() >= kMaxLiveTivverBatches) return std::unexpected(std::string("Too many Tivver batches"));
  auto state = std::make_shared<TivverBatchState>();
  live.emplace(id, state);
  return state;
}

std::expected<std::shared_ptr<TivverBatchState>, std::string> lookup_tivver_batch(TivverRegistry& registry,
                                                                                  const std::string& id) {
  auto control = registry.batches.lock();
  if (!control) return std::unexpected(std::string(kControlLock));
  auto& live = (*control)->live_batches;
  // The caller gets its own shared pointer, which stays valid after the lock is released and after
  // the batch ends.
  if (auto found = live.find(id); found != live.end()) return found->second;
  return std::unexpected(std::string("Tivver batch ended"));
}

void end_tivver_batch(TivverRegistry& registry, const std::string& id) {
  if (auto control = registry.batches.lock()) end_locked(**control, id);
}

void abort_all_tivver_batches(TivverRegistry& registry) {
  auto control = registry.batches.lock();
  if (!control) return;
  // The batches stay in the table, so a later run that looks one up finds the hard stop and does
  // not start.
  for (auto& [id, state] : (*control)->live_batches) state->raise(TivverStop::hard);
}

std::expected<std::uint32_t, std::string> stop_all_tivver_runs(TivverRegistry& registry) {
  abort_all_tivver_batches(registry);
  std::map<std::string, LiveWatcherStop> watchers;
  {
    auto table = registry.watchers.lock();
    if (!table) return std::unexpected(std::string(kWatcherPoisoned));
    // Takes the whole table in one step, so the lock is held only for the swap and the flags are
    // set outside it.
    watchers.swap(**table);
  }
  for (auto& [id, stop] : watchers) stop->store(true);
  std::map<std::string, TivverRunEntry> processes;
  {
    auto table = registry.processes.lock();
    if (!table) return std::unexpected(std::string(kProcessPoisoned));
    processes.swap(**table);
  }
  for (auto& [id, entry] : processes) {
    // Also reaches runs without a batch, whose state is not in the live table. Raised before the
    // kill, so it is already set when the engine dies.
    entry.state->raise(TivverStop::hard);
    (void)entry.child->kill();
  }
  return static_cast<std::uint32_t>(processes.size());
}

std::expected<void, std::string> begin_native_tivver_batch(TivverRegistry& registry, const std::string& batch_id) {
  auto state = register_tivver_batch(registry, batch_id);
  if (!state) return std::unexpected(state.error());
  return {};
}

std::expected<std::uint32_t, std::string> request_native_tivver_stop(TivverRegistry& registry,
                                                                     const std::string& batch_id, bool force) {
  // Registers instead of looking up, so a stop that arrives before the batch is begun is kept for
  // its later runs.
  auto state = register_tivver_batch(registry, batch_id);
  if (!state) return std::unexpected(state.error());
  // The state rises before the table is looked at: a run starting now sees it right after
  // its engine has started and applies the stop itself.
  (*state)->raise(force ? TivverStop::hard : TivverStop::graceful);
  auto table = registry.processes.lock();
  if (!table) return std::unexpected(std::string(kChildLock));
  // The ids are collected first because extracting an entry while looping over the map would
  // invalidate the loop's iterator. The lock is held throughout, so every id is still present
  // below.
  std::vector<std::string> run_ids;
  for (const auto& [run_id, entry] : **table)
    if (entry.batch_id == batch_id) run_ids.push_back(run_id);
  std::uint32_t handled = 0;
  for (const auto& run_id : run_ids) {
    if (force) {
      auto node = (*table)->extract(run_id);
      (void)node.mapped().child->kill();
    } else if (auto written = (*table)->at(run_id).child->write_stdin(kSoftStopLine); !written) {
      // The first failed write ends the request. Runs already written to keep their stop line, and
      // the raised state stays.
      return std::unexpected("Tivver graceful stop pipe: " + written.error());
    }
    ++handled;
  }
  return handled;
}

std::expected<void, std::string> end_native_tivver_batch(TivverRegistry& registry, const std::string& batch_id) {
  // Held until the batch has ended, so no run can be entered between the check and the ending.
  auto table = registry.processes.lock();
  if (!table) return std::unexpected(std::string(kChildLock));
  for (const auto& [run_id, entry] : **table)
    if (entry.batch_id == batch_id) return std::unexpected(std::string("Tivver batch still draining"));
  end_tivver_batch(registry, batch_id);
  return {};
}

}  // namespace brennholt::engines
