#include "platform/memory_release.hpp"

#include <cstdlib>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include "platform/descriptor.hpp"

#if defined(__SANITIZE_ADDRESS__)
#define BRENNHOLT_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRENNHOLT_ADDRESS_SANITIZER 1
#endif
#endif

#ifdef BRENNHOLT_ADDRESS_SANITIZER
// The sanitizer's allocator replaces the system's: it keeps freed blocks in a quarantine and
// its own free lists, which this empties and returns to the system. The system's allocator
// then serves nothing, and trimming it is not safe: its first use, from two threads at once,
// sets it up twice.
extern "C" void __sanitizer_purge_allocator();
#endif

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

std::size_t resident_bytes() {
  // "size resident shared text lib data dirty", in pages.
  Descriptor statm(::open("/proc/self/statm", O_RDONLY | O_CLOEXEC));
  if (statm.get() < 0) return 0;
  char text[128];
  const ssize_t got = ::read(statm.get(), text, sizeof text - 1);
  if (got <= 0) return 0;
  text[got] = '\0';
  char* after_size = nullptr;
  (void)std::strtoull(text, &after_size, 10);
  const unsigned long long pages = std::strtoull(after_size, nullptr, 10);
  return static_cast<std::size_t>(pages) * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

void release_memory_after_call(std::size_t resident_before, std::size_t call_bytes) {
  if (call_bytes < kLargeCallBytes && resident_bytes() < resident_before + kReleaseGrowthBytes) return;
#ifdef BRENNHOLT_ADDRESS_SANITIZER
  __sanitizer_purge_allocator();
#else
  malloc_trim(0);
#endif
}

}  // namespace brennholt::platform
