/*
 * Reads three CPUID leaves and joins the wide-register flags with what the operating system has
 * enabled in XCR0. A leaf the processor does not offer leaves its flags false.
 */
#include "platform/cpu_features.hpp"

#include <cstdint>

#include <cpuid.h>

namespace brennholt::platform {
namespace {

bool bit(unsigned value, int index) { return ((value >> index) & 1u) != 0; }

// XCR0 through XGETBV: which register states the operating system saves on a switch.
std::uint64_t enabled_register_states() {
  std::uint32_t low = 0, high = 0;
  __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  return (static_cast<std::uint64_t>(high) << 32) | low;
}

}  // namespace

CpuFeatures detect_cpu_features() {
  CpuFeatures features;
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return features;
  // Kept apart because the later CPUID calls overwrite ecx.
  const unsigned leaf1_ecx = ecx;
  constexpr std::uint64_t kSseAndAvxState = 0x6;
  // The order matters: XGETBV faults unless OSXSAVE is set, and && skips it then. Both state bits
  // are required, so 0x7 passes and 0x3, without the AVX state, does not.
  const bool wide_registers = bit(leaf1_ecx, 27) /* OSXSAVE */ && bit(leaf1_ecx, 28) /* AVX */ &&
                              (enabled_register_states() & kSseAndAvxState) == kSseAndAvxState;
  features.fma = wide_registers && bit(leaf1_ecx, 12);
  features.f16c = wide_registers && bit(leaf1_ecx, 29);
  features.movbe = bit(leaf1_ecx, 22);
  if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) {
    features.avx2 = wide_registers && bit(ebx, 5);
    features.bmi1 = bit(ebx, 3);
    features.bmi2 = bit(ebx, 8);
  }
  if (__get_cpuid(0x80000001, &eax, &ebx, &ecx, &edx)) features.lzcnt = bit(ecx, 5);
  return features;
}

}  // namespace brennholt::platform
