#pragma once

#include "rectangle/instance/instance_builder.hpp"

#include <nlohmann/json_fwd.hpp>

namespace packing::rectangle {

// Fills the builder from an instance document already parsed (`InstanceBuilder::read` parses
// a text first). Refusals are std::invalid_argument naming the key and its position
// ("item_types[0].x must be a number", "missing key objective"); calls made before a failure
// stay made, and the caller then discards the builder.
void read_instance_document(InstanceBuilder& builder, const nlohmann::json& document);

}  // namespace packing::rectangle
