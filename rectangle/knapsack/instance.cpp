/*
 * Builds knapsack instances whose numbers stay within 64 bits in later bound computations. A
 * builder collects items, then its build moves them out, derives the bound factor from the
 * capacity and the heaviest weight, validates capacity and items, and lets
 * InstanceChecks::complete fill in maxima, totals and efficiencies. The floating-point route first
 * searches for a profit scale: an estimate in doubles, then halving until the rounded integers
 * pass exact tests. The integer route takes profits as they are and raises an error for one that
 * is too large.
 */
#include "rectangle/knapsack/instance.hpp"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <limits>
#include <stdexcept>

namespace knapsack {
namespace {

constexpr std::int64_t kMaxValue = std::numeric_limits<std::int64_t>::max();
// Exactly representable as a double, whereas kMaxValue would round up to it in a conversion; a
// double is therefore out of range from this value on.
constexpr double kTwoTo63 = 9223372036854775808.0;

// The largest integer profit scale m (a power of two) that keeps every scaled profit, their
// sum and profit * (capacity + 2 * heaviest weight) within 64 bits; `bound_factor` is that
// capacity + 2 * heaviest weight. Divisions by a quantity that is not positive limit nothing.
double initial_scale(const std::vector<double>& profits, Weight highest_weight, Weight bound_factor)
{
    double sum = 0;
    double highest = 0;
    for (const double profit : profits) {
        sum += profit;
        highest = std::max(highest, profit);
    }
    double limit = std::numeric_limits<double>::infinity();
    // This limit is aimed at the products of one item's profit with another's weight, which
    // comparing efficiencies by cross-multiplication needs.
    if (highest_weight > 0 && highest > 0)
        limit = std::min(limit, static_cast<double>(kMaxValue / highest_weight) / highest);
    if (sum > 0)
        limit = std::min(limit, kTwoTo63 / sum);
    if (bound_factor > 0)
        for (const double profit : profits)
            if (profit > 0)
                limit = std::min(limit, kTwoTo63 / static_cast<double>(bound_factor) / profit);
    // A limit of 10 gives 1, 2, 4, 8 and stops there, as 10 is not above 16; a limit of 0.3 goes
    // down over 0.5 to 0.25.
    double scale = 1;
    while (limit > 2 * scale)
        scale *= 2;
    while (scale > limit)
        scale /= 2;
    return scale;
}

// The profits times `scale`, rounded (halves away from zero), 0 raised to 1; empty when one of
// them, or their running sum, leaves the limits. A value below the 64-bit range becomes the
// lowest integer: the profit check refuses it later.
std::vector<Profit> scaled_profits(const std::vector<double>& profits, double scale, Weight bound_factor)
{
    std::vector<Profit> scaled;
    Profit sum = 0;  // of the positive values: a negative one fails the profit check anyway
    for (const double profit : profits) {
        const double rounded = std::round(scale * profit);
        if (rounded >= kTwoTo63)
            return {};
        Profit value = rounded < -kTwoTo63 ? std::numeric_limits<Profit>::min() : static_cast<Profit>(rounded);
        // InstanceChecks::item refuses a profit below 1, so an item whose profit vanishes in the
        // rounding would otherwise make the whole build fail.
        if (value == 0)
            value = 1;
        // Both tests subtract or divide instead of adding or multiplying, so they cannot overflow
        // themselves.
        if (value > kMaxValue - sum || (bound_factor > 0 && value > kMaxValue / bound_factor))
            return {};
        if (value > 0)
            sum += value;
        scaled.push_back(value);
    }
    return scaled;
}

}  // namespace

// The checks and statistics both builders share, in the order each builder runs them.
struct InstanceChecks {
    static void capacity(const Instance& instance)
    {
        // Zero passes here, but then `item` refuses any item, since a weight is at least 1 and may
        // not exceed the capacity.
        if (instance.capacity_ < 0)
            throw std::invalid_argument("The knapsack capacity must be positive.");
    }

    static void item(const Item& item, Weight capacity)
    {
        if (item.profit < 1)
            throw std::invalid_argument("Items must have strictly positive profits.");
        if (item.weight < 1)
            throw std::invalid_argument("Items must have strictly positive weights.");
        if (item.weight > capacity)
            throw std::invalid_argument("The weight of an item must be smaller than the knapsack capacity..");
    }

    // capacity + 2 * heaviest weight, refused when it leaves 64 bits.
    // Unsigned arithmetic: kMaxValue - capacity exceeds 64 signed bits for a negative capacity.
    static Weight bound_factor(Weight capacity, Weight highest_weight)
    {
        const std::uint64_t room = static_cast<std::uint64_t>(kMaxValue) - static_cast<std::uint64_t>(capacity);
        if (static_cast<std::uint64_t>(highest_weight) > room / 2)
            throw std::overflow_error("Overflow while computing the profit/weight bound.");
        // Capacity 10 and heaviest weight 4 give 18. Capacity -5 and weight 1 wrap to -3, which is
        // why the factor is tested for being positive before anything is divided by it.
        return static_cast<Weight>(static_cast<std::uint64_t>(capacity)
                                   + 2 * static_cast<std::uint64_t>(highest_weight));
    }

    static void profit_room(const Item& item, Weight bound_factor)
    {
        // The rounded-down quotient loses nothing: the product exceeds the maximum exactly when
        // the profit exceeds this quotient.
        if (bound_factor > 0 && item.profit > kMaxValue / bound_factor)
            throw std::overflow_error(
                "Overflow: 'item.profit * (capacity + 2 * highest_item_weight)' must not exceed the maximum profit "
                "value.");
    }

    // Expects an instance whose totals are still zero and whose items passed `item`: the
    // efficiency divides by the weight, which must be at least 1.
    static void complete(Instance& instance)
    {
        for (const Item& item : instance.items_) {
            instance.highest_item_profit_ = std::max(instance.highest_item_profit_, item.profit);
            instance.highest_item_weight_ = std::max(instance.highest_item_weight_, item.weight);
            if (item.profit > kMaxValue - instance.total_item_profit_)
                throw std::overflow_error("Overflow while computing the total item profit.");
            instance.total_item_profit_ += item.profit;
            if (item.weight > kMaxValue - instance.total_item_weight_)
                throw std::overflow_error("Overflow while computing the total item weight.");
            instance.total_item_weight_ += item.weight;
        }
        for (ItemId item_id = 0; item_id < instance.number_of_items(); ++item_id) {
            Item& item = instance.items_[static_cast<std::size_t>(item_id)];
            item.efficiency = static_cast<double>(item.profit) / static_cast<double>(item.weight);
            if (instance.highest_efficiency_item_id_ == -1
                || item.efficiency > instance.item(instance.highest_efficiency_item_id_).efficiency)
                instance.highest_efficiency_item_id_ = item_id;
        }
    }
};

void InstanceBuilder::add_item(double profit, Weight weight)
{
    // NaN compares false with everything, so it would pass unnoticed through the maxima and limits
    // computed in `build`.
    if (std::isnan(profit))
        throw std::invalid_argument("Item profits must not be NaN.");
    profits_.push_back(profit);
    // The -1 holds the profit's place until `build` writes the scaled value found at the same
    // index of `profits_`.
    instance_.items_.push_back({weight, -1, 0});
}

Instance InstanceBuilder::build()
{
    Instance instance = std::move(instance_);
    std::vector<double> profits = std::move(profits_);
    // A moved-from object has no dependable content, so the builder starts afresh; the capacity
    // must be set again before another build.
    instance_ = Instance();
    profits_.clear();
    // Without items nothing is scaled or checked, not even the capacity, and the statistics keep
    // their initial values.
    if (instance.items_.empty())
        return instance;
    // An infinite profit has no scale that keeps the others apart.
    for (const double profit : profits)
        if (!std::isfinite(profit))
            throw std::invalid_argument("Item profits must be finite.");

    Weight highest_weight = 0;
    for (const Item& item : instance.items_)
        highest_weight = std::max(highest_weight, item.weight);
    const Weight capacity = instance.capacity_;
    // The scale depends on this factor, so it is computed before the capacity check; a negative
    // capacity is refused after the scaling.
    const Weight bound_factor = InstanceChecks::bound_factor(capacity, highest_weight);

    double scale = initial_scale(profits, highest_weight, bound_factor);
    std::vector<Profit> scaled;
    // An empty result means refusal, which is unambiguous because there is at least one item. The
    // halving ends because positive values sink toward 1, and ones pass the tests.
    while ((scaled = scaled_profits(profits, scale, bound_factor)).empty())
        scale /= 2;
    for (std::size_t pos = 0; pos < scaled.size(); ++pos)
        instance.items_[pos].profit = scaled[pos];

    InstanceChecks::capacity(instance);
    for (const Item& item : instance.items_) {
        InstanceChecks::item(item, capacity);
        InstanceChecks::profit_room(item, bound_factor);
    }
    InstanceChecks::complete(instance);
    return instance;
}

// Unlike the floating-point build, this one checks the capacity of an empty instance too. Items
// are checked before the bound factor is computed, so the heaviest weight is already known not to
// exceed the capacity.
Instance IntegerProfitInstanceBuilder::build()
{
    Instance instance = std::move(instance_);
    instance_ = Instance();
    InstanceChecks::capacity(instance);
    Weight highest_weight = 0;
    for (const Item& item : instance.items_) {
        InstanceChecks::item(item, instance.capacity_);
        highest_weight = std::max(highest_weight, item.weight);
    }
    const Weight bound_factor = InstanceChecks::bound_factor(instance.capacity_, highest_weight);
    for (const Item& item : instance.items_)
        InstanceChecks::profit_room(item, bound_factor);
    InstanceChecks::complete(instance);
    return instance;
}

std::ostream& Instance::format(std::ostream& os, int verbosity_level) const
{
    if (verbosity_level >= 1) {
        // A weight ratio above 1 means that the items do not all fit.
        os << "Number of items:      " << number_of_items() << std::endl
           << "Capacity:             " << capacity() << std::endl
           << "Highest item profit:  " << highest_item_profit() << std::endl
           << "Highest item weight:  " << highest_item_weight() << std::endl
           << "Total item profit:    " << total_item_profit() << std::endl
           << "Total item weight:    " << total_item_weight() << std::endl
           << "Weight ratio:         " << static_cast<double>(total_item_weight()) / static_cast<double>(capacity())
           << std::endl;
    }
    if (verbosity_level >= 2) {
        os << std::endl
           << std::setw(12) << "Item" << std::setw(12) << "Weight" << std::setw(24) << "Profit" << std::setw(16)
           << "Eff." << std::endl
           << std::setw(12) << "----" << std::setw(12) << "------" << std::setw(24) << "------" << std::setw(16)
           << "----" << std::endl;
        for (ItemId item_id = 0; item_id < number_of_items(); ++item_id) {
            const Item& it = item(item_id);
            os << std::setw(12) << item_id << std::setw(12) << it.weight << std::setw(24) << it.profit
               << std::setw(16) << it.efficiency << std::endl;
        }
    }
    return os;
}

}  // namespace knapsack
