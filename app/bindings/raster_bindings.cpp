#include "app/bindings/area_bindings.hpp"

namespace brennholt::app {

void add_raster_engines(EngineTable&) {}

}  // namespace brennholt::app
