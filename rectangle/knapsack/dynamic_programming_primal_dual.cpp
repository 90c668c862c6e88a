#include "rectangle/knapsack/dynamic_programming_primal_dual.hpp"

#include "rectangle/knapsack/algorithm_formatter.hpp"
#include "rectangle/knapsack/detail/count_line.hpp"
#include "rectangle/knapsack/greedy.hpp"
#include "rectangle/knapsack/partial_sort.hpp"
#include "rectangle/knapsack/upper_bound_dantzig.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace knapsack {
namespace {

constexpr int kWordBits = 64;
constexpr std::int64_t kFirstPairingThreshold = 10000;

// A non-dominated partial solution: its weight may exceed the capacity while break-solution
// items remain to be removed. Bit k of `partial_solution` tells whether the position recorded
// under bit k is in.
struct State {
    Weight weight = 0;
    Profit profit = 0;
    std::uint64_t partial_solution = 0;
};

// The upper bounds of the states of one step, told against the value without dividing. A state
// that fits is filled up at the efficiency of the right bound item e:
//   u = p + floor((C - w) p_e / w_e) = floor((p w_e - w p_e + C p_e) / w_e),
// a state too heavy is emptied down at the efficiency of the left bound item d:
//   u = p - 1 + trunc(((C - w) p_d + 1) / w_d) = ceil((p w_d - w p_d + C p_d - w_d + 1) / w_d),
// the quotient of a non-positive numerator being rounded toward zero. Both are monotone in the
// key p w_x - w p_x, so `u > value` is one comparison of keys, and the highest bound of the step
// needs one division at its end. The keys take 128 bits in general and 64 when the instance's
// totals are small enough (`Wide`). A state these keep must also pass the count line, when there
// is one; the highest bound stays that of the linear relaxation.
template <typename Wide>
class StateBound {
public:
    StateBound(const Instance& instance, ItemId left_bound_item, ItemId right_bound_item, Profit value,
               const detail::CountLine& count_line)
        : capacity_(instance.capacity()), fill_(make_side(instance, right_bound_item)),
          empty_(make_side(instance, left_bound_item)), count_line_(count_line)
    {
        set_value(value);
    }

    // After a better value is found inside the step.
    void set_value(Profit value)
    {
        value_ = value;
        if (fill_.item_weight != 0)
            fill_threshold_ = static_cast<Wide>(value + 1) * fill_.item_weight - capacity_wide(fill_);
        if (empty_.item_weight != 0)
            empty_threshold_ = static_cast<Wide>(value + 1) * empty_.item_weight - capacity_wide(empty_) - 1;
    }

    // True when the state's bound exceeds the value; every state asked counts for `highest`.
    bool beats_value(const State& state)
    {
        if (state.weight <= capacity_) {
            if (fill_.item_weight == 0) {
                highest_plain_ = std::max(highest_plain_, state.profit);
                return state.profit > value_;
            }
            const Wide key = this->key(state, fill_);
            if (key + capacity_wide(fill_) < 0)
                throw std::runtime_error(current_profit_message(state.profit, fill_.item_id,
                                                                fill_.efficiency));
            highest_fill_key_ = std::max(highest_fill_key_, key);
            return key >= fill_threshold_ && counts_beat_value(state);
        }
        if (empty_.item_weight == 0)
            return false;  // the bound is -1
        const Wide key = this->key(state, empty_);
        if (key + capacity_wide(empty_) + 1 <= 0)
            throw std::runtime_error("");
        highest_empty_key_ = std::max(highest_empty_key_, key);
        return key > empty_threshold_ && counts_beat_value(state);
    }

    // The highest bound of the states asked, at least 0.
    Profit highest() const
    {
        Profit highest = std::max<Profit>(0, highest_plain_);
        if (highest_fill_key_ != kNone)
            highest = std::max(highest, static_cast<Profit>((highest_fill_key_ + capacity_wide(fill_))
                                                            / fill_.item_weight));
        if (highest_empty_key_ != kNone) {
            // Positive: a non-negative bound has a numerator above -w_d.
            const Wide numerator = highest_empty_key_ + capacity_wide(empty_) - empty_.item_weight + 1;
            highest = std::max(highest, static_cast<Profit>(ceiling(numerator, empty_.item_weight)));
        }
        return highest;
    }

private:
    // Below every key: no state asked yet.
    static constexpr Wide kNone = -(static_cast<Wide>(1) << (8 * sizeof(Wide) - 2));

    // The bound item of one side; weight 0 without one.
    struct Side {
        ItemId item_id = -1;
        Weight item_weight = 0;
        Profit item_profit = 0;
        double efficiency = 0;
    };

    static Side make_side(const Instance& instance, ItemId item_id)
    {
        if (item_id == -1)
            return {};
        const Item& item = instance.item(item_id);
        return {item_id, item.weight, item.profit, item.efficiency};
    }

    bool counts_beat_value(const State& state)
    {
        return !count_line_.active()
               || count_line_.may_beat<Wide>(capacity_, state.weight, state.profit, value_, count_line_cache_);
    }

    Wide capacity_wide(const Side& side) const { return static_cast<Wide>(capacity_) * side.item_profit; }
    static Wide key(const State& state, const Side& side)
    {
        return static_cast<Wide>(state.profit) * side.item_weight - static_cast<Wide>(state.weight) * side.item_profit;
    }
    static Wide ceiling(Wide numerator, Weight divisor)
    {
        const Wide quotient = numerator / divisor;
        return quotient * divisor < numerator ? quotient + 1 : quotient;
    }

    Weight capacity_;
    Side fill_;
    Side empty_;
    const detail::CountLine& count_line_;
    detail::CountLine::Cache count_line_cache_;
    Profit value_ = 0;
    Wide fill_threshold_ = 0;
    Wide empty_threshold_ = 0;
    Profit highest_plain_ = 0;
    Wide highest_fill_key_ = kNone;
    Wide highest_empty_key_ = kNone;
};

// A list of states sorted by increasing weight and profit, in a buffer that only grows: a step
// writes the next list over the old contents without clearing them first. The buffer grows by
// realloc, which moves the pages of a large block instead of handing out fresh ones that each
// fault on first touch: the lists of a long run reach tens of megabytes.
class StateList {
public:
    static_assert(std::is_trivially_copyable_v<State>);

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const State* begin() const { return buffer_.get(); }
    const State* end() const { return buffer_.get() + size_; }
    const State& front() const { return buffer_.get()[0]; }

    // Room for `capacity` states, to be written before `set_size`; the contents are lost.
    State* prepare(std::size_t capacity)
    {
        if (capacity > capacity_) {
            const std::size_t grown = std::max(capacity, 2 * capacity_);
            void* const moved = std::realloc(buffer_.get(), grown * sizeof(State));
            if (moved == nullptr)
                throw std::bad_alloc();
            static_cast<void>(buffer_.release());
            buffer_.reset(static_cast<State*>(moved));
            capacity_ = grown;
        }
        size_ = 0;
        return buffer_.get();
    }
    void set_size(std::size_t size) { size_ = size; }

private:
    struct Free {
        void operator()(State* states) const { std::free(states); }
    };
    std::unique_ptr<State, Free> buffer_;
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
};

// The positions a step has processed: those after `left` on the left of the break item and
// those up to `right` on its right.
struct Window {
    ItemPos left = -1;
    ItemPos right = -1;
};

// How the main loop ended.
enum class LoopEnd {
    Done,     // no state or position left, or the value meets the bound
    Stopped,  // the timer, an end flag or the interrupt
};

// Silent parameters of a run inside this one, stopped with it.
// The keys of `StateBound` and the count line stay below m^2 M + 3 m M in magnitude, m the
// largest item profit or weight and M the largest of the total profit, the total weight and the
// capacity (a state weighs at most the total weight and the capacity). When eight times that
// is below 2^62, 64 bits hold every key with room to spare.
bool keys_fit_64_bits(const Instance& instance)
{
    __extension__ using Wide = __int128;
    const Wide m = std::max(instance.highest_item_profit(), instance.highest_item_weight());
    const Wide large = std::max({instance.total_item_profit(), instance.total_item_weight(), instance.capacity()});
    if (m < 0 || large < 0 || m > (Wide{1} << 31) || large > (Wide{1} << 62))
        return false;
    return 8 * (m * m * large + 3 * m * large) < (Wide{1} << 62);
}

template <typename SubParameters>
SubParameters sub_parameters(const opttools::Parameters& parameters)
{
    SubParameters sub;
    sub.verbosity_level = 0;
    sub.timer = parameters.timer;
    return sub;
}

class PrimalDualRun {
public:
    PrimalDualRun(const Instance& instance, const DynamicProgrammingPrimalDualParameters& parameters,
                  AlgorithmFormatter& formatter, DynamicProgrammingPrimalDualOutput& output)
        : instance_(instance),
          parameters_(parameters),
          formatter_(formatter),
          output_(output),
          partial_sort_(instance),
          position_to_bit_(static_cast<std::size_t>(instance.number_of_items()), -1),
          max_bits_(static_cast<int>(std::clamp<std::int64_t>(parameters.partial_solution_size, 0, kWordBits))),
          narrow_keys_(keys_fit_64_bits(instance))
    {
    }

    void run()
    {
        GreedyParameters greedy_parameters = sub_parameters<GreedyParameters>(parameters_);
        greedy_parameters.partial_sort = &partial_sort_;
        formatter_.update_solution(greedy(instance_, greedy_parameters).solution, "greedy");
        UpperBoundDantzigParameters dantzig_parameters = sub_parameters<UpperBoundDantzigParameters>(parameters_);
        dantzig_parameters.partial_sort = &partial_sort_;
        formatter_.update_bound(upper_bound_dantzig(instance_, dantzig_parameters).bound, "dantzig upper bound");

        const Solution& break_solution = partial_sort_.break_solution();
        states_.prepare(1)[0] = {break_solution.weight(), break_solution.profit(), 0};
        states_.set_size(1);
        best_state_ = states_.front();
        left_pos_ = partial_sort_.break_item_pos() - 1;
        right_pos_ = partial_sort_.break_item_pos();
        best_state_window_ = {left_pos_, right_pos_ - 1};
        left_weight_ = break_solution.weight();

        if (main_loop() == LoopEnd::Stopped) {
            formatter_.end();
            return;
        }
        formatter_.update_bound(output_.value, "algorithm end (bound)");
        if (output_.solution.profit() != output_.bound)
            recover_solution();
        formatter_.end();
    }

private:
    Weight capacity() const { return instance_.capacity(); }
    const Item& item_at(ItemPos pos) const { return instance_.item(partial_sort_.item_id(pos)); }

    bool right_available() const
    {
        return !partial_sort_.right_intervals().empty() || right_pos_ <= partial_sort_.last_sorted_item_pos();
    }

    bool left_available() const
    {
        return !partial_sort_.left_intervals().empty() || left_pos_ >= partial_sort_.first_sorted_item_pos();
    }

    // True when the loop must end after a step; `stopped` tells why.
    bool must_leave(bool& stopped) const
    {
        stopped = parameters_.timer.needs_to_end();
        return stopped || output_.value == output_.bound;
    }

    LoopEnd main_loop()
    {
        bool stopped = false;
        const auto leave = [&stopped] { return stopped ? LoopEnd::Stopped : LoopEnd::Done; };
        while (!states_.empty()) {
            if (!right_available() && !left_available())
                return LoopEnd::Done;
            if (must_leave(stopped))
                return leave();
            if (parameters_.pairing && static_cast<std::int64_t>(states_.size()) >= pairing_threshold_) {
                pairing_threshold_ *= 10;
                if (right_available()) {
                    const ItemPos pos = best_pairing_position(true);
                    if (pos != -1) {
                        partial_sort_.move_item(pos, right_pos_);
                        add_step();
                        ++right_pos_;
                        if (must_leave(stopped))
                            return leave();
                    }
                }
                if (left_available()) {
                    const ItemPos pos = best_pairing_position(false);
                    if (pos != -1) {
                        partial_sort_.move_item(pos, left_pos_);
                        remove_step();
                        --left_pos_;
                        if (must_leave(stopped))
                            return leave();
                    }
                }
            }
            if (right_available()) {
                add_step();
                ++right_pos_;
                if (must_leave(stopped))
                    return leave();
            }
            if (left_available()) {
                remove_step();
                --left_pos_;
                if (must_leave(stopped))
                    return leave();
            }
        }
        return LoopEnd::Done;
    }

    // Bits go to positions in the order they are processed, until none is left.
    std::int64_t bit_of(ItemPos pos)
    {
        if (bits_used_ < max_bits_)
            position_to_bit_[static_cast<std::size_t>(pos)] = bits_used_++;
        return position_to_bit_[static_cast<std::size_t>(pos)];
    }

    // The heaviest a state may be and still become feasible by removing the items left.
    Weight maximum_state_weight() const
    {
        return left_weight_ - partial_sort_.fixed_solution().weight() + capacity();
    }

    void add_step()
    {
        const ItemPos pos = right_pos_;
        const std::int64_t bit = bit_of(pos);
        if (bit != -1)
            best_state_.partial_solution &= ~(std::uint64_t{1} << bit);
        const ItemId left_bound_item = partial_sort_.bound_item_left(left_pos_, output_.value);
        const ItemId right_bound_item = partial_sort_.bound_item_right(pos + 1, output_.value);
        const Item& item = item_at(pos);
        merge_states(item.weight, item.profit, bit, false, left_bound_item, right_bound_item, maximum_state_weight(),
                     pos - left_pos_, {left_pos_, pos});
    }

    void remove_step()
    {
        const ItemPos pos = left_pos_;
        const std::int64_t bit = bit_of(pos);
        if (bit != -1)
            best_state_.partial_solution |= std::uint64_t{1} << bit;
        const ItemId left_bound_item = partial_sort_.bound_item_left(pos - 1, output_.value);
        const ItemId right_bound_item = partial_sort_.bound_item_right(right_pos_, output_.value);
        const Item& item = item_at(pos);
        left_weight_ -= item.weight;
        merge_states(-item.weight, -item.profit, bit, true, left_bound_item, right_bound_item, maximum_state_weight(),
                     right_pos_ - pos, {pos - 1, right_pos_ - 1});
    }

    // One step of the dynamic programming: every state either keeps its membership of the
    // position or changes it (weight and profit move by `weight` and `profit`). The two sorted
    // lists merge by weight, the kept state first on equal weights; dominated states, states
    // too heavy to recover and states whose bound cannot beat the value leave.
    void merge_states(Weight weight, Profit profit, std::int64_t bit, bool kept_state_has_item, ItemId left_bound_item,
                      ItemId right_bound_item, Weight maximum_weight, ItemPos window_width, const Window& window)
    {
        if (narrow_keys_)
            merge_states<std::int64_t>(weight, profit, bit, kept_state_has_item, left_bound_item, right_bound_item,
                                       maximum_weight, window_width, window);
        else
            merge_states<detail::CountLine::Wide>(weight, profit, bit, kept_state_has_item, left_bound_item,
                                                  right_bound_item, maximum_weight, window_width, window);
    }

    template <typename Wide>
    void merge_states(Weight weight, Profit profit, std::int64_t bit, bool kept_state_has_item, ItemId left_bound_item,
                      ItemId right_bound_item, Weight maximum_weight, ItemPos window_width, const Window& window)
    {
        const std::uint64_t mask = bit == -1 ? 0 : std::uint64_t{1} << bit;
        // The kept states of a remove step hold the item; those of an add step do not.
        const std::uint64_t kept_set = kept_state_has_item ? mask : 0;
        const std::uint64_t changed_set = kept_set ^ mask;
        StateBound<Wide> bound(instance_, left_bound_item, right_bound_item, output_.value, count_line());
        State* out = next_states_.prepare(2 * states_.size());
        std::size_t count = 0;
        // The last state written: its weight and profit decide dominance and overwriting.
        Weight last_weight = std::numeric_limits<Weight>::min();
        Profit last_profit = std::numeric_limits<Profit>::min();
        const State* kept = states_.begin();
        const State* const kept_end = states_.end();
        const State* changed = states_.begin();
        const State* const changed_end = states_.end();
        for (;;) {
            // The lighter candidate of the two walks, chosen without a jump: the order is
            // unpredictable.
            bool keep = true;
            State state;
            if (kept != kept_end && changed != changed_end) {
                const Weight changed_weight = changed->weight + weight;
                keep = kept->weight <= changed_weight;
                state.weight = keep ? kept->weight : changed_weight;
                state.profit = keep ? kept->profit : changed->profit + profit;
                state.partial_solution = keep ? kept->partial_solution : changed->partial_solution;
                kept += keep ? 1 : 0;
                changed += keep ? 0 : 1;
            } else if (kept != kept_end) {
                state = *kept++;
            } else if (changed != changed_end) {
                keep = false;
                state = {changed->weight + weight, changed->profit + profit, changed->partial_solution};
                ++changed;
            } else {
                break;
            }
            // The candidates come by increasing weight: the rest is too heavy as well.
            if (state.weight > maximum_weight)
                break;
            if (state.profit <= last_profit || !bound.beats_value(state))
                continue;
            state.partial_solution = (state.partial_solution & ~mask) | (keep ? kept_set : changed_set);
            if (!keep && state.weight <= capacity() && state.profit > output_.value) {
                formatter_.update_value(state.profit, "it " + std::to_string(window_width) + " (value)");
                best_state_ = state;
                best_state_window_ = window;
                bound.set_value(output_.value);
            }
            // A candidate as heavy as the last state written replaces it: it has more profit.
            const std::size_t position = count - (state.weight == last_weight ? 1 : 0);
            out[position] = state;
            count = position + 1;
            last_weight = state.weight;
            last_profit = state.profit;
        }
        next_states_.set_size(count);
        merges_since_count_line_ += 2 * states_.size();
        const Profit highest_bound = std::max(bound.highest(), output_.value);
        if (highest_bound < output_.bound)
            formatter_.update_bound(highest_bound, "it " + std::to_string(window_width) + " (bound)");
        std::swap(states_, next_states_);
    }

    // The count line of the items the states may still add (from `right_pos_` on) and remove
    // (up to `left_pos_`), the item of the current step included. The sets only shrink, so a
    // line drawn earlier stays true: it is drawn again only once the steps since have merged as
    // many states as there are items.
    const detail::CountLine& count_line()
    {
        const auto n = static_cast<std::size_t>(instance_.number_of_items());
        if (count_line_drawn_ && merges_since_count_line_ < n)
            return count_line_;
        count_line_drawn_ = true;
        merges_since_count_line_ = 0;
        added_.clear();
        removed_.clear();
        for (ItemPos pos = right_pos_; pos < instance_.number_of_items(); ++pos)
            added_.push_back(partial_sort_.item_id(pos));
        for (ItemPos pos = 0; pos <= left_pos_; ++pos)
            removed_.push_back(partial_sort_.item_id(pos));
        count_line_ = detail::count_line(instance_, added_, removed_);
        return count_line_;
    }

    // The position, among those not yet processed on one side, whose item pairs best with the
    // states: added (right) or removed (left) from the heaviest state it fits. -1 when none.
    ItemPos best_pairing_position(bool right) const
    {
        const ItemPos n = instance_.number_of_items();
        const auto& left_intervals = partial_sort_.left_intervals();
        const auto& right_intervals = partial_sort_.right_intervals();
        const ItemPos fixed_in_first = left_intervals.empty() ? 0 : left_intervals.back().last + 1;
        const ItemPos fixed_out_end = right_intervals.empty() ? n : right_intervals.back().first;
        ItemPos best = -1;
        Profit best_value = 0;
        const ItemPos first = right ? right_pos_ : 0;
        const ItemPos last = right ? n - 1 : left_pos_;
        for (ItemPos pos = first; pos <= last; ++pos) {
            if (fixed_in_first <= pos && pos < partial_sort_.first_sorted_item_pos())
                continue;
            if (pos > partial_sort_.last_sorted_item_pos() && pos < fixed_out_end)
                continue;
            const Item& item = item_at(pos);
            const Weight target = right ? capacity() - item.weight : capacity() + item.weight;
            if (states_.front().weight > target)
                continue;
            const State* heaviest = std::prev(std::upper_bound(
                states_.begin(), states_.end(), target, [](Weight w, const State& state) { return w < state.weight; }));
            const Profit value = heaviest->profit + (right ? item.profit : -item.profit);
            if (value > best_value) {
                best = pos;
                best_value = value;
            }
        }
        return best;
    }

    bool recorded_in_best_state(ItemPos pos) const
    {
        const std::int64_t bit = position_to_bit_[static_cast<std::size_t>(pos)];
        return bit != -1 && ((best_state_.partial_solution >> bit) & 1U) != 0;
    }

    // The best state's solution: what its word records, completed by a run on the positions it
    // could not record. Only positions processed before the best state was made can be
    // unknown: it holds every left item removed later and no right item added later.
    void recover_solution()
    {
        Solution solution(instance_);
        const Window& window = best_state_window_;
        for (ItemPos pos = 0; pos <= window.right; ++pos)
            if (pos <= window.left || recorded_in_best_state(pos))
                solution.add(partial_sort_.item_id(pos));
        if (!solution.feasible())
            throw std::runtime_error("Solution should be feasible here.");
        if (solution.profit() == output_.value) {
            formatter_.update_solution(solution, "algorithm end (solution)");
            return;
        }

        IntegerProfitInstanceBuilder builder;
        const Weight sub_capacity = best_state_.weight - solution.weight();
        builder.set_capacity(sub_capacity);
        std::vector<ItemId> item_ids;
        for (ItemPos pos = window.left + 1; pos <= window.right; ++pos) {
            if (position_to_bit_[static_cast<std::size_t>(pos)] != -1)
                continue;
            const Item& item = item_at(pos);
            if (item.weight <= sub_capacity) {
                builder.add_item(item.profit, item.weight);
                item_ids.push_back(partial_sort_.item_id(pos));
            }
        }
        const Instance sub_instance = builder.build();
        auto sub = sub_parameters<DynamicProgrammingPrimalDualParameters>(parameters_);
        sub.greedy = true;
        sub.pairing = false;
        sub.partial_solution_size = kWordBits;
        const DynamicProgrammingPrimalDualOutput sub_output = dynamic_programming_primal_dual(sub_instance, sub);
        if (parameters_.timer.needs_to_end())
            return;
        output_.number_of_recursive_calls += sub_output.number_of_recursive_calls;
        // An instance whose positions can all be recorded never needs a second run.
        if (instance_.number_of_items() <= max_bits_ && output_.number_of_recursive_calls > 1)
            throw std::runtime_error("Too many recursive calls.");
        for (ItemId sub_id = 0; sub_id < sub_instance.number_of_items(); ++sub_id)
            if (sub_output.solution.contains(sub_id))
                solution.add(item_ids[static_cast<std::size_t>(sub_id)]);
        if (solution.profit() != output_.value)
            throw std::runtime_error("Wrong final solution.");
        formatter_.update_solution(solution, "algorithm end (solution)");
    }

    const Instance& instance_;
    const DynamicProgrammingPrimalDualParameters& parameters_;
    AlgorithmFormatter& formatter_;
    DynamicProgrammingPrimalDualOutput& output_;
    PartialSort partial_sort_;
    std::vector<std::int64_t> position_to_bit_;
    int max_bits_;  // positions a state can record
    bool narrow_keys_;  // the bounds of the states are told in 64 bits
    int bits_used_ = 0;
    ItemPos left_pos_ = -1;   // next position to remove
    ItemPos right_pos_ = -1;  // next position to add
    Weight left_weight_ = 0;  // weight of the break-solution items at positions up to `left_pos_`
    StateList states_;
    StateList next_states_;
    State best_state_;
    // The positions processed when the best state was made: whether it holds an item at a
    // position outside is known, recorded or not.
    Window best_state_window_;
    std::int64_t pairing_threshold_ = kFirstPairingThreshold;
    detail::CountLine count_line_;
    bool count_line_drawn_ = false;
    std::size_t merges_since_count_line_ = 0;
    std::vector<ItemId> added_;
    std::vector<ItemId> removed_;
};

}  // namespace

DynamicProgrammingPrimalDualOutput dynamic_programming_primal_dual(
    const Instance& instance, const DynamicProgrammingPrimalDualParameters& parameters)
{
    DynamicProgrammingPrimalDualOutput output(instance);
    AlgorithmFormatter formatter(parameters, output);
    formatter.start("Dynamic programming - primal-dual - partial");
    formatter.print_header();

    const Weight capacity = instance.capacity();
    if (capacity > 0)
        for (const Item& item : instance.items())
            if (static_cast<double>(item.profit)
                > static_cast<double>((std::numeric_limits<Profit>::max() / capacity) * item.weight))
                throw std::invalid_argument("Profit too high");
    ++output.number_of_recursive_calls;

    if (instance.total_item_weight() <= capacity) {
        Solution all(instance);
        all.fill();
        formatter.update_solution(all, "all items fit (solution)");
        formatter.update_bound(output.value, "all items fit (bound)");
        formatter.end();
        return output;
    }
    // The partial sort refuses a negative capacity before any working data exists.
    PrimalDualRun run(instance, parameters, formatter, output);
    run.run();
    return output;
}

}  // namespace knapsack
