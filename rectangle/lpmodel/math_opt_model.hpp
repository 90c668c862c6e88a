#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace lpmodel {

enum class ObjectiveDirection : std::int32_t { Minimize = 0, Maximize = 1 };

// What a callable part of a model returns: its value first, then its derivatives.
struct FunctionOutput {
    double value = 0;
    std::vector<double> gradient;
};
using Function = std::function<FunctionOutput(const std::vector<double>&)>;

enum VariableType : std::int32_t { Continuous = 0, Integer = 1, Binary = 2 };

// A solver-neutral mathematical programme: variables with bounds and types, constraints stored
// row-wise (constraint i owns the elements from its start up to the next start), a linear
// objective, and optional quadratic, expression and callable parts. Only linear and
// mixed-integer linear models can be solved or written as MPS.
class MathOptModel {
public:
    static constexpr double kInfinity = std::numeric_limits<double>::infinity();

    MathOptModel() = default;
    MathOptModel(std::int32_t number_of_variables, std::int32_t number_of_constraints,
                 std::int32_t number_of_elements);

    ObjectiveDirection objective_direction = ObjectiveDirection::Minimize;

    std::vector<double> variables_lower_bounds;
    std::vector<double> variables_upper_bounds;
    // 0 continuous, 1 integer, 2 binary (its 0/1 bounds come from the bound lists).
    std::vector<std::int32_t> variables_types;
    std::vector<std::string> variables_names;           // empty: unnamed
    std::vector<double> variables_initial_values;       // empty: no start values

    std::vector<double> constraints_lower_bounds;
    std::vector<double> constraints_upper_bounds;
    std::vector<std::string> constraints_names;         // empty: unnamed

    std::vector<double> objective_coefficients;

    std::vector<std::int32_t> constraints_starts;
    std::vector<std::int32_t> elements_variables;
    std::vector<double> elements_coefficients;

    std::vector<std::int32_t> objective_quadratic_variables_1;
    std::vector<std::int32_t> objective_quadratic_variables_2;
    std::vector<double> objective_quadratic_coefficients;

    std::vector<std::int32_t> constraints_quadratic_starts;
    std::vector<std::int32_t> constraints_quadratic_variables_1;
    std::vector<std::int32_t> constraints_quadratic_variables_2;
    std::vector<double> constraints_quadratic_coefficients;

    // Expressions in prefix notation; the lists are indexed by the operator's position.
    std::vector<char> objective_expression_operators;
    std::vector<double> objective_expression_constants;
    std::vector<std::int32_t> objective_expression_variables;
    std::vector<std::int32_t> objective_expression_arities;

    std::vector<std::int32_t> constraints_expression_starts;
    std::vector<char> constraints_expression_operators;
    std::vector<double> constraints_expression_constants;
    std::vector<std::int32_t> constraints_expression_variables;
    std::vector<std::int32_t> constraints_expression_arities;

    std::optional<Function> objective_function;
    std::vector<std::optional<Function>> constraints_functions;

    // 0 keeps the solver's own tolerance.
    double primal_feasibility_tolerance = 0;
    double mip_feasibility_tolerance = 0;

    std::int32_t number_of_variables() const { return static_cast<std::int32_t>(variables_lower_bounds.size()); }
    std::int32_t number_of_constraints() const
    {
        return static_cast<std::int32_t>(constraints_lower_bounds.size());
    }
    std::int32_t number_of_elements() const { return static_cast<std::int32_t>(elements_variables.size()); }

    // No callable, quadratic or expression part.
    bool is_linear() const;

    // The objective of the given values: linear, quadratic, expression and callable parts.
    double objective_value(const std::vector<double>& values) const;

    // Appends a variable and returns its index.
    std::int32_t add_variable(double lower_bound, double upper_bound, std::int32_t type,
                              double objective_coefficient);
    // Appends a constraint lower ≤ Σ coefficient × variable ≤ upper and returns its index.
    std::int32_t add_constraint(const std::vector<std::int32_t>& variables, const std::vector<double>& coefficients,
                                double lower_bound, double upper_bound);
};

// Writes the model as free-format MPS text. Refuses a model that is not linear and a name with
// white space, before anything is written.
void write_mps(const MathOptModel& model, std::ostream& os);
// The same into a file, replaced.
void write_mps(const MathOptModel& model, const std::string& path);

// Refuses a name that free-format MPS cannot carry.
void check_mps_name(const std::string& name);

}  // namespace lpmodel
