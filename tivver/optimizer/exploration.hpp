#pragma once
// The exploration phase: after every feasible separation the strip narrows by a fixed
// fraction and the separator removes the overlap this causes; after every failed one the
// failed layout goes into a pool ranked by its remaining overlap, and the search restarts
// from a pool member (biased towards the least overlapping) disrupted by a swap of two large
// items. Ends on the terminator or after too many failures in a row.

#include <cstddef>
#include <vector>

#include "tivver/io/svg_exporter.hpp"
#include "tivver/layout/sp_instance.hpp"
#include "tivver/layout/sp_problem.hpp"
#include "tivver/optimizer/engine_config.hpp"
#include "tivver/optimizer/separator.hpp"
#include "tivver/util/terminator.hpp"

namespace tivver::optimizer {

// A failed attempt kept for a restart.
struct PoolEntry {
  layout::SPSolution solution;
  float loss = 0.0f;  // its remaining total overlap
};

// Where a new loss goes in a pool of entries (anything with a `loss`) ascending by loss: a
// binary search that puts an entry whose loss equals existing ones just before the last of
// them.
template <class Entry>
std::size_t pool_insert_position(const std::vector<Entry>& pool, float loss) {
  if (pool.empty()) return 0;
  std::size_t base = 0;
  std::size_t size = pool.size();
  while (size > 1) {
    const std::size_t half = size / 2;
    const std::size_t mid = base + half;
    if (!(pool[mid].loss > loss)) base = mid;
    size -= half;
  }
  return pool[base].loss < loss ? base + 1 : base;
}

// The restart index for a standard normal sample z: min(|z x stddev|, 0.999) x pool length,
// truncated. Fatal when the spread is not finite.
std::size_t pool_restart_index(double z, float stddev, std::size_t pool_length);

// The starting snapshot followed by every narrower feasible solution found, narrowest last;
// never empty.
std::vector<layout::SPSolution> exploration_phase(const layout::SPInstance& instance,
                                                  Separator& separator, SvgExporter& exporter,
                                                  const Terminator& terminator,
                                                  const ExplorationConfig& config);

}  // namespace tivver::optimizer
