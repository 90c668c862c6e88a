/*
 * Lists the x-placements that the one-dimensional relaxation may choose from and builds cuts over
 * them. Subset sums of the other copies' lengths give start positions, a threshold splits these
 * into left- and right-justified ones, and each remaining start of a copy's orientation becomes a
 * numbered candidate. The ids follow from fixed loops over types, copies, orientations and
 * ascending starts, which is why cuts can be built by recomputing the candidates.
 */
#include "rectangle/benders_contiguity/units_and_candidates.hpp"

#include "rectangle/detail/reachable_sums.hpp"
#include "rectangle/packing/index_cast.hpp"

#include <algorithm>
#include <cstddef>

namespace packing::rectangle::onedimensional_contiguity {
namespace {

// One orientation of one entry.
struct Record {
    std::size_t entry;
    std::size_t orientation;
    Length length;
};

// std::unique only drops equal neighbours, so the sort has to come first.
std::vector<Length> sorted_unique(std::vector<Length> values)
{
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

// The threshold between left- and right-justified starts: the cut t that the fewest starts
// cross, counting left starts below t and right starts from t on.
Length split_threshold(const std::vector<Record>& records, const std::vector<std::vector<Length>>& reachable,
                       Length width)
{
    // With width 0 or 1 there is no second cut to compare with.
    if (width < 2)
        return 1;
    std::vector<std::int64_t> left(at(width + 1), 0);
    std::vector<std::int64_t> right(at(width + 1), 0);
    for (std::size_t r = 0; r < records.size(); ++r)
        for (const Length p : reachable[r]) {
            // Callers pass only starts p of at most width - length, so the mirrored index cannot
            // go below 0.
            ++left[at(p)];
            ++right[at(width - records[r].length - p)];
        }
    // After the two sweeps left[t] counts the starts at or below t, and right[t] the mirrored
    // starts at or above t.
    for (Length t = 1; t <= width; ++t)
        left[at(t)] += left[at(t - 1)];
    for (Length t = width - 1; t >= 0; --t)
        right[at(t)] += right[at(t + 1)];
    Length best = 1;
    // Cut t costs left[t - 1] + right[t], and the strict comparison keeps the smallest t on a tie.
    // For one item of length 4 in width 10, the left start is 0 and the right start 6: t = 1 costs
    // 2, t = 7 is the first to cost 1 and wins.
    for (Length t = 2; t <= width; ++t)
        if (left[at(t - 1)] + right[at(t)] < left[at(best - 1)] + right[at(best)])
            best = t;
    return best;
}

}  // namespace

namespace detail {

std::vector<Length> reachable_lengths(const std::vector<std::vector<Length>>& entries, Length limit)
{
    if (limit < 0)
        return {};
    rectangle::detail::ReachableSums sums;
    sums.reset(limit);
    for (const std::vector<Length>& lengths : entries) {
        if (lengths.empty())
            continue;
        // An entry adds one of at most two lengths. A 0 stands for a missing second length, since
        // adding 0 is the same as leaving the entry out.
        sums.add(lengths[0], lengths.size() > 1 ? lengths[1] : 0);
    }
    std::vector<Length> totals;
    // Total 0, the empty subset, makes an item at the bin's edge possible.
    for (Length total = 0; total <= limit; ++total)
        if (sums.reaches(total))
            totals.push_back(total);
    return totals;
}

std::vector<std::vector<std::vector<Length>>> compute_candidate_positions(
    const std::vector<std::vector<Length>>& entries, Length width)
{
    std::vector<std::vector<std::vector<Length>>> positions(entries.size());
    std::vector<Record> records;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        // The result keeps the shape of the input: a length that exceeds the width leaves an empty
        // list in its place, so orientation indices still match.
        positions[k].resize(entries[k].size());
        for (std::size_t o = 0; o < entries[k].size(); ++o)
            if (entries[k][o] <= width)
                records.push_back({k, o, entries[k][o]});
    }
    if (width <= 0 || records.empty())
        return positions;

    // Sums of the other entries, once per entry; each record keeps those that leave it room.
    std::vector<std::vector<Length>> reachable(records.size());
    // No entry has this index, so the first record computes its sums. Records of one entry are
    // adjacent, and its second orientation reuses them.
    std::size_t computed_for = entries.size();
    std::vector<Length> sums;
    for (std::size_t r = 0; r < records.size(); ++r) {
        if (records[r].entry != computed_for) {
            computed_for = records[r].entry;
            std::vector<std::vector<Length>> others = entries;
            // Only this copy leaves the list; further copies of the same type are separate entries
            // and still count.
            others.erase(others.begin() + static_cast<std::ptrdiff_t>(computed_for));
            sums = reachable_lengths(others, width);
        }
        for (const Length p : sums)
            if (p <= width - records[r].length)
                reachable[r].push_back(p);
    }

    const Length threshold = split_threshold(records, reachable, width);
    std::vector<std::vector<Length>> left(records.size());
    std::vector<std::vector<Length>> right(records.size());
    for (std::size_t r = 0; r < records.size(); ++r) {
        for (const Length p : reachable[r]) {
            if (p < threshold)
                left[r].push_back(p);
            // Two copies of length 4 in width 10 each see the sums 0 and 4 and get threshold 3: 0
            // stays as a left start, 4 does not, and of the mirrored starts 6 and 2 only 6 stays.
            const Length q = width - records[r].length - p;
            if (q >= threshold)
                right[r].push_back(q);
        }
        left[r] = sorted_unique(left[r]);
        right[r] = sorted_unique(right[r]);
    }

    for (std::size_t r = 0; r < records.size(); ++r) {
        std::vector<Length> both = left[r];
        both.insert(both.end(), right[r].begin(), right[r].end());
        positions[records[r].entry][records[r].orientation] = sorted_unique(std::move(both));
    }
    return positions;
}

}  // namespace detail

UnitsAndCandidates compute_units_and_candidates(const Instance& instance, BinTypeId bin_type_id)
{
    const Rectangle& bin = instance.bin_type(bin_type_id).rect;
    const Length width = bin.x;
    const Length height = bin.y;
    UnitsAndCandidates units;
    // Clamping to 0 keeps a negative width from turning into a huge unsigned size.
    units.unit_candidates.resize(at(std::max<Length>(width, 0)));
    units.item_type_candidates.resize(at(instance.number_of_item_types()));
    units.item_copy_candidates.resize(at(instance.number_of_item_types()));

    // Every item copy is an entry, with its kept orientations: unrotated first.
    struct Orientation {
        bool rotate;
        Length length;
        Length height;
    };
    std::vector<std::pair<ItemTypeId, ItemCount>> copies;
    std::vector<std::vector<Orientation>> orientations;
    std::vector<std::vector<Length>> entries;
    for (ItemTypeId t = 0; t < instance.number_of_item_types(); ++t) {
        const ItemType& item_type = instance.item_type(t);
        units.item_copy_candidates[at(t)].resize(at(std::max<ItemCount>(item_type.copies, 0)));
        std::vector<Orientation> kept;
        for (const Orientation o : {Orientation{false, item_type.rect.x, item_type.rect.y},
                                    Orientation{true, item_type.rect.y, item_type.rect.x}}) {
            if (o.rotate && item_type.oriented)
                continue;
            // The bin height matters only here; the positions are computed from lengths along x
            // alone.
            if (o.length <= width && o.height <= height)
                kept.push_back(o);
        }
        std::vector<Length> lengths;
        for (const Orientation& o : kept)
            lengths.push_back(o.length);
        for (ItemCount c = 0; c < item_type.copies; ++c) {
            // The three vectors share the index k. A type with no fitting orientation still adds
            // its copies, with empty lists, so they stay aligned.
            copies.emplace_back(t, c);
            orientations.push_back(kept);
            entries.push_back(lengths);
        }
    }

    const auto positions = detail::compute_candidate_positions(entries, width);
    for (std::size_t k = 0; k < copies.size(); ++k) {
        const auto [t, c] = copies[k];
        for (std::size_t o = 0; o < orientations[k].size(); ++o)
            for (const Length position : positions[k][o]) {
                // The id is the index the candidate is about to get, so it must be read before the
                // push_back.
                const auto id = static_cast<CandidateId>(units.candidates.size());
                const Orientation& orientation = orientations[k][o];
                units.candidates.push_back({t, c, position, orientation.rotate, orientation.length, orientation.height});
                units.item_copy_candidates[at(t)][at(c)].push_back(id);
                units.item_type_candidates[at(t)].push_back(id);
                // A start is at most width - length, so the last unit covered is within
                // unit_candidates.
                for (Length u = position; u < position + orientation.length; ++u)
                    units.unit_candidates[at(u)].push_back(id);
            }
    }
    return units;
}

NoGoodCut build_no_good_cut(const UnitsAndCandidates& units, const std::vector<Candidate>& selected)
{
    NoGoodCut cut;
    for (const Candidate& candidate : selected) {
        // Only the type and copy of a selected candidate matter; its position and rotation are
        // ignored, so shifting an item does not escape the cut.
        const auto& ids = units.item_copy_candidates[at(candidate.item_type_id)][at(candidate.copy)];
        cut.candidate_ids.insert(cut.candidate_ids.end(), ids.begin(), ids.end());
    }
    // Three distinct copies give 2: any two of them may still be selected together.
    cut.right_hand_side = static_cast<std::int32_t>(selected.size()) - 1;
    return cut;
}

NoGoodCut build_no_good_cut(const Instance& instance, const std::vector<Candidate>& selected)
{
    // Recomputes all candidates, for bin type 0 only. With the candidates at hand, the other
    // overload saves that work.
    return build_no_good_cut(compute_units_and_candidates(instance, 0), selected);
}

}  // namespace packing::rectangle::onedimensional_contiguity
