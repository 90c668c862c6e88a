#pragma once
// The process-wide cache of best-mode PRE-FILL scans: at most 512 entries and 16 MiB, the
// least recently used evicted first, behind one lock. A key is the scan request written as
// JSON in host-local coordinates; the results are kept in the same coordinates.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "records/prefill_answer_records.hpp"
#include "records/prefill_records.hpp"
#include "nesting/raster/prefill_scan.hpp"

namespace brennholt::raster::detail {

using models::prefill_scan::ScanResult;

// The key of a request, or nothing when the request is not cached (fine mode, windows of
// single points only, coordinates out of range, or a key above 1 MiB).
std::optional<std::string> scan_cache_key(const models::prefill_scan::Request& request, const ScanKeyTexts& known);

class ScanCache {
 public:
  // A copy of the results under `key` (made the newest entry), or nothing.
  std::expected<std::optional<std::vector<ScanResult>>, std::string> find(const std::string& key);
  // Keeps the results under `key`, replacing an entry of the same key and evicting the oldest
  // while the limits would be passed; results too large for the cache are not kept.
  std::expected<void, std::string> store(const std::string& key, std::vector<ScanResult> results);

  std::size_t entry_count();
  std::size_t byte_count();

 private:
  struct Entry {
    std::string key;
    std::size_t hash = 0;
    std::vector<ScanResult> results;
    std::size_t bytes = 0;
  };

  // Runs `work` under the lock; a failure inside it leaves the cache unusable, as a half-made
  // change may have broken the list.
  template <class Work>
  auto locked(Work work) -> std::expected<decltype(work()), std::string>;

  std::mutex mutex_;
  bool poisoned_ = false;
  std::vector<Entry> entries_;  // oldest first
  std::size_t bytes_ = 0;
};

ScanCache& scan_cache();

}  // namespace brennholt::raster::detail
