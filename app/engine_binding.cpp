#include "app/engine_binding.hpp"

namespace brennholt::app {

EngineTable built_engines() {
  // Each area adds its engines here as it lands.
  return {};
}

}  // namespace brennholt::app
