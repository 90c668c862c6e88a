/*
 * Bounds a rectangle packing instance with a linear program solved by column generation.
 * bar_relaxation lists the item orientations, finds which fit each bin type, creates the rows,
 * then the bin and placement columns, and passes the row numbers to a pricing solver. Pricing
 * turns the duals into one-dimensional knapsacks, one along each side of a bin type, and returns
 * their best patterns with a correction term for the bound. Bounds come back through a callback
 * into forward_bar_relaxation_bound. The index tables are shared by reference, so they must be
 * complete before column generation starts.
 */
#include "rectangle/bar_relaxation/bar_relaxation.hpp"

#include "rectangle/columngeneration/column_generation.hpp"
#include "rectangle/columngeneration/model.hpp"
#include "rectangle/onedimensional/instance_builder.hpp"
#include "rectangle/onedimensional/optimize.hpp"
#include "rectangle/optimizer/algorithm_formatter.hpp"
#include "rectangle/packing/index_cast.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

namespace packing::rectangle {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// One item type in one fixed orientation. Its index in the shared list, called `o` in
// bar_relaxation, also addresses the link rows and appears in the fitting lists, so the list must
// not be reordered once those are built.
struct OrientedItem {
    ItemTypeId item_type_id = -1;
    Length x = 0;
    Length y = 0;
};

// An eligibility_id of -1 means no restriction; any other id must be listed by the bin type, so a
// bin type with an empty list takes only unrestricted items.
bool eligible(const ItemType& item_type, const BinType& bin_type)
{
    return item_type.eligibility_id == -1
           || std::find(bin_type.eligibility_ids.begin(), bin_type.eligibility_ids.end(), item_type.eligibility_id)
                  != bin_type.eligibility_ids.end();
}

// Selects the sign convention of the pricing. It is false for unsupported objectives too, which is
// why callers test for Knapsack separately.
bool minimising(Objective objective)
{
    return objective == Objective::BinPacking || objective == Objective::VariableSizedBinPacking
           || objective == Objective::Feasibility;
}

// Generates the pattern columns. A pattern is the set of bars that one unit-high row, or one
// unit-wide column, of a bin holds. Its reduced cost is a sum over the bars, so the best pattern
// is a knapsack with profits taken from the duals of the link rows. The tables are references to
// locals of bar_relaxation and must outlive each pricing call.
class BarRelaxationPricingSolver : public columngeneration::PricingSolver {
public:
    BarRelaxationPricingSolver(const Instance& instance, const std::vector<OrientedItem>& oriented_items,
                               const std::vector<std::vector<std::int64_t>>& fitting,
                               const std::vector<std::int64_t>& row_capacity_rows,
                               const std::vector<std::int64_t>& column_capacity_rows,
                               const std::vector<std::vector<std::int64_t>>& row_link_rows,
                               const std::vector<std::vector<std::int64_t>>& column_link_rows,
                               columngeneration::SolverName solver_name, OptimizationMode mode)
        : instance_(instance), oriented_items_(oriented_items), fitting_(fitting),
          row_capacity_rows_(row_capacity_rows), column_capacity_rows_(column_capacity_rows),
          row_link_rows_(row_link_rows), column_link_rows_(column_link_rows), solver_name_(solver_name), mode_(mode)
    {
    }

    // Prices each usable bin type once per direction, from the duals alone. Patterns are returned
    // whatever the sign of their reduced cost, so the caller has to tell whether one improves the
    // program.
    PricingOutput solve_pricing(bool, const columngeneration::ColumnValues&,
                                const columngeneration::BranchingDecisions&, const columngeneration::ColumnIdentitySet&,
                                const std::vector<double>& duals, const columngeneration::CutDuals&,
                                PricingType) override
    {
        PricingOutput output;
        output.overcost = 0;
        const Objective objective = instance_.objective();
        if (!minimising(objective) && objective != Objective::Knapsack)
            throw std::invalid_argument(__PRETTY_FUNCTION__);
        // Keeps only the improving part of a reduced cost: positive when maximising, negative when
        // minimising. Otherwise a direction without an improving pattern would tighten the bound
        // by an amount nothing justifies.
        const auto clip = [objective](double value) {
            return objective == Objective::Knapsack ? std::max(value, 0.0) : std::min(value, 0.0);
        };
        for (BinTypeId j = 0; j < instance_.number_of_bin_types(); ++j) {
            const BinType& bin_type = instance_.bin_type(j);
            if (bin_type.copies <= 0 || fitting_[at(j)].empty())
                continue;
            // A row runs along the x side, so rect.x is its knapsack capacity while rect.y sets
            // how many rows there are; the second call swaps the sides.
            const double r = price_bars(j, true, bin_type.rect.x, row_capacity_rows_[at(j)], row_link_rows_[at(j)], duals,
                                        "row_pattern_", output.columns);
            const double s = price_bars(j, false, bin_type.rect.y, column_capacity_rows_[at(j)],
                                        column_link_rows_[at(j)], duals, "col_pattern_", output.columns);
            const auto copies = static_cast<double>(bin_type.copies);
            // The capacity rows allow at most rect.y * copies row patterns and rect.x * copies
            // column patterns, so the best reduced cost times that number limits what further
            // patterns could change. With a 10 × 10 bin of 5 copies, r = -0.1 and s = 0.2 when
            // minimising, the row part is -0.1 * 10 * 5 = -5 and the column part is clipped to 0.
            output.overcost += clip(r) * static_cast<double>(bin_type.rect.y) * copies
                               + clip(s) * static_cast<double>(bin_type.rect.x) * copies;
        }
        return output;
    }

    // Appends the best pattern of one direction and returns its reduced cost. For example, when
    // minimising with length 10, one orientation of length 6, link dual 0.25 and capacity dual
    // -0.2, a single bar fits, `value` becomes -0.25 and the result is -0.25 + 0.2 = -0.05, an
    // improving column.
    double price_bars(BinTypeId bin_type_id, bool row, Length length, std::int64_t capacity_row,
                      const std::vector<std::int64_t>& link_rows, const std::vector<double>& duals,
                      const std::string& prefix, std::vector<columngeneration::ColumnPtr>& columns) const
    {
        const Objective objective = instance_.objective();
        if (!minimising(objective) && objective != Objective::Knapsack)
            throw std::invalid_argument(__PRETTY_FUNCTION__);
        const std::vector<std::int64_t>& fitting = fitting_[at(bin_type_id)];
        std::vector<double> gains(fitting.size());
        onedimensional::InstanceBuilder builder;
        builder.set_objective(Objective::Knapsack);
        builder.add_bin_type(length);
        std::vector<std::int64_t> item_positions;  // position in `fitting` of each 1D item type
        for (std::size_t pos = 0; pos < fitting.size(); ++pos) {
            const double dual = duals[at(link_rows[at(fitting[pos])])];
            // A bar contributes minus its dual to the reduced cost. When minimising, the sign is
            // turned so that the knapsack can maximise, and `value` is turned back below.
            gains[pos] = objective == Objective::Knapsack ? -dual : dual;
            // A bar without a positive gain cannot improve the pattern; the negated test also
            // drops a NaN.
            if (!(gains[pos] > 0))
                continue;
            const OrientedItem& oriented = oriented_items_[at(fitting[pos])];
            const ItemTypeId id = builder.add_item_type(row ? oriented.x : oriented.y);
            builder.set_item_type_profit(id, gains[pos]);
            // Each orientation gets the full number of copies, so two orientations of one item
            // type may together exceed it in a pattern. That only admits more patterns, which can
            // loosen the bound but not invalidate it.
            builder.set_item_type_copies(id, instance_.item_type(oriented.item_type_id).copies);
            item_positions.push_back(static_cast<std::int64_t>(pos));
        }
        std::vector<ItemCount> counts(fitting.size(), 0);
        double value = 0;
        // Without a gainful bar the knapsack is skipped, and the column touches only the capacity
        // row.
        if (!item_positions.empty()) {
            const onedimensional::Instance knapsack = builder.build();
            onedimensional::OptimizeParameters parameters;
            parameters.verbosity_level = 0;
            parameters.optimization_mode = mode_;
            parameters.linear_programming_solver = solver_name_;
            const onedimensional::Output output = onedimensional::optimize(knapsack, parameters);
            const onedimensional::Solution& best = output.solution_pool.best();
            for (std::size_t k = 0; k < item_positions.size(); ++k) {
                // Knapsack item type k is the k-th one added, so item_positions must grow in step
                // with add_item_type for the counts to reach the right orientation.
                const ItemCount n = best.item_copies(static_cast<ItemTypeId>(k));
                if (n <= 0)
                    continue;
                counts[at(item_positions[k])] = n;
                value += static_cast<double>(n) * gains[at(item_positions[k])];
            }
        }
        if (minimising(objective))
            value = -value;
        // Patterns have objective coefficient 0, so only row coefficients times duals remain:
        // `value` covers the link rows, and the capacity row has coefficient 1.
        const double reduced_cost = value - duals[at(capacity_row)];
        auto column = std::make_shared<columngeneration::Column>();
        column->name = prefix + std::to_string(bin_type_id);
        column->lower_bound = 0;
        column->upper_bound = kInfinity;
        column->objective_coefficient = 0;
        column->elements.emplace_back(capacity_row, 1.0);
        for (std::size_t pos = 0; pos < fitting.size(); ++pos)
            if (counts[pos] > 0)
                column->elements.emplace_back(link_rows[at(fitting[pos])], static_cast<double>(counts[pos]));
        columns.push_back(std::move(column));
        return reduced_cost;
    }

private:
    const Instance& instance_;
    const std::vector<OrientedItem>& oriented_items_;
    const std::vector<std::vector<std::int64_t>>& fitting_;
    const std::vector<std::int64_t>& row_capacity_rows_;
    const std::vector<std::int64_t>& column_capacity_rows_;
    const std::vector<std::vector<std::int64_t>>& row_link_rows_;
    const std::vector<std::vector<std::int64_t>>& column_link_rows_;
    columngeneration::SolverName solver_name_;
    OptimizationMode mode_;
};

}  // namespace

// An infeasible program shows as minus infinity when maximising and plus infinity when minimising.
// Both are caught first, since the arithmetic below would otherwise pass them on as ordinary
// bounds.
void forward_bar_relaxation_bound(const Instance& instance, double bound, AlgorithmFormatter& formatter)
{
    switch (instance.objective()) {
    case Objective::Knapsack: {
        if (bound == -kInfinity) {
            formatter.update_infeasible();
            return;
        }
        // The program counts item profits only. Leaving out what negative penalties can pay back
        // could put the bound below a reachable profit, so the full amount is assumed for each bin
        // copy; positive penalties can only lower the profit.
        double gain = 0;
        for (const BinType& bin_type : instance.bin_types()) {
            double per_bin = 0;
            for (const BinTypeResource& resource : bin_type.resources)
                if (resource.penalize && resource.penalty < 0)
                    per_bin += -resource.penalty;
            gain += static_cast<double>(bin_type.copies) * per_bin;
        }
        formatter.update_knapsack_bound(bound + gain);
        return;
    }
    case Objective::BinPacking:
    case Objective::VariableSizedBinPacking:
    case Objective::Feasibility:
        if (bound == kInfinity) {
            formatter.update_infeasible();
            return;
        }
        // A finite value proves nothing for Feasibility, so that objective passes both branches
        // without a report.
        if (instance.objective() == Objective::BinPacking)
            formatter.update_bin_packing_bound(
                static_cast<std::int64_t>(std::ceil(bound / instance.bin_type(0).cost - 0.001)));
        else if (instance.objective() == Objective::VariableSizedBinPacking)
            formatter.update_variable_sized_bin_packing_bound(bound);
        return;
    default:
        throw std::invalid_argument(__PRETTY_FUNCTION__);
    }
}

BarRelaxationOutput bar_relaxation(const Instance& instance, const BarRelaxationParameters& parameters)
{
    const Objective objective = instance.objective();
    // Tested before the formatter prints anything. BinPacking needs a single bin type because its
    // bound is divided by the cost of bin type 0.
    if (!(objective == Objective::Knapsack || objective == Objective::VariableSizedBinPacking
          || objective == Objective::Feasibility
          || (objective == Objective::BinPacking && instance.number_of_bin_types() == 1)))
        throw std::invalid_argument(__PRETTY_FUNCTION__);

    BarRelaxationOutput output(instance);
    AlgorithmFormatter formatter(instance, parameters, output);
    formatter.start();
    formatter.print_header();

    std::vector<OrientedItem> oriented_items;
    for (ItemTypeId t = 0; t < instance.number_of_item_types(); ++t) {
        const ItemType& item_type = instance.item_type(t);
        oriented_items.push_back({t, item_type.rect.x, item_type.rect.y});
        if (!item_type.oriented)
            oriented_items.push_back({t, item_type.rect.y, item_type.rect.x});
    }
    const BinTypeId number_of_bin_types = instance.number_of_bin_types();
    std::vector<std::vector<std::int64_t>> fitting(at(number_of_bin_types));
    for (BinTypeId j = 0; j < number_of_bin_types; ++j) {
        const BinType& bin_type = instance.bin_type(j);
        for (std::size_t o = 0; o < oriented_items.size(); ++o) {
            const OrientedItem& oriented = oriented_items[o];
            if (oriented.x <= bin_type.rect.x && oriented.y <= bin_type.rect.y
                && eligible(instance.item_type(oriented.item_type_id), bin_type))
                fitting[at(j)].push_back(static_cast<std::int64_t>(o));
        }
    }

    columngeneration::Model model;
    model.objective_sense = objective == Objective::Knapsack ? columngeneration::ObjectiveSense::Maximize
                                                             : columngeneration::ObjectiveSense::Minimize;
    const auto add_row = [&model](std::string name, double lower, double upper, double coefficient_lower,
                                  double coefficient_upper) {
        columngeneration::Row row;
        row.name = std::move(name);
        row.lower_bound = lower;
        row.upper_bound = upper;
        row.coefficient_lower_bound = coefficient_lower;
        row.coefficient_upper_bound = coefficient_upper;
        model.rows.push_back(row);
        return static_cast<std::int64_t>(model.rows.size()) - 1;
    };
    std::vector<std::int64_t> row_capacity_rows(at(number_of_bin_types));
    std::vector<std::int64_t> column_capacity_rows(at(number_of_bin_types));
    // The -1 marks an orientation that does not fit the bin type and is no valid row index; the
    // tables may therefore be read only through `fitting`.
    std::vector<std::vector<std::int64_t>> row_link_rows(at(number_of_bin_types),
                                                         std::vector<std::int64_t>(oriented_items.size(), -1));
    std::vector<std::vector<std::int64_t>> column_link_rows = row_link_rows;
    for (BinTypeId j = 0; j < number_of_bin_types; ++j) {
        const std::string id = std::to_string(j);
        row_capacity_rows[at(j)] = add_row("row_cap_" + id, -kInfinity, 0, -1, 1);
        column_capacity_rows[at(j)] = add_row("col_cap_" + id, -kInfinity, 0, -1, 1);
        for (const std::int64_t o : fitting[at(j)]) {
            const auto copies =
                static_cast<double>(instance.item_type(oriented_items[at(o)].item_type_id).copies);
            // The equalities make the bars supplied by patterns match exactly what the placed
            // items need, separately for rows and columns.
            row_link_rows[at(j)][at(o)] = add_row("link1_" + id + "_" + std::to_string(o), 0, 0, -1, copies);
            column_link_rows[at(j)][at(o)] = add_row("link2_" + id + "_" + std::to_string(o), 0, 0, -1, copies);
        }
    }
    // Placements of an item type are added up over bin types and orientations, so the limits on
    // copies hold for the whole instance.
    std::vector<std::int64_t> item_rows(at(instance.number_of_item_types()));
    for (ItemTypeId t = 0; t < instance.number_of_item_types(); ++t) {
        const ItemType& item_type = instance.item_type(t);
        const auto copies = static_cast<double>(item_type.copies);
        item_rows[at(t)] =
            add_row("item_" + std::to_string(t), static_cast<double>(item_type.copies_min), copies, -1, copies);
    }

    for (BinTypeId j = 0; j < number_of_bin_types; ++j) {
        const BinType& bin_type = instance.bin_type(j);
        const std::string id = std::to_string(j);
        // The number of open bins, possibly fractional in the program. A 10 × 8 bin supplies 8
        // unit rows and 10 unit columns, hence -8 and -10 in the capacity rows.
        auto bins = std::make_shared<columngeneration::Column>();
        bins->name = "k_" + id;
        bins->lower_bound = static_cast<double>(bin_type.copies_min);
        bins->upper_bound = static_cast<double>(bin_type.copies);
        bins->objective_coefficient =
            (objective == Objective::BinPacking || objective == Objective::VariableSizedBinPacking) ? bin_type.cost : 0.0;
        bins->elements = {{row_capacity_rows[at(j)], -static_cast<double>(bin_type.rect.y)},
                          {column_capacity_rows[at(j)], -static_cast<double>(bin_type.rect.x)}};
        model.columns.push_back(bins);
        for (const std::int64_t o : fitting[at(j)]) {
            const OrientedItem& oriented = oriented_items[at(o)];
            const ItemType& item_type = instance.item_type(oriented.item_type_id);
            // The number of placements of this orientation in this bin type. A 6 × 4 placement
            // needs 4 row bars of length 6 and 6 column bars of length 4, hence -4 and -6 in the
            // link rows.
            auto placed = std::make_shared<columngeneration::Column>();
            placed->name = "n_" + id + "_" + std::to_string(o);
            placed->lower_bound = 0;
            placed->upper_bound = static_cast<double>(item_type.copies);
            placed->objective_coefficient = objective == Objective::Knapsack ? item_type.profit : 0.0;
            placed->elements = {{row_link_rows[at(j)][at(o)], -static_cast<double>(oriented.y)},
                                {column_link_rows[at(j)][at(o)], -static_cast<double>(oriented.x)},
                                {item_rows[at(oriented.item_type_id)], 1.0}};
            model.columns.push_back(placed);
        }
    }
    // The model starts without pattern columns; these come from pricing alone.
    model.pricing_solver = std::make_unique<BarRelaxationPricingSolver>(
        instance, oriented_items, fitting, row_capacity_rows, column_capacity_rows, row_link_rows, column_link_rows,
        parameters.linear_programming_solver_name, parameters.optimization_mode);

    columngeneration::ColumnGenerationParameters generation;
    generation.verbosity_level = 0;
    generation.timer = parameters.timer;
    generation.timer.add_end_boolean(formatter.end_flag());
    generation.linear_programming_solver = parameters.linear_programming_solver_name;
    // The return value of column_generation is not used, so this callback is the only way a bound
    // reaches the output.
    generation.new_bound_callback = [&instance, &formatter](const columngeneration::Output& generation_output) {
        forward_bar_relaxation_bound(instance, generation_output.bound, formatter);
    };
    columngeneration::column_generation(model, generation);

    formatter.end();
    return output;
}

}  // namespace packing::rectangle
