#pragma once

#include "rectangle/packing/report_lines.hpp"
#include "rectangle/packing/solution_pool.hpp"

#include <nlohmann/json.hpp>

#include <ostream>

namespace packing {

// What an algorithm returns: its best solutions and the time of the last improvement.
// Each problem type derives its own output with the bounds of its objectives.
template <typename Instance, typename Solution>
class Output {
public:
    explicit Output(const Instance& instance) : solution_pool(instance, 1) {}
    Output(const Output&) = default;
    Output(Output&&) = default;
    Output& operator=(const Output&) = default;
    Output& operator=(Output&&) = default;
    virtual ~Output() = default;

    virtual nlohmann::json to_json() const
    {
        return nlohmann::json{{"Solution", solution_pool.best().to_json()}, {"Time", time}};
    }

    // Width of the label column of `format`.
    virtual int format_width() const { return 23; }

    virtual void format(std::ostream& os) const
    {
        write_label(os, "Time (s): ", format_width());
        os << time << std::endl;
    }

    // Filled by the formatters only when the parameters ask for JSON output.
    nlohmann::json json;
    SolutionPool<Instance, Solution> solution_pool;
    double time = 0;  // seconds
};

}  // namespace packing
