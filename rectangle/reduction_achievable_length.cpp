#include "rectangle/reduction.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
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

// The sums from 0 to a capacity that choices of at most one length each can reach, 64 sums to
// a word. A choice may contribute nothing.
class ReachableSums {
public:
    explicit ReachableSums(Length capacity)
        : capacity_(capacity), last_word_(static_cast<std::size_t>(capacity / 64)), bits_{1}  // the empty sum
    {
        bits_.resize(last_word_ + 1, 0);
        const auto last_bit = static_cast<unsigned>(capacity % 64);
        last_word_mask_ = last_bit == 63 ? ~std::uint64_t{0} : (std::uint64_t{1} << (last_bit + 1)) - 1;
    }

    void add(LengthChoice choice)
    {
        reach_ = std::min(capacity_, reach_ + choice.longest());
        // From the top down, so that every word reads sums of the earlier choices only.
        for (auto word = static_cast<std::size_t>(reach_ / 64) + 1; word-- > 0;) {
            std::uint64_t added = 0;
            for (const Length length : {choice.first, choice.second})
                if (length > 0 && length <= capacity_)
                    added |= shifted_word(word, length);
            bits_[word] |= added;
        }
        bits_[last_word_] &= last_word_mask_;
    }

    bool reaches(Length sum) const { return (bits_[static_cast<std::size_t>(sum / 64)] >> (sum % 64)) & 1; }

    // The largest reachable sum not above `limit` (at most the capacity).
    Length largest_up_to(Length limit) const
    {
        limit = std::min(limit, capacity_);
        auto word = static_cast<std::size_t>(limit / 64);
        const auto bit = static_cast<unsigned>(limit % 64);
        std::uint64_t value = bits_[word] & (bit == 63 ? ~std::uint64_t{0} : (std::uint64_t{1} << (bit + 1)) - 1);
        while (value == 0 && word > 0)
            value = bits_[--word];
        return value == 0 ? 0 : static_cast<Length>(word * 64) + 63 - std::countl_zero(value);
    }

private:
    // The reachable sums shifted up by `shift`, as seen in word `word`.
    std::uint64_t shifted_word(std::size_t word, Length shift) const
    {
        const auto words = static_cast<std::size_t>(shift / 64);
        const auto offset = static_cast<unsigned>(shift % 64);
        if (word < words)
            return 0;
        std::uint64_t value = bits_[word - words] << offset;
        if (offset != 0 && word > words)
            value |= bits_[word - words - 1] >> (64 - offset);
        return value;
    }

    Length capacity_;
    std::size_t last_word_;
    std::uint64_t last_word_mask_ = 0;
    std::vector<std::uint64_t> bits_;
    Length reach_ = 0;  // no sum above it is reachable yet
};

// Visits the candidates in `[begin, end)` in order, each with the sums that every copy outside
// the range reaches (`outside`). A candidate's length is read when it enters a set of sums: the
// candidates after the range enter before they are visited, those before it after.
template <typename ChoiceOf, typename Visit>
void visit_each_without(const std::vector<ItemTypeId>& candidates, std::size_t begin, std::size_t end,
                        const ReachableSums& outside, const ChoiceOf& choice_of, const Visit& visit)
{
    if (end - begin == 1) {
        visit(candidates[begin], outside);
        return;
    }
    const std::size_t middle = begin + (end - begin) / 2;
    {
        ReachableSums without_first_half = outside;
        for (std::size_t pos = middle; pos < end; ++pos)
            without_first_half.add(choice_of(candidates[pos]));
        visit_each_without(candidates, begin, middle, without_first_half, choice_of, visit);
    }
    ReachableSums without_second_half = outside;
    for (std::size_t pos = begin; pos < middle; ++pos)
        without_second_half.add(choice_of(candidates[pos]));
    visit_each_without(candidates, middle, end, without_second_half, choice_of, visit);
}

}  // namespace

Length Reduction::largest_achievable_length(Length capacity, Direction direction, ItemTypeId excluded) const
{
    std::vector<LengthChoice> choices;
    Length total = 0;
    for (ItemTypeId item_type_id = 0; item_type_id < input_instance_.number_of_item_types(); ++item_type_id) {
        if (item(item_type_id).removed)
            continue;
        const LengthChoice choice = length_choice(item(item_type_id), input_instance_.item_type(item_type_id), direction);
        const ItemCount copies = item(item_type_id).copies - (item_type_id == excluded ? 1 : 0);
        for (ItemCount copy = 0; copy < copies; ++copy) {
            choices.push_back(choice);
            total += choice.longest();
        }
    }
    if (capacity > kMaxExactCapacity || total <= capacity)
        return std::min(total, capacity);
    ReachableSums sums(capacity);
    for (const LengthChoice& choice : choices) {
        if (sums.reaches(capacity))
            return capacity;
        sums.add(choice);
    }
    return sums.largest_up_to(capacity);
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
    ReachableSums others(capacity);
    for (ItemTypeId item_type_id = 0; item_type_id < input_instance_.number_of_item_types(); ++item_type_id) {
        if (item(item_type_id).removed || is_candidate[static_cast<std::size_t>(item_type_id)])
            continue;
        const LengthChoice choice = length_choice(item(item_type_id), input_instance_.item_type(item_type_id), direction);
        for (ItemCount copy = 0; copy < item(item_type_id).copies; ++copy)
            others.add(choice);
    }
    visit_each_without(
        candidates, 0, candidates.size(), others,
        [this, direction](ItemTypeId item_type_id) { return length_choice(item(item_type_id), input_instance_.item_type(item_type_id), direction); },
        [&visit](ItemTypeId candidate, const ReachableSums& sums) {
            visit(candidate, [&sums](Length limit) { return sums.largest_up_to(limit); });
        });
}

}  // namespace packing::rectangle
