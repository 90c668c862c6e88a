/*
 * Checks the search for the smallest waste percentage at which a bin packing sub-solver still
 * succeeds. Most tests replace the sub-solver by one that packs from a chosen number of bins on
 * and logs how many it was given, so the sequence of probes and the final bounds can be computed
 * by hand. The last two run the search as a job with the library's own sub-solver, once through
 * optimize() and once directly on a formatter.
 */
#include "rectangle/algorithms/dichotomic_search.hpp"
#include "rectangle/instance/instance_builder.hpp"
#include "rectangle/optimizer/algorithm_formatter.hpp"
#include "rectangle/optimizer/algorithm_wrappers.hpp"
#include "rectangle/optimizer/optimize.hpp"
#include "rectangle/solution/solution_builder.hpp"
#include "rectangle/tests/test_support.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace packing::rectangle {
namespace {

using testing::read_instance;
using Parameters = DichotomicSearchParameters<Instance, Solution, Output>;
using Result = DichotomicSearchOutput<Instance, Solution, Output>;
using Pool = SolutionPool<Instance, Solution>;

Result search(const Instance& instance, const BinPackingSubproblemSolve<Instance, Solution>& bpp_solve,
              const Parameters& parameters)
{
    return dichotomic_search<Instance, InstanceBuilder, Solution, AlgorithmFormatter, Output>(instance, bpp_solve,
                                                                                            parameters);
}

// Each test starts from these parameters and sets the fields it needs; output is switched off.
Parameters silent()
{
    Parameters parameters;
    parameters.verbosity_level = 0;
    return parameters;
}

// 1,000 optional bins of 10 x 10 and 100 items of 10 x 10: a probe w keeps the smallest number
// of bins that hold (1 + w) times the items, 100 bins at w = 0, 110 at w = 0.1, one more bin per
// 0.01.
const std::string kUnitBins = R"({"objective": "variable-sized-bin-packing",
    "bin_types": [{"x": 10, "y": 10, "copies": 1000, "cost": 1}],
    "item_types": [{"x": 10, "y": 10, "copies": 100}]})";

// A sub-solver that records how many bins each sub-instance keeps (its first bin type) and
// packs the items one per bin when at least `needed` bins are kept.
struct RecordingSolver {
    BinCount needed;
    // One entry per call, in order. A probe that keeps an already known number of bins is answered
    // from the cache and leaves no entry, so comparing this list checks the number of sub-solves
    // too.
    std::vector<BinCount> kept;

    BinPackingSubproblemSolve<Instance, Solution> solver()
    {
        // The function refers to this object, which therefore has to stay alive and in place for
        // the whole search.
        return [this](const Instance& bin_packing) {
            const BinCount bins = bin_packing.bin_type(0).copies;
            kept.push_back(bins);
            SolutionBuilder builder(bin_packing);
            // Below the threshold the answer is a solution without bins, which the search must
            // recognise as incomplete. Above it, one bin pattern with one item is used 100 times;
            // the 100 is tied to kUnitBins, so this solver cannot serve an instance with other
            // copies.
            if (bins >= needed) {
                const BinPos bin_pos = builder.add_bin(0, 100);
                builder.add_item(bin_pos, 0, {0, 0}, false);
            }
            Pool pool(bin_packing, 1);
            pool.add(builder.build(), "");
            return pool;
        };
    }
};

TEST(RectangleDichotomicSearch, DoublesTheProbeUntilOneIsFeasibleThenBisects)
{
    const Instance instance = read_instance(kUnitBins);
    RecordingSolver bpp{130, {}};
    std::vector<std::string> comments;
    Parameters parameters = silent();
    parameters.new_solution_callback = [&comments](const Output& output) {
        comments.push_back(output.solution_pool.best_comment());
    };
    const Result output = search(instance, bpp.solver(), parameters);
    // Probes 0.1, 0.2, 0.4, then 0.3, 0.25, 0.275, 0.2875; later probes keep 129 or 130 bins
    // again and take the verdict from the cache.
    EXPECT_EQ(bpp.kept, (std::vector<BinCount>{110, 120, 140, 130, 125, 128, 129}));
    // 130 bins from w = 0.2901 on.
    EXPECT_LT(output.waste_percentage_lower_bound, 0.2901);
    EXPECT_GE(output.waste_percentage_upper_bound, 0.2901);
    EXPECT_LE(output.waste_percentage_upper_bound - output.waste_percentage_lower_bound, 1e-5);
    ASSERT_FALSE(comments.empty());
    EXPECT_EQ(comments.front(), "waste percentage 0.4");
    // The probe limits the bins offered, not the bins used: 140 are kept at 0.4, but the solution
    // takes one per item.
    EXPECT_EQ(output.solution_pool.best().number_of_bins(), 100);
}

// Each probe keeps at least 100 bins and succeeds, so the lower bound never leaves 0 and the upper
// bound follows the probe.
TEST(RectangleDichotomicSearch, HalvesTheProbeWhileTheFirstOneIsFeasible)
{
    const Instance instance = read_instance(kUnitBins);
    RecordingSolver bpp{100, {}};
    const Result output = search(instance, bpp.solver(), silent());
    // 0.1, 0.05, 0.025, 0.0125, 0.00625, ... 9.8e-5 and below keep 100 bins.
    EXPECT_EQ(bpp.kept, (std::vector<BinCount>{110, 105, 103, 102, 101, 100}));
    EXPECT_EQ(output.waste_percentage_lower_bound, 0);
    // The fourteenth halving is the first to bring the gap to 1e-5 or less: 0.1 / 8192 is about
    // 1.2e-5, 0.1 / 16384 about 6.1e-6. Halving a double is exact here, so equality can be tested.
    EXPECT_EQ(output.waste_percentage_upper_bound, 0.1 / 16384);
}

TEST(RectangleDichotomicSearch, StartsFromAFiniteMaximumAndStopsWithoutItemTypes)
{
    const Instance instance = read_instance(kUnitBins);
    RecordingSolver bpp{130, {}};
    Parameters parameters = silent();
    parameters.maximum_waste_percentage = 0.5;
    search(instance, bpp.solver(), parameters);
    ASSERT_FALSE(bpp.kept.empty());
    EXPECT_EQ(bpp.kept.front(), 125);  // the midpoint 0.25

    const Instance no_items = read_instance(R"({"objective": "variable-sized-bin-packing",
        "bin_types": [{"x": 10, "y": 10, "copies": 3}]})");
    // A threshold of 0 would accept any number of bins, so the empty list shows that the
    // sub-solver was not asked, not that it failed.
    RecordingSolver never{0, {}};
    int reports = 0;
    parameters.new_solution_callback = [&reports](const Output&) { ++reports; };
    const Result output = search(no_items, never.solver(), parameters);
    EXPECT_TRUE(never.kept.empty());
    EXPECT_EQ(reports, 0);
    // The parameters still hold the maximum 0.5, yet the bound is infinite: without item types the
    // search ends before it takes over the maximum.
    EXPECT_EQ(output.waste_percentage_upper_bound, std::numeric_limits<double>::infinity());
}

TEST(RectangleDichotomicSearch, RunsAsAJobOfTheOptimiser)
{
    // Two sheet sizes with costs, many small parts with few copies each.
    std::string items;
    // The periods 5 and 7 have no common factor, so the 24 items all differ in size, from 7 to 19
    // by 6 to 18, with one to three copies each.
    for (int index = 0; index < 24; ++index)
        items += std::string(index == 0 ? "" : ", ") + R"({"x": )" + std::to_string(7 + index % 5 * 3)
                 + R"(, "y": )" + std::to_string(6 + index % 7 * 2) + R"(, "copies": )" + std::to_string(1 + index % 3)
                 + "}";
    const Instance instance = read_instance(R"({"objective": "variable-sized-bin-packing",
        "bin_types": [{"x": 100, "y": 50, "cost": 10, "copies": 6}, {"x": 60, "y": 60, "cost": 8, "copies": 6}],
        "item_types": [)" + items + "]}");
    AlgorithmWrappers algorithms;
    algorithms.dichotomic_search = run_dichotomic_search;
    OptimizeParameters parameters;
    parameters.verbosity_level = 0;
    parameters.optimization_mode = OptimizationMode::NotAnytimeSequential;
    parameters.linear_programming_solver_name = columngeneration::SolverName::Highs;
    parameters.use_dichotomic_search = true;
    parameters.not_anytime_dichotomic_search_queue_size = 16;
    parameters.timer.time_limit = 60;
    const Output output = optimize(instance, parameters, algorithms);
    const Solution& best = output.solution_pool.best();
    EXPECT_EQ(best.number_of_items(), instance.number_of_items());
    EXPECT_TRUE(best.feasible());
    // Searching backwards from position 0 tests for a prefix. The 16 is the queue size set above;
    // the waste after "w" depends on the run and is not compared.
    EXPECT_EQ(output.solution_pool.best_comment().rfind("DS q 16 w ", 0), 0U) << output.solution_pool.best_comment();
}

TEST(RectangleDichotomicSearch, TheAnytimeJobStopsOnceNoWasteIsLeftToSearch)
{
    // Every probe packs: the first pass closes in on 0, and a second pass would probe nothing.
    const Instance instance = read_instance(R"({"objective": "variable-sized-bin-packing",
        "bin_types": [{"x": 10, "y": 10, "copies": 60, "cost": 1}, {"x": 20, "y": 10, "copies": 30, "cost": 3}],
        "item_types": [{"x": 10, "y": 10, "copies": 20}]})");
    OptimizeParameters parameters;
    parameters.verbosity_level = 0;
    parameters.linear_programming_solver_name = columngeneration::SolverName::Highs;
    parameters.timer.time_limit = 30;
    Output output(instance);
    AlgorithmFormatter formatter(instance, parameters, output);
    // The job is called without optimize(), so its solutions reach output through the formatter,
    // which is why output is created first.
    run_dichotomic_search(instance, parameters, formatter);
    // Ending before the limit shows that the loop stopped by itself and was not cut off by the
    // timer.
    EXPECT_LT(parameters.timer.elapsed_time(), parameters.timer.time_limit);
    EXPECT_EQ(output.solution_pool.best().number_of_items(), 20);
    // Small bins win: two of them cost 2 where one large bin with the same two items costs 3, so
    // 20 items take 20 bins.
    EXPECT_EQ(output.solution_pool.best().number_of_bins(), 20);
}

}  // namespace
}  // namespace packing::rectangle
