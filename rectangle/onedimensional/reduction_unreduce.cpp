/*
 * Rebuilds a solution of the given instance from one of the reduced instance. Bins are replayed
 * under their unreduced type ids, and their items are drawn from the sources recorded when the
 * reduced instance was built, as many equal bins at a time as the sources allow. The reserved bins
 * are added at the end. Only ids are handed to the builder, so the lengthened lengths do not carry
 * over.
 */
#include "rectangle/onedimensional/reduction.hpp"
#include "rectangle/packing/index_cast.hpp"

#include "rectangle/onedimensional/solution_builder.hpp"
#include "rectangle/packing/signed_error.hpp"

#include <algorithm>
#include <limits>

namespace packing::onedimensional {
Solution Reduction::unreduce_solution(const Solution& solution) const
{
    SolutionBuilder builder(instance_);
    // A local copy, used up as items are placed; the members stay untouched, so calls do not
    // affect one another.
    std::vector<std::vector<Source>> sources = item_type_sources_;
    const auto last_source = [&sources](ItemTypeId reduced_id) -> Source& {
        std::vector<Source>& list = sources[at(reduced_id)];
        if (list.empty())
            throw_logic_error(__PRETTY_FUNCTION__, "the solution packs more copies than the instance has.");
        return list.back();
    };
    // Expects a source that holds at least `copies`; the callers pass no more than the last source
    // has.
    const auto take = [&sources](ItemTypeId reduced_id, ItemCount copies) {
        std::vector<Source>& list = sources[at(reduced_id)];
        list.back().copies -= copies;
        if (list.back().copies == 0)
            list.pop_back();
    };

    for (const SolutionBin& bin : solution.bins()) {
        const BinTypeId bin_type_id = bin_type_ids_[at(bin.bin_type_id)];
        // Copies per reduced item type in one copy of the bin, types in order of appearance.
        std::vector<ItemCount> in_bin(sources.size(), 0);
        std::vector<ItemTypeId> listed;
        for (const SolutionItem& item : bin.items)
            if (in_bin[at(item.item_type_id)]++ == 0)
                listed.push_back(item.item_type_id);

        for (BinCount remaining = bin.copies; remaining > 0;) {
            BinCount repeats = remaining;
            for (const ItemTypeId reduced_id : listed) {
                const std::vector<Source>& list = sources[at(reduced_id)];
                const ItemCount last = list.empty() ? 0 : list.back().copies;
                // With 2 items per bin, 5 bins, and sources of 4 and then 7 copies, the last
                // source covers 7 / 2 = 3 bins and keeps 1 copy. The next bin is built singly from
                // both sources, and the fifth comes from the first one again. A bin without items
                // keeps all its repeats.
                repeats = std::min<BinCount>(repeats, last / in_bin[at(reduced_id)]);
            }
            if (repeats >= 1) {
                // Every copy of the bin draws on the same last sources.
                const BinPos bin_pos = builder.add_bin(bin_type_id, repeats);
                for (const SolutionItem& item : bin.items)
                    builder.add_item(bin_pos, last_source(item.item_type_id).item_type_id);
                for (const ItemTypeId reduced_id : listed)
                    take(reduced_id, static_cast<ItemCount>(repeats * in_bin[at(reduced_id)]));
                remaining -= repeats;
                continue;
            }
            // One copy, item by item, moving on to the next source where one runs out.
            const BinPos bin_pos = builder.add_bin(bin_type_id, 1);
            // The source is looked up again for each item, because `take` may have just dropped
            // the last one.
            for (const SolutionItem& item : bin.items) {
                builder.add_item(bin_pos, last_source(item.item_type_id).item_type_id);
                take(item.item_type_id, 1);
            }
            --remaining;
        }
    }

    // Reservations are made only when there is a single bin type, hence type 0.
    for (const FullBins& full : full_bins_)
        builder.add_item(builder.add_bin(0, full.copies), full.item_type_id);
    for (const Pair& pair : pairs_) {
        const BinPos bin_pos = builder.add_bin(0, pair.count);
        builder.add_item(bin_pos, pair.first);
        builder.add_item(bin_pos, pair.second);
    }
    for (const Pattern& pattern : patterns_) {
        const BinPos bin_pos = builder.add_bin(0, pattern.count);
        for (const ItemTypeId item_type_id : pattern.item_type_ids)
            builder.add_item(bin_pos, item_type_id);
    }
    return builder.build();
}

}  // namespace packing::onedimensional
