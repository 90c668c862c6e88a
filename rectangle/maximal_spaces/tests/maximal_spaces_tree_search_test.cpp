/*
 * Runs the maximal-spaces tree search end to end on generated or hand-sized instances and checks
 * what comes out. The helpers build an instance and a parameter set, and a separate geometric
 * check recomputes overlap, bin limits and profit from the instance, so it does not rely on the
 * search's own bookkeeping. The tests enter at three levels: the tree search function, the
 * iterative beam search driven directly with a scheme, and the optimiser that picks an algorithm
 * by itself. Random instances are checked by properties, hand-sized ones by exact values.
 */
#include "rectangle/optimizer/algorithm_wrappers.hpp"
#include "rectangle/instance/instance_builder.hpp"
#include "rectangle/maximal_spaces/maximal_spaces_branching_scheme.hpp"
#include "rectangle/maximal_spaces/maximal_spaces_tree_search.hpp"
#include "rectangle/optimizer/optimize.hpp"
#include "rectangle/treesearch/iterative_beam_search.hpp"
#include "rectangle/tests/test_support.hpp"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace packing::rectangle {
namespace {

using Scheme = BranchingSchemeMaximalSpaces;

// Filled by position in the tests, so the field order matters: profit comes before the orientation
// flag. Items may be rotated unless a spec ends in true.
struct ItemSpec {
    Length x;
    Length y;
    ItemCount copies;
    Profit profit;
    bool oriented = false;
};

Instance instance_of(Objective objective, Length bin_x, Length bin_y, BinCount bin_copies,
                     const std::vector<ItemSpec>& items)
{
    InstanceBuilder builder;
    builder.set_objective(objective);
    builder.add_bin_type(bin_x, bin_y);
    // Bin type 0 is the only one, so this count is the whole supply of bins.
    builder.set_bin_type_copies(0, bin_copies);
    for (const ItemSpec& item : items) {
        const ItemTypeId id = builder.add_item_type(item.x, item.y, item.oriented);
        builder.set_item_type_copies(id, item.copies);
        builder.set_item_type_profit(id, item.profit);
    }
    return builder.build();
}

// Small items in a much larger bin, the case the optimiser gives to the maximal-spaces search.
Instance small_items_knapsack(std::uint32_t seed, BinCount bin_copies = 1)
{
    // The seed makes an instance repeatable within one standard library. The distributions may
    // draw other values in another library, so tests on these instances must not expect exact
    // profits.
    std::mt19937 random(seed);
    std::uniform_int_distribution<Length> side(8, 30);
    std::uniform_int_distribution<ItemCount> copies(1, 4);
    std::vector<ItemSpec> items;
    for (int i = 0; i < 8; ++i) {
        // Both sides are drawn in statements of their own because the profit below needs them
        // again.
        const Length x = side(random);
        const Length y = side(random);
        // The profit is the area plus 8 to 30, so a 10 × 20 item is worth 208 to 230. Items 0, 3
        // and 6 keep their orientation, the other five may rotate. Even eight types of four 30 ×
        // 30 copies cover 28800 of the bin's 30000, so area alone never rules out packing
        // everything.
        items.push_back({x, y, copies(random), static_cast<Profit>(x * y + side(random)), i % 3 == 0});
    }
    return instance_of(Objective::Knapsack, 200, 150, bin_copies, items);
}

// Items inside their bin, apart from each other; profit and counts as the solution says.
void expect_valid_packing(const Instance& instance, const Solution& solution)
{
    // Each bin position adds its items once, with no factor for a repeated bin, so the sum matches
    // solutions that use each of their bins once.
    Profit profit = 0;
    for (BinPos bin_pos = 0; bin_pos < solution.number_of_different_bins(); ++bin_pos) {
        const SolutionBin& bin = solution.bin(bin_pos);
        const Rectangle& size = instance.bin_type(bin.bin_type_id).rect;
        for (std::size_t i = 0; i < bin.items.size(); ++i) {
            const SolutionItem& item = bin.items[i];
            const Rectangle& rect = instance.item_type(item.item_type_id).rect;
            // A rotated item swaps its sides: an 8 × 20 item then takes 20 across and 8 up.
            const Length lx = item.rotate ? rect.y : rect.x;
            const Length ly = item.rotate ? rect.x : rect.y;
            EXPECT_GE(item.bl_corner.x, 0);
            EXPECT_GE(item.bl_corner.y, 0);
            EXPECT_LE(item.bl_corner.x + lx, size.x);
            EXPECT_LE(item.bl_corner.y + ly, size.y);
            // Comparing only with earlier items visits each pair once.
            for (std::size_t j = 0; j < i; ++j) {
                const SolutionItem& other = bin.items[j];
                const Rectangle& other_rect = instance.item_type(other.item_type_id).rect;
                const Length other_lx = other.rotate ? other_rect.y : other_rect.x;
                const Length other_ly = other.rotate ? other_rect.x : other_rect.y;
                // Two rectangles are apart when one ends before the other starts on at least one
                // axis. Equality counts as apart, so items may touch: one covering x from 0 to 5
                // and another starting at 5 pass.
                EXPECT_TRUE(item.bl_corner.x + lx <= other.bl_corner.x || other.bl_corner.x + other_lx <= item.bl_corner.x
                            || item.bl_corner.y + ly <= other.bl_corner.y
                            || other.bl_corner.y + other_ly <= item.bl_corner.y)
                    << "items " << i << " and " << j << " overlap";
            }
            profit += instance.item_type(item.item_type_id).profit;
        }
    }
    EXPECT_DOUBLE_EQ(profit, solution.profit());
}

// Every mode gets the same queue size, so results can be compared across modes. The callback keeps
// the pointer to `comments`, so that vector must outlive the search.
TreeSearchMaximalSpacesParameters parameters_of(OptimizationMode mode, std::vector<std::string>* comments = nullptr)
{
    TreeSearchMaximalSpacesParameters parameters;
    parameters.verbosity_level = 0;
    parameters.timer.time_limit = 30;
    parameters.optimization_mode = mode;
    parameters.queue_size = 4;
    if (comments != nullptr)
        parameters.new_solution_callback = [comments](const Output& output) {
            // Records the comment of the best solution at the time of the call, which shows that
            // the callback ran and with what.
            comments->push_back(output.solution_pool.best_comment());
        };
    return parameters;
}

TEST(MaximalSpacesTreeSearch, PacksOneBinOfTheFirstBinsType)
{
    // Three bins: the search still fills one of them.
    const Instance instance = small_items_knapsack(7, 3);
    std::vector<std::string> comments;
    const TreeSearchMaximalSpacesOutput output =
        tree_search_maximal_spaces(instance, parameters_of(OptimizationMode::NotAnytimeSequential, &comments));
    const Solution& solution = output.solution_pool.best();
    EXPECT_EQ(solution.number_of_bins(), 1);
    EXPECT_GT(solution.number_of_items(), 0);
    EXPECT_TRUE(solution.feasible());
    expect_valid_packing(instance, solution);
    ASSERT_FALSE(comments.empty());
    // With start position 0, rfind can match only at index 0, so this is a prefix test.
    EXPECT_EQ(output.solution_pool.best_comment().rfind("n ", 0), 0U) << output.solution_pool.best_comment();
}

TEST(MaximalSpacesTreeSearch, ModesAgreeAndAreValid)
{
    const Instance instance = small_items_knapsack(11);
    // Copied by value, since the output that owns the pool is gone at the end of this statement.
    const Solution sequential =
        tree_search_maximal_spaces(instance, parameters_of(OptimizationMode::NotAnytimeSequential))
            .solution_pool.best();
    const TreeSearchMaximalSpacesOutput deterministic =
        tree_search_maximal_spaces(instance, parameters_of(OptimizationMode::NotAnytimeDeterministic));
    const TreeSearchMaximalSpacesOutput threaded =
        tree_search_maximal_spaces(instance, parameters_of(OptimizationMode::NotAnytime));
    expect_valid_packing(instance, sequential);
    // Only profits are compared, because different packings can earn the same. The geometry is
    // checked for the sequential result alone.
    EXPECT_DOUBLE_EQ(deterministic.solution_pool.best().profit(), sequential.profit());
    EXPECT_DOUBLE_EQ(threaded.solution_pool.best().profit(), sequential.profit());
    EXPECT_EQ(deterministic.solution_pool.best_comment().rfind("n ", 0), 0U);
}

TEST(MaximalSpacesTreeSearch, AnExhaustedTreeProvesItsBest)
{
    // Everything fits: the best completion packs every item and the search proves it.
    const Instance all_fit =
        instance_of(Objective::Knapsack, 10, 10, 1, {{5, 5, 2, 3, true}, {5, 10, 1, 4, true}});
    const TreeSearchMaximalSpacesOutput full = tree_search_maximal_spaces(all_fit, parameters_of(OptimizationMode::Anytime));
    EXPECT_EQ(full.solution_pool.best().number_of_items(), 3);
    // The two 5 × 5 copies stack into a 5 × 10 column beside the third item and fill the bin. The
    // profit is 2 × 3 + 4 = 10, and the bound has to come down to exactly that.
    EXPECT_DOUBLE_EQ(full.knapsack_bound, 10);

    // Without any block the root is a leaf: nothing packed, and the bound 0.
    const Instance nothing_fits = instance_of(Objective::Knapsack, 10, 10, 1, {{11, 3, 2, 5, true}});
    const TreeSearchMaximalSpacesOutput empty =
        tree_search_maximal_spaces(nothing_fits, parameters_of(OptimizationMode::Anytime));
    EXPECT_EQ(empty.solution_pool.best().number_of_items(), 0);
    EXPECT_DOUBLE_EQ(empty.knapsack_bound, 0);
    // An empty packing is still a valid knapsack solution, so proving that nothing fits must not
    // be reported as infeasibility.
    EXPECT_FALSE(empty.is_proven_infeasible);

    // A feasibility instance whose items cannot all be packed is proved infeasible.
    const Instance too_many = instance_of(Objective::Feasibility, 10, 10, 1, {{6, 6, 2, 1, true}});
    // Two 6 × 6 items need 12 along one axis of a 10 × 10 bin, although their area of 72 would
    // fit.
    EXPECT_TRUE(tree_search_maximal_spaces(too_many, parameters_of(OptimizationMode::Anytime)).is_proven_infeasible);
}

TEST(MaximalSpacesTreeSearch, OtherObjectivesAreRefused)
{
    const Instance instance = instance_of(Objective::BinPacking, 10, 10, 2, {{5, 5, 2, 1}});
    // The refusal must reach the caller of the search as a std::logic_error. Only the text after
    // the function signature is compared.
    const std::string message = testing::message_of<std::logic_error>(
        [&]() { tree_search_maximal_spaces(instance, parameters_of(OptimizationMode::NotAnytime)); });
    EXPECT_EQ(testing::text_after_signature(message),
              ": Branching scheme 'rectangle::BranchingSchemeMaximalSpaces' does not support objective 'BinPacking'.");
}

TEST(MaximalSpacesIterativeBeamSearch, QueueSizesNodeLimitAndCompleteness)
{
    const Instance instance = small_items_knapsack(3);
    const std::vector<BlockList> blocks = compute_blocks(instance, 10000);
    const UsableLengths usable_lengths = compute_usable_lengths(instance);

    // No node allowed: the first child generated ends the search, the root stays the best.
    {
        // Each scope builds its own scheme, so no state of one search reaches the next.
        Scheme scheme(instance, blocks, usable_lengths, Scheme::Weights{});
        treesearch::IterativeBeamSearchParameters<Scheme> parameters;
        parameters.verbosity_level = 0;
        parameters.maximum_number_of_nodes = 0;
        const auto output = treesearch::iterative_beam_search(scheme, parameters);
        // The child that breaks the limit is itself counted, hence 1 and not 0.
        EXPECT_EQ(output.number_of_nodes, 1);
        EXPECT_EQ(output.solution_pool.best()->number_of_blocks, 0);
        EXPECT_FALSE(output.search_complete);
    }
    // A first pass of queue 0 expands nothing and prints "q 0"; then Q runs 1, 2, 4.
    {
        Scheme scheme(instance, blocks, usable_lengths, Scheme::Weights{});
        treesearch::IterativeBeamSearchParameters<Scheme> parameters;
        std::ostringstream messages;
        parameters.verbosity_level = 1;
        parameters.messages_to_stdout = false;
        // The log goes to a local stream instead of standard output so that the passes can be read
        // back from it.
        parameters.messages_streams = {&messages};
        parameters.minimum_size_of_the_queue = 0;
        parameters.maximum_size_of_the_queue = 4;
        const auto output = treesearch::iterative_beam_search(scheme, parameters);
        const std::string text = messages.str();
        EXPECT_NE(text.find("Iterative beam search"), std::string::npos);
        // The newline closes the number: without it, " q 1" would also match a pass of size 16.
        for (const char* pass : {" q 0\n", " q 1\n", " q 2\n", " q 4\n"})
            EXPECT_NE(text.find(pass), std::string::npos) << pass;
        // Doubling 4 would give 8, which is over the maximum set above.
        EXPECT_EQ(text.find(" q 8\n"), std::string::npos);
        EXPECT_GT(output.solution_pool.best()->guide, 0);
        // The final size is fixed only when the maximum ended the search. A completed search may
        // report another one.
        if (!output.search_complete) {
            EXPECT_EQ(output.maximum_size_of_the_queue, 4);
        }
    }
    // A tree small enough to explore: the search ends complete, with the next size reported.
    {
        const Instance tiny = instance_of(Objective::Knapsack, 10, 10, 1, {{5, 5, 1, 3, true}, {5, 10, 1, 4, true}});
        const std::vector<BlockList> tiny_blocks = compute_blocks(tiny, 10000);
        const UsableLengths tiny_lengths = compute_usable_lengths(tiny);
        Scheme scheme(tiny, tiny_blocks, tiny_lengths, Scheme::Weights{});
        treesearch::IterativeBeamSearchParameters<Scheme> parameters;
        parameters.verbosity_level = 0;
        parameters.global_history = true;
        int calls = 0;
        parameters.new_solution_callback = [&calls](const treesearch::Output<Scheme>&) { ++calls; };
        const auto output = treesearch::iterative_beam_search(scheme, parameters);
        EXPECT_TRUE(output.search_complete);
        EXPECT_GE(calls, 2);  // the new best, and the proof
        // Both items fit together, so the best guide is the whole profit, 3 + 4.
        EXPECT_DOUBLE_EQ(output.solution_pool.best()->guide, 7);
        EXPECT_GT(output.maximum_size_of_the_queue, 1);
    }
}

TEST(MaximalSpacesTreeSearch, TheOptimiserRunsItOnASingleBinOfSmallItems)
{
    const Instance instance = small_items_knapsack(5);
    OptimizeParameters parameters;
    parameters.verbosity_level = 0;
    parameters.timer.time_limit = 2;
    const Output output = optimize(instance, parameters);
    const Solution& solution = output.solution_pool.best();
    // The optimiser is not told which algorithm to use. The label in front of the search's own "n
    // " comment shows that this one supplied the best solution.
    EXPECT_EQ(output.solution_pool.best_comment().rfind("TSMS n ", 0), 0U) << output.solution_pool.best_comment();
    EXPECT_TRUE(solution.feasible());
    expect_valid_packing(instance, solution);
    // An inequality, because the two-second limit may end the run before the bound meets the
    // profit.
    EXPECT_GE(output.knapsack_bound, solution.profit());
}

}  // namespace
}  // namespace packing::rectangle
