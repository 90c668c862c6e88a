#pragma once
// Freed memory handed back to the system. The allocator keeps freed memory for reuse, in one
// arena per group of threads, and by default raises its thresholds with every large block
// freed until each arena may keep 64 MB: after a refused import the program went on holding
// hundreds of megabytes it no longer used, and a small file that expands (a block inserted
// many times) takes as much as a large one. So the arenas are bounded and the thresholds fixed
// at start, and the free pages of every arena are returned after a call whose request or
// answer was large (what it freed is at least that), and after any call that left the process
// much larger than it found it, whatever the size of its request.

#include <cstddef>

namespace brennholt::platform {

// Calls of at least this many bytes (request and answer) are followed by a release.
inline constexpr std::size_t kLargeCallBytes = 8 * 1024 * 1024;
// So is a call after which the process holds at least this much more resident memory than
// before it.
inline constexpr std::size_t kReleaseGrowthBytes = 32 * 1024 * 1024;

// Bounds the arenas and fixes the thresholds; call once at start, before other threads run.
void configure_allocator();

// The process's resident memory in bytes; 0 when it cannot be read.
std::size_t resident_bytes();

// Returns the free pages of every arena to the system when `call_bytes` is large or the
// process now holds kReleaseGrowthBytes more than `resident_before` (taken with
// `resident_bytes` as the call began).
void release_memory_after_call(std::size_t resident_before, std::size_t call_bytes);

}  // namespace brennholt::platform
