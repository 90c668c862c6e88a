#pragma once
// Freed memory handed back to the system. The allocator keeps freed memory for reuse, in one
// arena per group of threads, and by default raises its thresholds with every large block
// freed until each arena may keep 64 MB: after a refused import of 100 MB the program went on
// holding hundreds of megabytes it no longer used. So the arenas are bounded and the thresholds
// fixed at start, and after a call whose request or answer was large the free pages of every
// arena are returned.

#include <cstddef>

namespace brennholt::platform {

// Calls of at least this many bytes (request and answer) are followed by a release.
inline constexpr std::size_t kLargeCallBytes = 8 * 1024 * 1024;

// Bounds the arenas and fixes the thresholds; call once at start, before other threads run.
void configure_allocator();

// Returns the free pages of every arena to the system when `call_bytes` is large.
void release_memory_after_call(std::size_t call_bytes);

}  // namespace brennholt::platform
