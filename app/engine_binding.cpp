/*
 * Builds one engine table by letting each area's adder enter its bindings into the same map.
 */
#include "app/engine_binding.hpp"

#include "app/bindings/area_bindings.hpp"

namespace brennholt::app {

EngineTable built_engines() {
  EngineTable engines;
  add_raster_engines(engines);
  add_engine_control_engines(engines);
  add_frame_engines(engines);
  add_pattern_engines(engines);
  add_tube_engines(engines);
  return engines;
}

}  // namespace brennholt::app
