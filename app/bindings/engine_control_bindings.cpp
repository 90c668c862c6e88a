#include "app/bindings/area_bindings.hpp"

namespace brennholt::app {

void add_engine_control_engines(EngineTable&) {}

}  // namespace brennholt::app
