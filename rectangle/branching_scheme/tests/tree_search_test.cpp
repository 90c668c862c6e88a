/*
 * Tests the planning and the running of tree searches on small instances, mostly JSON documents
 * written in place. Some tests look only at the planned runs: their growth factors, guides,
 * directions and order. The others run whole searches and compare the packing, the proven bound,
 * the comment or the exported files with values that can be worked out by hand. One generator cuts
 * a bin into pieces, so that a packing without waste is known to exist, and the last test reads a
 * benchmark file from disk when there is one.
 */
#include "rectangle/optimizer/algorithm_wrappers.hpp"
#include "rectangle/optimizer/optimize.hpp"
#include "rectangle/branching_scheme/tree_search.hpp"
#include "rectangle/tests/test_support.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace packing::rectangle {
namespace {

using testing::read_instance;

// A fragment, not a whole document: each test puts the objective and the bin types, ending in a
// comma, before it and the closing brace after it.
const std::string kItems = R"("item_types": [{"x": 3, "y": 5, "copies": 4}, {"x": 4, "y": 4}])";

TreeSearchParameters silent_parameters(OptimizationMode mode = OptimizationMode::Anytime)
{
    TreeSearchParameters parameters;
    parameters.verbosity_level = 0;
    parameters.optimization_mode = mode;
    // The tests that expect a proven bound need the search to finish within this limit; a search
    // cut short could still find the best packing without proving it.
    parameters.timer.time_limit = 30;
    return parameters;
}

// Each case pairs a document with the distinct directions its runs may use. An objective that
// fixes an axis gives one direction, as does an unloading constraint. With neither, a single bin
// type gives separate X and Y runs, while two bin types give the one direction `Any`. Leftovers
// without a mode behave like plain bin packing here.
TEST(RectangleTreeSearch, DirectionsFollowTheObjectiveTheUnloadingOrderAndTheBinTypes)
{
    const std::string one_bin_type = R"("bin_types": [{"x": 10, "y": 10, "copies": 3}], )";
    const std::string one_bin = R"("bin_types": [{"x": 10, "y": 10}], )";
    struct Case {
        std::string document;
        std::vector<Direction> directions;
    };
    const std::vector<Case> cases = {
        {R"({"objective": "open-dimension-y", )" + one_bin + kItems + "}", {Direction::Y}},
        {R"({"objective": "open-dimension-x", )" + one_bin + kItems + "}", {Direction::X}},
        {R"({"objective": "bin-packing", )" + one_bin_type + kItems + "}", {Direction::X, Direction::Y}},
        {R"({"objective": "bin-packing", "bin_types": [{"x": 10, "y": 10}, {"x": 12, "y": 8}], )" + kItems + "}",
         {Direction::Any}},
        {R"({"objective": "bin-packing-with-leftovers", "leftover_mode": "x", )" + one_bin_type + kItems + "}",
         {Direction::X}},
        {R"({"objective": "bin-packing-with-leftovers", "leftover_mode": "y", )" + one_bin_type + kItems + "}",
         {Direction::Y}},
        {R"({"objective": "bin-packing-with-leftovers", )" + one_bin_type + kItems + "}",
         {Direction::X, Direction::Y}},
        {R"({"objective": "knapsack", "unloading_constraint": "only-x-movements", )" + one_bin_type + kItems + "}",
         {Direction::X}},
        {R"({"objective": "knapsack", "unloading_constraint": "increasing-y", )" + one_bin_type + kItems + "}",
         {Direction::Y}},
    };
    for (const Case& test : cases) {
        const Instance instance = read_instance(test.document);
        std::vector<Direction> directions;
        // Several runs share a direction because guides and growth factors multiply them. Keeping
        // the first appearance of each leaves the order of the plan, so {X, Y} would not match {Y,
        // X}.
        for (const TreeSearchRun& run : tree_search_runs(instance, silent_parameters()))
            if (std::find(directions.begin(), directions.end(), run.direction) == directions.end())
                directions.push_back(run.direction);
        EXPECT_EQ(directions, test.directions) << test.document;
    }
}

TEST(RectangleTreeSearch, FewRunsGetASlowerGrowingSecondRun)
{
    // The objective fixes one direction and there are two default guides, so two growth factors
    // make 1 * 2 * 2 = 4 runs, which is just within the limit for adding the slower factor.
    const Instance open_dimension = read_instance(R"({"objective": "open-dimension-y",
        "bin_types": [{"x": 10, "y": 10}], )" + kItems + "}");
    EXPECT_EQ(tree_search_runs(open_dimension, silent_parameters()),
              (std::vector<TreeSearchRun>{{1.33, 0, Direction::Y}, {1.33, 1, Direction::Y}, {1.5, 0, Direction::Y},
                                          {1.5, 1, Direction::Y}}));
    // Outside the anytime mode, one growth factor.
    EXPECT_EQ(tree_search_runs(open_dimension, silent_parameters(OptimizationMode::NotAnytime)),
              (std::vector<TreeSearchRun>{{1.5, 0, Direction::Y}, {1.5, 1, Direction::Y}}));

    // Here both directions are open: 2 directions * 2 guides * 2 factors would be 8 runs, over the
    // limit of 4, so only the factor 1.5 remains. Knapsack also has its own default guides, 4 and
    // 5.
    const Instance knapsack = read_instance(R"({"objective": "knapsack",
        "bin_types": [{"x": 10, "y": 10}], )" + kItems + "}");
    EXPECT_EQ(tree_search_runs(knapsack, silent_parameters()),
              (std::vector<TreeSearchRun>{{1.5, 4, Direction::X}, {1.5, 4, Direction::Y}, {1.5, 5, Direction::X},
                                          {1.5, 5, Direction::Y}}));
    // Chosen guides and directions replace the defaults before the runs are counted: 2 guides * 1
    // direction * 2 factors is 4 again, so the slower factor returns.
    TreeSearchParameters chosen = silent_parameters();
    chosen.guides = {2, 3};
    chosen.directions = {Direction::X};
    EXPECT_EQ(tree_search_runs(knapsack, chosen),
              (std::vector<TreeSearchRun>{{1.33, 2, Direction::X}, {1.33, 3, Direction::X}, {1.5, 2, Direction::X},
                                          {1.5, 3, Direction::X}}));
}

TEST(RectangleTreeSearch, ACompleteSearchProvesItsBound)
{
    // Three items of 6 x 6: one per bin of 10 x 10.
    const Instance bin_packing = read_instance(R"({"objective": "bin-packing",
        "bin_types": [{"x": 10, "y": 10, "copies": 4}], "item_types": [{"x": 6, "y": 6, "copies": 3}]})");
    // Two items side by side or stacked need 6 + 6 = 12, more than the bin's 10, so no bin holds
    // two. The bound must rise to 3 and meet the packing, although a fourth bin is on offer.
    const TreeSearchOutput packed = tree_search(bin_packing, silent_parameters());
    EXPECT_EQ(packed.solution_pool.best().number_of_bins(), 3);
    EXPECT_EQ(packed.bin_packing_bound, 3);
    EXPECT_TRUE(packed.solution_pool.best().feasible());

    // Two bins for three such items: the complete search proves that nothing fits.
    const Instance too_few = read_instance(R"({"objective": "bin-packing",
        "bin_types": [{"x": 10, "y": 10, "copies": 2}], "item_types": [{"x": 6, "y": 6, "copies": 3}]})");
    EXPECT_TRUE(tree_search(too_few, silent_parameters()).is_proven_infeasible);

    const Instance knapsack = read_instance(R"({"objective": "knapsack",
        "bin_types": [{"x": 10, "y": 10}],
        "item_types": [{"x": 6, "y": 6, "profit": 10}, {"x": 4, "y": 10, "profit": 7, "oriented": true},
                       {"x": 5, "y": 5, "profit": 6, "copies": 4}]})");
    // The 4 x 10 may not turn and leaves a strip of 6 x 10. That strip takes the 6 x 6 for 7 + 10
    // = 17, or two squares for 7 + 12 = 19. A 6 x 6 and a square do not fit next to each other,
    // since 6 + 5 = 11.
    const TreeSearchOutput knapsack_output = tree_search(knapsack, silent_parameters());
    // Four 5 x 5 squares (24) beat the 6 x 6 with the 4 x 10 (17).
    EXPECT_DOUBLE_EQ(knapsack_output.solution_pool.best().profit(), 24);
    // The bound equals the profit only if the search has ruled out everything better, so this
    // checks the proof and not just the packing.
    EXPECT_DOUBLE_EQ(knapsack_output.knapsack_bound, 24);
}

TEST(RectangleTreeSearch, CommentsNameTheGuideTheDirectionAndTheQueue)
{
    const Instance instance = read_instance(R"({"objective": "open-dimension-x",
        "bin_types": [{"x": 100, "y": 10}], "item_types": [{"x": 5, "y": 10, "copies": 3}]})");
    TreeSearchParameters parameters = silent_parameters();
    parameters.guides = {0};
    // The three items cover 3 * 5 * 10 = 150, and the bin is 10 high, so no packing can end before
    // x = 15.
    const TreeSearchOutput output = tree_search(instance, parameters);
    EXPECT_EQ(output.solution_pool.best().x_max(), 15);
    // `rfind` with position 0 can match only at the start, which makes this a prefix test. The
    // queue size after `q` is left open, because it depends on the pass that found the solution.
    EXPECT_EQ(output.solution_pool.best_comment().rfind("g 0 d X q ", 0), 0U) << output.solution_pool.best_comment();

    // Through the optimiser, the job prefixes "TS ".
    OptimizeParameters optimize_parameters;
    optimize_parameters.verbosity_level = 0;
    optimize_parameters.timer.time_limit = 30;
    // No guide is chosen on this path, so the check below stops before the guide's number.
    const Output optimized = optimize(instance, optimize_parameters, engine_algorithm_wrappers());
    EXPECT_EQ(optimized.solution_pool.best().x_max(), 15);
    EXPECT_EQ(optimized.solution_pool.best_comment().rfind("TS g ", 0), 0U) << optimized.solution_pool.best_comment();
}

TEST(RectangleTreeSearch, EachRunWritesItsPassesToItsOwnSearchTreeFiles)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "brennholt_tree_search_files";
    // Files left by an interrupted earlier run would show up in the listing and break the exact
    // comparison.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string base = (folder / "t").string();
    const Instance instance = read_instance(R"({"objective": "knapsack", "bin_types": [{"x": 10, "y": 10}],
        "item_types": [{"x": 3, "y": 4, "copies": 3}, {"x": 2, "y": 5, "copies": 3}, {"x": 6, "y": 3}]})");

    // Outside the anytime mode: a pass with a queue of 1, then one of the given size.
    TreeSearchParameters parameters = silent_parameters(OptimizationMode::NotAnytimeSequential);
    // One guide and the two default directions of a knapsack with one bin type give two runs; with
    // two passes each, four files are expected.
    parameters.guides = {0};
    parameters.not_anytime_tree_search_queue_size = 5;
    parameters.json_search_tree_path = base;
    tree_search(instance, parameters);
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files.push_back(entry.path().filename().string());
    // A directory iterator visits entries in an unspecified order.
    std::sort(files.begin(), files.end());
    // The number after `d_` is the integer value of the direction, and the one after `q_` is the
    // queue size of the pass.
    EXPECT_EQ(files, (std::vector<std::string>{"t_guide_0_d_0_q_1.json", "t_guide_0_d_0_q_5.json",
                                               "t_guide_0_d_1_q_1.json", "t_guide_0_d_1_q_5.json"}));
    std::ifstream file(folder / "t_guide_0_d_1_q_1.json");
    const nlohmann::json document = nlohmann::json::parse(file);
    EXPECT_TRUE(document["Init"].is_array());
    EXPECT_FALSE(document["Nodes"].empty());
    std::filesystem::remove_all(folder);
}

TEST(RectangleTreeSearch, EveryModeFindsTheSamePacking)
{
    // The items cover 5 * 25 + 2 * 50 + 2 * 9 = 243, more than two bins of 100, so 3 is the least
    // possible. It can be reached: four 5 x 5 squares fill one bin, the two 10 x 5 fill another,
    // and the rest goes into the third.
    const Instance instance = read_instance(R"({"objective": "bin-packing",
        "bin_types": [{"x": 10, "y": 10, "copies": 5}],
        "item_types": [{"x": 5, "y": 5, "copies": 5}, {"x": 10, "y": 5, "copies": 2}, {"x": 3, "y": 3, "copies": 2}]})");
    for (const OptimizationMode mode : {OptimizationMode::Anytime, OptimizationMode::NotAnytime,
                                        OptimizationMode::NotAnytimeDeterministic,
                                        OptimizationMode::NotAnytimeSequential}) {
        TreeSearchParameters parameters = silent_parameters(mode);
        parameters.not_anytime_tree_search_queue_size = 64;
        const TreeSearchOutput output = tree_search(instance, parameters);
        EXPECT_EQ(output.solution_pool.best().number_of_bins(), 3) << static_cast<int>(mode);
        EXPECT_TRUE(output.solution_pool.best().feasible()) << static_cast<int>(mode);
    }
}

// A bin cut by random guillotine cuts into pieces: they fill one bin exactly.
std::string guillotine_cut_instance(std::mt19937& random, int pieces)
{
    struct Piece {
        Length x;
        Length y;
    };
    std::vector<Piece> cut = {{120, 80}};
    // A round that draws a piece too short to cut adds nothing and draws again. With the 8 pieces
    // used below this ends: at most 7 pieces share the area of 9600, so one has at least 1371 and
    // a longer side of 38 or more.
    while (static_cast<int>(cut.size()) < pieces) {
        std::uniform_int_distribution<std::size_t> pick(0, cut.size() - 1);
        const std::size_t index = pick(random);
        Piece& piece = cut[index];
        const bool vertical = piece.x >= piece.y;
        const Length length = vertical ? piece.x : piece.y;
        if (length < 10)
            continue;
        // Each part keeps at least a quarter of the length, rounded down: a side of 120 is cut
        // between 30 and 90, and the shortest one allowed, 10, between 2 and 8. No part is ever
        // empty.
        std::uniform_int_distribution<Length> at(length / 4, length - length / 4);
        const Length first = at(random);
        if (vertical) {
            // The new part is computed from the uncut piece, so it is added first. Adding it may
            // move the vector's storage and leave `piece` dangling, which is why the kept part is
            // then written through the index.
            cut.push_back({piece.x - first, piece.y});
            cut[index].x = first;
        } else {
            cut.push_back({piece.x, piece.y - first});
            cut[index].y = first;
        }
    }
    // Every other piece is given turned, as a shop would list them.
    std::string items;
    bool turned = false;
    for (const Piece& piece : cut) {
        const Length x = turned ? piece.y : piece.x;
        const Length y = turned ? piece.x : piece.y;
        items += (items.empty() ? "" : ", ") + std::string(R"({"x": )") + std::to_string(x) + R"(, "y": )"
                 + std::to_string(y) + "}";
        turned = !turned;
    }
    // Three bins are on offer, so a result of one bin comes from the search and not from a lack of
    // room.
    return R"({"objective": "bin-packing", "bin_types": [{"x": 120, "y": 80, "copies": 3}], "item_types": [)" + items
           + "]}";
}

TEST(RectangleTreeSearch, FindsThePerfectPackingOfABinCutIntoPieces)
{
    // One generator runs through all five rounds, so each starts from a different state. The
    // standard does not fix how `uniform_int_distribution` maps its draws, so another library may
    // cut other pieces from the same seed; the failure messages therefore print the document.
    std::mt19937 random(7);
    for (int instance_number = 0; instance_number < 5; ++instance_number) {
        const std::string document = guillotine_cut_instance(random, 8);
        const Instance instance = read_instance(document);
        const TreeSearchOutput output = tree_search(instance, silent_parameters());
        // The pieces cover the whole 120 x 80, so one bin is enough only if nothing is wasted.
        EXPECT_EQ(output.solution_pool.best().number_of_bins(), 1) << document;
        EXPECT_EQ(output.solution_pool.best().number_of_items(), 8) << document;
    }
}

TEST(RectangleTreeSearch, RunsSharingOneJobsShareLeaveTheCallerAsItWas)
{
    std::mt19937 random(11);
    const Instance instance = read_instance(guillotine_cut_instance(random, 8));
    TreeSearchParameters parameters = silent_parameters();
    parameters.share_processor_as_one_job = true;
    // On Linux the nice value belongs to each thread, and a thread id given with `PRIO_PROCESS`
    // reads that thread alone. A caller whose nice value had been raised could not usually lower
    // it again without privileges.
    const int nice_before = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    const TreeSearchOutput output = tree_search(instance, parameters);
    // The runs lower their own threads only; the search still finds the packing.
    EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())), nice_before);
    EXPECT_EQ(output.solution_pool.best().number_of_bins(), 1);
    EXPECT_EQ(output.solution_pool.best().number_of_items(), 8);
}

TEST(RectangleTreeSearch, ProvesTheOptimumOfASmallKnapsackBenchmark)
{
    // Without the variable the path is taken from the working directory. If the file cannot be
    // opened, the test is skipped and does not fail.
    const char* source = std::getenv("BRENNHOLT_SOURCE_DIR");
    std::ifstream file(std::filesystem::path(source != nullptr ? source : ".") / ".." / "shared" / "bench-data" / "rect"
                       / "ngcutap01.json");
    if (!file)
        GTEST_SKIP() << "benchmark instances not present";
    InstanceBuilder builder;
    builder.read(file);
    const Instance instance = builder.build();
    const TreeSearchOutput output = tree_search(instance, silent_parameters());
    EXPECT_DOUBLE_EQ(output.solution_pool.best().profit(), 164);
    EXPECT_DOUBLE_EQ(output.knapsack_bound, 164);
}

}  // namespace
}  // namespace packing::rectangle
