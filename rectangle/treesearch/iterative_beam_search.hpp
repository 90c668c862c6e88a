#pragma once

#include "rectangle/opttools/report_label.hpp"
#include "rectangle/treesearch/algorithm_formatter.hpp"
#include "rectangle/treesearch/branching_scheme.hpp"
#include "rectangle/treesearch/detail/depth_queue.hpp"
#include "rectangle/treesearch/detail/queue_size.hpp"
#include "rectangle/treesearch/output.hpp"
#include "rectangle/treesearch/parameters.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <ostream>
#include <string>

namespace treesearch {

// Iterative beam search over a scheme that hands out children one by one: passes with Q nodes
// per depth and at most Q children drawn per expanded node, Q growing from pass to pass. With
// a minimum queue size of 0 the first pass expands nothing.
template <NodeScheme Scheme>
class IterativeBeamSearchParameters : public BeamParameters<Scheme> {
public:
    int format_width() const override { return 36; }

    void format(std::ostream& os) const override
    {
        this->format_with_node_limit(os, "Maximum number of nodes: ", maximum_number_of_nodes);
    }

    nlohmann::json to_json() const override
    {
        return this->json_with_node_limit("MaximumNumberOfNodes", maximum_number_of_nodes);
    }

    // The search stops once more children than this were generated; -1: no limit.
    std::int64_t maximum_number_of_nodes = -1;
};

template <NodeScheme Scheme>
class IterativeBeamSearchOutput : public Output<Scheme> {
public:
    using Output<Scheme>::Output;

    nlohmann::json to_json() const override
    {
        nlohmann::json object = Output<Scheme>::to_json();
        object["NumberOfNodes"] = number_of_nodes;
        object["MaximumSizeOfTheQueue"] = maximum_size_of_the_queue;
        return object;
    }

    int format_width() const override { return 28; }

    void format(std::ostream& os) const override
    {
        Output<Scheme>::format(os);
        const int width = format_width();
        opttools::write_label(os, "Number of nodes: ", width);
        os << number_of_nodes << std::endl;
        opttools::write_label(os, "Maximum size of the queue: ", width);
        os << maximum_size_of_the_queue << std::endl;
    }

    // Children generated over all passes.
    std::int64_t number_of_nodes = 0;
    // The queue size Q of the current pass; after a complete pass, the size that would come next.
    std::int64_t maximum_size_of_the_queue = 0;
    // A pass finished without truncating anything: every expanded node gave all its children
    // and no child met a full queue. Set just before the last call of the callback.
    bool search_complete = false;
};

// Explores the scheme's tree one depth at a time, keeping at most Q nodes per depth and drawing
// at most Q children from each expanded node, and repeats with a growing Q until a pass
// truncates nothing (the best node is then proven), Q would pass its maximum, or an end
// condition holds (end flags, time, goal, node limit). Every child that beats the pool's worst
// node is offered to the pool. Runs on the calling thread; the scheme serves this search only.
template <NextChildScheme Scheme>
IterativeBeamSearchOutput<Scheme> iterative_beam_search(Scheme& scheme,
                                                        const IterativeBeamSearchParameters<Scheme>& parameters)
{
    IterativeBeamSearchOutput<Scheme> output(scheme, parameters.maximum_size_of_the_solution_pool);
    AlgorithmFormatter<Scheme> formatter(scheme, parameters, output);
    formatter.start("Iterative beam search");
    formatter.print_header();

    detail::BeamQueues<Scheme> queues(scheme, parameters.global_history);
    const auto& pool = output.solution_pool;
    std::int64_t queue_size = parameters.minimum_size_of_the_queue;
    output.maximum_size_of_the_queue = queue_size;
    bool stop = false;
    const auto goal_reached = [&]() {
        return parameters.goal != nullptr && !scheme.better(parameters.goal, pool.best());
    };
    const auto pruned = [&](const NodePtr<Scheme>& node) {
        return scheme.bound(node, pool.worst())
               || (parameters.cutoff != nullptr && scheme.bound(node, parameters.cutoff));
    };

    for (;;) {
        bool complete = true;
        queues.current().insert(scheme.root());

        for (;;) {
            while (!queues.current().empty()) {
                const NodePtr<Scheme> node = queues.take_first();
                if (pruned(node))
                    continue;
                if (parameters.timer.needs_to_end() || goal_reached()) {
                    formatter.end();
                    return output;
                }

                bool exhausted = false;
                for (std::int64_t drawn = 0; drawn < queue_size;) {
                    if (scheme.children_exhausted(node)) {
                        exhausted = true;
                        break;
                    }
                    const NodePtr<Scheme> child = scheme.next_child(node);
                    ++drawn;
                    if (child == nullptr)
                        continue;
                    ++output.number_of_nodes;
                    if (parameters.timer.needs_to_end()
                        || (parameters.maximum_number_of_nodes != -1
                            && output.number_of_nodes > parameters.maximum_number_of_nodes)
                        || goal_reached()) {
                        stop = true;
                        break;
                    }
                    if (scheme.better(child, pool.worst()))
                        formatter.update_solution(child);
                    if (scheme.leaf(child) || pruned(child))
                        continue;

                    auto& next = queues.next();
                    if (static_cast<std::int64_t>(next.size()) >= queue_size) {
                        complete = false;
                        if (!scheme(child, *next.rbegin()))
                            continue;
                    }
                    queues.add_to_next(child);
                    if (static_cast<std::int64_t>(next.size()) > queue_size)
                        queues.drop_last_of_next();
                }
                if (!exhausted)
                    complete = false;
            }
            if (stop) {
                formatter.end();
                return output;
            }
            queues.advance_depth();
            if (queues.current().empty())
                break;
        }

        // End of a pass.
        queues.clear();
        if (!detail::start_next_pass(output, parameters, formatter, queue_size, complete))
            break;
    }

    formatter.end();
    return output;
}

}  // namespace treesearch
