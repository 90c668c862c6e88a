#pragma once
// Each area of the program adds the engines it has built to the command table's engines.

#include "app/bindings/bind_engine.hpp"
#include "app/engine_binding.hpp"

namespace brennholt::app {

void add_raster_engines(EngineTable& engines);
void add_engine_control_engines(EngineTable& engines);
void add_frame_engines(EngineTable& engines);
void add_pattern_engines(EngineTable& engines);
void add_tube_engines(EngineTable& engines);

}  // namespace brennholt::app
