#pragma once

// Perfect packings for tests: bins cut into pieces by random guillotine cuts, so the pieces fill
// their bins exactly. Each piece's orientation is hidden by a random quarter turn, as a user's
// parts list would give it.

#include "rectangle/instance/instance.hpp"
#include "rectangle/instance/instance_builder.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace packing::rectangle::testing {

struct PerfectPiece {
    BinPos bin;
    Length x, y;  // bottom-left corner in the bin
    Length w, h;  // lengths along x and y as placed
    ItemTypeId item_type_id = -1;
    bool rotate = false;  // placed turned against its item type
};

struct PerfectPacking {
    Length bin_x = 0;
    Length bin_y = 0;
    BinPos number_of_bins = 0;
    std::vector<PerfectPiece> pieces;
    // Item types as listed: one per distinct shape (either orientation), with its copies.
    std::vector<std::pair<Length, Length>> item_types;
    std::vector<ItemCount> copies;
};

// Small explicit generator, so that the instances are the same with every standard library.
class SplitMix64 {
public:
    explicit SplitMix64(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next()
    {
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // Uniform in [low, high].
    Length between(Length low, Length high)
    {
        return low + static_cast<Length>(next() % static_cast<std::uint64_t>(high - low + 1));
    }

private:
    std::uint64_t state_;
};

// Cuts each of `number_of_bins` bins into `pieces_per_bin` pieces. Every cut splits one of the
// largest pieces across its longer side (the other side when the longer one cannot be cut),
// at a random point that leaves both parts at least `bin / 20` long.
inline PerfectPacking perfect_guillotine_packing(std::uint64_t seed, int pieces_per_bin, BinPos number_of_bins = 1,
                                                 Length bin_x = 1000, Length bin_y = 500)
{
    SplitMix64 random(seed);
    PerfectPacking packing;
    packing.bin_x = bin_x;
    packing.bin_y = bin_y;
    packing.number_of_bins = number_of_bins;
    const Length min_x = bin_x / 20;
    const Length min_y = bin_y / 20;
    for (BinPos bin = 0; bin < number_of_bins; ++bin) {
        std::vector<PerfectPiece> pieces{{bin, 0, 0, bin_x, bin_y}};
        while (static_cast<int>(pieces.size()) < pieces_per_bin) {
            // Among the pieces that can still be cut, one of the two largest.
            std::vector<std::size_t> order;
            for (std::size_t pos = 0; pos < pieces.size(); ++pos)
                if (pieces[pos].w >= 2 * min_x || pieces[pos].h >= 2 * min_y)
                    order.push_back(pos);
            if (order.empty())
                break;
            std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
                return pieces[a].w * pieces[a].h > pieces[b].w * pieces[b].h;
            });
            PerfectPiece& piece = pieces[order[std::min<std::size_t>(order.size() - 1, random.next() % 2)]];
            const bool can_cut_x = piece.w >= 2 * min_x;
            const bool can_cut_y = piece.h >= 2 * min_y;
            const bool cut_x = can_cut_x && (!can_cut_y || piece.w * bin_y >= piece.h * bin_x);
            PerfectPiece other = piece;
            if (cut_x) {
                const Length cut = random.between(min_x, piece.w - min_x);
                other.x = piece.x + cut;
                other.w = piece.w - cut;
                piece.w = cut;
            } else {
                const Length cut = random.between(min_y, piece.h - min_y);
                other.y = piece.y + cut;
                other.h = piece.h - cut;
                piece.h = cut;
            }
            pieces.push_back(other);
        }
        packing.pieces.insert(packing.pieces.end(), pieces.begin(), pieces.end());
    }
    // One item type per shape, listed in the orientation a random turn gives its first piece.
    for (PerfectPiece& piece : packing.pieces) {
        const auto same_shape = [&](const std::pair<Length, Length>& type) {
            return (type.first == piece.w && type.second == piece.h) || (type.first == piece.h && type.second == piece.w);
        };
        const auto found = std::find_if(packing.item_types.begin(), packing.item_types.end(), same_shape);
        if (found == packing.item_types.end()) {
            piece.item_type_id = static_cast<ItemTypeId>(packing.item_types.size());
            packing.item_types.push_back(random.next() % 2 == 0 ? std::pair{piece.w, piece.h}
                                                                : std::pair{piece.h, piece.w});
            packing.copies.push_back(1);
        } else {
            piece.item_type_id = static_cast<ItemTypeId>(found - packing.item_types.begin());
            ++packing.copies[static_cast<std::size_t>(piece.item_type_id)];
        }
        const auto& type = packing.item_types[static_cast<std::size_t>(piece.item_type_id)];
        piece.rotate = !(type.first == piece.w && type.second == piece.h);
    }
    return packing;
}

// The instance of a perfect packing: its bins (one bin type) and its item types, which may rotate.
// With the objective Knapsack each item's profit is its area.
inline Instance perfect_packing_instance(const PerfectPacking& packing, Objective objective, BinPos copies_of_bin)
{
    InstanceBuilder builder;
    builder.set_objective(objective);
    const BinTypeId bin_type_id = builder.add_bin_type(packing.bin_x, packing.bin_y);
    builder.set_bin_type_copies(bin_type_id, copies_of_bin);
    for (std::size_t type = 0; type < packing.item_types.size(); ++type) {
        const auto [x, y] = packing.item_types[type];
        const ItemTypeId item_type_id = builder.add_item_type(x, y, false);
        builder.set_item_type_copies(item_type_id, packing.copies[type]);
        builder.set_item_type_profit(item_type_id, static_cast<Profit>(x * y));
    }
    return builder.build();
}

}  // namespace packing::rectangle::testing
