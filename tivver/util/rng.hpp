#pragma once

#include <array>
#include <cstdint>
#include <limits>

namespace tivver {

// The published SplitMix64 generator; seeds the engine's generators.
struct SplitMix64 {
  std::uint64_t state = 0;

  constexpr std::uint64_t next() {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
};

// xoshiro256++ with 256 bits of state. Seeding from one 64-bit number takes the first four
// outputs of SplitMix64 started from it, so one seed always gives the same stream. Meets
// the standard uniform-random-bit-generator requirements.
class Xoshiro256PlusPlus {
 public:
  using result_type = std::uint64_t;

  explicit constexpr Xoshiro256PlusPlus(std::array<std::uint64_t, 4> state) : state_(state) {}

  static constexpr Xoshiro256PlusPlus from_seed(std::uint64_t seed) {
    SplitMix64 mixer{seed};
    return Xoshiro256PlusPlus({mixer.next(), mixer.next(), mixer.next(), mixer.next()});
  }

  constexpr std::uint64_t next() {
    const std::uint64_t result = rotl(state_[0] + state_[3], 23) + state_[0];
    const std::uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = rotl(state_[3], 45);
    return result;
  }

  constexpr result_type operator()() { return next(); }
  static constexpr result_type min() { return 0; }
  static constexpr result_type max() { return std::numeric_limits<result_type>::max(); }

  constexpr const std::array<std::uint64_t, 4>& state() const { return state_; }

 private:
  static constexpr std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

  std::array<std::uint64_t, 4> state_;
};

// A fresh, unpredictable 64-bit number from the operating system.
std::uint64_t fresh_seed();

}  // namespace tivver
