#pragma once

#include "rectangle/columngeneration/model.hpp"
#include "rectangle/columngeneration/output.hpp"
#include "rectangle/columngeneration/parameters.hpp"
#include "rectangle/opttools/compose_stream.hpp"

#include <cstdint>
#include <memory>
#include <string>

namespace columngeneration {

// Where column generation and the searches over it report: the banner, the progress tables and
// the final statistics on the parameters' message stream (nothing at verbosity level 0), and
// the new solutions and bounds into the output and its JSON document. Lives for one run.
class AlgorithmFormatter {
public:
    AlgorithmFormatter(const Model& model, const Parameters& parameters, Output& output);
    AlgorithmFormatter(const AlgorithmFormatter&) = delete;
    AlgorithmFormatter& operator=(const AlgorithmFormatter&) = delete;

    void start(const std::string& algorithm_name);
    void end();

    // Keeps a feasible solution that beats the output's (the first feasible one always).
    void update_solution(const Solution& solution);
    // Keeps a bound strictly better than the output's.
    void update_bound(double bound);

    void print_header();
    void print_phase_header(bool phase_1);
    void print_cutting_plane_header(std::int64_t round);
    void print_column_generation_iteration(std::int64_t number_of_iterations, std::int64_t number_of_columns,
                                           double relaxation_value, double bound);
    void print_tree_search_header();
    void print_node(std::int64_t number_of_nodes, std::int64_t depth, double discrepancy, double relaxation_value);

private:
    bool silent() const { return parameters_.verbosity_level == 0; }
    // Time in fixed notation, then the stream back to its default notation and precision.
    void print_time();

    const Model& model_;
    const Parameters& parameters_;
    Output& output_;
    std::unique_ptr<opttools::ComposeStream> os_;
};

}  // namespace columngeneration
