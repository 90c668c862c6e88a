#pragma once

// The progress report of one knapsack, subset-sum or multiple-choice subset-sum run: a banner
// with the instance, the algorithm and the parameters, a table with one line per improvement of
// the value or the bound, and the final statistics. Every improvement also goes to the
// parameters' callback and, when recorded, into the output's JSON. One formatter per run, used
// by the run's own thread only.

#include "rectangle/opttools/compose_stream.hpp"

#include <cstdint>
#include <iomanip>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

namespace knapsack {

// What tells the solvers' reports apart.
struct FormatterStyle {
    int banner_width;
    std::string_view title;
    int value_width;
    int bound_width;
    int gap_width;
    int relative_gap_width;
    // Records the parameters and outputs as JSON even when the parameters do not ask for it.
    bool always_json;
};

template <typename Parameters, typename Output>
class SolverFormatter {
public:
    SolverFormatter(const Parameters& parameters, Output& output, const FormatterStyle& style)
        : parameters_(parameters), output_(output), style_(style), os_(parameters.create_stream())
    {
    }

    void start(const std::string& algorithm_name)
    {
        if (records_json())
            output_.json["Parameters"] = parameters_.to_json();
        if (verbosity() == 0)
            return;
        const std::string banner(static_cast<std::size_t>(style_.banner_width), '=');
        *os_ << banner << std::endl << style_.title << std::endl << banner << std::endl << std::endl;
        *os_ << "Instance" << std::endl << "--------" << std::endl;
        output_.solution.instance().format(*os_, verbosity());
        *os_ << std::endl << "Algorithm" << std::endl << "---------" << std::endl << algorithm_name << std::endl;
        *os_ << std::endl << "Parameters" << std::endl << "----------" << std::endl;
        parameters_.format(*os_);
    }

    void print_header()
    {
        if (verbosity() == 0)
            return;
        *os_ << std::endl;
        row("Time (s)", "Sol.", "Value", "Bound", "Gap", "Gap (%)", "Comment");
        row("--------", "----", "-----", "-----", "---", "-------", "-------");
        print("");
    }

    // One table line with the output as it stands.
    void print(const std::string& comment)
    {
        if (verbosity() == 0)
            return;
        std::ostream& os = *os_;
        os << std::setw(12) << std::fixed << std::setprecision(3) << output_.time << std::defaultfloat
           << std::setprecision(6) << std::setw(6) << (output_.has_solution() ? 1 : 0) << std::setw(style_.value_width)
           << output_.value << std::setw(style_.bound_width) << output_.bound << std::setw(style_.gap_width)
           << output_.absolute_gap() << std::setw(style_.relative_gap_width) << std::fixed << std::setprecision(2)
           << output_.relative_gap() * 100 << std::defaultfloat << std::setprecision(6) << std::setw(32) << comment
           << std::endl;
    }

    // Raises the value; a value that is not higher changes nothing.
    void update_value(std::int64_t value, const std::string& comment)
    {
        if (value <= output_.value)
            return;
        output_.time = parameters_.timer.elapsed_time();
        output_.value = value;
        report(comment);
    }

    // Lowers the bound; a bound that is not lower changes nothing.
    void update_bound(std::int64_t bound, const std::string& comment)
    {
        if (bound >= output_.bound)
            return;
        output_.time = parameters_.timer.elapsed_time();
        output_.bound = bound;
        report(comment);
    }

    void end()
    {
        output_.time = parameters_.timer.elapsed_time();
        if (records_json())
            output_.json["Output"] = output_.to_json();
        if (verbosity() == 0)
            return;
        *os_ << std::endl << "Final statistics" << std::endl << "----------------" << std::endl;
        output_.format(*os_);
        *os_ << std::endl << "Solution" << std::endl << "--------" << std::endl;
        output_.solution.format(*os_, verbosity());
    }

protected:
    // The line, the JSON snapshot and the callback of an improvement already stored.
    void report(const std::string& comment)
    {
        print(comment);
        if (records_json())
            output_.json["IntermediaryOutputs"].push_back(output_.to_json());
        parameters_.new_solution_callback(output_);
    }

    const Parameters& parameters_;
    Output& output_;

private:
    int verbosity() const { return parameters_.verbosity_level; }
    bool records_json() const { return style_.always_json || parameters_.json_output; }

    void row(std::string_view time, std::string_view has_solution, std::string_view value, std::string_view bound,
             std::string_view gap, std::string_view relative_gap, std::string_view comment)
    {
        *os_ << std::setw(12) << time << std::setw(6) << has_solution << std::setw(style_.value_width) << value
             << std::setw(style_.bound_width) << bound << std::setw(style_.gap_width) << gap
             << std::setw(style_.relative_gap_width) << relative_gap << std::setw(32) << comment << std::endl;
    }

    FormatterStyle style_;
    std::unique_ptr<opttools::ComposeStream> os_;
};

}  // namespace knapsack
