/*
 * Decides whether three item copies can share a bin by trying a row, a column and the
 * two-beside-one layouts over the allowed orientations. One caller turns the first layout that
 * fits into a one-bin solution; the other scans a bin's content, keeps the triplets whose smallest
 * sides overflow the bin, and reports those the layout test rejects. Only side lengths enter the
 * test, so a defect in the bin is not noticed and a reported fit holds for the bare rectangle
 * alone.
 */
#include "rectangle/benders/triplets.hpp"

#include "rectangle/solution/solution_builder.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace packing::rectangle {
namespace {

struct Orientation {
    Length x = 0;
    Length y = 0;
    bool rotated = false;
};

// The unrotated shape comes first, which is why place_triplet prefers it. A square that may turn
// yields two equal shapes, which costs repeated tests but changes no result.
std::vector<Orientation> item_orientations(const ItemType& item_type)
{
    std::vector<Orientation> orientations = {{item_type.rect.x, item_type.rect.y, false}};
    if (!item_type.oriented)
        orientations.push_back({item_type.rect.y, item_type.rect.x, true});
    return orientations;
}

// Least width the item can take in an allowed orientation. A 2 × 10 that may turn counts 2 here
// and 2 in height_key, though it cannot have both at once, so the keys serve as a filter and prove
// nothing alone.
Length width_key(const ItemType& item_type)
{
    return item_type.oriented ? item_type.rect.x : std::min(item_type.rect.x, item_type.rect.y);
}

Length height_key(const ItemType& item_type)
{
    return item_type.oriented ? item_type.rect.y : std::min(item_type.rect.x, item_type.rect.y);
}

// The eight arrangements of three chosen orientations in a W × H bin; fills the corners of the
// first that fits.
bool arrange(const std::array<Orientation, 3>& o, Length width, Length height, std::array<Point, 3>& corners)
{
    const auto [a, b] = std::pair{o[0].x, o[0].y};
    const auto [c, d] = std::pair{o[1].x, o[1].y};
    const auto [e, f] = std::pair{o[2].x, o[2].y};
    // Corners are written only on success, and entry i belongs to o[i] in every branch.
    if (width >= a + c + e && height >= std::max({b, d, f})) {
        corners = {Point{0, 0}, Point{a, 0}, Point{a + c, 0}};
        return true;
    }
    if (height >= b + d + f && width >= std::max({a, c, e})) {
        corners = {Point{0, 0}, Point{0, b}, Point{0, b + d}};
        return true;
    }
    // Roles (P, Q | R): (first, second | third), (first, third | second), (second, third | first).
    constexpr std::array<std::array<int, 3>, 3> roles = {{{0, 1, 2}, {0, 2, 1}, {1, 2, 0}}};
    for (const auto& [p, q, r] : roles) {
        const Orientation& op = o[static_cast<std::size_t>(p)];
        const Orientation& oq = o[static_cast<std::size_t>(q)];
        const Orientation& orr = o[static_cast<std::size_t>(r)];
        // Indexed by role, so the corners return to input order whichever item plays R.
        std::array<Point, 3> placed;
        // P and Q stand side by side with R above the higher of them. For squares 6, 4 and 3 in 10
        // × 10, row and column need 13; here the width is 6 + 4 = 10 and the height 3 + 6 = 9,
        // giving corners (0, 0), (6, 0) and (0, 6).
        if (width >= std::max(op.x + oq.x, orr.x) && height >= orr.y + std::max(op.y, oq.y)) {
            placed[static_cast<std::size_t>(p)] = {0, 0};
            placed[static_cast<std::size_t>(q)] = {op.x, 0};
            placed[static_cast<std::size_t>(r)] = {0, std::max(op.y, oq.y)};
            corners = placed;
            return true;
        }
        // The same with the axes swapped: Q on top of P, and R to the right of the wider one so
        // that it touches neither.
        if (height >= std::max(op.y + oq.y, orr.y) && width >= orr.x + std::max(op.x, oq.x)) {
            placed[static_cast<std::size_t>(p)] = {0, 0};
            placed[static_cast<std::size_t>(q)] = {0, op.y};
            placed[static_cast<std::size_t>(r)] = {std::max(op.x, oq.x), 0};
            corners = placed;
            return true;
        }
    }
    return false;
}

}  // namespace

TripletPlacement place_triplet(const ItemType& a, const ItemType& b, const ItemType& c, const BinType& bin_type)
{
    TripletPlacement placement;
    // At most 2 × 2 × 2 orientation choices; the third item turns first, the first item last.
    for (const Orientation& oa : item_orientations(a))
        for (const Orientation& ob : item_orientations(b))
            for (const Orientation& oc : item_orientations(c))
                if (arrange({oa, ob, oc}, bin_type.rect.x, bin_type.rect.y, placement.corners)) {
                    placement.fits = true;
                    placement.rotations = {oa.rotated, ob.rotated, oc.rotated};
                    return placement;
                }
    return placement;
}

// A straight cut can separate any packing of three rectangles into one and two, so the layouts
// tried are complete and a failure is a proof, not a heuristic miss.
bool triplet_is_incompatible(const ItemType& a, const ItemType& b, const ItemType& c, const BinType& bin_type)
{
    return !place_triplet(a, b, c, bin_type).fits;
}

Solution find_triplet_placement(const Instance& instance, BinTypeId bin_type_id, const BinContent& selected_items)
{
    std::vector<ItemTypeId> copies;
    ItemCount total = 0;
    for (const auto& [item_type_id, count] : selected_items) {
        total += count;
        // The list stops growing at four entries, so a huge count costs no memory, while total
        // still holds the true sum for the message.
        for (ItemCount k = 0; k < count && copies.size() <= 3; ++k)
            copies.push_back(item_type_id);
    }
    // Must precede the reads of copies[0] to copies[2], which rely on three entries.
    if (total != 3)
        throw std::invalid_argument(std::string(__PRETTY_FUNCTION__)
                                    + ": 'selected_items' must sum to exactly 3 item copies; found "
                                    + std::to_string(total) + ".");
    const TripletPlacement placement =
        place_triplet(instance.item_type(copies[0]), instance.item_type(copies[1]), instance.item_type(copies[2]),
                      instance.bin_type(bin_type_id));
    if (!placement.fits)
        return Solution(instance);
    SolutionBuilder builder(instance);
    const BinPos bin_pos = builder.add_bin(bin_type_id, 1);
    for (std::size_t k = 0; k < 3; ++k)
        builder.add_item(bin_pos, copies[k], placement.corners[k], placement.rotations[k]);
    return builder.build();
}

std::vector<Triplet> find_incompatible_triplets(const Instance& instance, BinTypeId bin_type_id,
                                                const BinContent& content)
{
    const BinType& bin_type = instance.bin_type(bin_type_id);
    const Length width = bin_type.rect.x;
    const Length height = bin_type.rect.y;
    const auto w = [&instance](ItemTypeId id) { return width_key(instance.item_type(id)); };
    const auto h = [&instance](ItemTypeId id) { return height_key(instance.item_type(id)); };
    const auto incompatible = [&](ItemTypeId a, ItemTypeId b, ItemTypeId c) {
        return triplet_is_incompatible(instance.item_type(a), instance.item_type(b), instance.item_type(c), bin_type);
    };
    const auto sorted = [](ItemTypeId a, ItemTypeId b, ItemTypeId c) {
        Triplet triplet = {a, b, c};
        std::sort(triplet.begin(), triplet.end());
        return triplet;
    };
    std::vector<Triplet> triplets;

    // The key comparison spares the layout test where it is not needed: 3 × 3 squares in 10 × 10
    // sum to 9 on both axes and are skipped, 6 × 6 squares sum to 18 and are tested.
    for (const auto& [t, n] : content)
        if (n >= 3 && (width < 3 * w(t) || height < 3 * h(t)) && incompatible(t, t, t))
            triplets.push_back({t, t, t});

    for (const auto& [t, n] : content) {
        if (n < 2)
            continue;
        // Ordered pairs are visited, so t twice with s and s twice with t are separate cases. Two
        // 6 × 6 and one 4 × 4 in 10 × 10 sum to 16 and are tested.
        for (const auto& [s, m] : content) {
            (void)m;
            if (s == t)
                continue;
            if ((width < w(s) + 2 * w(t) || height < h(s) + 2 * h(t)) && incompatible(t, t, s))
                triplets.push_back(sorted(t, t, s));
        }
    }

    // A type listed twice in the content is kept once, otherwise the sweep could combine it with
    // itself.
    std::vector<ItemTypeId> distinct;
    for (const auto& [t, n] : content)
        if (n > 0 && std::find(distinct.begin(), distinct.end(), t) == distinct.end())
            distinct.push_back(t);
    if (distinct.size() < 3)
        return triplets;
    // Keys are sorted in decreasing order, so the first third item that fits in the rest ends the
    // inner loop: all later ones fit too. With size 10 and keys 5, 4, 2, 1 the rest after 5 and 4
    // is 1; 2 is tested and 1 stops the loop.
    const auto sweep = [&](const auto& key, Length size, bool height_sweep) {
        std::vector<ItemTypeId> order = distinct;
        std::sort(order.begin(), order.end(), [&key](ItemTypeId a, ItemTypeId b) { return key(a) > key(b); });
        for (std::size_t i = 0; i < order.size(); ++i)
            for (std::size_t j = i + 1; j < order.size(); ++j) {
                const Length rest = size - key(order[i]) - key(order[j]);
                for (std::size_t k = j + 1; k < order.size(); ++k) {
                    if (key(order[k]) <= rest)
                        break;
                    // Such a triplet was already tested by the width sweep; without this skip it
                    // could be reported twice. It relies on both sweeps being run.
                    if (height_sweep && w(order[i]) + w(order[j]) + w(order[k]) > width)
                        continue;
                    if (incompatible(order[i], order[j], order[k]))
                        triplets.push_back(sorted(order[i], order[j], order[k]));
                }
            }
    };
    sweep(w, width, false);
    sweep(h, height, true);
    return triplets;
}

}  // namespace packing::rectangle
