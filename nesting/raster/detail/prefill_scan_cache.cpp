/*
 * Builds a text key for a scan request and keeps scan results under such keys for reuse. The key
 * subtracts the host origin from every window and rejected position, so the same scan at another
 * place on the sheet finds the same entry. Lookups and stores go through one locked helper, and
 * both move the entry they touch to the back of the list, which is why eviction works from the
 * front.
 */
#include "nesting/raster/detail/prefill_scan_cache.hpp"

#include <algorithm>
#include <functional>

#include "records/json_writer.hpp"
#include "records/record_writer.hpp"
#include "nesting/raster/prefill_scan.hpp"

namespace brennholt::raster::detail {
namespace {

using models::prefill_scan::Request;

bool within(std::int64_t value) { return value >= -kMaxScanCoordinate && value <= kMaxScanCoordinate; }

}  // namespace

// Everything that is refused here leaves the caller without a key. The fields written as constants
// in the text below are the ones these tests have already fixed.
std::optional<std::string> scan_cache_key(const Request& r, const ScanKeyTexts& known) {
  if (r.first_fit || r.start_cursor != 0 || r.test_offset != 0 || r.budget_ms || r.variants.empty() || !within(r.hx0) ||
      !within(r.hy0))
    return std::nullopt;
  // Becomes true once any window covers more than one point; without one the request gets no key.
  bool spread = false;
  for (const auto& variant : r.variants)
    for (const auto& window : variant.windows) {
      if (!within(window.min_x) || !within(window.min_y) || !within(window.max_x) || !within(window.max_y))
        return std::nullopt;
      spread = spread || window.min_x != window.max_x || window.min_y != window.max_y;
    }
  for (const auto& rejected : r.rejected)
    if (!within(rejected.x) || !within(rejected.y)) return std::nullopt;
  if (!spread) return std::nullopt;

  // The request's own keys and order, with every sheet coordinate made host-local.
  std::string key =
      "{\"firstFit\":false,\"startCursor\":0,\"testOffset\":0,\"budgetMs\":null,\"w\":" + std::to_string(r.w) +
      ",\"h\":" + std::to_string(r.h) + ",\"hx0\":0,\"hy0\":0,\"step\":" + std::to_string(r.step) + ",\"blocked\":";
  // A supplied text goes in as it is, so it must equal what write_json gives, or equal requests
  // would get different keys.
  if (known.blocked)
    key += *known.blocked;
  else
    key += models::write_json(r.blocked);
  models::JsonWriter rest;
  rest.begin_array();
  // With hx0 = 100 a rejected x of 130 is written as 30, the same as 530 with hx0 = 500.
  for (const auto& rejected : r.rejected)
    models::write_value(rest, models::prefill_scan::Rejected{rejected.vi, rejected.x - r.hx0, rejected.y - r.hy0});
  rest.end_array();
  key += ",\"rejected\":" + rest.take();
  models::JsonWriter variants;
  variants.begin_array();
  for (std::size_t v = 0; v < r.variants.size(); ++v) {
    const auto& variant = r.variants[v];
    variants.begin_object();
    variants.key("parts");
    // Ready texts may cover just the first variants; the remaining ones are written here.
    if (v < known.variant_parts.size())
      variants.raw(*known.variant_parts[v]);
    else
      models::write_value(variants, variant.parts);
    variants.key("windows");
    variants.begin_array();
    for (const auto& window : variant.windows)
      models::write_value(variants, models::prefill_scan::Window{window.min_x - r.hx0, window.min_y - r.hy0,
                                                                 window.max_x - r.hx0, window.max_y - r.hy0});
    variants.end_array();
    variants.end_object();
    // Tested after each variant, so an oversized request stops early instead of being written to
    // the end.
    if (key.size() + variants.text().size() > kMaxScanKeyBytes) return std::nullopt;
  }
  variants.end_array();
  key += ",\"variants\":" + variants.take() + "}";
  if (key.size() > kMaxScanKeyBytes) return std::nullopt;
  return key;
}

// Work that throws marks the cache before the exception goes on, and later calls get an error
// instead of running. The lock is not recursive, so work must not call back into the cache.
template <class Work>
auto ScanCache::locked(Work work) -> std::expected<decltype(work()), std::string> {
  std::lock_guard guard(mutex_);
  if (poisoned_) return std::unexpected(std::string(kScanCacheLock));
  try {
    return work();
  } catch (...) {
    poisoned_ = true;
    throw;
  }
}

std::expected<std::optional<std::vector<ScanResult>>, std::string> ScanCache::find(const std::string& key) {
  // Hashing happens before the lock is taken. The hash only speeds up the comparison; the full key
  // decides, so a collision cannot return foreign results.
  const std::size_t hash = std::hash<std::string>{}(key);
  return locked([&]() -> std::optional<std::vector<ScanResult>> {
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const Entry& entry) { return entry.hash == hash && entry.key == key; });
    if (found == entries_.end()) return std::nullopt;
    // Shifts the later entries down by one: a, b, c with a found becomes b, c, a.
    std::rotate(found, found + 1, entries_.end());  // the newest place
    return entries_.back().results;
  });
}

std::expected<void, std::string> ScanCache::store(const std::string& key, std::vector<ScanResult> results) {
  // The size counted is the key plus the results in written form, not the memory they occupy.
  const std::size_t bytes = key.size() + models::prefill_scan::write_scan_results(results).size();
  const std::size_t hash = std::hash<std::string>{}(key);
  auto stored = locked([&] {
    // This leaves an older entry of the same key in place, and the caller still gets success,
    // because the returned flag is not passed on.
    if (bytes > kScanCacheBytes) return false;
    const auto same = std::find_if(entries_.begin(), entries_.end(),
                                   [&](const Entry& entry) { return entry.hash == hash && entry.key == key; });
    if (same != entries_.end()) {
      // The old entry goes first, so its bytes do not push out others.
      bytes_ -= same->bytes;
      entries_.erase(same);
    }
    std::size_t evicted = 0;
    // Counts how many entries must go and then erases them in one step. The >= leaves room for the
    // new one: a full list gives up one entry.
    while (evicted < entries_.size() &&
           (entries_.size() - evicted >= kScanCacheEntries || bytes_ + bytes > kScanCacheBytes))
      bytes_ -= entries_[evicted++].bytes;
    entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(evicted));
    entries_.push_back(Entry{key, hash, std::move(results), bytes});
    bytes_ += bytes;
    return true;
  });
  if (!stored) return std::unexpected(stored.error());
  return {};
}

// Reads under the lock directly, so it still answers after a failure has closed the cache to find
// and store.
std::size_t ScanCache::entry_count() {
  std::lock_guard guard(mutex_);
  return entries_.size();
}

std::size_t ScanCache::byte_count() {
  std::lock_guard guard(mutex_);
  return bytes_;
}

ScanCache& scan_cache() {
  // Created on the first call; the language makes that initialisation happen once even with
  // several threads.
  static ScanCache cache;
  return cache;
}

}  // namespace brennholt::raster::detail
