/*
 * Fills a 64-bit seed from the kernel's random source, asking again for the bytes that a short or
 * interrupted call left open; any other failure ends the process.
 */
#include "tivver/util/rng.hpp"

#include "tivver/util/fatal_error.hpp"

#include <cerrno>
#include <cstring>
#include <string>

#include <sys/random.h>

namespace tivver {

std::uint64_t fresh_seed() {
  std::uint64_t seed = 0;
  auto* bytes = reinterpret_cast<unsigned char*>(&seed);
  std::size_t filled = 0;
  while (filled < sizeof seed) {
    const auto got = getrandom(bytes + filled, sizeof seed - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      fatal_error(std::string("could not draw a random seed: ") + std::strerror(errno));
    }
    filled += static_cast<std::size_t>(got);
  }
  return seed;
}

}  // namespace tivver
