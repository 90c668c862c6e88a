#pragma once

#include "rectangle/treesearch/algorithm_formatter.hpp"
#include "rectangle/treesearch/branching_scheme.hpp"
#include "rectangle/treesearch/detail/depth_queue.hpp"
#include "rectangle/treesearch/detail/queue_size.hpp"
#include "rectangle/treesearch/output.hpp"
#include "rectangle/treesearch/parameters.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

namespace treesearch {
namespace detail {

// The search-tree document of one pass: the nodes by id and the instance drawing.
template <BranchingScheme Scheme>
class SearchTreeExport {
public:
    SearchTreeExport(Scheme& scheme, const std::string& path) : scheme_(scheme), path_(path) {}

    bool enabled() const { return !path_.empty(); }

    void reset() { document_ = nullptr; }

    void add(const NodePtr<Scheme>& node)
    {
        if (!enabled())
            return;
        auto& entry = document_["Nodes"][static_cast<std::size_t>(node->id)];
        if constexpr (HasTreeExport<Scheme>)
            entry = scheme_.node_to_json(node);
        else
            entry = nullptr;
    }

    // One file per pass, named after its queue size.
    void write(std::int64_t queue_size)
    {
        if (!enabled())
            return;
        if constexpr (HasTreeExport<Scheme>)
            document_["Init"] = scheme_.instance_to_json();
        else
            document_["Init"] = nullptr;
        std::ofstream file(path_ + "_q_" + std::to_string(queue_size) + ".json", std::ios::trunc);
        if (!file)
            throw std::runtime_error("Unable to open file \"" + path_ + "\".");
        file << document_.dump(4) << std::endl;
    }

private:
    Scheme& scheme_;
    const std::string& path_;
    nlohmann::json document_;
};

}  // namespace detail

// Explores the scheme's tree one depth at a time, keeping at most Q nodes per depth, and repeats
// with a growing Q until a pass drops no node for lack of room (the search is then complete),
// Q would pass its maximum, or an end condition holds (end flags, time, goal, node limit). Every
// child that beats the pool's worst node is offered to the pool, so the best node found is
// always in the output and reaches the callback. Runs on the calling thread; the scheme serves
// this search only while it runs.
template <BranchingScheme Scheme>
IterativeBeamSearch2Output<Scheme> iterative_beam_search_2(Scheme& scheme,
                                                           const IterativeBeamSearch2Parameters<Scheme>& parameters)
{
    IterativeBeamSearch2Output<Scheme> output(scheme, parameters.maximum_size_of_the_solution_pool);
    AlgorithmFormatter<Scheme> formatter(scheme, parameters, output);
    formatter.start("Iterative beam search 2");
    formatter.print_header();

    detail::BeamQueues<Scheme> queues(scheme, parameters.global_history);
    detail::SearchTreeExport<Scheme> tree(scheme, parameters.json_search_tree_path);
    const auto& pool = output.solution_pool;
    // With a queue of 0 the capacity test would have no last node to compare with.
    std::int64_t queue_size = std::max<std::int64_t>(1, parameters.minimum_size_of_the_queue);
    output.maximum_size_of_the_queue = queue_size;
    bool stop = false;

    for (;;) {
        tree.reset();
        bool complete = true;
        const NodePtr<Scheme> root = scheme.root();
        tree.add(root);
        ++output.number_of_nodes_generated;
        queues.current().insert(root);
        ++output.number_of_nodes_added;

        for (;;) {
            while (!queues.current().empty()) {
                const NodePtr<Scheme> node = queues.take_first();
                ++output.number_of_nodes_processed;
                if (scheme.bound(node, pool.worst()))
                    continue;
                if (parameters.cutoff != nullptr && scheme.bound(node, parameters.cutoff))
                    continue;
                if (parameters.timer.needs_to_end()
                    || (parameters.goal != nullptr && !scheme.better(parameters.goal, pool.best()))) {
                    stop = true;
                    break;
                }

                const auto handle_child = [&](const NodePtr<Scheme>& child) {
                    if (child == nullptr)
                        throw std::runtime_error("treesearch::iterative_beam_search_2: 'child' must not be 'nullptr'.");
                    ++output.number_of_nodes_generated;
                    if (scheme.better(child, pool.worst()))
                        formatter.update_solution(child);
                    tree.add(child);
                    if (scheme.leaf(child))
                        return;
                    if (scheme.bound(child, pool.worst())
                        || (parameters.cutoff != nullptr && scheme.bound(child, parameters.cutoff)))
                        return;
                    auto& next = queues.next();
                    if (static_cast<std::int64_t>(next.size()) >= queue_size) {
                        complete = false;
                        if (!scheme(child, *next.rbegin()))
                            return;
                    }
                    if constexpr (HasCostlyBound<Scheme>) {
                        if (scheme.costly_bound(child, pool.worst()))
                            return;
                    }
                    if (queues.add_to_next(child))
                        ++output.number_of_nodes_added;
                    if (static_cast<std::int64_t>(next.size()) > queue_size)
                        queues.drop_last_of_next();
                };
                ++output.number_of_nodes_expanded;
                if constexpr (HasChildByCandidate<Scheme>) {
                    for (const auto& candidate : scheme.insertions(node)) {
                        // A child that is surely pruned, and so never enters the pool or a
                        // queue, is not built; the search-tree files still get every child.
                        if constexpr (HasCandidateBound<Scheme>) {
                            if (!tree.enabled() && scheme.bound(node, candidate, pool.worst())) {
                                ++output.number_of_nodes_generated;
                                continue;
                            }
                        }
                        // A child that would only be turned away by the full queue is not
                        // built either; the pass still counts as having dropped a node.
                        if constexpr (HasCandidateOrder<Scheme>) {
                            const auto& next = queues.next();
                            if (!tree.enabled() && static_cast<std::int64_t>(next.size()) >= queue_size
                                && scheme.dropped(node, candidate, pool.worst(), *next.rbegin())) {
                                ++output.number_of_nodes_generated;
                                complete = false;
                                continue;
                            }
                        }
                        handle_child(scheme.child(node, candidate));
                    }
                } else {
                    for (const NodePtr<Scheme>& child : scheme.children(node))
                        handle_child(child);
                }

                if (parameters.maximum_number_of_nodes_expanded != -1
                    && output.number_of_nodes_expanded > parameters.maximum_number_of_nodes_expanded) {
                    stop = true;
                    break;
                }
            }
            if (stop)
                break;
            queues.advance_depth();
            if (queues.current().empty())
                break;
        }

        tree.write(queue_size);
        if (stop)
            break;
        queues.clear();
        if (!detail::start_next_pass(output, parameters, formatter, queue_size, complete))
            break;
    }

    formatter.end();
    return output;
}

}  // namespace treesearch
