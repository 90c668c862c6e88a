#include "tivver/optimizer/optimize.hpp"

#include <algorithm>

#include <spdlog/spdlog.h>

#include "tivver/optimizer/compression.hpp"
#include "tivver/optimizer/exploration.hpp"
#include "tivver/optimizer/lbf.hpp"
#include "tivver/optimizer/separator.hpp"
#include "tivver/util/fatal_error.hpp"

namespace tivver::optimizer {

namespace {

std::expected<layout::SPProblem, std::string> starting_layout(
    const layout::SPInstance& instance, Xoshiro256PlusPlus& generator,
    const std::optional<layout::SPSolution>& initial_solution, const Terminator& terminator) {
  const StopCheck stop = [&terminator] { return terminator.should_stop(); };
  if (initial_solution) {
    spdlog::info("[OPT] warm starting from provided initial solution");
    layout::SPProblem problem(instance);
    problem.restore_solution(*initial_solution);
    // An empty warm start gives only the strip's width: every copy is constructed in it.
    if (std::ranges::all_of(problem.missing_demand(), [](std::uint64_t missing) { return missing == 0; }))
      return problem;
    const auto fill_generator = Xoshiro256PlusPlus::from_seed(generator.next());
    return lbf_construct(instance, std::move(problem), fill_generator, kLbfSampleConfig, stop);
  }
  const auto fill_generator = Xoshiro256PlusPlus::from_seed(generator.next());
  return lbf_construct(instance, layout::SPProblem(instance), fill_generator, kLbfSampleConfig,
                       stop);
}

}  // namespace

std::expected<layout::SPSolution, std::string> optimize(
    const layout::SPInstance& instance, Xoshiro256PlusPlus& generator, SvgExporter& exporter,
    Terminator& terminator, const ExplorationConfig& exploration,
    const CompressionConfig& compression,
    const std::optional<layout::SPSolution>& initial_solution) {
  auto start = starting_layout(instance, generator, initial_solution, terminator);
  if (!start) return std::unexpected(std::move(start.error()));

  // The exploration's own limit starts now; the run's budget, when there is one, has already
  // paid for the starting layout, and the exploration gives way so the compression keeps its
  // share.
  terminator.arm_deadline(exploration.time_limit, compression.time_limit);
  Separator explorer = Separator::build(
      std::move(*start), Xoshiro256PlusPlus::from_seed(generator.next()), exploration.separator);
  const std::vector<layout::SPSolution> feasible =
      exploration_phase(instance, explorer, exporter, terminator, exploration);
  if (feasible.empty()) fatal_error("the exploration returned no solution");

  // The exploration's separator stays alive, idle, until the run is over. Its rebuilds tell
  // whether the compression's separator could still be built and make an attempt in time.
  // The compression's seed is drawn either way, so a seeded run's draws do not depend on time.
  terminator.arm_deadline(compression.time_limit);
  const auto compression_generator = Xoshiro256PlusPlus::from_seed(generator.next());
  if (!compression_has_time(terminator, explorer.last_rebuild())) {
    return compression_without_attempts(instance, exporter, feasible.back());
  }
  Separator compressor =
      Separator::build(explorer.problem(), compression_generator, compression.separator);
  return compression_phase(instance, compressor, exporter, terminator, compression,
                           feasible.back());
}

}  // namespace tivver::optimizer
