/*
 * Reports a run as text tables on the message stream and as results in the output and its JSON
 * document. A run opens with start, prints headers and rows as the search proceeds, and closes
 * with end. The silent test guards only the text, so times, JSON entries and callbacks are still
 * handled at verbosity level 0. Solutions and bounds must pass an improvement test before they
 * change the output, from which the tree search rows then read their value, bound and gaps.
 */
#include "rectangle/columngeneration/algorithm_formatter.hpp"

#include <iomanip>
#include <iostream>

namespace columngeneration {

// Model, parameters and output are held by reference, so they must outlive the formatter.
AlgorithmFormatter::AlgorithmFormatter(const Model& model, const Parameters& parameters, Output& output)
    : model_(model), parameters_(parameters), output_(output), os_(parameters.create_stream())
{
}

void AlgorithmFormatter::start(const std::string& algorithm_name)
{
    // Stored before the silent test, so the JSON document has the parameters even when no text is
    // printed.
    output_.json["Parameters"] = parameters_.to_json();
    if (silent())
        return;
    std::ostream& os = *os_;
    os << "==========================================" << std::endl
       << "          ColumnGenerationEngine          " << std::endl
       << "==========================================" << std::endl
       << std::endl
       << "Model" << std::endl
       << "-----" << std::endl;
    model_.format(os, parameters_.verbosity_level);
    os << std::endl
       << "Algorithm" << std::endl
       << "---------" << std::endl
       << algorithm_name << std::endl
       << std::endl
       << "Parameters" << std::endl
       << "----------" << std::endl;
    parameters_.format(os);
}

void AlgorithmFormatter::end()
{
    // The time is set first because the JSON entry and the printed statistics are both produced
    // from the output.
    output_.time = parameters_.timer.elapsed_time();
    output_.json["Output"] = output_.to_json();
    if (silent())
        return;
    std::ostream& os = *os_;
    os << std::endl << "Final statistics" << std::endl << "----------------" << std::endl;
    output_.format(os);
    os << std::endl << "Solution" << std::endl << "--------" << std::endl;
    output_.solution.format(os, parameters_.verbosity_level);
}

void AlgorithmFormatter::update_solution(const Solution& solution)
{
    if (!solution.feasible())
        return;
    // Without a feasible incumbent the comparison is skipped, so the first feasible solution is
    // accepted whatever its value.
    if (output_.solution.feasible()) {
        const double value = solution.objective_value();
        const double current = output_.solution.objective_value();
        switch (model_.objective_sense) {
        case ObjectiveSense::Minimize:
            // Negated so that a tie or a NaN also returns: with a current value of 10, a candidate
            // of 10 is dropped and 9 is kept.
            if (!(value < current))
                return;
            break;
        case ObjectiveSense::Maximize:
            if (!(value > current))
                return;
            break;
        default:
            return;
        }
    }
    // The output must be updated before the JSON snapshot and the callback, or both would report
    // the previous solution.
    output_.time = parameters_.timer.elapsed_time();
    output_.solution = solution;
    output_.json["IntermediaryOutputs"].push_back(output_.to_json());
    parameters_.new_solution_callback(output_);
}

void AlgorithmFormatter::update_bound(double bound)
{
    switch (model_.objective_sense) {
    case ObjectiveSense::Minimize:
        // A minimisation bound improves by rising, the opposite of a solution value: from 10, a
        // bound of 12 is taken and 9 is ignored.
        if (!(bound > output_.bound))
            return;
        break;
    case ObjectiveSense::Maximize:
        if (!(bound < output_.bound))
            return;
        break;
    default:
        return;
    }
    output_.time = parameters_.timer.elapsed_time();
    output_.bound = bound;
    output_.json["IntermediaryOutputs"].push_back(output_.to_json());
    parameters_.new_bound_callback(output_);
}

void AlgorithmFormatter::print_header()
{
    if (silent())
        return;
    *os_ << std::endl << "Column generation" << std::endl << "-----------------" << std::endl;
}

void AlgorithmFormatter::print_phase_header(bool phase_1)
{
    if (silent())
        return;
    std::ostream& os = *os_;
    const std::string title = phase_1 ? "Phase 1 (feasibility)" : "Phase 2 (optimality)";
    os << std::endl << title << std::endl << std::string(title.size(), '-') << std::endl << std::endl;
    // These widths must match those in print_column_generation_iteration, or the rows drift from
    // their headings.
    os << std::right << std::setw(12) << "Time" << std::setw(8) << "Iter" << std::setw(8) << "# col" << std::setw(13)
       << "Value" << std::setw(13) << "Relaxation" << std::setw(13) << "Bound" << std::endl
       << std::setw(12) << "----" << std::setw(8) << "----" << std::setw(8) << "-----" << std::setw(13) << "-----"
       << std::setw(13) << "----------" << std::setw(13) << "-----" << std::endl;
}

void AlgorithmFormatter::print_cutting_plane_header(std::int64_t round)
{
    if (silent())
        return;
    const std::string title = "Cutting plane " + std::to_string(round);
    *os_ << std::endl << title << std::endl << std::string(title.size(), '-') << std::endl;
}

// Callers test silent() first, as this method writes unconditionally.
void AlgorithmFormatter::print_time()
{
    std::ostream& os = *os_;
    os << std::setw(12) << std::fixed << std::setprecision(3) << output_.time;
    // Fixed notation and precision persist on the stream, unlike setw, so without this reset the
    // values after the time would also print with three decimals.
    os.unsetf(std::ios_base::floatfield);
    os.precision(std::cout.precision());
}

void AlgorithmFormatter::print_column_generation_iteration(std::int64_t number_of_iterations,
                                                           std::int64_t number_of_columns, double relaxation_value,
                                                           double bound)
{
    // Updated in silent mode too, so the output carries the time of the latest iteration.
    output_.time = parameters_.timer.elapsed_time();
    if (silent())
        return;
    print_time();
    *os_ << std::setw(8) << number_of_iterations << std::setw(8) << number_of_columns << std::setw(13)
         << output_.value_text() << std::setw(13) << relaxation_value << std::setw(13) << bound << std::endl;
}

void AlgorithmFormatter::print_tree_search_header()
{
    if (silent())
        return;
    std::ostream& os = *os_;
    os << std::endl << "Tree search" << std::endl << "-----------" << std::endl << std::endl;
    // The widths are shared with print_node, so change both together.
    os << std::right << std::setw(12) << "Time" << std::setw(8) << "Node" << std::setw(8) << "Depth" << std::setw(8)
       << "Disc" << std::setw(12) << "Value" << std::setw(12) << "Relaxation" << std::setw(12) << "Bound"
       << std::setw(12) << "Gap" << std::setw(6) << "(%)" << std::endl
       << std::setw(12) << "----" << std::setw(8) << "----" << std::setw(8) << "-----" << std::setw(8) << "----"
       << std::setw(12) << "-----" << std::setw(12) << "----------" << std::setw(12) << "-----" << std::setw(12)
       << "---" << std::setw(6) << "---" << std::endl;
}

void AlgorithmFormatter::print_node(std::int64_t number_of_nodes, std::int64_t depth, double discrepancy,
                                    double relaxation_value)
{
    output_.time = parameters_.timer.elapsed_time();
    if (silent())
        return;
    std::ostream& os = *os_;
    print_time();
    // The cast drops the fraction of the discrepancy, so 2.7 shows as 2.
    os << std::setw(8) << number_of_nodes << std::setw(8) << depth << std::setw(8)
       << static_cast<std::int64_t>(discrepancy) << std::setw(12) << output_.value_text() << std::setw(12)
       << relaxation_value << std::setw(12) << output_.bound << std::setw(12) << output_.absolute_gap();
    // The relative gap is a fraction shown as a percentage: 0.0534 prints as 5.34.
    os << std::setw(6) << std::fixed << std::setprecision(2) << output_.relative_gap() * 100;
    os.unsetf(std::ios_base::floatfield);
    os.precision(std::cout.precision());
    os << std::endl;
}

}  // namespace columngeneration
