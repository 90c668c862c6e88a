/*
 * Replaces the global new and delete so that heap use can be measured across the whole program.
 * Both sides count the block's usable size, not the size asked for, so the running total balances.
 */
#include "bench/records/heap_meter.hpp"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace brennholt::bench {
namespace {

std::atomic<std::size_t> in_use{0};
std::atomic<std::size_t> peak{0};

void* allocate(std::size_t size) {
  // malloc(0) may return null, which would look like exhaustion here.
  void* block = std::malloc(size ? size : 1);
  if (!block) throw std::bad_alloc();
  const std::size_t now = in_use.fetch_add(malloc_usable_size(block)) + malloc_usable_size(block);
  std::size_t seen = peak.load();
  // A failed exchange reloads seen, so the loop ends once this thread or another has stored a peak
  // at least as high.
  while (now > seen && !peak.compare_exchange_weak(seen, now)) {
  }
  return block;
}

void release(void* block) {
  if (!block) return;
  // The size must be read before the block is freed.
  in_use.fetch_sub(malloc_usable_size(block));
  std::free(block);
}

}  // namespace

std::size_t heap_in_use() { return in_use.load(); }
void reset_heap_peak() { peak.store(in_use.load()); }
std::size_t heap_peak() { return peak.load(); }

}  // namespace brennholt::bench

void* operator new(std::size_t size) { return brennholt::bench::allocate(size); }
void* operator new[](std::size_t size) { return brennholt::bench::allocate(size); }
void operator delete(void* block) noexcept { brennholt::bench::release(block); }
void operator delete[](void* block) noexcept { brennholt::bench::release(block); }
void operator delete(void* block, std::size_t) noexcept { brennholt::bench::release(block); }
void operator delete[](void* block, std::size_t) noexcept { brennholt::bench::release(block); }
