/*
 * Stores an optimisation model in flat parallel arrays, evaluates its objective and writes linear
 * models as free-format MPS. Constraint rows lie one after another in the element arrays, each
 * beginning at its entry in constraints_starts; add_constraint appends in that layout and
 * write_mps turns it into columns. Quadratic terms, operator lists and callable functions can
 * extend the objective and constraints, and is_linear tells whether any are present. write_mps
 * asks it first, since MPS output covers only the linear part.
 */
#include "rectangle/lpmodel/math_opt_model.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace lpmodel {

// Leaves variables and constraints unbounded, variables continuous (type 0) and coefficients at
// zero. The starts are zero as well, so the caller has to fill them: until then the last
// constraint owns all the elements and the others none. No names are set, which makes write_mps
// generate them.
MathOptModel::MathOptModel(std::int32_t number_of_variables, std::int32_t number_of_constraints,
                           std::int32_t number_of_elements)
    : variables_lower_bounds(static_cast<std::size_t>(number_of_variables), -kInfinity),
      variables_upper_bounds(static_cast<std::size_t>(number_of_variables), kInfinity),
      variables_types(static_cast<std::size_t>(number_of_variables), 0),
      constraints_lower_bounds(static_cast<std::size_t>(number_of_constraints), -kInfinity),
      constraints_upper_bounds(static_cast<std::size_t>(number_of_constraints), kInfinity),
      objective_coefficients(static_cast<std::size_t>(number_of_variables), 0),
      constraints_starts(static_cast<std::size_t>(number_of_constraints), 0),
      elements_variables(static_cast<std::size_t>(number_of_elements), 0),
      elements_coefficients(static_cast<std::size_t>(number_of_elements), 0),
      constraints_quadratic_starts(static_cast<std::size_t>(number_of_constraints), 0),
      constraints_functions(static_cast<std::size_t>(number_of_constraints))
{
}

bool MathOptModel::is_linear() const
{
    if (objective_function)
        return false;
    // The vector has a slot for each constraint even in a linear model, so the slots are inspected
    // rather than the size.
    for (const std::optional<Function>& function : constraints_functions)
        if (function)
            return false;
    return objective_quadratic_variables_1.empty() && constraints_quadratic_variables_1.empty()
           && objective_expression_operators.empty() && constraints_expression_operators.empty();
}

namespace {

// Evaluates an operator list in prefix order by reading it from the end, so operands are on the
// stack before their operator comes up. The constants, variables and arities are indexed by the
// same position as the operator. For '-', 'k', 'k' with constants 5 and 3 at positions 1 and 2, it
// pushes 3, then 5, and '-' computes 5 - 3 = 2.
double expression_value(const std::vector<char>& operators, const std::vector<double>& constants,
                        const std::vector<std::int32_t>& variables, const std::vector<std::int32_t>& arities,
                        const std::vector<double>& values)
{
    std::vector<double> stack;
    const auto pop = [&stack]() {
        // A missing operand counts as 0 instead of reading an empty stack.
        if (stack.empty())
            return 0.0;
        const double top = stack.back();
        stack.pop_back();
        return top;
    };
    // A side list may be shorter than the operator list; positions past its end read as zero.
    const auto at = [](const auto& list, std::size_t pos) {
        return pos < list.size() ? list[pos] : typename std::decay_t<decltype(list)>::value_type{};
    };
    // The test happens before the decrement, so the unsigned index runs from size - 1 down to 0
    // and an empty list skips the loop.
    for (std::size_t pos = operators.size(); pos-- > 0;) {
        switch (operators[pos]) {
        case '+': {
            double sum = 0;
            for (std::int32_t k = 0; k < at(arities, pos); ++k)
                sum += pop();
            stack.push_back(sum);
            break;
        }
        // Starts from 1, so an arity of 0 yields the neutral element, as the sum yields 0.
        case '*': {
            double product = 1;
            for (std::int32_t k = 0; k < at(arities, pos); ++k)
                product *= pop();
            stack.push_back(product);
            break;
        }
        case '-': {
            // The first pop is the left operand, since the right one was pushed earlier. Division
            // and power depend on the same order: 'p' over 2 and 3 gives 2^3 = 8.
            const double a = pop();
            const double b = pop();
            stack.push_back(a - b);
            break;
        }
        case '/': {
            const double a = pop();
            const double b = pop();
            stack.push_back(a / b);
            break;
        }
        case 'p': {
            const double a = pop();
            const double b = pop();
            stack.push_back(std::pow(a, b));
            break;
        }
        case 'n': stack.push_back(-pop()); break;
        case 'e': stack.push_back(std::exp(pop())); break;
        case 'l': stack.push_back(std::log(pop())); break;
        case 's': stack.push_back(std::sin(pop())); break;
        case 'c': stack.push_back(std::cos(pop())); break;
        case 't': stack.push_back(std::tan(pop())); break;
        case 'q': stack.push_back(std::sqrt(pop())); break;
        case 'k': stack.push_back(at(constants, pos)); break;
        case 'v': {
            // A negative index becomes a huge unsigned number, fails the range test and evaluates
            // to 0, like an index past the end.
            const auto variable = static_cast<std::size_t>(at(variables, pos));
            stack.push_back(variable < values.size() ? values[variable] : 0.0);
            break;
        }
        default: stack.push_back(0); break;
        }
    }
    return stack.empty() ? 0.0 : stack.back();
}

}  // namespace

// Adds up the linear, quadratic, expression and callable parts, skipping those that are absent.
// The linear sum stops at the shorter of the two vectors, while quadratic terms use at() and throw
// std::out_of_range for a variable without a value. A quadratic term counts in full, with no
// factor 1/2: coefficient 2 with values 3 and 4 adds 24.
double MathOptModel::objective_value(const std::vector<double>& values) const
{
    double value = 0;
    const std::size_t linear_terms = std::min(objective_coefficients.size(), values.size());
    for (std::size_t j = 0; j < linear_terms; ++j)
        value += values[j] * objective_coefficients[j];
    for (std::size_t term = 0; term < objective_quadratic_coefficients.size(); ++term)
        value += values.at(static_cast<std::size_t>(objective_quadratic_variables_1.at(term)))
                 * objective_quadratic_coefficients[term]
                 * values.at(static_cast<std::size_t>(objective_quadratic_variables_2.at(term)));
    if (!objective_expression_operators.empty())
        value += expression_value(objective_expression_operators, objective_expression_constants,
                                  objective_expression_variables, objective_expression_arities, values);
    if (objective_function)
        value += (*objective_function)(values).value;
    return value;
}

// Extends the four per-variable arrays together so that they keep equal lengths, and returns the
// new index. Names are not touched: if variables_names is in use, the caller must add one too, or
// at() in write_mps throws.
std::int32_t MathOptModel::add_variable(double lower_bound, double upper_bound, std::int32_t type,
                                        double objective_coefficient)
{
    variables_lower_bounds.push_back(lower_bound);
    variables_upper_bounds.push_back(upper_bound);
    variables_types.push_back(type);
    objective_coefficients.push_back(objective_coefficient);
    return number_of_variables() - 1;
}

std::int32_t MathOptModel::add_constraint(const std::vector<std::int32_t>& variables,
                                          const std::vector<double>& coefficients, double lower_bound,
                                          double upper_bound)
{
    // Must come before the elements are inserted, because the row starts at the current element
    // count. Rows of 2 and then 3 elements get starts 0 and 2. The two input vectors need equal
    // lengths, since they fill parallel arrays.
    constraints_starts.push_back(number_of_elements());
    elements_variables.insert(elements_variables.end(), variables.begin(), variables.end());
    elements_coefficients.insert(elements_coefficients.end(), coefficients.begin(), coefficients.end());
    constraints_lower_bounds.push_back(lower_bound);
    constraints_upper_bounds.push_back(upper_bound);
    // The current count of quadratic entries, so the new row has none of its own; the empty
    // function slot below keeps that array in step with the constraints.
    constraints_quadratic_starts.push_back(static_cast<std::int32_t>(constraints_quadratic_variables_1.size()));
    constraints_functions.emplace_back();
    return number_of_constraints() - 1;
}

// Free-format MPS separates fields by whitespace, so a name containing a blank would be read as
// two fields.
void check_mps_name(const std::string& name)
{
    for (const char c : name)
        if (std::isspace(static_cast<unsigned char>(c)))
            throw std::invalid_argument(std::string(__PRETTY_FUNCTION__) + ": name \"" + name
                                        + "\" contains whitespace and cannot be represented in free-format MPS.");
}

namespace {

// 17 significant digits are enough to read the same double back; 0.1 becomes 0.10000000000000001.
std::string number_text(double value)
{
    std::ostringstream os;
    os.precision(17);
    os << value;
    return os.str();
}

// Writes (name, value) entries two per line after the given line head.
void write_pairs(std::ostream& os, const std::string& head, const std::vector<std::pair<std::string, double>>& entries)
{
    // Three entries give one full line and one with a single pair; an empty list writes nothing.
    for (std::size_t pos = 0; pos < entries.size(); pos += 2) {
        os << head << entries[pos].first << "  " << number_text(entries[pos].second);
        if (pos + 1 < entries.size())
            os << "  " << entries[pos + 1].first << "  " << number_text(entries[pos + 1].second);
        os << "\n";
    }
}

}  // namespace

void write_mps(const MathOptModel& model, std::ostream& os)
{
    if (!model.is_linear())
        throw std::invalid_argument(
            std::string(__PRETTY_FUNCTION__)
            + ": model is not an MILP; MPS format only supports linear / mixed-integer-linear models.");

    const std::size_t n = static_cast<std::size_t>(model.number_of_variables());
    const std::size_t m = static_cast<std::size_t>(model.number_of_constraints());
    const std::size_t e = static_cast<std::size_t>(model.number_of_elements());

    // Every name is checked before anything is written.
    std::vector<std::string> variable_names(n);
    for (std::size_t j = 0; j < n; ++j) {
        // Generated names are used only when the model has no names at all. A list that is too
        // short makes at() throw.
        variable_names[j] = model.variables_names.empty() ? "x" + std::to_string(j) : model.variables_names.at(j);
        check_mps_name(variable_names[j]);
    }
    std::vector<std::string> constraint_names(m);
    for (std::size_t i = 0; i < m; ++i) {
        constraint_names[i] = model.constraints_names.empty() ? "c" + std::to_string(i) : model.constraints_names.at(i);
        check_mps_name(constraint_names[i]);
    }
    // The objective is a row too and needs a name of its own: if a constraint is called COST, it
    // becomes COST_, and so on until the name is free.
    std::string objective_name = "COST";
    while (std::find(constraint_names.begin(), constraint_names.end(), objective_name) != constraint_names.end())
        objective_name += "_";

    os.precision(17);
    const auto lower = [&model](std::size_t i) { return model.constraints_lower_bounds[i]; };
    const auto upper = [&model](std::size_t i) { return model.constraints_upper_bounds[i]; };
    // A row bounded on both sides by different values falls through to 'L', as does one with only
    // an upper bound. For 2 <= row <= 5 the type is 'L', the right-hand side 5 and the range 3,
    // which readers take as [5 - 3, 5].
    const auto row_type = [&](std::size_t i) {
        const bool lower_finite = std::isfinite(lower(i));
        const bool upper_finite = std::isfinite(upper(i));
        if (lower_finite && upper(i) == MathOptModel::kInfinity)
            return 'G';
        if (lower_finite && upper_finite && lower(i) == upper(i))
            return 'E';
        if (lower(i) == -MathOptModel::kInfinity && upper(i) == MathOptModel::kInfinity)
            return 'N';
        return 'L';
    };

    os << "NAME\n";
    if (model.objective_direction == ObjectiveDirection::Maximize)
        os << "OBJSENSE\n MAX\n";
    os << "ROWS\n";
    // Written before the constraints because readers take the first N row as the objective, and a
    // constraint without bounds is also written as type N.
    os << " N  " << objective_name << "\n";
    for (std::size_t i = 0; i < m; ++i)
        os << " " << row_type(i) << "  " << constraint_names[i] << "\n";

    // The model stores rows but MPS lists columns, so the matrix is transposed first. Walking the
    // rows in order keeps each column's entries in row order.
    std::vector<std::vector<std::pair<std::size_t, double>>> columns(n);
    for (std::size_t i = 0; i < m; ++i) {
        const auto first = static_cast<std::size_t>(model.constraints_starts[i]);
        // The last row has no following start, so it ends at the element count.
        const std::size_t last = i + 1 < m ? static_cast<std::size_t>(model.constraints_starts[i + 1]) : e;
        for (std::size_t element = first; element < last; ++element)
            if (model.elements_coefficients[element] != 0)
                columns[static_cast<std::size_t>(model.elements_variables[element])].emplace_back(
                    i, model.elements_coefficients[element]);
    }
    os << "COLUMNS\n";
    bool integer_state = false;
    const auto marker = [&os](const char* kind) {
        os << "    MARKER    'MARKER'                 '" << kind << "'\n";
    };
    for (std::size_t j = 0; j < n; ++j) {
        const bool integer = model.variables_types[j] != 0;
        // Markers are written only where the kind changes: for integer, integer, continuous,
        // INTORG precedes the first column and INTEND the third.
        if (integer != integer_state) {
            marker(integer ? "INTORG" : "INTEND");
            integer_state = integer;
        }
        std::vector<std::pair<std::string, double>> entries;
        const double cost = j < model.objective_coefficients.size() ? model.objective_coefficients[j] : 0.0;
        if (cost != 0)
            entries.emplace_back(objective_name, cost);
        for (const auto& [row, coefficient] : columns[j])
            entries.emplace_back(constraint_names[row], coefficient);
        // A variable without nonzero coefficients still needs a line here to exist in the file, so
        // it gets a zero cost.
        if (entries.empty())
            entries.emplace_back(objective_name, 0.0);
        write_pairs(os, "    " + variable_names[j] + "  ", entries);
    }
    // Closes the block when the last variable is an integer one, as no later column would do it.
    if (integer_state)
        marker("INTEND");

    std::vector<std::pair<std::string, double>> rhs;
    std::vector<std::pair<std::string, double>> ranges;
    for (std::size_t i = 0; i < m; ++i) {
        // Right-hand sides follow the row type: the lower bound for 'E' and 'G', the upper one for
        // 'L'. Type 'N' gets none.
        const char type = row_type(i);
        if (type == 'E' || type == 'G')
            rhs.emplace_back(constraint_names[i], lower(i));
        else if (type == 'L')
            rhs.emplace_back(constraint_names[i], upper(i));
        if (std::isfinite(lower(i)) && std::isfinite(upper(i)) && lower(i) != upper(i))
            ranges.emplace_back(constraint_names[i], upper(i) - lower(i));
    }
    os << "RHS\n";
    write_pairs(os, "    RHS       ", rhs);
    if (!ranges.empty()) {
        os << "RANGES\n";
        write_pairs(os, "    RNG       ", ranges);
    }

    // Collected apart from the output, so the BOUNDS heading is written only when some variable
    // needs a line.
    std::ostringstream bounds;
    bounds.precision(17);
    for (std::size_t j = 0; j < n; ++j) {
        const double l = model.variables_lower_bounds[j];
        const double u = model.variables_upper_bounds[j];
        const bool integer = model.variables_types[j] != 0;
        const std::string& name = variable_names[j];
        // Zero to infinity is the MPS default for continuous columns. Integer ones do not take
        // this shortcut, since readers differ on their default upper bound; they reach the last
        // branch and get an explicit PL line.
        if (!integer && l == 0 && u == MathOptModel::kInfinity)
            continue;
        if (integer && l == 0 && u == 1) {
            bounds << " BV BND       " << name << "\n";
        } else if (l == -MathOptModel::kInfinity && u == MathOptModel::kInfinity) {
            bounds << " FR BND       " << name << "\n";
        } else if (l == u) {
            bounds << " FX BND       " << name << "  " << number_text(l) << "\n";
        } else {
            // Each side gets its own line, and a lower bound of 0 is left to the default. From
            // minus infinity to 5 gives MI and UP 5; from 0 to 5 gives just UP 5.
            if (l == -MathOptModel::kInfinity)
                bounds << " MI BND       " << name << "\n";
            else if (l != 0)
                bounds << " LO BND       " << name << "  " << number_text(l) << "\n";
            if (std::isfinite(u))
                bounds << " UP BND       " << name << "  " << number_text(u) << "\n";
            else
                bounds << " PL BND       " << name << "\n";
        }
    }
    if (!bounds.str().empty())
        os << "BOUNDS\n" << bounds.str();
    os << "ENDATA\n";
}

void write_mps(const MathOptModel& model, const std::string& path)
{
    // Opening with trunc replaces an existing file. The stream closes itself on return, also when
    // the call below throws.
    std::ofstream file(path, std::ios::out | std::ios::trunc);
    if (!file)
        throw std::invalid_argument(std::string(__PRETTY_FUNCTION__) + ": unable to open file \"" + path
                                    + "\" for writing.");
    write_mps(model, file);
}

}  // namespace lpmodel
