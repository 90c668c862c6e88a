#pragma once

#include "rectangle/opttools/parameters.hpp"
#include "rectangle/opttools/report_label.hpp"
#include "rectangle/treesearch/branching_scheme.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

namespace treesearch {

template <NodeScheme Scheme>
class Output;

// Settings every tree search shares: when to stop, how many solutions to keep, and whom to tell
// about a new best solution.
template <NodeScheme Scheme>
class Parameters : public opttools::Parameters {
public:
    // Called on each new best solution, and once more when a search proves its best solution.
    using NewSolutionCallback = std::function<void(const Output<Scheme>&)>;

    int format_width() const override { return 23; }

    void format(std::ostream& os) const override
    {
        opttools::Parameters::format(os);
        const int width = format_width();
        opttools::write_label(os, "Maximum size of the solution pool: ", width);
        os << maximum_size_of_the_solution_pool << std::endl;
        opttools::write_label(os, "Has goal: ", width);
        os << (goal != nullptr ? 1 : 0) << std::endl;
        opttools::write_label(os, "Has cutoff: ", width);
        os << (cutoff != nullptr ? 1 : 0) << std::endl;
    }

    nlohmann::json to_json() const override
    {
        nlohmann::json json = opttools::Parameters::to_json();
        json["MaximumSizeOfTheSolutionPool"] = maximum_size_of_the_solution_pool;
        json["HasGoal"] = goal != nullptr;
        json["HasCutoff"] = cutoff != nullptr;
        return json;
    }

    // Only the low 32 bits count; a size of 0 or less still keeps one node.
    std::int64_t maximum_size_of_the_solution_pool = 1;
    NewSolutionCallback new_solution_callback = [](const Output<Scheme>&) {};
    // Ends the search once the best node is at least as good as this node.
    NodePtr<Scheme> goal;
    // Prunes every node that cannot beat this node.
    NodePtr<Scheme> cutoff;
    // Base path of the search-tree files, one per iteration; empty: none written.
    std::string json_search_tree_path;
};

// The settings both iterative beam searches share besides their node limit: the queue of the
// first pass, how it grows from pass to pass, its maximum, and the dominance history.
template <NodeScheme Scheme>
class BeamParameters : public Parameters<Scheme> {
public:
    // The next queue size is max(Q + 1, Q × growth_factor).
    double growth_factor = 2.0;
    // Queue size of the first pass.
    std::int64_t minimum_size_of_the_queue = 1;
    std::int64_t maximum_size_of_the_queue = 100000000;
    // One dominance history for all depths instead of one per depth.
    bool global_history = false;

    // At most two passes: one with the minimum queue, then one with `queue_size`.
    void limit_to_two_passes(std::int64_t queue_size)
    {
        growth_factor = static_cast<double>(queue_size);
        maximum_size_of_the_queue = queue_size;
    }

protected:
    // The base's lines, the search's node limit, then the queue settings.
    void format_with_node_limit(std::ostream& os, const char* node_limit_label, std::int64_t node_limit) const
    {
        Parameters<Scheme>::format(os);
        const int width = this->format_width();
        opttools::write_label(os, node_limit_label, width);
        os << node_limit << std::endl;
        opttools::write_label(os, "Growth factor: ", width);
        os << growth_factor << std::endl;
        opttools::write_label(os, "Minimum size of the queue: ", width);
        os << minimum_size_of_the_queue << std::endl;
        opttools::write_label(os, "Maximum size of the queue: ", width);
        os << maximum_size_of_the_queue << std::endl;
        opttools::write_label(os, "Global history: ", width);
        os << (global_history ? 1 : 0) << std::endl;
    }

    nlohmann::json json_with_node_limit(const char* node_limit_key, std::int64_t node_limit) const
    {
        nlohmann::json json = Parameters<Scheme>::to_json();
        json[node_limit_key] = node_limit;
        json["GrowthFactor"] = growth_factor;
        json["MinimumSizeOfTheQueue"] = minimum_size_of_the_queue;
        json["MaximumSizeOfTheQueue"] = maximum_size_of_the_queue;
        json["GlobalHistory"] = global_history;
        return json;
    }
};

// Iterative beam search: passes over the tree with a queue of Q nodes per depth, Q growing from
// pass to pass until a pass drops no node for lack of room. A minimum queue size below 1 counts
// as 1.
template <BranchingScheme Scheme>
class IterativeBeamSearch2Parameters : public BeamParameters<Scheme> {
public:
    int format_width() const override { return 37; }

    void format(std::ostream& os) const override
    {
        this->format_with_node_limit(os, "Maximum number of nodes expanded: ", maximum_number_of_nodes_expanded);
    }

    nlohmann::json to_json() const override
    {
        return this->json_with_node_limit("MaximumNumberOfNodesExpanded", maximum_number_of_nodes_expanded);
    }

    // The search stops once more nodes than this were expanded; -1: no limit.
    std::int64_t maximum_number_of_nodes_expanded = -1;
};

}  // namespace treesearch
