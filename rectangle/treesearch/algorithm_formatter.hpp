#pragma once

#include "rectangle/opttools/compose_stream.hpp"
#include "rectangle/treesearch/branching_scheme.hpp"
#include "rectangle/treesearch/output.hpp"
#include "rectangle/treesearch/parameters.hpp"

#include <iomanip>
#include <iostream>
#include <memory>
#include <string>

namespace treesearch {

// Where a tree search reports: the banner, the progress table and the final statistics on the
// parameters' message stream (nothing at verbosity level 0), and the new best nodes into the
// output's pool and JSON document. Runs on the search's own thread only.
template <NodeScheme Scheme>
class AlgorithmFormatter {
public:
    AlgorithmFormatter(const Scheme& scheme, const Parameters<Scheme>& parameters, Output<Scheme>& output)
        : scheme_(scheme), parameters_(parameters), output_(output), os_(parameters.create_stream())
    {
    }
    AlgorithmFormatter(const AlgorithmFormatter&) = delete;
    AlgorithmFormatter& operator=(const AlgorithmFormatter&) = delete;

    void start(const std::string& algorithm_name)
    {
        output_.json["Parameters"] = parameters_.to_json();
        if (parameters_.verbosity_level == 0)
            return;
        std::ostream& os = *os_;
        os << "======================================" << std::endl
           << "           TreeSearchEngine           " << std::endl
           << "======================================" << std::endl
           << std::endl
           << "Algorithm" << std::endl
           << "---------" << std::endl
           << algorithm_name << std::endl
           << std::endl
           << "Parameters" << std::endl
           << "----------" << std::endl;
        parameters_.format(os);
    }

    // The table's columns stay right-aligned for the progress lines.
    void print_header()
    {
        if (parameters_.verbosity_level == 0)
            return;
        std::ostream& os = *os_;
        os << std::right << std::endl;
        os << std::setw(11) << "Time" << std::setw(32) << "Value" << std::setw(32) << "Comment" << std::endl;
        os << std::setw(11) << "----" << std::setw(32) << "-----" << std::setw(32) << "-------" << std::endl;
    }

    // Offers the node to the pool; a new best is recorded in the JSON document and passed to
    // the callback. Prints nothing and leaves the time alone.
    void update_solution(const NodePtr<Scheme>& node)
    {
        if (output_.solution_pool.add(node) != 2)
            return;
        output_.json["IntermediaryOutputs"].push_back(output_.to_json());
        parameters_.new_solution_callback(output_);
    }

    // One progress line with the best value; sets the output's time even when silent.
    void print(const std::string& comment)
    {
        output_.time = parameters_.timer.elapsed_time();
        if (parameters_.verbosity_level == 0)
            return;
        std::ostream& os = *os_;
        os << std::setw(11) << std::fixed << std::setprecision(3) << output_.time;
        os.unsetf(std::ios_base::floatfield);
        os.precision(std::cout.precision());
        os << std::setw(32) << value_text(scheme_, output_.solution_pool.best()) << std::setw(32) << comment
           << std::endl;
    }

    void end()
    {
        output_.time = parameters_.timer.elapsed_time();
        output_.json["Output"] = output_.to_json();
        if (parameters_.verbosity_level == 0)
            return;
        std::ostream& os = *os_;
        os << std::endl << "Final statistics" << std::endl << "----------------" << std::endl;
        output_.format(os);
    }

private:
    const Scheme& scheme_;
    const Parameters<Scheme>& parameters_;
    Output<Scheme>& output_;
    std::unique_ptr<opttools::ComposeStream> os_;
};

}  // namespace treesearch
