#pragma once
// The compression phase: from the exploration's narrowest solution, cut a thin vertical slice
// out of the strip at a random position again and again (the items right of it move left)
// and let the separator remove the overlap. A separation without overlap becomes the new
// best solution. The slice thins with time, or after every failure when a decay is set; the
// phase ends when it would be thinner than the range's end, or on the terminator.

#include <chrono>

#include "tivver/io/svg_exporter.hpp"
#include "tivver/layout/sp_instance.hpp"
#include "tivver/layout/sp_problem.hpp"
#include "tivver/optimizer/engine_config.hpp"
#include "tivver/optimizer/separator.hpp"
#include "tivver/util/terminator.hpp"

namespace tivver::optimizer {

// The relative slice width of the next attempt: start x decay^failures with a decay, else
// interpolated from start to end over the phase's time.
float compression_ratio(const CompressionConfig& config, std::uint32_t failures,
                        float elapsed_seconds, float total_seconds);

// Whether a compression could still make an attempt before the terminator ends: build its
// separator and cut a slice, four rebuilds of the overlap records at the pace of `rebuild`.
// A compression started later only runs past the limit and ends where it began.
bool compression_has_time(const Terminator& terminator,
                          std::chrono::steady_clock::duration rebuild);

// The end of a compression that made no attempt: the exploration's result, logged and drawn
// as the phase logs and draws its best.
layout::SPSolution compression_without_attempts(const layout::SPInstance& instance,
                                                SvgExporter& exporter,
                                                const layout::SPSolution& exploration_result);

// The best solution reached, also submitted to the exporter as the "final" drawing.
layout::SPSolution compression_phase(const layout::SPInstance& instance, Separator& separator,
                                     SvgExporter& exporter, const Terminator& terminator,
                                     const CompressionConfig& config,
                                     const layout::SPSolution& exploration_result);

}  // namespace tivver::optimizer
