#pragma once
// The left-bottom fill: the first feasible layout when no starting solution is given. Every
// copy of every item, largest first, goes to the best spot a randomised placement search
// finds with the left-bottom evaluator; an item that finds no free spot widens the strip by
// 20 % and tries again. At the end the strip is narrowed to just beyond the rightmost item.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "tivver/layout/sp_instance.hpp"
#include "tivver/layout/sp_problem.hpp"
#include "tivver/optimizer/engine_config.hpp"
#include "tivver/util/rng.hpp"
#include "tivver/util/stop_check.hpp"

namespace tivver::optimizer {

// The fill's fixed search: 1000 samples over the strip, none focussed, 3 refined.
inline constexpr SampleConfig kLbfSampleConfig{1000, 0, 3};

// The construction's working record, alive during one fill.
struct LbfBuilder {
  layout::SPInstance instance;  // read only
  layout::SPProblem problem;    // being filled
  Xoshiro256PlusPlus generator;  // used only by the placement searches
  SampleConfig sample_config;
};

// Item indices by convex-hull area x diameter, largest first (ties in index order), each
// repeated once per missing copy. Fatal "surrogate not generated" for an item without one.
std::vector<std::size_t> lbf_item_order(const layout::SPInstance& instance,
                                        const std::vector<std::uint64_t>& missing);

// Places every missing copy and fits the strip to them: width = rightmost box edge x 1.00001
// plus the strip's offset distance. Fatal: "strip width must be positive", and
// "strip-width is running away (>{width}), item {index} does not seem to fit into the strip"
// once the strip has grown past twice the sum of demand x diameter over the items.
// `stop` is polled before every placement search; when it fires the fill ends unfinished
// with the text kLbfStoppedText (copies placed and asked for).
std::expected<layout::SPProblem, std::string> lbf_construct(layout::SPInstance instance,
                                                            layout::SPProblem problem,
                                                            Xoshiro256PlusPlus generator,
                                                            SampleConfig sample_config,
                                                            const StopCheck& stop = {});

// Places one copy of the item, widening the strip until it fits. Answers false, with nothing
// placed, when `stop` fires first.
bool lbf_place_item(LbfBuilder& builder, std::size_t item_index, const StopCheck& stop = {});

inline constexpr char kLbfStoppedText[] =
    "the first construction did not finish: {} of {} item copies placed";

}  // namespace tivver::optimizer
