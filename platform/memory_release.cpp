#include "platform/memory_release.hpp"

#include <malloc.h>

namespace brennholt::platform {
namespace {

// Arenas let threads allocate without waiting on each other; past a few, each further one
// mostly holds freed memory (the default allows eight per core).
constexpr int kMaxArenas = 8;
// Blocks from this size up are mapped on their own and unmapped when freed (the largest
// threshold the allocator would grow to by itself).
constexpr int kOwnMappingBytes = 32 * 1024 * 1024;
// Free memory an arena may keep at its top before it gives the rest back.
constexpr int kKeptTopBytes = 8 * 1024 * 1024;

}  // namespace

void configure_allocator() {
  mallopt(M_ARENA_MAX, kMaxArenas);
  mallopt(M_MMAP_THRESHOLD, kOwnMappingBytes);
  mallopt(M_TRIM_THRESHOLD, kKeptTopBytes);
}

void release_memory_after_call(std::size_t call_bytes) {
  if (call_bytes >= kLargeCallBytes) malloc_trim(0);
}

}  // namespace brennholt::platform
