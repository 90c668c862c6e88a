#pragma once

#include "rectangle/opttools/report_label.hpp"
#include "rectangle/treesearch/branching_scheme.hpp"
#include "rectangle/treesearch/solution_pool.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>

namespace treesearch {

// The scheme's value of a node as the reports print it: default stream formatting (six digits
// for a double, every digit for an integer).
template <NodeScheme Scheme>
std::string value_text(const Scheme& scheme, const NodePtr<Scheme>& node)
{
    std::ostringstream text;
    text << scheme.node_value(node);
    return text.str();
}

// What a tree search returns: its solution pool, and a JSON document of its parameters, its
// intermediary outputs and its final output.
template <NodeScheme Scheme>
class Output {
public:
    Output(Scheme& scheme, std::int64_t maximum_size_of_the_solution_pool)
        : solution_pool(scheme, maximum_size_of_the_solution_pool)
    {
    }
    Output(const Output&) = default;
    Output(Output&&) = default;
    Output& operator=(const Output&) = default;
    Output& operator=(Output&&) = default;
    virtual ~Output() = default;

    virtual nlohmann::json to_json() const
    {
        return nlohmann::json{{"Value", value_text(solution_pool.scheme(), solution_pool.best())}, {"Time", time}};
    }

    virtual int format_width() const { return 30; }

    virtual void format(std::ostream& os) const
    {
        const int width = format_width();
        opttools::write_label(os, "Value: ", width);
        os << value_text(solution_pool.scheme(), solution_pool.best()) << std::endl;
        opttools::write_label(os, "Time: ", width);
        os << time << std::endl;
    }

    nlohmann::json json;
    SolutionPool<Scheme> solution_pool;
    double time = 0;  // seconds, at the last progress line or at the end
};

template <BranchingScheme Scheme>
class IterativeBeamSearch2Output : public Output<Scheme> {
public:
    using Output<Scheme>::Output;

    nlohmann::json to_json() const override
    {
        nlohmann::json object = Output<Scheme>::to_json();
        object["NumberOfNodesGenerated"] = number_of_nodes_generated;
        object["NumberOfNodesAdded"] = number_of_nodes_added;
        object["NumberOfNodesProcessed"] = number_of_nodes_processed;
        object["NumberOfNodesExpanded"] = number_of_nodes_expanded;
        object["MaximumSizeOfTheQueue"] = maximum_size_of_the_queue;
        return object;
    }

    int format_width() const override { return 37; }

    void format(std::ostream& os) const override
    {
        Output<Scheme>::format(os);
        const int width = format_width();
        opttools::write_label(os, "Number of nodes generated: ", width);
        os << number_of_nodes_generated << std::endl;
        opttools::write_label(os, "Number of nodes added: ", width);
        os << number_of_nodes_added << std::endl;
        opttools::write_label(os, "Number of nodes processed: ", width);
        os << number_of_nodes_processed << std::endl;
        opttools::write_label(os, "Number of nodes expanded: ", width);
        os << number_of_nodes_expanded << std::endl;
        opttools::write_label(os, "Maximum size of the queue: ", width);
        os << maximum_size_of_the_queue << std::endl;
    }

    // Roots of every pass plus every child.
    std::int64_t number_of_nodes_generated = 0;
    // Roots plus the children that entered a queue.
    std::int64_t number_of_nodes_added = 0;
    // Nodes taken out of a queue, pruned ones included.
    std::int64_t number_of_nodes_processed = 0;
    // Nodes whose children were generated.
    std::int64_t number_of_nodes_expanded = 0;
    // The queue size Q of the current pass; after a complete pass, the size that would come next.
    std::int64_t maximum_size_of_the_queue = 0;
    // A pass finished without dropping any node for lack of room.
    bool search_complete = false;
};

}  // namespace treesearch
