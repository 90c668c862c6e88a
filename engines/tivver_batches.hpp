#pragma once
// Batches of irregular-nesting runs and the stops that reach them: the page begins a batch
// for one press of its run control, stops all its runs softly (a line on each engine's
// standard input) or hard (a kill), and ends it. Stop-all reaches every engine at once.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "engines/tivver_registry.hpp"

namespace brennholt::engines {

inline constexpr std::size_t kMaxLiveTivverBatches = 64;
inline constexpr std::size_t kMaxEndedTivverBatches = 256;
inline constexpr std::size_t kMaxTivverBatchIdLength = 128;

// The line that asks an engine to finish its current phase and write its final files.
inline constexpr std::string_view kSoftStopLine = "BRENNHOLT_SOFT_STOP_V1\n";

// 1 to 128 characters, each an ASCII letter, a digit or '-'.
bool valid_tivver_batch_id(std::string_view id);

// The live batch of the id, created when new. Refuses bad and ended ids and a 65th batch.
std::expected<std::shared_ptr<TivverBatchState>, std::string> register_tivver_batch(TivverRegistry& registry,
                                                                                    const std::string& id);
// The live batch of the id; "Tivver batch ended" for one that is not live.
std::expected<std::shared_ptr<TivverBatchState>, std::string> lookup_tivver_batch(TivverRegistry& registry,
                                                                                  const std::string& id);
void end_tivver_batch(TivverRegistry& registry, const std::string& id);
// Raises every live batch to the hard stop.
void abort_all_tivver_batches(TivverRegistry& registry);
// Stops every watcher and kills every registered engine; the number of engines killed.
std::expected<std::uint32_t, std::string> stop_all_tivver_runs(TivverRegistry& registry);

// The commands.
std::expected<void, std::string> begin_native_tivver_batch(TivverRegistry& registry, const std::string& batch_id);
std::expected<std::uint32_t, std::string> request_native_tivver_stop(TivverRegistry& registry,
                                                                     const std::string& batch_id, bool force);
std::expected<void, std::string> end_native_tivver_batch(TivverRegistry& registry, const std::string& batch_id);

}  // namespace brennholt::engines
