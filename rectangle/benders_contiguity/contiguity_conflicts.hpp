#pragma once

#include "rectangle/benders_contiguity/benders_decomposition_contiguity.hpp"
#include "rectangle/benders_contiguity/units_and_candidates.hpp"

#include <random>
#include <vector>

// Turning a selection that cannot be packed into a cut: shrink it to a small subset that is
// still impossible, then let every item slide as far as all overlaps of the subset persist.
namespace packing::rectangle::onedimensional_contiguity {

// The two-dimensional check proves the candidates' x-intervals unpackable (an interrupted
// check, or no candidate at all, is not a proof).
bool is_infeasible_selection(Length width, Length height, const std::vector<Candidate>& candidates,
                             const opttools::Timer& timer);

// Keeps one side of a candidate (those wholly left of it, or those from its start on) while
// that side alone is infeasible.
std::vector<Candidate> shrink_conflict_by_sides(Length width, Length height, std::vector<Candidate> conflict,
                                                const opttools::Timer& timer);
// Drops the candidates starting at, then those covering, each unit in turn while the rest stays
// infeasible.
std::vector<Candidate> shrink_conflict_by_units(Length width, Length height, std::vector<Candidate> conflict,
                                                const opttools::Timer& timer);
// Twelve passes that try to drop each candidate: six in orders of size and crowding, six shuffled.
std::vector<Candidate> shrink_conflict_by_removal(Length width, Length height, std::vector<Candidate> conflict,
                                                  const Instance& instance, std::mt19937_64& generator,
                                                  const opttools::Timer& timer);

// The cut forbidding every placement of the conflict's item copies that keeps all its overlaps:
// a linear model widens each start into an interval. Without a model solution, each item keeps
// only its own start.
NoGoodCut build_lifted_cut(Length width, const Instance& instance, const std::vector<Candidate>& conflict,
                           const BendersDecompositionContiguityParameters& parameters);

}  // namespace packing::rectangle::onedimensional_contiguity
