/*
 * Checks which algorithms `optimize` starts for a given instance and settings, without running the
 * real ones. `jobs_run` hands `optimize` a set of stub algorithms from a `JobLog`; each stub
 * writes its name when its job runs, and the collected names are compared with the expected list.
 * A table covers objectives, bin and item shapes and caller switches in the sequential mode, where
 * the order of the names counts too. A second test repeats one choice in the threaded modes, and a
 * third checks the two shape estimates directly.
 */
#include "rectangle/optimizer/algorithm_choice.hpp"
#include "rectangle/optimizer/optimize.hpp"
#include "rectangle/tests/test_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace packing::rectangle {
namespace {

using testing::read_instance;

// Test jobs that only write down their names (the tree search with its directions, the column
// generation with its initial bin-packing bound).
class JobLog {
public:
    // Fills every algorithm slot that `create_jobs` looks at, because a job whose wrapper is empty
    // is silently not added and would be absent from the log. An empty maximal-spaces slot would
    // even put the tree search in its place. The stubs keep a pointer to this log, so the log must
    // outlive the `optimize` call they are passed to.
    AlgorithmWrappers wrappers()
    {
        AlgorithmWrappers wrappers;
        wrappers.tree_search = [this](const Instance&, const OptimizeParameters& parameters, AlgorithmFormatter&) {
            std::ostringstream name;
            name << "tree search";
            // `create_jobs` puts the chosen directions into the job's own copy of the parameters,
            // so this prints what the choice decided: "tree search X Y" for both directions, plain
            // "tree search" when neither the choice nor the caller names one.
            for (const Direction direction : parameters.tree_search_directions)
                name << " " << direction;
            write(name.str());
        };
        wrappers.tree_search_maximal_spaces = named("maximal spaces");
        wrappers.benders_decomposition = named("benders");
        wrappers.benders_decomposition_contiguity = named("benders contiguity");
        wrappers.sequential_single_knapsack = named("single knapsack");
        wrappers.sequential_value_correction = named("value correction");
        wrappers.dichotomic_search = named("dichotomic search");
        // The bound is the one known when the job was created, after the trivial and cheap bounds.
        // Logging it shows that those bounds ran first: twenty 5 x 5 items cover 500, which needs
        // 5 bins of 10 x 10, hence "column generation from 5". Where the bin-packing bound is left
        // at its initial value, the name ends in 0.
        wrappers.column_generation = [this](const Instance&, const OptimizeParameters&, AlgorithmFormatter&,
                                            BinCount initial_bin_packing_bound, const AlgorithmWrappers&) {
            write("column generation from " + std::to_string(initial_bin_packing_bound));
        };
        wrappers.conservative_scales = named("conservative scales");
        wrappers.bar_relaxation = named("bar relaxation");
        return wrappers;
    }

    std::vector<std::string> names() const
    {
        // Returns a copy made under the lock, so the caller's list does not change if a job writes
        // later.
        std::lock_guard lock(mutex_);
        return names_;
    }

private:
    AlgorithmWrapper named(std::string name)
    {
        // Captures `name` by value, since the parameter is gone by the time the job runs.
        return [this, name](const Instance&, const OptimizeParameters&, AlgorithmFormatter&) { write(name); };
    }

    void write(const std::string& name)
    {
        // In the threaded modes several jobs may write at once, and an unguarded push_back would
        // be a data race.
        std::lock_guard lock(mutex_);
        names_.push_back(name);
    }

    // Mutable so that the const `names()` can lock it.
    mutable std::mutex mutex_;
    std::vector<std::string> names_;
};

using Settings = std::function<void(OptimizeParameters&)>;

// Runs `optimize` on a JSON instance with the stubs and returns the names in the order in which
// the jobs wrote them. The default mode runs the jobs one after another on the calling thread, so
// that order is the order of creation in `create_jobs`: tree search first, bar relaxation last. An
// instance proved infeasible by the early checks, or a run ended by the bounds, would return an
// empty list because no job is created.
std::vector<std::string> jobs_run(const std::string& instance_document, const Settings& settings = {},
                                  OptimizationMode mode = OptimizationMode::NotAnytimeSequential)
{
    const Instance instance = read_instance(instance_document);
    OptimizeParameters parameters;
    parameters.verbosity_level = 0;
    parameters.optimization_mode = mode;
    parameters.linear_programming_solver_name = columngeneration::SolverName::Highs;
    // An empty `std::function` throws when called, and `{}` in the case tables means no settings.
    // The settings come last, so a case can override any of the values above.
    if (settings)
        settings(parameters);
    JobLog log;
    // The returned output is dropped: the stubs leave the formatter alone, so they report neither
    // solutions nor bounds, and just the log matters. `optimize` returns after its jobs have
    // ended, which makes the log complete here.
    optimize(instance, parameters, log.wrappers());
    return log.names();
}

using Names = std::vector<std::string>;

// The expected names are listed in creation order, so a case fails on a missing job, an extra one
// or a changed order.
TEST(RectangleAlgorithmChoice, JobsByObjectiveShapeAndSwitches)
{
    struct Case {
        std::string name;
        std::string instance;
        Settings settings;
        Names expected;
    };
    // Several cases sit exactly on a limit. 200 copies of a 10 x 10 item, 100 to a bin of 100 x
    // 100, count as many copies with factor 1 (200 > 100), but as few with factor 2 (200 is not
    // above 200), which adds the tree search. Likewise 100 items per bin are many against the
    // default threshold of 16, but not against a threshold of 100. The knapsacks in 100 x 100 and
    // 101 x 100 bins lie on either side of the limit for the bar relaxation.
    const std::vector<Case> cases = {
        // One bin.
        {"bin packing in one bin, items that may not turn", R"({"objective": "bin-packing",
            "bin_types": [{"x": 100, "y": 100}], "item_types": [{"x": 10, "y": 20, "copies": 3, "oriented": true}]})",
         {}, Names{"tree search", "conservative scales"}},
        {"bin packing in one bin, items that may turn", R"({"objective": "bin-packing",
            "bin_types": [{"x": 100, "y": 100}], "item_types": [{"x": 10, "y": 20, "copies": 3}]})",
         {}, Names{"tree search"}},
        {"bin packing in one bin, more than 100 items", R"({"objective": "bin-packing",
            "bin_types": [{"x": 100, "y": 100}], "item_types": [{"x": 1, "y": 1, "copies": 101, "oriented": true}]})",
         {}, Names{"tree search"}},
        {"... unless conservative scales are asked for large instances", R"({"objective": "bin-packing",
            "bin_types": [{"x": 100, "y": 100}], "item_types": [{"x": 1, "y": 1, "copies": 101, "oriented": true}]})",
         [](OptimizeParameters& p) { p.conservative_scales_on_large_instances = true; },
         Names{"tree search", "conservative scales"}},
        {"bin packing in one bin: meta-algorithms are switched off", R"({"objective": "bin-packing",
            "bin_types": [{"x": 100, "y": 100}], "item_types": [{"x": 10, "y": 20}]})",
         [](OptimizeParameters& p) {
             // With a single bin none of these three requests survives, so the result is the one
             // the instance gets without any settings.
             p.use_column_generation = true;
             p.use_dichotomic_search = true;
             p.use_tree_search_maximal_spaces = true;
         },
         Names{"tree search"}},
        {"bin packing in one bin: the caller's Benders decomposition stands", R"({"objective": "bin-packing",
            "bin_types": [{"x": 100, "y": 100}], "item_types": [{"x": 10, "y": 20}]})",
         [](OptimizeParameters& p) { p.use_benders_decomposition = true; }, Names{"benders"}},
        {"knapsack in a 100 x 100 bin: both directions and the bar relaxation", R"({"objective": "knapsack",
            "bin_types": [{"x": 100, "y": 100}], "item_types": [{"x": 30, "y": 40, "copies": 9}]})",
         {}, Names{"tree search X Y", "bar relaxation"}},
        {"knapsack in a 101 x 100 bin: no bar relaxation", R"({"objective": "knapsack",
            "bin_types": [{"x": 101, "y": 100}], "item_types": [{"x": 30, "y": 40, "copies": 9}]})",
         {}, Names{"tree search X Y"}},
        {"knapsack: short items in a long bin fill along x", R"({"objective": "knapsack",
            "bin_types": [{"x": 1000, "y": 100}], "item_types": [{"x": 10, "y": 50, "copies": 9}]})",
         {}, Names{"tree search X"}},
        {"knapsack: narrow items in a tall bin fill along y", R"({"objective": "feasibility",
            "bin_types": [{"x": 100, "y": 1000}], "item_types": [{"x": 50, "y": 10, "copies": 9}]})",
         {}, Names{"tree search Y"}},
        {"knapsack: small items both ways take the maximal spaces", R"({"objective": "knapsack",
            "bin_types": [{"x": 1000, "y": 1000}], "item_types": [{"x": 10, "y": 10, "copies": 9}]})",
         {}, Names{"maximal spaces"}},
        {"knapsack with an unloading constraint: the tree search", R"({"objective": "knapsack",
            "unloading_constraint": "only-x-movements",
            "bin_types": [{"x": 1000, "y": 1000}], "item_types": [{"x": 10, "y": 10, "copies": 9}]})",
         [](OptimizeParameters& p) { p.use_tree_search_maximal_spaces = true; }, Names{"tree search"}},
        {"open dimension x: the tree search", R"({"objective": "open-dimension-x",
            "bin_types": [{"x": 1000, "y": 10}], "item_types": [{"x": 5, "y": 5, "copies": 4}]})",
         {}, Names{"tree search"}},

        // Several bins, bin packing.
        {"bin packing, few items per bin, many copies", R"({"objective": "bin-packing",
            "bin_types": [{"x": 10, "y": 10, "copies": 10}], "item_types": [{"x": 5, "y": 5, "copies": 20}]})",
         {}, Names{"value correction", "column generation from 5"}},
        {"... items that may not turn add conservative scales", R"({"objective": "bin-packing",
            "bin_types": [{"x": 10, "y": 10, "copies": 10}],
            "item_types": [{"x": 5, "y": 5, "copies": 20, "oriented": true}]})",
         {}, Names{"value correction", "column generation from 5", "conservative scales"}},
        {"bin packing, few items per bin, few copies", R"({"objective": "bin-packing",
            "bin_types": [{"x": 10, "y": 10, "copies": 10}],
            "item_types": [{"x": 5, "y": 5, "copies": 2}, {"x": 5, "y": 5, "copies": 2}]})",
         {}, Names{"tree search", "value correction", "column generation from 1"}},
        {"bin packing, many items per bin, many copies", R"({"objective": "bin-packing",
            "bin_types": [{"x": 100, "y": 100, "copies": 10}], "item_types": [{"x": 10, "y": 10, "copies": 200}]})",
         {}, Names{"single knapsack"}},
        {"bin packing, many items per bin, few copies", R"({"objective": "bin-packing",
            "bin_types": [{"x": 100, "y": 100, "copies": 10}],
            "item_types": [{"x": 10, "y": 10, "copies": 20}, {"x": 10, "y": 10, "copies": 20}]})",
         {}, Names{"tree search", "single knapsack"}},
        {"... with a higher threshold of items per bin", R"({"objective": "bin-packing",
            "bin_types": [{"x": 100, "y": 100, "copies": 10}],
            "item_types": [{"x": 10, "y": 10, "copies": 20}, {"x": 10, "y": 10, "copies": 20}]})",
         [](OptimizeParameters& p) { p.many_items_per_bin_threshold = 100; },
         Names{"tree search", "value correction", "column generation from 1"}},
        {"... with a larger copies factor", R"({"objective": "bin-packing",
            "bin_types": [{"x": 100, "y": 100, "copies": 10}], "item_types": [{"x": 10, "y": 10, "copies": 200}]})",
         [](OptimizeParameters& p) { p.copies_per_bin_factor = 2; }, Names{"tree search", "single knapsack"}},
        {"bin packing, several bin types: a bar relaxation alone is no choice", R"({"objective": "bin-packing",
            "bin_types": [{"x": 10, "y": 10, "copies": 10}, {"x": 20, "y": 10, "copies": 5}],
            "item_types": [{"x": 5, "y": 5, "copies": 20}]})",
         [](OptimizeParameters& p) { p.use_bar_relaxation = true; },
         Names{"value correction", "column generation from 3"}},
        {"bin packing, one bin type: the caller's bar relaxation stands", R"({"objective": "bin-packing",
            "bin_types": [{"x": 10, "y": 10, "copies": 10}], "item_types": [{"x": 5, "y": 5, "copies": 20}]})",
         [](OptimizeParameters& p) {
             // The dichotomic search is dropped and the bar relaxation kept. One surviving request
             // is enough to replace the automatic choice, which for this same instance would be
             // the value correction and the column generation.
             p.use_bar_relaxation = true;
             p.use_dichotomic_search = true;
         },
         Names{"bar relaxation"}},

        // Several bins, other objectives.
        {"bin packing with leftovers: no column generation", R"({"objective": "bin-packing-with-leftovers",
            "bin_types": [{"x": 10, "y": 10, "copies": 10}], "item_types": [{"x": 5, "y": 5, "copies": 20}]})",
         {}, Names{"value correction"}},
        {"bin packing with leftovers, several bin types: no caller's column generation",
         R"({"objective": "bin-packing-with-leftovers",
            "bin_types": [{"x": 10, "y": 10, "copies": 10}, {"x": 10, "y": 20, "copies": 1}],
            "item_types": [{"x": 5, "y": 5, "copies": 2}, {"x": 4, "y": 4, "copies": 2}]})",
         [](OptimizeParameters& p) {
             // Both requests are dropped under this objective, so the automatic choice applies.
             // The tree search joins because the copies are few: 2 per type, against about 9 items
             // in the largest bin (200 over a mean item area of 20.5).
             p.use_column_generation = true;
             p.use_benders_decomposition = true;
         },
         Names{"tree search", "value correction"}},
        {"variable-sized, one bin type: a dichotomic search becomes the tree search",
         R"({"objective": "variable-sized-bin-packing",
            "bin_types": [{"x": 10, "y": 10, "copies": 10}], "item_types": [{"x": 5, "y": 5, "copies": 20}]})",
         [](OptimizeParameters& p) {
             // The request for the dichotomic search is turned into one for the tree search rather
             // than dropped, and the column generation stands beside it. No value correction is
             // added, since the caller's requests replace the automatic choice.
             p.use_dichotomic_search = true;
             p.use_column_generation = true;
         },
         Names{"tree search", "column generation from 0"}},
        {"variable-sized, several bin types, many items per bin, few copies",
         R"({"objective": "variable-sized-bin-packing",
            "bin_types": [{"x": 100, "y": 100, "copies": 10}, {"x": 50, "y": 100, "copies": 10}],
            "item_types": [{"x": 10, "y": 10, "copies": 20}, {"x": 10, "y": 10, "copies": 20}]})",
         {}, Names{"single knapsack", "dichotomic search"}},
        {"variable-sized, several bin types: no caller's tree search", R"({"objective": "variable-sized-bin-packing",
            "bin_types": [{"x": 10, "y": 10, "copies": 10}, {"x": 5, "y": 10, "copies": 10}],
            "item_types": [{"x": 5, "y": 5, "copies": 20}]})",
         [](OptimizeParameters& p) { p.use_tree_search = true; },
         Names{"value correction", "column generation from 0"}},
        {"feasibility, few copies", R"({"objective": "feasibility",
            "bin_types": [{"x": 10, "y": 10, "copies": 10}],
            "item_types": [{"x": 5, "y": 5, "copies": 2}, {"x": 5, "y": 5, "copies": 2}]})",
         {}, Names{"tree search", "column generation from 0"}},
        {"feasibility: no Benders decomposition", R"({"objective": "feasibility",
            "bin_types": [{"x": 10, "y": 10, "copies": 10}], "item_types": [{"x": 5, "y": 5, "copies": 20}]})",
         [](OptimizeParameters& p) { p.use_benders_decomposition = true; },
         Names{"value correction", "column generation from 0"}},
        {"knapsack: the caller's Benders decomposition stands", R"({"objective": "knapsack",
            "bin_types": [{"x": 10, "y": 10, "copies": 10}], "item_types": [{"x": 5, "y": 5, "copies": 20}]})",
         [](OptimizeParameters& p) { p.use_benders_decomposition = true; }, Names{"benders"}},
        {"an objective without a choice of its own runs nothing",
         R"({"objective": "sequential-onedimensional-rectangle-subproblem",
            "bin_types": [{"x": 10, "y": 10, "copies": 10}], "item_types": [{"x": 5, "y": 5, "copies": 20}]})",
         {}, Names{}},
        {"... but what the caller asks for",
         R"({"objective": "sequential-onedimensional-rectangle-subproblem",
            "bin_types": [{"x": 10, "y": 10, "copies": 10}], "item_types": [{"x": 5, "y": 5, "copies": 20}]})",
         [](OptimizeParameters& p) { p.use_dichotomic_search = true; }, Names{"dichotomic search"}},
    };
    // EXPECT rather than ASSERT lets the remaining cases run after a failure, and the case name
    // tells which one failed.
    for (const Case& c : cases)
        EXPECT_EQ(jobs_run(c.instance, c.settings), c.expected) << c.name;
}

// Covers the modes in which `optimize` runs the jobs side by side, and so also exercises the
// locking of the log.
TEST(RectangleAlgorithmChoice, ThreadedJobsRunTheSameChoice)
{
    // Chosen to start four jobs at once: 2 copies per type against 4 items per bin bring in the
    // tree search, and items that may not turn bring in the conservative scales. The total area of
    // 100 fills one bin exactly, so the column generation starts from 1.
    const std::string instance = R"({"objective": "bin-packing",
        "bin_types": [{"x": 10, "y": 10, "copies": 10}],
        "item_types": [{"x": 5, "y": 5, "copies": 2, "oriented": true},
                       {"x": 5, "y": 5, "copies": 2, "oriented": true}]})";
    for (const OptimizationMode mode :
         {OptimizationMode::Anytime, OptimizationMode::NotAnytime, OptimizationMode::NotAnytimeDeterministic}) {
        Names names = jobs_run(instance, {}, mode);
        // Threads may write in any order, so the names are sorted and the expected list below is
        // alphabetical.
        std::sort(names.begin(), names.end());
        // The parentheses around `Names{...}` keep the preprocessor from splitting the macro's
        // arguments at the commas inside the braces.
        EXPECT_EQ(names, (Names{"column generation from 1", "conservative scales", "tree search", "value correction"}));
    }
}

// Calls the estimates on the instance as read, without `optimize`, so no reduction or bound comes
// in between.
TEST(RectangleAlgorithmChoice, EstimatesOfTheInstanceShape)
{
    struct Case {
        std::string instance;
        std::int32_t items_per_bin;
        double copies_per_item_type;
    };
    // In the first case the mean item area is 125 / 4 = 31.25 and the largest bin, not the first,
    // has area 300: 300 / 31.25 = 9.6, rounded down to 9. Its 4 items in 2 types give 2.0 copies.
    // The other two cases fix the results where a divisor or dividend is missing: no item types
    // give 0 for both estimates, and no bins give 0 items per bin while the copies are still
    // counted.
    const std::vector<Case> cases = {
        {R"({"objective": "bin-packing", "bin_types": [{"x": 10, "y": 10}, {"x": 30, "y": 10}],
            "item_types": [{"x": 5, "y": 5, "copies": 3}, {"x": 10, "y": 5}]})",
         // 300 over the mean item area (3 x 25 + 50) / 4
         9, 2.0},
        {R"({"objective": "bin-packing", "bin_types": [{"x": 10, "y": 10}], "item_types": []})", 0, 0.0},
        {R"({"objective": "bin-packing", "item_types": [{"x": 5, "y": 5, "copies": 3}]})", 0, 3.0},
    };
    for (const Case& c : cases) {
        const Instance instance = read_instance(c.instance);
        EXPECT_EQ(estimated_items_per_bin(instance), c.items_per_bin) << c.instance;
        // Compares with a tolerance of a few units in the last place, as the mean is a
        // floating-point quotient.
        EXPECT_DOUBLE_EQ(mean_copies_per_item_type(instance), c.copies_per_item_type) << c.instance;
    }
}

}  // namespace
}  // namespace packing::rectangle
