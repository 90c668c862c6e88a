#pragma once

#include "rectangle/columngeneration/model.hpp"
#include "rectangle/columngeneration/output.hpp"
#include "rectangle/columngeneration/parameters.hpp"

namespace columngeneration {

// Solves the linear relaxation of the model's master problem by delayed column generation: a
// feasibility phase with dummy columns, then an optimality phase, pricing at smoothed duals,
// optionally strengthened by cutting-plane rounds. Runs on the calling thread; stops within
// one iteration once the parameters' timer asks it to.
ColumnGenerationOutput column_generation(const Model& model, const ColumnGenerationParameters& parameters);

}  // namespace columngeneration
