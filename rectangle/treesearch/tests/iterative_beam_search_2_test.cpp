#include "rectangle/treesearch/iterative_beam_search_2.hpp"
#include "toy_scheme.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace treesearch {
namespace {

using testing::CandidateToyScheme;
using testing::CostlyToyScheme;
using testing::KeyedToyScheme;
using testing::ToyChild;
using testing::ToyNode;
using testing::ToyScheme;

// The root has `width` children, each with one leaf below: a pass drops no node for lack of
// room only when its queue holds the whole width.
std::vector<ToyChild> fan(const ToyNode& node, int width)
{
    std::vector<ToyChild> children;
    if (node.depth == 0)
        for (int child = 0; child < width; ++child)
            children.push_back({static_cast<double>(child), child, false});
    else if (node.depth == 1)
        children.push_back({node.value + 100, 0, true});
    return children;
}

template <typename Scheme>
struct Run {
    IterativeBeamSearch2Output<Scheme> output;
    std::vector<std::string> progress;  // the comments of the progress lines
    int callbacks = 0;
    int complete_callbacks = 0;
};

template <typename Scheme>
Run<Scheme> run(Scheme& scheme, IterativeBeamSearch2Parameters<Scheme> parameters)
{
    std::ostringstream messages;
    parameters.messages_to_stdout = false;
    parameters.messages_streams = {&messages};
    int callbacks = 0;
    int complete_callbacks = 0;
    parameters.new_solution_callback = [&](const Output<Scheme>& output) {
        ++callbacks;
        if (dynamic_cast<const IterativeBeamSearch2Output<Scheme>&>(output).search_complete)
            ++complete_callbacks;
    };
    IterativeBeamSearch2Output<Scheme> output = iterative_beam_search_2(scheme, parameters);
    // Progress lines end with their comment, "q " and the queue size, in the last 32 columns.
    std::vector<std::string> progress;
    std::istringstream lines(messages.str());
    for (std::string line; std::getline(lines, line);) {
        if (line.size() != 11 + 32 + 32)
            continue;
        const std::string comment = line.substr(line.size() - 32);
        const std::size_t start = comment.find_first_not_of(' ');
        if (start != std::string::npos && comment.compare(start, 2, "q ") == 0)
            progress.push_back(comment.substr(start));
    }
    return {std::move(output), std::move(progress), callbacks, complete_callbacks};
}

std::vector<std::string> comments(const std::vector<int>& sizes)
{
    std::vector<std::string> result;
    for (const int size : sizes)
        result.push_back("q " + std::to_string(size));
    return result;
}

TEST(IterativeBeamSearch2, QueueSizesGrowUntilAPassDropsNothing)
{
    struct Case {
        double growth_factor;
        int width;
        std::vector<int> sizes;  // one progress line per pass
        std::int64_t final_size;  // the size that would have come next
    };
    const std::vector<Case> cases = {
        {2.0, 8, {1, 2, 4, 8}, 16},
        {1.5, 13, {1, 2, 3, 4, 6, 9, 13}, 19},
        {1.0, 3, {1, 2, 3}, 4},
        {0.5, 2, {1, 2}, 3},
    };
    for (const Case& test : cases) {
        ToyScheme scheme([&](const ToyNode& node) { return fan(node, test.width); });
        IterativeBeamSearch2Parameters<ToyScheme> parameters;
        parameters.growth_factor = test.growth_factor;
        const auto result = run(scheme, parameters);
        EXPECT_EQ(result.progress, comments(test.sizes)) << test.growth_factor;
        EXPECT_TRUE(result.output.search_complete);
        EXPECT_EQ(result.output.maximum_size_of_the_queue, test.final_size);
        EXPECT_EQ(result.complete_callbacks, 1);
        EXPECT_EQ(result.output.solution_pool.best()->value, 100 + test.width - 1);
    }
}

TEST(IterativeBeamSearch2, TheMaximumQueueSizeEndsTheSearch)
{
    ToyScheme scheme([](const ToyNode& node) { return fan(node, 10); });
    IterativeBeamSearch2Parameters<ToyScheme> parameters;
    parameters.maximum_size_of_the_queue = 5;
    auto result = run(scheme, parameters);
    EXPECT_EQ(result.progress, comments({1, 2, 4}));
    EXPECT_FALSE(result.output.search_complete);
    EXPECT_EQ(result.output.maximum_size_of_the_queue, 4);

    // A maximum below the minimum: exactly one pass.
    parameters.minimum_size_of_the_queue = 3;
    parameters.maximum_size_of_the_queue = 2;
    result = run(scheme, parameters);
    EXPECT_EQ(result.progress, comments({3}));
    EXPECT_EQ(result.output.maximum_size_of_the_queue, 3);

    // A complete pass whose next size passes the maximum reports the size it used.
    ToyScheme narrow([](const ToyNode& node) { return fan(node, 2); });
    parameters.minimum_size_of_the_queue = 2;
    parameters.maximum_size_of_the_queue = 3;
    const auto complete = run(narrow, parameters);
    EXPECT_TRUE(complete.output.search_complete);
    EXPECT_EQ(complete.output.maximum_size_of_the_queue, 2);

    // A queue of 0 counts as 1.
    parameters.minimum_size_of_the_queue = 0;
    parameters.maximum_size_of_the_queue = 100;
    EXPECT_EQ(run(narrow, parameters).progress, comments({1, 2}));
}

TEST(IterativeBeamSearch2, APrunedRootGivesOneCompletePass)
{
    ToyScheme scheme([](const ToyNode& node) { return fan(node, 4); });
    scheme.prune_root = true;
    const auto result = run(scheme, IterativeBeamSearch2Parameters<ToyScheme>());
    EXPECT_EQ(result.progress, comments({1}));
    EXPECT_TRUE(result.output.search_complete);
    EXPECT_EQ(result.complete_callbacks, 1);
    EXPECT_EQ(result.output.number_of_nodes_expanded, 0);
    EXPECT_EQ(result.output.number_of_nodes_processed, 1);
    EXPECT_EQ(result.output.number_of_nodes_generated, 1);  // the pass's root; the pool's seed is not counted
    EXPECT_EQ(result.output.maximum_size_of_the_queue, 2);
}

TEST(IterativeBeamSearch2, CountsAndTheNodeLimit)
{
    ToyScheme scheme([](const ToyNode& node) { return fan(node, 3); });
    IterativeBeamSearch2Parameters<ToyScheme> parameters;
    parameters.minimum_size_of_the_queue = 3;
    auto result = run(scheme, parameters);
    // One complete pass: the root, three middle nodes, three leaves.
    EXPECT_EQ(result.output.number_of_nodes_generated, 1 + 3 + 3);
    EXPECT_EQ(result.output.number_of_nodes_added, 1 + 3);
    EXPECT_EQ(result.output.number_of_nodes_expanded, 4);
    EXPECT_EQ(result.output.number_of_nodes_processed, 4);
    // The leaves come best first (102, 101, 100): one new best, then the proof of the pass.
    EXPECT_EQ(result.callbacks, 1 + 1);
    EXPECT_EQ(result.complete_callbacks, 1);

    // The limit is tested after the expansion: with 0 exactly the root is expanded.
    parameters.maximum_number_of_nodes_expanded = 0;
    result = run(scheme, parameters);
    EXPECT_EQ(result.output.number_of_nodes_expanded, 1);
    EXPECT_TRUE(result.progress.empty());
    EXPECT_FALSE(result.output.search_complete);
    parameters.maximum_number_of_nodes_expanded = 2;
    EXPECT_EQ(run(scheme, parameters).output.number_of_nodes_expanded, 3);
}

TEST(IterativeBeamSearch2, EndFlagsAndGoalStopBeforeTheFirstExpansion)
{
    ToyScheme scheme([](const ToyNode& node) { return fan(node, 3); });
    IterativeBeamSearch2Parameters<ToyScheme> parameters;
    std::atomic<bool> end = true;
    parameters.timer.add_end_boolean(&end);
    auto result = run(scheme, parameters);
    EXPECT_EQ(result.output.number_of_nodes_expanded, 0);
    EXPECT_TRUE(result.progress.empty());

    // A goal that the seed already matches (it is no better than the seed).
    IterativeBeamSearch2Parameters<ToyScheme> with_goal;
    with_goal.goal = scheme.root();
    result = run(scheme, with_goal);
    EXPECT_EQ(result.output.number_of_nodes_expanded, 0);

    // A goal met on the way stops the search at the next expansion.
    auto goal = std::make_shared<ToyNode>();
    goal->leaf = true;
    goal->value = 100;
    with_goal.goal = goal;
    result = run(scheme, with_goal);
    EXPECT_EQ(result.output.number_of_nodes_expanded, 2);
    EXPECT_GE(result.output.solution_pool.best()->value, 100);
}

TEST(IterativeBeamSearch2, AnEmptyChildIsAnError)
{
    ToyScheme scheme([](const ToyNode& node) { return fan(node, 2); });
    scheme.return_null_child = true;
    try {
        iterative_beam_search_2(scheme, IterativeBeamSearch2Parameters<ToyScheme>());
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "treesearch::iterative_beam_search_2: 'child' must not be 'nullptr'.");
    }
}

TEST(IterativeBeamSearch2, DominatedChildrenAreGeneratedButNotQueued)
{
    // Four middle nodes; keys 0, 0, 1, 1 with values 0, 1, 2, 3: of each key only the larger
    // value stays queued, whether it comes first or second.
    KeyedToyScheme scheme([](const ToyNode& node) {
        if (node.depth == 0)
            return std::vector<ToyChild>{{0, 0, false}, {1, 0, false}, {3, 1, false}, {2, 1, false}};
        if (node.depth == 1)
            return std::vector<ToyChild>{{node.value + 100, 0, true}};
        return std::vector<ToyChild>{};
    });
    IterativeBeamSearch2Parameters<KeyedToyScheme> parameters;
    parameters.minimum_size_of_the_queue = 10;
    auto result = run(scheme, parameters);
    EXPECT_EQ(result.output.number_of_nodes_generated, 1 + 4 + 2);
    // {3,1} arrives before {2,1} and keeps it out; {1,0} replaces {0,0}.
    EXPECT_EQ(result.output.number_of_nodes_added, 1 + 3);
    EXPECT_EQ(result.output.number_of_nodes_expanded, 3);
    EXPECT_EQ(result.output.solution_pool.best()->value, 103);

    // One history for all depths gives the same here.
    parameters.global_history = true;
    result = run(scheme, parameters);
    EXPECT_EQ(result.output.number_of_nodes_expanded, 3);
}

TEST(IterativeBeamSearch2, CandidatesThatTheBoundPrunesAreCountedButNotBuilt)
{
    // Four middle nodes of values 0 to 3, each with a leaf: 0 and 1 are pruned.
    const auto expand = [](const ToyNode& node) { return fan(node, 4); };
    IterativeBeamSearch2Parameters<KeyedToyScheme> parameters;
    parameters.minimum_size_of_the_queue = 4;
    KeyedToyScheme built_first(expand);
    built_first.prune_below = 2;
    const auto reference = run(built_first, parameters);
    EXPECT_EQ(reference.output.number_of_nodes_generated, 1 + 4 + 2);
    EXPECT_EQ(built_first.built, 4 + 2);

    IterativeBeamSearch2Parameters<CandidateToyScheme> candidate_parameters;
    candidate_parameters.minimum_size_of_the_queue = 4;
    CandidateToyScheme screened(expand);
    screened.prune_below = 2;
    const auto result = run(screened, candidate_parameters);
    EXPECT_EQ(result.output.number_of_nodes_generated, reference.output.number_of_nodes_generated);
    EXPECT_EQ(result.output.number_of_nodes_added, reference.output.number_of_nodes_added);
    EXPECT_EQ(result.output.solution_pool.best()->value, 103);
    EXPECT_EQ(screened.built, 2 + 2);

    // The search-tree files show every child: all are built.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "brennholt_ibs2_candidate_test";
    std::filesystem::create_directories(folder);
    candidate_parameters.json_search_tree_path = (folder / "tree").string();
    CandidateToyScheme exported(expand);
    exported.prune_below = 2;
    run(exported, candidate_parameters);
    EXPECT_EQ(exported.built, 4 + 2);
    std::filesystem::remove_all(folder);
}

TEST(IterativeBeamSearch2, TheCostlyBoundIsAskedOnlyOfChildrenAboutToBeQueued)
{
    // Middle nodes of values 3, 2, 1, 0 in this order, each with a leaf, in a queue of 2.
    const auto expand = [](const ToyNode& node) {
        if (node.depth == 0)
            return std::vector<ToyChild>{{3, 3, false}, {2, 2, false}, {1, 1, false}, {0, 0, false}};
        if (node.depth == 1)
            return std::vector<ToyChild>{{node.value + 100, 0, true}};
        return std::vector<ToyChild>{};
    };
    IterativeBeamSearch2Parameters<CostlyToyScheme> parameters;
    parameters.minimum_size_of_the_queue = 2;
    parameters.maximum_size_of_the_queue = 2;

    // 1 and 0 meet a full queue behind its last node: they are dropped unasked; leaves are
    // never queued, so never asked.
    CostlyToyScheme keeps_all(expand);
    auto result = run(keeps_all, parameters);
    EXPECT_EQ(keeps_all.costly_calls, 2);
    EXPECT_EQ(result.output.number_of_nodes_expanded, 3);
    EXPECT_EQ(result.output.solution_pool.best()->value, 103);

    // Pruning 2 leaves room, so 1 and 0 are asked too and pruned: only 3 is queued.
    CostlyToyScheme prunes_below_3(expand);
    prunes_below_3.costly_prune_below = 3;
    result = run(prunes_below_3, parameters);
    EXPECT_EQ(prunes_below_3.costly_calls, 4);
    EXPECT_EQ(result.output.number_of_nodes_added, 1 + 1);
    EXPECT_EQ(result.output.number_of_nodes_expanded, 2);
    EXPECT_EQ(result.output.solution_pool.best()->value, 103);
}

TEST(IterativeBeamSearch2, AFullQueueKeepsTheMostPromisingNodes)
{
    // A child that meets a full queue enters only ahead of its last node, which then leaves.
    KeyedToyScheme scheme([](const ToyNode& node) {
        if (node.depth == 0)
            return std::vector<ToyChild>{{1, 1, false}, {5, 5, false}, {0, 0, false}, {3, 3, false}};
        if (node.depth == 1)
            return std::vector<ToyChild>{{node.value + 100, 0, true}};
        return std::vector<ToyChild>{};
    });
    IterativeBeamSearch2Parameters<KeyedToyScheme> parameters;
    parameters.minimum_size_of_the_queue = 2;
    parameters.maximum_size_of_the_queue = 2;
    const auto result = run(scheme, parameters);
    EXPECT_EQ(result.output.number_of_nodes_added, 1 + 3);  // 1, 5 and 3 entered, 0 did not
    EXPECT_EQ(result.output.number_of_nodes_expanded, 3);  // the root, 5 and 3
    EXPECT_EQ(result.output.solution_pool.best()->value, 105);
    EXPECT_FALSE(result.output.search_complete);
}

TEST(IterativeBeamSearch2, WritesOneSearchTreeFilePerPass)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "brennholt_ibs2_tree_test";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string base = (folder / "tree").string();

    KeyedToyScheme scheme([](const ToyNode& node) { return fan(node, 4); });
    IterativeBeamSearch2Parameters<KeyedToyScheme> parameters;
    parameters.json_search_tree_path = base;
    run(scheme, parameters);
    for (const int size : {1, 2, 4})
        EXPECT_TRUE(std::filesystem::exists(base + "_q_" + std::to_string(size) + ".json")) << size;
    EXPECT_FALSE(std::filesystem::exists(base + "_q_8.json"));

    std::ifstream second(base + "_q_2.json");
    const nlohmann::json document = nlohmann::json::parse(second);
    EXPECT_EQ(document["Init"], "toy");
    // The pool's seed and the first pass used ids 0 to 6; they are null here.
    const nlohmann::json& nodes = document["Nodes"];
    for (int id = 0; id <= 6; ++id)
        EXPECT_TRUE(nodes[static_cast<std::size_t>(id)].is_null()) << id;
    EXPECT_EQ(nodes[7], (nlohmann::json{{"Value", 0.0}}));

    // A scheme without a drawing stores nulls.
    ToyScheme plain([](const ToyNode& node) { return fan(node, 1); });
    IterativeBeamSearch2Parameters<ToyScheme> plain_parameters;
    plain_parameters.json_search_tree_path = base + "_plain";
    run(plain, plain_parameters);
    std::ifstream plain_file(base + "_plain_q_1.json");
    const nlohmann::json plain_document = nlohmann::json::parse(plain_file);
    EXPECT_TRUE(plain_document["Init"].is_null());

    parameters.json_search_tree_path = (folder / "missing" / "tree").string();
    try {
        iterative_beam_search_2(scheme, parameters);
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "Unable to open file \"" + parameters.json_search_tree_path + "\".");
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace treesearch
