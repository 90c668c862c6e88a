#include "tivver/util/fatal_error.hpp"

#include <cstdio>
#include <cstdlib>

namespace tivver {

void fatal_error(std::string_view message) {
  std::fprintf(stderr, "fatal error: %.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  std::fflush(stdout);
  // Other threads may still run; leaving without static destructors keeps them from
  // touching torn-down state.
  std::_Exit(kFatalExitCode);
}

}  // namespace tivver
