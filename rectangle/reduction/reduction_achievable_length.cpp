#include "rectangle/reduction/reduction.hpp"

#include "rectangle/detail/reachable_sums.hpp"
#include "rectangle/multiplechoicesubsetsum/dynamic_programming_bellman_word_ram.hpp"

#include <algorithm>
#include <functional>
#include <vector>

namespace packing::rectangle {
namespace {

// Above this capacity the exact subset sum would cost too much memory and time per iteration;
// the plain total of the lengths stands in for it.
constexpr Length kMaxExactCapacity = 100'000'000;

// The lengths one copy may take along a direction: its length, and the other side when it may
// turn (-1 when it may not, or when both sides are equal).
struct LengthChoice {
    Length first = 0;
    Length second = -1;

    Length longest() const { return std::max(first, second); }
};

LengthChoice length_choice(const ReductionItemType& state, const ItemType& item_type, Direction direction)
{
    const Length length = direction == Direction::X ? state.rect.x : state.rect.y;
    const Length other = direction == Direction::X ? state.rect.y : state.rect.x;
    if (!item_type.oriented && other != length)
        return {length, other};
    return {length, -1};
}

// Adds one copy's choice to a set of reachable sums.
void add_choice(detail::ReachableSums& sums, LengthChoice choice)
{
    sums.add(choice.first, std::max<Length>(choice.second, 0));
}

// Visits the candidates in `[begin, end)` in order, each with the sums that every copy outside
// the range reaches (`outside`). A candidate's length is read when it enters a set of sums: the
// candidates after the range enter before they are visited, those before it after.
template <typename ChoiceOf, typename Visit>
void visit_each_without(const std::vector<ItemTypeId>& candidates, std::size_t begin, std::size_t end,
                        const detail::ReachableSums& outside, const ChoiceOf& choice_of, const Visit& visit)
{
    if (end - begin == 1) {
        visit(candidates[begin], outside);
        return;
    }
    const std::size_t middle = begin + (end - begin) / 2;
    {
        detail::ReachableSums without_first_half = outside;
        for (std::size_t pos = middle; pos < end; ++pos)
            add_choice(without_first_half, choice_of(candidates[pos]));
        visit_each_without(candidates, begin, middle, without_first_half, choice_of, visit);
    }
    detail::ReachableSums without_second_half = outside;
    for (std::size_t pos = begin; pos < middle; ++pos)
        add_choice(without_second_half, choice_of(candidates[pos]));
    visit_each_without(candidates, middle, end, without_second_half, choice_of, visit);
}

}  // namespace

Length Reduction::largest_achievable_length(Length capacity, Direction direction, ItemTypeId excluded) const
{
    // One group per copy: its length, and the other side when the copy may turn.
    multiplechoicesubsetsum::InstanceBuilder builder;
    Length total = 0;
    multiplechoicesubsetsum::GroupId group_id = 0;
    for (ItemTypeId item_type_id = 0; item_type_id < input_instance_.number_of_item_types(); ++item_type_id) {
        if (item(item_type_id).removed)
            continue;
        const LengthChoice choice = length_choice(item(item_type_id), input_instance_.item_type(item_type_id), direction);
        const ItemCount copies = item(item_type_id).copies - (item_type_id == excluded ? 1 : 0);
        for (ItemCount copy = 0; copy < copies; ++copy, ++group_id) {
            builder.add_item(group_id, choice.first);
            if (choice.second != -1)
                builder.add_item(group_id, choice.second);
            total += choice.longest();
        }
    }
    // When every copy fits at its longest the subset sum has nothing to add.
    if (capacity > kMaxExactCapacity || total <= capacity)
        return std::min(total, capacity);
    builder.set_capacity(capacity);
    const multiplechoicesubsetsum::Instance instance = builder.build();
    multiplechoicesubsetsum::Parameters parameters;
    parameters.verbosity_level = 0;
    return multiplechoicesubsetsum::dynamic_programming_bellman_word_ram(instance, parameters).bound;
}

void Reduction::for_each_single_copy_without_it(
    Direction direction, Length capacity, const std::vector<ItemTypeId>& candidates,
    const std::function<void(ItemTypeId, const std::function<Length(Length)>&)>& visit) const
{
    // Beyond the exact capacity each candidate gets the plain total, which costs no subset sum.
    if (capacity > kMaxExactCapacity) {
        for (const ItemTypeId candidate : candidates)
            visit(candidate, [this, direction, candidate](Length limit) {
                return largest_achievable_length(limit, direction, candidate);
            });
        return;
    }
    if (candidates.empty())
        return;
    // Every copy of the other item types is outside every candidate; the candidates leave one
    // half of the list at a time, so each one's sums cost a logarithmic number of additions
    // instead of one subset sum over all items per candidate.
    std::vector<bool> is_candidate(items_.size(), false);
    for (const ItemTypeId candidate : candidates)
        is_candidate[static_cast<std::size_t>(candidate)] = true;
    detail::ReachableSums others;
    others.reset(capacity);
    for (ItemTypeId item_type_id = 0; item_type_id < input_instance_.number_of_item_types(); ++item_type_id) {
        if (item(item_type_id).removed || is_candidate[static_cast<std::size_t>(item_type_id)])
            continue;
        const LengthChoice choice = length_choice(item(item_type_id), input_instance_.item_type(item_type_id), direction);
        for (ItemCount copy = 0; copy < item(item_type_id).copies; ++copy)
            add_choice(others, choice);
    }
    visit_each_without(
        candidates, 0, candidates.size(), others,
        [this, direction](ItemTypeId item_type_id) { return length_choice(item(item_type_id), input_instance_.item_type(item_type_id), direction); },
        [&visit](ItemTypeId candidate, const detail::ReachableSums& sums) {
            visit(candidate, [&sums](Length limit) { return sums.largest_up_to(limit); });
        });
}

}  // namespace packing::rectangle
