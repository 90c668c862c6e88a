/*
 * Searches a tree of integer column fixings for good solutions, solving a node's relaxation by
 * column generation and branching on one of its columns. Open nodes sit in an ordered set; run
 * takes the first, brings fixed_ and tabu_ in line with its path, evaluates it unless it reuses
 * its parent's relaxation, and lets branch insert the children. The preferred value of a column
 * adds no discrepancy, while each unit below it adds one. Columns found at one node enter a pool
 * passed to later nodes, and feasible solutions are offered to the formatter.
 */
#include "rectangle/columngeneration/limited_discrepancy_search.hpp"

#include "rectangle/columngeneration/algorithm_formatter.hpp"
#include "rectangle/columngeneration/column_generation.hpp"
#include "rectangle/columngeneration/solution.hpp"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace columngeneration {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kTolerance = 1e-6;
// Nodes with at most this discrepancy are taken before the others, deepest first.
constexpr double kDivingDiscrepancy = 1.5;
// The automatic stop waits for this many nodes and for more than this many per unit of depth.
constexpr std::int64_t kAutomaticStopNodes = 64;
constexpr std::int64_t kAutomaticStopNodesPerDepth = 4;

// One fixing in the tree; the full set of fixings is read by following parent up to the root,
// which has no parent and no column. Children share ownership of their parent, so a path stays
// alive as long as a node below it does.
struct Node {
    std::shared_ptr<const Node> parent;
    std::shared_ptr<const Solution> relaxation_solution;
    std::vector<CutPtr> cuts;
    bool reuse_parent_relaxation = false;
    ColumnPtr column;
    double value = 0;
    bool tabu = false;
    double discrepancy = 0;
    // Sum along the path of how far the fixed values lie from the relaxation's, except that
    // rounding down in the preferred child adds nothing.
    double cost = 0;
    std::int64_t depth = 0;
};

using NodePtr = std::shared_ptr<Node>;

// The set's first element is the next node. Discrepancies 0 and 1 fall in the diving group and go
// by discrepancy, then depth; from 2 upwards cost decides, then depth. The fields compared here
// must not change while a node is in the set.
struct NodeOrder {
    bool operator()(const NodePtr& a, const NodePtr& b) const
    {
        const bool diving_a = a->discrepancy <= kDivingDiscrepancy;
        const bool diving_b = b->discrepancy <= kDivingDiscrepancy;
        if (diving_a != diving_b)
            return diving_a;
        if (diving_a) {
            if (a->discrepancy != b->discrepancy)
                return a->discrepancy < b->discrepancy;
            return a->depth > b->depth;
        }
        if (a->cost != b->cost)
            return a->cost < b->cost;
        return a->depth > b->depth;
    }
};

bool maximising(const Model& model)
{
    return model.objective_sense != ObjectiveSense::Minimize;
}

// The columns held at least at some value along the current path; a column fixed twice keeps
// the larger value.
class FixedColumns {
public:
    void add(const ColumnPtr& column, double value)
    {
        // An existing entry is left alone, so position->second is the column's index in list_
        // either way. Fixing at 2 and at 3 leaves one entry of 3 in whichever order they come,
        // which lets update_fixings walk a path from its lower end.
        const auto [position, inserted] = positions_.try_emplace(column, list_.size());
        if (inserted)
            list_.emplace_back(column, value);
        else
            list_[position->second].second = std::max(list_[position->second].second, value);
    }

    double value_of(const ColumnPtr& column) const
    {
        const auto position = positions_.find(column);
        return position == positions_.end() ? 0 : list_[position->second].second;
    }

    void clear()
    {
        list_.clear();
        positions_.clear();
    }

    const ColumnValues& list() const { return list_; }

private:
    ColumnValues list_;
    std::unordered_map<ColumnPtr, std::size_t> positions_;
};

// Initial acts at the root only and becomes Never below it; other modes pass unchanged.
ActivationMode mode_at_node(ActivationMode mode, bool root)
{
    return mode == ActivationMode::Initial && !root ? ActivationMode::Never : mode;
}

// Holds the state of one search. fixed_ and tabu_ describe only the node being processed, so
// update_fixings has to run before run_parameters or branch reads them. run moves the output out,
// so an object serves one run.
class Search {
public:
    Search(const Model& model, const LimitedDiscrepancySearchParameters& parameters)
        : model_(model), parameters_(parameters), output_(model), formatter_(model, parameters, output_),
          column_pool_(parameters.column_pool)
    {
    }

    LimitedDiscrepancySearchOutput run()
    {
        formatter_.start("Limited discrepancy search");
        open_.insert(std::make_shared<Node>());
        NodePtr previous;
        while (!open_.empty()) {
            if (parameters_.timer.needs_to_end() || gap_closed())
                break;
            const NodePtr current = open_.extract(open_.begin()).value();
            // Passing the limit ends the whole search, not just this node. With
            // continue_until_feasible the limit does not apply while the incumbent has no columns.
            if (!(parameters_.continue_until_feasible && output_.solution.columns().empty())
                && current->discrepancy > parameters_.discrepancy_limit)
                break;
            // Depth less discrepancy: a node at depth 7 with discrepancy 2 counts as 5.
            output_.maximum_depth = std::max(
                output_.maximum_depth, static_cast<std::int64_t>(static_cast<double>(current->depth) - current->discrepancy));
            // At a maximum depth of 20 the search goes on until 81 nodes are processed; at 10 the
            // floor of 64 nodes decides, as 4 * 10 is only 40.
            if (parameters_.automatic_stop && output_.number_of_nodes >= kAutomaticStopNodes
                && output_.number_of_nodes > kAutomaticStopNodesPerDepth * output_.maximum_depth)
                break;
            update_fixings(*current, previous);
            previous = current;
            ++output_.number_of_nodes;
            output_.maximum_discrepancy = std::max(output_.maximum_discrepancy, current->discrepancy);

            if (current->reuse_parent_relaxation) {
                current->relaxation_solution = current->parent->relaxation_solution;
                current->cuts = current->parent->cuts;
            } else {
                const Evaluation evaluation = evaluate(current);
                if (evaluation == Evaluation::Stop)
                    break;
                if (evaluation == Evaluation::Done)
                    continue;
            }
            branch(current);
        }
        formatter_.end();
        return std::move(output_);
    }

private:
    enum class Evaluation { Branch, Done, Stop };

    bool gap_closed() const
    {
        if (output_.solution.feasible()) {
            const double value = output_.solution.objective_value();
            return maximising(model_) ? value >= output_.bound - kTolerance : output_.bound + kTolerance >= value;
        }
        // Without an incumbent, a bound at the worst infinity means that no solution exists:
        // +infinity when minimising, -infinity when maximising.
        return output_.bound == (maximising(model_) ? -kInfinity : kInfinity);
    }

    // After a dive one step down only the new fixing is added; after a jump the fixings are
    // rebuilt from the node's ancestors.
    void update_fixings(const Node& current, const NodePtr& previous)
    {
        // fixed_ and tabu_ still describe previous, so a direct child needs only its own entry.
        // The null test keeps the root, whose parent and previous are both null, out of this
        // branch.
        if (current.parent != nullptr && current.parent == previous) {
            fixed_.add(current.column, current.value);
            if (current.tabu)
                tabu_.insert(current.column);
            return;
        }
        fixed_.clear();
        tabu_.clear();
        for (const Node* node = &current; node->parent != nullptr; node = node->parent.get()) {
            fixed_.add(node->column, node->value);
            if (node->tabu)
                tabu_.insert(node->column);
        }
    }

    ColumnGenerationParameters run_parameters(const Node& node)
    {
        const bool root = node.parent == nullptr;
        ColumnGenerationParameters run = parameters_.column_generation_parameters;
        run.timer = parameters_.timer;
        run.verbosity_level = 0;
        run.internal_diving = mode_at_node(parameters_.internal_diving, root);
        run.cutting_planes = mode_at_node(parameters_.cutting_planes, root);
        run.rounding_heuristic = mode_at_node(parameters_.rounding_heuristic, root);
        run.new_solution_callback = [this](const Output& output) { formatter_.update_solution(output.solution); };
        // A bound found below the root holds only under that node's fixings, so the search's bound
        // is fed from the root alone.
        if (root) {
            run.new_bound_callback = [this](const Output& output) { formatter_.update_bound(output.bound); };
            run.iteration_callback = [this](const ColumnGenerationOutput& output) {
                formatter_.print_column_generation_iteration(output.number_of_column_generation_iterations,
                                                             output.number_of_columns,
                                                             output.relaxation_solution_value, output.bound);
            };
            run.phase_callback = [this](bool phase_1) { formatter_.print_phase_header(phase_1); };
            run.cutting_plane_callback = [this](std::int64_t round) { formatter_.print_cutting_plane_header(round); };
            run.initial_columns = parameters_.initial_columns;
            run.initial_cuts = parameters_.initial_cuts;
        } else {
            // Static columns enter the restricted master from the model itself, so only the
            // generated ones of the parent's relaxation are handed on.
            std::unordered_set<ColumnPtr> static_columns(model_.columns.begin(), model_.columns.end());
            run.initial_columns.clear();
            for (const auto& [column, value] : node.parent->relaxation_solution->columns())
                if (!static_columns.contains(column))
                    run.initial_columns.push_back(column);
            run.initial_cuts = node.parent->cuts;
        }
        run.column_pool = column_pool_;
        run.fixed_columns = fixed_.list();
        run.tabu = tabu_;
        return run;
    }

    void add_statistics(const ColumnGenerationOutput& run)
    {
        output_.linear_programming_time += run.linear_programming_time;
        output_.pricing_time += run.pricing_time;
        output_.dual_pricing_time += run.dual_pricing_time;
        output_.column_pool_search_time += run.column_pool_search_time;
        output_.lp_construction_time += run.lp_construction_time;
        output_.dummy_free_verification_time += run.dummy_free_verification_time;
        output_.separation_time += run.separation_time;
        output_.rounding_heuristic_time += run.rounding_heuristic_time;
        output_.number_of_column_generation_iterations += run.number_of_column_generation_iterations;
        // Columns go both to the output and to the pool that the next run_parameters copies, so
        // later nodes can draw on them.
        output_.columns.insert(output_.columns.end(), run.columns.begin(), run.columns.end());
        column_pool_.insert(column_pool_.end(), run.columns.begin(), run.columns.end());
    }

    // Solves the node's relaxation by column generation and takes what it gives: solutions,
    // the root's bound and data, and whether the node is worth branching on.
    Evaluation evaluate(const NodePtr& current)
    {
        const bool root = current->parent == nullptr;
        const ColumnGenerationParameters run_settings = run_parameters(*current);
        if (root)
            formatter_.print_header();
        const auto started = std::chrono::steady_clock::now();
        const ColumnGenerationOutput run = column_generation(model_, run_settings);
        output_.column_generation_time +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        add_statistics(run);
        current->cuts = run.cuts;
        // Once time is up the run may have ended early, so its relaxation is not read. Its
        // statistics and columns are already recorded.
        if (parameters_.timer.needs_to_end())
            return Evaluation::Stop;
        if (root) {
            formatter_.print_tree_search_header();
            output_.relaxation_solution = run.relaxation_solution;
            output_.root_relaxation_solution = run.relaxation_solution;
            output_.root_cuts = run.cuts;
        }
        if (!run.relaxation_solution_is_feasible) {
            formatter_.print_node(output_.number_of_nodes, current->depth, current->discrepancy,
                                  maximising(model_) ? -kInfinity : kInfinity);
            return Evaluation::Done;
        }
        const Solution& relaxation = run.relaxation_solution;
        if (parameters_.prune_by_bound && output_.solution.feasible()) {
            const double value = output_.solution.objective_value();
            const double relaxation_value = relaxation.objective_value();
            // Nothing below this node can beat its relaxation: when minimising with an incumbent
            // of 10, a relaxation of 10 or more closes the node.
            if ((model_.objective_sense == ObjectiveSense::Minimize && value <= relaxation_value + kTolerance)
                || (model_.objective_sense == ObjectiveSense::Maximize && value >= relaxation_value - kTolerance))
                return Evaluation::Done;
        }
        if (relaxation.feasible()) {
            formatter_.update_solution(relaxation);
            formatter_.print_node(output_.number_of_nodes, current->depth, current->discrepancy,
                                  relaxation.objective_value());
            return Evaluation::Done;
        }
        offer_roundings(relaxation);
        // Stored only for nodes to be branched on: children seed their columns from it or reuse it
        // whole.
        current->relaxation_solution = std::make_shared<const Solution>(relaxation);
        return Evaluation::Branch;
    }

    // The relaxation with its integer columns rounded down, then rounded to the nearest.
    void offer_roundings(const Solution& relaxation)
    {
        SolutionBuilder down(model_);
        SolutionBuilder nearest(model_);
        for (const auto& [column, value] : relaxation.columns()) {
            const bool integer = column->type != VariableType::Continuous;
            // The tolerance keeps a value such as 2.9999999 at 3 instead of 2, while 2.6 becomes 2
            // here and 3 in the nearest rounding. Continuous columns keep their value.
            down.add_column(column, integer ? std::floor(value + kTolerance) : value);
            nearest.add_column(column, integer ? std::round(value) : value);
        }
        for (SolutionBuilder* builder : {&down, &nearest}) {
            const Solution solution = builder->build();
            if (solution.feasible())
                formatter_.update_solution(solution);
        }
    }

    // Row activities of the fixed columns with the chosen column at `value`.
    std::vector<double> fixed_activities(const ColumnPtr& chosen, double value) const
    {
        std::vector<double> activity(model_.rows.size(), 0);
        bool chosen_listed = false;
        for (const auto& [column, fixed_value] : fixed_.list()) {
            // The chosen column counts at value in place of its old fixing: fixed at 1 and chosen
            // at 2, it adds 2 copies, not 3.
            const double taken = column == chosen ? value : fixed_value;
            chosen_listed = chosen_listed || column == chosen;
            for (const auto& [row, coefficient] : column->elements)
                activity[static_cast<std::size_t>(row)] += taken * coefficient;
        }
        if (!chosen_listed)
            for (const auto& [row, coefficient] : chosen->elements)
                activity[static_cast<std::size_t>(row)] += value * coefficient;
        return activity;
    }

    // Whether the first child may branch on this relaxation again: the fractional columns
    // still fit into every row that can only grow.
    bool fractional_columns_still_fit(const Solution& relaxation, const ColumnPtr& chosen, double value) const
    {
        const std::vector<double> activity = fixed_activities(chosen, value);
        for (const auto& [column, x] : relaxation.columns()) {
            if (std::abs(std::round(x) - x) < kTolerance)
                continue;
            for (const auto& [row, coefficient] : column->elements) {
                const Row& model_row = model_.rows[static_cast<std::size_t>(row)];
                // In a row without negative coefficients nothing can make room later. With
                // activity 3, upper bound 4 and coefficient 2, one more copy would reach 5, so the
                // relaxation has to be solved again.
                if (model_row.coefficient_lower_bound >= 0
                    && activity[static_cast<std::size_t>(row)] + coefficient > model_row.upper_bound + kTolerance)
                    return false;
            }
        }
        return true;
    }

    void branch(const NodePtr& current)
    {
        const Solution& relaxation = *current->relaxation_solution;
        formatter_.print_node(output_.number_of_nodes, current->depth, std::trunc(current->discrepancy),
                              relaxation.objective_value());

        // The integer column to fix: highest priority first, then the one nearest its value.
        ColumnPtr chosen;
        double chosen_value = 0;
        double chosen_x = 0;
        double chosen_fixed = 0;
        double chosen_distance = 0;
        int free_fixings = 0;
        for (const auto& [column, x] : relaxation.columns()) {
            if (column->type == VariableType::Continuous || tabu_.contains(column))
                continue;
            const double fixed = fixed_.value_of(column);
            const double floor = std::floor(x);
            // Free means that rounding down already exceeds the current fixing. With nothing
            // fixed, x = 2.7 gives value 2 and distance -0.7, while x = 0.4 is not free and gives
            // value 1 and distance 0.6.
            const bool free = floor > fixed;
            free_fixings += free ? 1 : 0;
            const double value = free ? floor : fixed + 1;
            const double distance = value - x;
            // Distance is signed: at most 0 for free columns, above 0 for the others. At equal
            // priority free columns therefore win, and among them the largest fractional part.
            // Ties keep the column met first.
            if (chosen == nullptr || column->branching_priority > chosen->branching_priority
                || (column->branching_priority == chosen->branching_priority && distance < chosen_distance)) {
                chosen = column;
                chosen_value = value;
                chosen_x = x;
                chosen_fixed = fixed;
                chosen_distance = distance;
            }
        }
        if (chosen == nullptr)
            return;

        // A free column stops being free once fixed at its floor, so a second one is needed for
        // the child to round down again on the same relaxation.
        const bool reuse = free_fixings >= 2 && fractional_columns_still_fit(relaxation, chosen, chosen_value);
        const auto child = [&](double value, bool reuse_parent, bool tabu, double discrepancy, double cost) {
            auto node = std::make_shared<Node>();
            node->parent = current;
            node->column = chosen;
            node->value = value;
            node->reuse_parent_relaxation = reuse_parent;
            node->tabu = tabu;
            node->discrepancy = discrepancy;
            node->cost = cost;
            node->depth = current->depth + 1;
            open_.insert(std::move(node));
        };
        // The preferred child keeps the discrepancy, which makes the search dive. Its cost grows
        // only when rounding up: by 0.6 for x = 0.4 fixed at 1, by nothing for x = 2.7 fixed at 2.
        child(chosen_value, reuse, false, current->discrepancy,
              current->cost + (chosen_value > chosen_x ? chosen_value - chosen_x : 0));
        // For x = 3.7 with nothing fixed the preferred value is 3, and these children get 2, 1 and
        // 0, with discrepancy raised by 1, 2 and 3 and cost by 1.7, 2.7 and 3.7. The tabu mark
        // keeps branch from choosing the column again below them.
        for (int step = 1; step <= 3; ++step) {
            const double value = chosen_value - step;
            // For x = 0.4 with nothing fixed the preferred value is 1, so step 1 gives 0 and step
            // 2 would fall below the existing fixing.
            if (step >= 2 && value < chosen_fixed)
                break;
            child(value, false, true, current->discrepancy + step, current->cost + (chosen_x - value));
        }
    }

    const Model& model_;
    const LimitedDiscrepancySearchParameters& parameters_;
    // Declared before formatter_, whose constructor takes it, because members are initialised in
    // declaration order.
    LimitedDiscrepancySearchOutput output_;
    AlgorithmFormatter formatter_;
    std::vector<ColumnPtr> column_pool_;
    // Equal nodes keep the order they were inserted in.
    std::multiset<NodePtr, NodeOrder> open_;
    FixedColumns fixed_;
    ColumnIdentitySet tabu_;
};

}  // namespace

LimitedDiscrepancySearchOutput limited_discrepancy_search(const Model& model,
                                                          const LimitedDiscrepancySearchParameters& parameters)
{
    return Search(model, parameters).run();
}

}  // namespace columngeneration
