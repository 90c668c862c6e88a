/*
 * Replaces the program's global new and delete operators so that each allocation made through them
 * adds one to a shared atomic counter. The plain and the over-aligned forms have separate helpers,
 * but both take memory from the C heap, which is why every delete form can end in the same free
 * call. A benchmark reads the counter before and after its loop and uses the difference.
 */
#include "allocation_counter.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

namespace brennholt::bench {
namespace {

std::atomic<std::uint64_t> allocations{0};

void* allocate(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which the next line would take for exhausted memory, so an empty
  // request asks for one byte.
  void* block = std::malloc(size ? size : 1);
  if (!block) throw std::bad_alloc();
  return block;
}

void* allocate_aligned(std::size_t size, std::align_val_t alignment) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  const std::size_t align = static_cast<std::size_t>(alignment);
  // Rounds the size up to a multiple of the alignment, as aligned_alloc traditionally requires:
  // 100 bytes at alignment 64 become 128.
  void* block = std::aligned_alloc(align, (size + align - 1) / align * align);
  if (!block) throw std::bad_alloc();
  return block;
}

}  // namespace

std::uint64_t allocation_count() { return allocations.load(std::memory_order_relaxed); }

}  // namespace brennholt::bench

void* operator new(std::size_t size) { return brennholt::bench::allocate(size); }
void* operator new[](std::size_t size) { return brennholt::bench::allocate(size); }
void* operator new(std::size_t size, std::align_val_t a) {
  return brennholt::bench::allocate_aligned(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a) {
  return brennholt::bench::allocate_aligned(size, a);
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
