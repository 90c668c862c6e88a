#pragma once
// The optimiser driver: one instance in, one final solution out. It builds the starting
// layout (the warm start as given, or the left-bottom fill), explores narrower strips until
// the exploration deadline, then compresses the narrowest feasible solution until the
// compression deadline. Each phase has its own separator, seeded by one draw of the engine's
// generator: with the same seed and input a run repeats its choices unless a deadline or a
// stop request cuts a phase short.

#include <expected>
#include <optional>
#include <string>

#include "tivver/io/svg_exporter.hpp"
#include "tivver/layout/sp_instance.hpp"
#include "tivver/layout/sp_problem.hpp"
#include "tivver/optimizer/engine_config.hpp"
#include "tivver/util/rng.hpp"
#include "tivver/util/terminator.hpp"

namespace tivver::optimizer {

// Draws three seeds from `generator` (fill, exploration separator, compression separator),
// or two with a warm start. The result has also been submitted as the "final" drawing. The
// starting layout polls the terminator too: when it stops before that layout is complete
// there is no solution, and the error names the step (kLbfStoppedText). The exploration ends
// early enough to leave the compression its time within the run's budget.
std::expected<layout::SPSolution, std::string> optimize(const layout::SPInstance& instance, Xoshiro256PlusPlus& generator,
                            SvgExporter& exporter, Terminator& terminator,
                            const ExplorationConfig& exploration,
                            const CompressionConfig& compression,
                            const std::optional<layout::SPSolution>& initial_solution);

}  // namespace tivver::optimizer
