/*
 * Checks how optimize() gets from an instance to an answer: which jobs it picks, what it settles
 * before any job runs, how the jobs' packings and bounds reach the output, and what happens when a
 * job or its thread fails. Most tests build an instance with make_instance and start from quiet(),
 * then change single parameters. Where the decision matters and not the packing, recording runners
 * replace the real algorithms, so the bounds in the output are the optimiser's own. The remaining
 * tests run the real algorithms and compare bins, bounds and comments.
 */
#include "rectangle/onedimensional/instance_builder.hpp"
#include "rectangle/onedimensional/optimize.hpp"
#include "rectangle/onedimensional/solution_builder.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace packing::onedimensional {
namespace {

// An aggregate whose copies default to 1, so item lists can mix {45}, one piece of 45, with {40,
// 2}, two pieces of 40.
struct Item {
    Length length;
    ItemCount copies = 1;
};

// Types are added in list order, so the position in a list is the type's id. Profits and costs are
// not set here; the knapsack test that depends on profits uses the builder directly.
Instance make_instance(Objective objective, const std::vector<std::pair<Length, BinCount>>& bins,
                       const std::vector<Item>& items)
{
    InstanceBuilder builder;
    builder.set_objective(objective);
    for (const auto& [length, copies] : bins)
        builder.set_bin_type_copies(builder.add_bin_type(length), copies);
    for (const Item& item : items)
        builder.set_item_type_copies(builder.add_item_type(item.length), item.copies);
    return builder.build();
}

// The default mode is sequential, which lets tests compare the order of recorded jobs. Tests about
// threads or determinism pass another mode.
OptimizeParameters quiet(OptimizationMode mode = OptimizationMode::NotAnytimeSequential)
{
    OptimizeParameters parameters;
    parameters.verbosity_level = 0;
    parameters.optimization_mode = mode;
    parameters.linear_programming_solver = columngeneration::SolverName::Highs;
    parameters.timer.time_limit = 60;
    return parameters;
}

// Runners that only record which jobs ran, in the order they ran.
struct Recorder {
    // Guards jobs, since in other modes runners may be called from several threads. The tests read
    // jobs without the lock, after optimize() has returned.
    std::mutex mutex;
    std::vector<std::string> jobs;

    AlgorithmRunner named(const std::string& name)
    {
        // The runner keeps a pointer to this recorder, so the recorder has to outlive every
        // optimize() call that uses it. It reports nothing to the formatter.
        return [this, name](const Instance&, const OptimizeParameters&, AlgorithmFormatter&) { record(name); };
    }
    BoundedAlgorithmRunner bounded(const std::string& name)
    {
        // Same as named(), for runners that take one more integer argument, as column generation
        // and the assignment model do. The value is ignored.
        return [this, name](const Instance&, const OptimizeParameters&, AlgorithmFormatter&, std::int64_t) {
            record(name);
        };
    }
    AlgorithmRunners runners()
    {
        // The initialisation goes by position: swapping two entries of the same runner type would
        // still compile but would record the wrong names.
        return {named("TS"), named("SSK"), named("SVC"), named("DS"), bounded("CG"), bounded("MA"), {}};
    }
    void record(const std::string& name)
    {
        std::lock_guard lock(mutex);
        jobs.push_back(name);
    }
};

TEST(OneDimensionalOptimize, JobChoiceByItemsPerBinAndCopiesPerItemType)
{
    struct Case {
        Objective objective;
        Length bin_length;
        ItemCount copies;
        std::vector<std::string> jobs;
    };
    // With items of length 10, D is the bin length divided by 10, and M is the copies field.
    // Raising M from 5 to 50 at D = 10 drops the tree search. Raising D to 100 at M = 50 brings it
    // back and replaces SVC and CG with SSK.
    const std::vector<Case> cases = {
        // D = 10 items per bin, M = 5 copies per item type.
        {Objective::BinPacking, 100, 5, {"TS", "SVC", "CG"}},
        // M = 50 > D.
        {Objective::BinPacking, 100, 50, {"SVC", "CG"}},
        // D = 100 > 16, M = 50 <= D.
        {Objective::BinPacking, 1000, 50, {"TS", "SSK"}},
        {Objective::BinPackingWithLeftovers, 100, 50, {"SVC"}},
        {Objective::Knapsack, 1000, 500, {"SSK"}},
        {Objective::VariableSizedBinPacking, 100, 5, {"SVC", "CG"}},
    };
    for (const Case& test : cases) {
        // The instances need not be solvable: 150 items of 10 do not fit in ten bins of 100, but
        // the runners pack nothing and the job list is all that is compared.
        const Instance instance =
            make_instance(test.objective, {{test.bin_length, 10}}, {{10, test.copies}, {10, test.copies}, {10, test.copies}});
        OptimizeParameters parameters = quiet();
        // The reduction could change or finish the instance before the jobs are chosen.
        parameters.reduction_parameters.enabled = false;
        Recorder recorder;
        optimize(instance, parameters, recorder.runners());
        EXPECT_EQ(recorder.jobs, test.jobs) << test.objective << " " << test.bin_length << " " << test.copies;
    }
}

TEST(OneDimensionalOptimize, SwitchesTheObjectiveDoesNotTakeAndSingleBins)
{
    const Instance one_bin = make_instance(Objective::BinPacking, {{100, 1}}, {{10, 5}});
    OptimizeParameters parameters = quiet();
    parameters.use_column_generation = true;
    // The switches stand in the order of the runners: TS, SSK, SVC, DS, CG, MA. The requested
    // column generation is not taken for a single bin, and the tree search remains alone.
    EXPECT_EQ(choose_algorithms(one_bin, parameters), (AlgorithmSwitches{true, false, false, false, false, false}));

    const Instance bins = make_instance(Objective::BinPacking, {{100, 10}}, {{10, 5}, {10, 5}, {10, 5}});
    OptimizeParameters dichotomic = quiet();
    dichotomic.use_dichotomic_search = true;
    // Dichotomic search is not taken for plain bin packing, so the result is the automatic choice
    // TS, SVC, CG, as in the table above for D = 10 and M = 5.
    EXPECT_EQ(choose_algorithms(bins, dichotomic), (AlgorithmSwitches{true, false, true, false, true, false}));

    const Instance variable = make_instance(Objective::VariableSizedBinPacking, {{100, 10}}, {{10, 5}});
    // Here the five items take 50 and fit together in one bin of 100. The tree search alone is
    // expected, even though dichotomic search was requested.
    EXPECT_EQ(choose_algorithms(variable, dichotomic), (AlgorithmSwitches{true, false, false, false, false, false}));
}

TEST(OneDimensionalOptimize, EachJobReportsItsPackingsWithItsComment)
{
    const std::vector<Item> items = {{45, 2}, {38, 3}, {31, 2}, {27, 3}, {22, 2}, {14, 3}};
    const Instance bin_packing = make_instance(Objective::BinPacking, {{100, 20}}, items);
    const Instance variable_sized = make_instance(Objective::VariableSizedBinPacking, {{100, 20}, {60, 20}}, items);
    struct Case {
        const Instance* instance;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*force)(OptimizeParameters&);
        std::string comment;
    };
    const std::vector<Case> cases = {
        {&bin_packing, [](OptimizeParameters& p) { p.use_tree_search = true; }, "TS "},
        {&bin_packing, [](OptimizeParameters& p) { p.use_sequential_single_knapsack = true; }, "SSK q 8"},
        {&bin_packing, [](OptimizeParameters& p) { p.use_sequential_value_correction = true; }, "SVC it "},
        {&bin_packing, [](OptimizeParameters& p) { p.use_column_generation = true; }, "CG n "},
        {&variable_sized, [](OptimizeParameters& p) { p.use_dichotomic_search = true; }, "DS q 8 w "},
    };
    for (const Case& test : cases) {
        OptimizeParameters parameters = quiet();
        parameters.reduction_parameters.enabled = false;
        // All queue sizes are set to 8 whichever job is forced, so a case needs just its switch.
        // The value shows up again in the expected comments "SSK q 8" and "DS q 8 w ".
        parameters.not_anytime_tree_search_queue_size = 8;
        parameters.not_anytime_ssk_subproblem_queue_size = 8;
        parameters.svc_subproblem_queue_size = 8;
        parameters.not_anytime_ds_subproblem_queue_size = 8;
        parameters.pricing_subproblem_queue_size = 8;
        test.force(parameters);
        const Output output = optimize(*test.instance, parameters);
        EXPECT_TRUE(output.solution_pool.best().feasible()) << test.comment;
        EXPECT_EQ(output.solution_pool.best_comment().rfind(test.comment, 0), 0U)
            << test.comment << " / " << output.solution_pool.best_comment();
    }

    // The assignment model: "MA " and the model's comment.
    OptimizeParameters parameters = quiet();
    parameters.reduction_parameters.enabled = false;
    parameters.use_milp_assignment = true;
    const Output output = optimize(bin_packing, parameters);
    EXPECT_TRUE(output.solution_pool.best().feasible());
    EXPECT_EQ(output.solution_pool.best_comment().rfind("MA MILP-A SF ", 0), 0U) << output.solution_pool.best_comment();
}

TEST(OneDimensionalOptimize, AnItemLongerThanEveryBinIsInfeasibleAtOnce)
{
    // 101 exceeds the longer bin of 100, so no packing exists. The four 30s are harmless and show
    // that one such item type is enough.
    const Instance instance = make_instance(Objective::BinPacking, {{100, 10}, {50, 3}}, {{30, 4}, {101}});
    Recorder recorder;
    const Output output = optimize(instance, quiet(), recorder.runners());
    EXPECT_TRUE(output.is_proven_infeasible);
    EXPECT_EQ(output.solution_pool.best().number_of_bins(), 0);
    // The 30s alone have a length of 120, which would give a bound of at least 2. The 0 shows that
    // the run ended before any bound was reported.
    EXPECT_EQ(output.bin_packing_bound, 0);
    EXPECT_TRUE(recorder.jobs.empty());
}

TEST(OneDimensionalOptimize, AKnapsackWithOneBinIsSolvedByDynamicProgrammingWithoutThreads)
{
    InstanceBuilder builder;
    builder.set_objective(Objective::Knapsack);
    builder.add_bin_type(100);
    for (const auto& [length, profit, copies] : {std::tuple{45, 50.0, 3}, std::tuple{30, 31.0, 4}, std::tuple{7, 6.0, 9}}) {
        const ItemTypeId id = builder.add_item_type(length);
        builder.set_item_type_profit(id, profit);
        builder.set_item_type_copies(id, copies);
    }
    const Instance instance = builder.build();
    Recorder recorder;
    AlgorithmRunners runners = recorder.runners();
    std::atomic<int> threads = 0;
    // Counts the threads and still starts them, so an unexpected job would run normally and be
    // caught by the count. The anytime mode is chosen below to make a start without threads
    // meaningful.
    runners.hooks.start_thread = [&threads](const AlgorithmJob& job) {
        ++threads;
        return std::thread(job);
    };
    const Output output = optimize(instance, quiet(OptimizationMode::Anytime), runners);
    // Two 45s and a 7 give 106; three 30s and a 7 only 99.
    EXPECT_EQ(output.solution_pool.best_comment(), "DP");
    EXPECT_DOUBLE_EQ(output.solution_pool.best().profit(), 106.0);
    EXPECT_DOUBLE_EQ(output.knapsack_bound, 106.0);
    EXPECT_TRUE(recorder.jobs.empty());
    EXPECT_EQ(threads, 0);
}

TEST(OneDimensionalOptimize, DualFeasibleFunctionsUpToAHundredItemsAndOneBinType)
{
    // Items just over half a bin: the lengths need 51 bins per 100 items, the functions one bin
    // per item. No job runs, so the bound shows which bounds ran.
    struct Case {
        ItemCount items;
        bool switched_on;
        int bin_types;
        std::int64_t bound;
    };
    // The length bound is 51 for 100 items (5100 / 100) and 52 for 101 items (5151 / 100, rounded
    // up). The functions give one bin per item, since two 51s exceed 100. They run at 100 items,
    // stop at 101 unless switched on, and are left out with two bin types.
    for (const Case& test : {Case{100, false, 1, 100}, Case{101, false, 1, 52}, Case{101, true, 1, 101},
                             Case{100, false, 2, 51}}) {
        std::vector<std::pair<Length, BinCount>> bins = {{100, 200}};
        // The second type has the same length as the first, so the number of types is what turns
        // the functions off, not a difference in size.
        if (test.bin_types == 2)
            bins.push_back({100, 5});
        const Instance instance = make_instance(Objective::BinPacking, bins, {{51, test.items}});
        OptimizeParameters parameters = quiet();
        // Left on, the reduction could give each 51 its own bin and hide which bound ran.
        parameters.reduction_parameters.enabled = false;
        parameters.use_dual_feasible_functions = test.switched_on;
        Recorder recorder;
        const Output output = optimize(instance, parameters, recorder.runners());
        EXPECT_EQ(output.bin_packing_bound, test.bound) << test.items << " " << test.switched_on << " " << test.bin_types;
    }
}

TEST(OneDimensionalOptimize, TheReductionReportsTheBinsItFilledAsSolutionAndBound)
{
    // The three 10s fill three bins, two 5s fill one, the 4s and 6s fill two, and the last 5 takes
    // a seventh. The total length of 65 needs seven bins as well, so solution and bound meet and
    // no job is left to run.
    const Instance instance =
        make_instance(Objective::BinPacking, {{10, 10}}, {{10, 3}, {5, 3}, {4, 2}, {6, 2}});
    Recorder recorder;
    const Output output = optimize(instance, quiet(), recorder.runners());
    const Solution& best = output.solution_pool.best();
    EXPECT_TRUE(best.feasible());
    EXPECT_EQ(best.number_of_bins(), 7);
    EXPECT_EQ(output.bin_packing_bound, 7);
    EXPECT_TRUE(recorder.jobs.empty());
}

TEST(OneDimensionalOptimize, SolvesBinPackingToTheBoundInEveryMode)
{
    // Six bins of 100 cut into pieces, with some room to spare.
    const Instance instance = make_instance(Objective::BinPacking, {{100, 12}},
                                            {{45}, {30}, {25}, {51}, {27}, {22}, {38}, {34}, {28}, {61}, {21}, {18},
                                             {44}, {33}, {13}, {10}, {40, 2}, {20}});
    // The lengths add up to 600, so six bins is the length bound, and reaching it means filling
    // each bin exactly, as 45 + 30 + 25 does. Each mode has to find such a packing and also report
    // the matching bound.
    for (const OptimizationMode mode : {OptimizationMode::Anytime, OptimizationMode::NotAnytime,
                                        OptimizationMode::NotAnytimeDeterministic,
                                        OptimizationMode::NotAnytimeSequential}) {
        OptimizeParameters parameters = quiet(mode);
        parameters.not_anytime_tree_search_queue_size = 64;
        const Output output = optimize(instance, parameters);
        const Solution& best = output.solution_pool.best();
        EXPECT_TRUE(best.feasible()) << static_cast<int>(mode);
        EXPECT_EQ(best.number_of_bins(), 6) << static_cast<int>(mode);
        EXPECT_EQ(output.bin_packing_bound, 6) << static_cast<int>(mode);
    }
}

TEST(OneDimensionalOptimize, SequentialModeRaisesTheLastCreatedFailureAfterEveryJob)
{
    const Instance instance = make_instance(Objective::BinPacking, {{100, 10}}, {{10, 5}, {10, 5}, {10, 5}});
    OptimizeParameters parameters = quiet();
    parameters.reduction_parameters.enabled = false;
    Recorder recorder;
    AlgorithmRunners runners = recorder.runners();
    runners.tree_search = [&recorder](const Instance&, const OptimizeParameters&, AlgorithmFormatter&) {
        recorder.record("TS");
        throw std::runtime_error("first");
    };
    // EXPECT_THROW checks the type alone, so the inner catch compares the text and then rethrows
    // for the outer check.
    EXPECT_THROW(
        {
            try {
                optimize(instance, parameters, runners);
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "first");
                throw;
            }
        },
        std::runtime_error);
    // The failure of the first job does not stop the others: SVC and CG still run, and the
    // exception is raised after them.
    EXPECT_EQ(recorder.jobs, (std::vector<std::string>{"TS", "SVC", "CG"}));

    // The tree search still throws its runtime_error, so two jobs fail now. The types are
    // unrelated, which lets the next check tell which failure was raised: the one of CG, created
    // last.
    runners.column_generation = [&recorder](const Instance&, const OptimizeParameters&, AlgorithmFormatter&,
                                            std::int64_t) {
        recorder.record("CG");
        throw std::logic_error("last");
    };
    EXPECT_THROW(optimize(instance, parameters, runners), std::logic_error);
}

TEST(OneDimensionalOptimize, AJobThreadThatCannotStartEndsTheStartedJobsAndTheWatchdogFirst)
{
    const Instance instance = make_instance(Objective::BinPacking, {{100, 10}}, {{10, 5}, {10, 5}, {10, 5}});
    OptimizeParameters parameters = quiet(OptimizationMode::Anytime);
    parameters.reduction_parameters.enabled = false;
    // Setting a memory limit brings in the watchdog, which has to be ended on the failure path
    // too.
    parameters.memory_limit = 1 << 20;
    std::atomic<bool> started_job_ended = false;
    AlgorithmRunners runners;
    // The first job runs until the end flag; starting the second one's thread fails.
    runners.tree_search = [&started_job_ended](const Instance&, const OptimizeParameters& job,
                                               AlgorithmFormatter& formatter) {
        // The parameters are const, so the job adds the end flag to its own copy of the timer.
        // Without the flag being raised, the loop would go on until the time limit of 60.
        opttools::Timer timer = job.timer;
        timer.add_end_boolean(formatter.end_flag());
        while (!timer.needs_to_end())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        started_job_ended = true;
    };
    runners.sequential_value_correction = runners.tree_search;
    runners.column_generation = [](const Instance&, const OptimizeParameters&, AlgorithmFormatter&, std::int64_t) {};
    int starts = 0;
    // The first start succeeds and the second throws in the calling thread, which leaves
    // optimize() with one running job to end before it can pass the error on.
    runners.hooks.start_thread = [&starts](const AlgorithmJob& job) {
        if (++starts == 2)
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        return std::thread(job);
    };
    EXPECT_THROW(optimize(instance, parameters, runners), std::system_error);
    // Proves the order: the first job had left its loop by the time the exception arrived here.
    // Destroying a std::thread that is still joinable would end the whole program instead.
    EXPECT_TRUE(started_job_ended);
}

TEST(OneDimensionalOptimize, DeterministicModeGivesTheSameAnswerEveryTime)
{
    const Instance instance = make_instance(Objective::BinPacking, {{100, 30}},
                                            {{45, 3}, {38, 4}, {31, 5}, {27, 4}, {22, 6}, {14, 5}, {9, 3}});
    OptimizeParameters parameters = quiet(OptimizationMode::NotAnytimeDeterministic);
    parameters.reduction_parameters.enabled = false;
    // Small queues and four iterations limit the work of each run, as the instance is solved
    // twenty times.
    parameters.not_anytime_tree_search_queue_size = 16;
    parameters.svc_subproblem_queue_size = 16;
    parameters.pricing_subproblem_queue_size = 16;
    parameters.not_anytime_svc_number_of_iterations = 4;
    // Puts packing, comment and bound into one string, so a single comparison covers all three.
    // The comment matters because two runs could reach equal packings through different jobs.
    const auto answer = [&]() {
        const Output output = optimize(instance, parameters);
        nlohmann::json json = output.solution_pool.best().to_json();
        json["Comment"] = output.solution_pool.best_comment();
        json["Bound"] = output.bin_packing_bound;
        return json.dump();
    };
    // This is run 0; the loop adds nineteen more and stops at the first answer that differs.
    const std::string first = answer();
    for (int run = 1; run < 20; ++run)
        ASSERT_EQ(answer(), first) << run;
}

}  // namespace
}  // namespace packing::onedimensional
