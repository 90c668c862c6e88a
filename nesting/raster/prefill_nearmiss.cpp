/*
 * Reduces a list of near misses to a ranked shortlist of positions in that list. Entries are
 * validated one by one and grouped by situation in a hash map, where each group keeps its
 * highest-scoring entry. The survivors are then ordered by score and overflow and cut to the
 * shortlist size, while the count of distinct situations is reported in full. One invalid entry
 * fails the whole call.
 */
#include "nesting/raster/prefill_nearmiss.hpp"

#include <bit>
#include <cmath>
#include <unordered_map>

#include "nesting/raster/search_orders.hpp"

namespace brennholt::raster {
namespace {

using models::prefill_nearmiss::Entry;
using models::prefill_nearmiss::NearMissShortlist;

constexpr std::uint64_t kMaxIdentity = 9'007'199'254'740'992;  // 2^53
constexpr std::size_t kMaxWindowEdge = 32767;
constexpr std::size_t kEntryPollPeriod = 512;

// The finite checks reject NaN and infinity. Window edges are inclusive, so a window of one pixel
// with min equal to max passes.
bool valid(const Entry& e) {
  return std::isfinite(e.base_angle) && std::isfinite(e.score) && std::isfinite(e.overflow) && e.base_angle >= 0 &&
         e.base_angle < 360 && e.score >= 0 && e.overflow >= 0 && e.host_index < kMaxIdentity &&
         e.root_index < kMaxIdentity && e.root_rev < kMaxIdentity && e.min_x <= e.max_x && e.min_y <= e.max_y &&
         e.max_x <= kMaxWindowEdge && e.max_y <= kMaxWindowEdge;
}

// The situation of an entry; the base angle by its exact value, −0 counted as 0.
struct Situation {
  std::uint64_t host, root, rev, angle_bits, min_x, min_y, max_x, max_y;
  friend bool operator==(const Situation&, const Situation&) = default;
};

Situation situation_of(const Entry& e) {
  // Negative zero passes the range check in valid but has different bits from zero, so without
  // this step equal angles would form two situations.
  const double angle = e.base_angle == 0 ? 0.0 : e.base_angle;
  return {e.host_index, e.root_index, e.root_rev, std::bit_cast<std::uint64_t>(angle),
          e.min_x,      e.min_y,      e.max_x,    e.max_y};
}

struct SituationHash {
  std::size_t operator()(const Situation& s) const {
    // Unsigned overflow wraps by definition. A collision costs only time, because the map still
    // compares the full situations.
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (const std::uint64_t part : {s.host, s.root, s.rev, s.angle_bits, s.min_x, s.min_y, s.max_x, s.max_y})
      h = (h ^ part) * 0x100000001b3ull;
    return static_cast<std::size_t>(h);
  }
};

}  // namespace

std::expected<NearMissShortlist, std::string> collect_prefill_near_misses(
    const models::prefill_nearmiss::Request& request, const CancelFlag& stop) {
  if (stop_requested(stop)) return std::unexpected(stopped_text());
  if (request.entries.size() > kMaxNearMissEntries) return std::unexpected(std::string(kNearMissEntryLimit));
  std::unordered_map<Situation, std::size_t, SituationHash> slot_of;
  std::vector<std::size_t> slots;  // entry position held by each slot
  for (std::size_t i = 0; i < request.entries.size(); ++i) {
    if (i % kEntryPollPeriod == 0 && stop_requested(stop)) return std::unexpected(stopped_text());
    const Entry& entry = request.entries[i];
    if (!valid(entry)) return std::unexpected(std::string(kInvalidNearMissEntry));
    const auto [found, added] = slot_of.try_emplace(situation_of(entry), slots.size());
    // On equal scores the earlier entry stays. Scores 5, 7, 7 at positions 0, 1, 2 leave position
    // 1 in the slot.
    if (added)
      slots.push_back(i);
    else if (entry.score > request.entries[slots[found->second]].score)
      slots[found->second] = i;
  }
  if (stop_requested(stop)) return std::unexpected(stopped_text());
  // Sized for the full list because slots holds entry positions; keys of entries that lost their
  // slot stay at their defaults.
  std::vector<NearMissKey> keys(request.entries.size());
  for (const std::size_t i : slots) keys[i] = {request.entries[i].score, request.entries[i].overflow};
  near_miss_order(keys, slots);
  if (stop_requested(stop)) return std::unexpected(stopped_text());
  NearMissShortlist shortlist;
  // Counted before the cut, so it can exceed the number of indices returned.
  shortlist.unique_count = slots.size();
  shortlist.indices.assign(slots.begin(),
                           slots.begin() + static_cast<std::ptrdiff_t>(std::min(slots.size(), kNearMissShortlist)));
  return shortlist;
}

}  // namespace brennholt::raster
