/*
 * Looks for subset-row inequalities that a fractional column solution breaks: over a set of item
 * types, the column values weighted by floor(k / 2), k being the set's members in the column, must
 * not exceed floor(size / 2). Sharing first condenses the solution into sorted lists of which
 * fractional columns hold which items and pairs. Both candidate generators read those lists, one
 * scoring triples by a closed formula and the other growing larger sets with a beam search. The
 * separator then ranks their joint output and turns it into cuts. The last function gives the
 * coefficient of a bin in such a cut, with the same halving.
 */
#include "rectangle/algorithms/subset_row_cuts.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace packing {
namespace {

using Members = std::vector<ItemTypeId>;

// Columns strictly between 0 and 1 (within these margins) are the fractional ones.
constexpr double kFractionalMinimum = 1e-6;
constexpr double kFractionalMaximum = 0.999999;
// A set is kept as a cut when it is violated by more than this.
constexpr double kMinimumViolation = 1e-6;
// Counts distinct triples collected for scoring, not triples found to be violated.
constexpr std::size_t kMaximumTriples = 10000;
constexpr std::size_t kMaximumGrownPairs = 200;
constexpr std::size_t kBeamWidth = 10;
constexpr std::size_t kMaximumCuts = 10000;
// Must stay ascending, since the beam that reached one size is carried on to the next.
constexpr std::size_t kGrowthTargets[] = {5, 7};

// The members are sorted and free of duplicates, and the list may be empty once rarely held items
// are removed.
struct FractionalColumn {
    double value;
    Members members;
};

// The members are kept in ascending order, which the pair lookups, the binary search and the
// duplicate check during growth depend on.
struct Candidate {
    Members members;
    double violation;
};

// Packs the first id into the high half and the second into the low half, so the order matters:
// (3, 7) gives 3 * 2^32 + 7 and (7, 3) a different key. Going through 32 unsigned bits keeps a
// sign extension of b from overwriting the high half.
std::uint64_t pair_key(ItemTypeId a, ItemTypeId b)
{
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32) | static_cast<std::uint32_t>(b);
}

// The weight has to start at zero because the map creates entries on first access and the values
// are then added up. The columns are positions in the fractional list, in ascending order.
struct PairData {
    double weight = 0;
    std::vector<std::size_t> columns;
};

// The fractional columns and who shares them: for every item type the columns holding it and
// its neighbours, for every pair of item types the columns holding both and their total value.
class Sharing {
public:
    // Works in two passes, because an item can only be dropped for having too few holders once all
    // columns have been counted.
    Sharing(const columngeneration::Solution& solution, BinTypeId number_of_bin_types,
            const std::vector<bool>& single_copy)
        : columns_of_(single_copy.size()), neighbours_(single_copy.size())
    {
        // The eligible item types each column holds, and how many fractional columns hold each.
        std::vector<int> holders(single_copy.size(), 0);
        std::vector<std::pair<double, Members>> held;
        for (const auto& [column, value] : solution.columns()) {
            if (value < kFractionalMinimum || value >= kFractionalMaximum)
                continue;
            Members items;
            for (const auto& [row, coefficient] : column->elements) {
                const std::int64_t item = row - number_of_bin_types;
                // Item rows follow the bin type rows, so with 2 bin types row 5 is item type 3.
                // Rows outside the item range, coefficients that do not round to a copy, and item
                // types not flagged as single copy are all passed over.
                if (row < number_of_bin_types || coefficient <= 0.5 || item >= static_cast<std::int64_t>(single_copy.size())
                    || !single_copy[static_cast<std::size_t>(item)])
                    continue;
                items.push_back(static_cast<ItemTypeId>(item));
            }
            std::sort(items.begin(), items.end());
            // A repeated item would otherwise count one column as two holders and pair the item
            // with itself.
            items.erase(std::unique(items.begin(), items.end()), items.end());
            for (const ItemTypeId item : items)
                ++holders[static_cast<std::size_t>(item)];
            held.emplace_back(value, std::move(items));
        }
        // Item types that only one fractional column holds cannot be violated; they are left out.
        for (auto& [value, items] : held) {
            std::erase_if(items, [&](ItemTypeId item) { return holders[static_cast<std::size_t>(item)] < 2; });
            // Columns left without items are stored too; they add nothing to the lists built
            // below.
            fractional_.push_back({value, std::move(items)});
        }
        // Positions are visited in ascending order, so every column list built here comes out
        // sorted without a sort. Both merging routines need that.
        for (std::size_t position = 0; position < fractional_.size(); ++position) {
            const FractionalColumn& column = fractional_[position];
            for (const ItemTypeId item : column.members)
                columns_of_[static_cast<std::size_t>(item)].push_back(position);
            for (std::size_t u = 0; u < column.members.size(); ++u) {
                for (std::size_t v = u + 1; v < column.members.size(); ++v) {
                    const ItemTypeId a = column.members[u];
                    const ItemTypeId b = column.members[v];
                    neighbours_[static_cast<std::size_t>(a)].push_back(b);
                    neighbours_[static_cast<std::size_t>(b)].push_back(a);
                    // The members are sorted, so a is below b and the smaller id always forms the
                    // high half of the key.
                    PairData& pair = pairs_[pair_key(a, b)];
                    pair.weight += column.value;
                    pair.columns.push_back(position);
                }
            }
        }
        // Two items sharing several columns were recorded as neighbours once for each, hence the
        // removal of duplicates.
        for (Members& neighbours : neighbours_) {
            std::sort(neighbours.begin(), neighbours.end());
            neighbours.erase(std::unique(neighbours.begin(), neighbours.end()), neighbours.end());
        }
    }

    const std::vector<FractionalColumn>& fractional() const { return fractional_; }
    const Members& neighbours(ItemTypeId item) const { return neighbours_[static_cast<std::size_t>(item)]; }
    const std::unordered_map<std::uint64_t, PairData>& pairs() const { return pairs_; }

    // The ids must be passed in ascending order, as the keys were built that way. Null means that
    // no fractional column holds both.
    const PairData* pair(ItemTypeId a, ItemTypeId b) const
    {
        const auto found = pairs_.find(pair_key(a, b));
        return found == pairs_.end() ? nullptr : &found->second;
    }

    // Sum over fractional columns of floor(k / 2) times the value, k the members of `set` in
    // the column, less floor(|set| / 2); found by merging the members' sorted column lists.
    double violation(const Members& set) const
    {
        // Each entry is the unread part of one member's column list. The lists do not change
        // during the call, so the raw pointers stay valid.
        std::vector<std::pair<const std::size_t*, const std::size_t*>> heads;
        for (const ItemTypeId item : set) {
            const auto& columns = columns_of_[static_cast<std::size_t>(item)];
            heads.emplace_back(columns.data(), columns.data() + columns.size());
        }
        double total = 0;
        for (;;) {
            // SIZE_MAX marks that no list has entries left, which ends the merge.
            std::size_t smallest = SIZE_MAX;
            for (const auto& [head, end] : heads)
                if (head != end)
                    smallest = std::min(smallest, *head);
            if (smallest == SIZE_MAX)
                break;
            // The number of lists whose head is the current column equals the number of set
            // members in it. Those heads advance together, so each column is weighed once.
            std::size_t holding = 0;
            for (auto& [head, end] : heads) {
                if (head != end && *head == smallest) {
                    ++holding;
                    ++head;
                }
            }
            if (holding > 1)
                total += static_cast<double>(holding / 2) * fractional_[smallest].value;
        }
        // The halving is done on integers before the conversion, so a set of 5 has 2 subtracted,
        // not 2.5.
        return total - static_cast<double>(set.size() / 2);
    }

private:
    std::vector<FractionalColumn> fractional_;
    std::vector<std::vector<std::size_t>> columns_of_;
    std::vector<Members> neighbours_;
    std::unordered_map<std::uint64_t, PairData> pairs_;
};

// Sum of the values of the columns in all three sorted lists.
double shared_by_all(const std::vector<std::size_t>* lists[3], const std::vector<FractionalColumn>& fractional)
{
    // A missing list means that the pair shares no fractional column, so no column can hold all
    // three items.
    for (int list = 0; list < 3; ++list)
        if (lists[list] == nullptr)
            return 0;
    std::size_t positions[3] = {0, 0, 0};
    double total = 0;
    for (;;) {
        // A column below the largest head cannot be in all three lists, so the lists that lag
        // behind move forward until the heads agree. Once one list is exhausted no further match
        // is possible.
        std::size_t largest = 0;
        for (int list = 0; list < 3; ++list) {
            if (positions[list] == lists[list]->size())
                return total;
            largest = std::max(largest, (*lists[list])[positions[list]]);
        }
        bool all_equal = true;
        for (int list = 0; list < 3; ++list) {
            if ((*lists[list])[positions[list]] < largest) {
                ++positions[list];
                all_equal = false;
            }
        }
        if (all_equal) {
            total += fractional[largest].value;
            for (std::size_t& position : positions)
                ++position;
        }
    }
}

// Triples {a, b, c}: a and b share a fractional column and c neighbours one of them.
void add_triple_candidates(const Sharing& sharing, std::vector<Candidate>& candidates)
{
    // The same triple is reached from several pairs and columns. The set keeps one copy, and the
    // sorted ids suit the ascending order that the pair lookup expects.
    std::set<std::array<ItemTypeId, 3>> triples;
    // Being a lambda, it can leave all the nested loops with one return when the limit is reached.
    const auto generate = [&]() {
        for (const FractionalColumn& column : sharing.fractional()) {
            for (std::size_t u = 0; u < column.members.size(); ++u) {
                for (std::size_t v = u + 1; v < column.members.size(); ++v) {
                    const ItemTypeId a = column.members[u];
                    const ItemTypeId b = column.members[v];
                    for (const ItemTypeId end : {a, b}) {
                        for (const ItemTypeId c : sharing.neighbours(end)) {
                            if (c == a || c == b)
                                continue;
                            std::array<ItemTypeId, 3> triple = {a, b, c};
                            std::sort(triple.begin(), triple.end());
                            triples.insert(triple);
                            if (triples.size() >= kMaximumTriples)
                                return;
                        }
                    }
                }
            }
        }
    };
    generate();

    for (const auto& [a, b, c] : triples) {
        const PairData* ab = sharing.pair(a, b);
        const PairData* ac = sharing.pair(a, c);
        const PairData* bc = sharing.pair(b, c);
        const auto weight = [](const PairData* pair) { return pair == nullptr ? 0.0 : pair->weight; };
        const std::vector<std::size_t>* lists[3] = {ab ? &ab->columns : nullptr, ac ? &ac->columns : nullptr,
                                                    bc ? &bc->columns : nullptr};
        // A column holding two of the items is counted once, while one holding all three is
        // counted three times, so twice its value is taken off to leave floor(3 / 2) = 1. Three
        // columns of value 0.5 holding ab, ac and bc give 1.5 - 0 - 1 = 0.5.
        const double violation = weight(ac) + weight(ab) + weight(bc) - 2 * shared_by_all(lists, sharing.fractional()) - 1;
        if (violation > kMinimumViolation)
            candidates.push_back({{a, b, c}, violation});
    }
}

bool by_decreasing_violation(const Candidate& first, const Candidate& second)
{
    return first.violation > second.violation;
}

// Sets of five and seven grown from the heaviest pairs, a few of the most violated at a time.
void add_grown_candidates(const Sharing& sharing, std::vector<Candidate>& candidates)
{
    struct WeightedPair {
        ItemTypeId a;
        ItemTypeId b;
        double weight;
    };
    std::vector<WeightedPair> pairs;
    // The map yields its entries in no fixed order, and the ids are recovered from the two halves
    // of the key.
    for (const auto& [key, data] : sharing.pairs())
        pairs.push_back({static_cast<ItemTypeId>(key >> 32), static_cast<ItemTypeId>(key & 0xffffffffU), data.weight});
    // Ordered by the ids first so that pairs of equal weight come out the same on every run.
    std::sort(pairs.begin(), pairs.end(),
              [](const WeightedPair& x, const WeightedPair& y) { return std::tie(x.a, x.b) < std::tie(y.a, y.b); });
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const WeightedPair& x, const WeightedPair& y) { return x.weight > y.weight; });
    if (pairs.size() > kMaximumGrownPairs)
        pairs.resize(kMaximumGrownPairs);

    for (const WeightedPair& pair : pairs) {
        // The zero is a placeholder that is never read: the pair is replaced by scored, larger
        // sets before any violation is compared.
        std::vector<Candidate> beam = {{{pair.a, pair.b}, 0}};
        bool growing = true;
        for (const std::size_t target : kGrowthTargets) {
            // Each round adds one item to every set, so all sets in the beam have equal size and
            // the first speaks for all. Sizes 3, 4 and 6 are only passed through and not recorded.
            while (growing && beam.front().members.size() < target) {
                std::vector<Candidate> step;
                // Different sets can grow into the same one: {1, 2, 3} with 4 and {1, 2, 4} with 3
                // both give {1, 2, 3, 4}.
                std::set<Members> made;
                for (const Candidate& set : beam) {
                    Members extensions;
                    for (const ItemTypeId member : set.members)
                        for (const ItemTypeId neighbour : sharing.neighbours(member))
                            if (!std::binary_search(set.members.begin(), set.members.end(), neighbour))
                                extensions.push_back(neighbour);
                    std::sort(extensions.begin(), extensions.end());
                    extensions.erase(std::unique(extensions.begin(), extensions.end()), extensions.end());
                    for (const ItemTypeId extension : extensions) {
                        Members grown = set.members;
                        // Inserting in sorted position lets equal sets compare equal and keeps the
                        // binary search above valid.
                        grown.insert(std::upper_bound(grown.begin(), grown.end(), extension), extension);
                        if (!made.insert(grown).second)
                            continue;
                        const double violation = sharing.violation(grown);
                        step.push_back({std::move(grown), violation});
                    }
                }
                // No set has a neighbour outside itself, so larger targets are out of reach too.
                // The beam is left as it was and is never empty.
                if (step.empty()) {
                    growing = false;
                    break;
                }
                // Intermediate sets are ranked even when their violation is negative, since they
                // may still grow into a violated one.
                std::stable_sort(step.begin(), step.end(), by_decreasing_violation);
                if (step.size() > kBeamWidth)
                    step.resize(kBeamWidth);
                beam = std::move(step);
            }
            if (!growing)
                break;
            for (const Candidate& set : beam)
                if (set.violation > kMinimumViolation)
                    candidates.push_back(set);
        }
    }
}

}  // namespace

// Returns the cuts with the most violated first, and an empty vector when no candidate exceeds the
// margin.
std::vector<columngeneration::CutPtr> separate_subset_row_cuts(const columngeneration::Solution& solution,
                                                               BinTypeId number_of_bin_types,
                                                               const std::vector<bool>& single_copy)
{
    const Sharing sharing(solution, number_of_bin_types, single_copy);
    std::vector<Candidate> candidates;
    add_triple_candidates(sharing, candidates);
    add_grown_candidates(sharing, candidates);
    // On equal violation the stable sort keeps triples ahead of grown sets, because they were
    // appended first.
    std::stable_sort(candidates.begin(), candidates.end(), by_decreasing_violation);

    std::vector<columngeneration::CutPtr> cuts;
    for (const Candidate& candidate : candidates) {
        if (cuts.size() == kMaximumCuts)
            break;
        auto cut = std::make_shared<columngeneration::Cut>();
        cut->name = kSubsetRowCutName;
        // Gives 1 for a triple, 2 for five members and 3 for seven.
        cut->upper_bound = static_cast<double>(candidate.members.size() / 2);
        cut->extra = std::make_shared<SubsetRowCutExtra>(SubsetRowCutExtra{candidate.members});
        cuts.push_back(std::move(cut));
    }
    return cuts;
}

// Counts the item types present, not their copies, and halves rounding down: holding 4 of 5
// members gives 2, holding one gives 0. The copies vector must reach every item type id named in
// the cut.
double subset_row_coefficient(const SubsetRowCutExtra& cut, const std::vector<ItemCount>& bin_item_copies)
{
    int held = 0;
    for (const ItemTypeId item_type_id : cut.item_type_ids)
        if (bin_item_copies[static_cast<std::size_t>(item_type_id)] > 0)
            ++held;
    return static_cast<double>(held / 2);
}

}  // namespace packing
