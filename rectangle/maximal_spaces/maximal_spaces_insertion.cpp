/*
 * Turns a node of the search into scored placements of blocks. Both insertions() and
 * best_insertion() run for_each_insertion(), which picks one maximal space, gathers what borders
 * it once, and then places and scores each candidate block that fits there. The score multiplies
 * border contact, penalized profit, the usable share of the space and the item count, with
 * exponents that depend on how full the bin is. The usable lengths are shared state: insertions()
 * calls update_usable_lengths() before scoring, while best_insertion() scores with the lengths as
 * they stand.
 */
#include "rectangle/maximal_spaces/maximal_spaces_branching_scheme.hpp"
#include "rectangle/packing/index_cast.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace packing::rectangle {
namespace {

// The cast cuts toward zero, so short sides get no slack: with factor 0.01 a length of 250 gives
// 2, but a length of 50 gives 0 and then only exact contact counts.
Length truncated_product(Length length, double factor)
{
    return static_cast<Length>(static_cast<double>(length) * factor);
}

// The length that [start_1, end_1) and [start_2, end_2) share; 0 when they are apart.
Length overlap(Length start_1, Length end_1, Length start_2, Length end_2)
{
    // [0, 5) and [3, 9) share 5 - 3 = 2. Intervals that only touch give 0, and the outer max keeps
    // a gap from turning negative.
    return std::max<Length>(0, std::min(end_1, end_2) - std::max(start_1, start_2));
}

// Where a block of width a and height b goes in a space: the corner that faces the nearest
// corner of the usable bin.
void place(const BranchingSchemeMaximalSpaces::MaximalSpace& space,
           const BranchingSchemeMaximalSpaces::SpaceChoice& choice, const Rectangle& block, Length& x, Length& y)
{
    // The block must fit the space, or the subtraction puts it before the space's start. A space
    // at 40 of width 60 takes a block of width 25 on the right at 40 + 35 = 75, ending at 100.
    x = choice.right ? space.x + (space.lx - block.x) : space.x;
    y = choice.top ? space.y + (space.ly - block.y) : space.y;
}

}  // namespace

// Decides which set of weights scores a node. The comparison is strict, so a fill equal to the
// threshold already counts as late.
bool BranchingSchemeMaximalSpaces::early(const Packing& node) const
{
    const double fill = static_cast<double>(node.item_area) / static_cast<double>(usable_x_ * usable_y_);
    return fill < weights_.fill_threshold;
}

// Compares spaces by smaller corner distance, then larger area, then larger corner code. A full
// tie keeps the earlier space in the list, so the list's order matters. An empty list gives no
// choice.
std::optional<BranchingSchemeMaximalSpaces::SpaceChoice> BranchingSchemeMaximalSpaces::choose_space(
    const Packing& node) const
{
    std::optional<SpaceChoice> best;
    Length best_distance = 0;
    Area best_area = 0;
    int best_code = 0;
    for (std::size_t position = 0; position < node.maximal_spaces.size(); ++position) {
        const MaximalSpace& space = node.maximal_spaces[position];
        const Length right_gap = usable_x_ - space.lx - space.x;
        const Length top_gap = usable_y_ - space.ly - space.y;
        // Equal gaps keep the left or bottom side. With a usable width of 100, a space at 30 of
        // width 50 has a right gap of 20, less than 30, so blocks go to its right.
        const bool right = right_gap < space.x;
        const bool top = top_gap < space.y;
        // How far the space is from its nearest corner of the usable bin.
        const Length distance = std::min(top_gap, space.y) + std::min(right_gap, space.x);
        // Breaks the last tie by corner: bottom left is 0, top left 1, bottom right 2, top right
        // 3.
        const int code = (right ? 2 : 0) + (top ? 1 : 0);
        const Area area = space.lx * space.ly;
        const bool wins = !best || distance < best_distance
                          || (distance == best_distance && (area > best_area || (area == best_area && code > best_code)));
        if (!wins)
            continue;
        best = SpaceChoice{static_cast<std::int32_t>(position), right, top};
        best_distance = distance;
        best_area = area;
        best_code = code;
    }
    return best;
}

// Collects the bin walls and placed blocks that border the space. A segment's start and end are
// measured from the space's own corner, but its position is a bin coordinate; contact_ratio()
// relies on this mix.
BranchingSchemeMaximalSpaces::ContactLists BranchingSchemeMaximalSpaces::contact_lists(const Packing& node,
                                                                                       const MaximalSpace& space,
                                                                                       double tolerance) const
{
    // This slack scales with the space and is only a first filter; contact_ratio() tests each
    // segment again with a slack scaled to the block.
    const Length tolerance_x = truncated_product(space.lx, tolerance);
    const Length tolerance_y = truncated_product(space.ly, tolerance);
    ContactLists contacts;
    contacts.left_wall = tolerance_x >= space.x;
    contacts.bottom_wall = tolerance_y >= space.y;
    contacts.right_wall = tolerance_x >= usable_x_ - space.x - space.lx;
    contacts.top_wall = tolerance_y >= usable_y_ - space.y - space.ly;

    const BlockList& blocks = bin_type_blocks();
    for (const PlacedBlock& placed : node.placed_blocks) {
        const Rectangle& size = blocks[at(placed.block_id)].rect;
        // Clips the placed block to the extent of the space. A block wholly above or below ends up
        // with start_y not less than the clipped end, and the tests below drop it.
        const Length start_y = std::max<Length>(placed.y - space.y, 0);
        const Length end_y = placed.y + size.y - space.y;
        const Length end_x = placed.x + size.x - space.x;
        const Length start_x = std::max<Length>(placed.x - space.x, 0);
        // end_x is the signed distance from the space's left side to the placed block's right
        // side, so the absolute value accepts a small gap or a small intrusion alike.
        if (tolerance_x >= std::abs(end_x)) {
            const Length end = std::min(end_y, space.ly);
            if (start_y < end)
                contacts.left.push_back({start_y, end, placed.x + size.x});
        }
        if (tolerance_x >= std::abs(placed.x - space.x - space.lx)) {
            const Length end = std::min(end_y, space.ly);
            if (start_y < end)
                contacts.right.push_back({start_y, end, placed.x});
        }
        if (tolerance_y >= std::abs(end_y)) {
            const Length end = std::min(end_x, space.lx);
            if (start_x < end)
                contacts.bottom.push_back({start_x, end, placed.y + size.y});
        }
        if (tolerance_y >= std::abs(space.y + space.ly - placed.y)) {
            const Length end = std::min(end_x, space.lx);
            if (start_x < end)
                contacts.top.push_back({start_x, end, placed.y});
        }
    }
    return contacts;
}

// Returns the touched border length over the block's perimeter, so blocks of different sizes
// compare. A 30 by 20 block in the bottom left corner of an empty bin, away from the other walls,
// touches 20 + 30 of 100 and gets 0.5.
double BranchingSchemeMaximalSpaces::contact_ratio(const ContactLists& contacts, const MaximalSpace& space,
                                                   const Rectangle& block, Length x, Length y, double tolerance) const
{
    const Length a = block.x;
    const Length b = block.y;
    const Length tolerance_x = truncated_product(a, tolerance);
    const Length tolerance_y = truncated_product(b, tolerance);
    // The offsets match the segments' space-relative ends, while x and y themselves are compared
    // with segment positions.
    const Length dx = x - space.x;
    const Length dy = y - space.y;
    Length contact = 0;
    // The flag says the space is near the wall and the test says the block is near the space's
    // side; both must hold before the whole side counts.
    if (contacts.left_wall && tolerance_x >= std::abs(dx))
        contact += b;
    for (const Segment& segment : contacts.left)
        if (tolerance_x >= std::abs(x - segment.position))
            contact += overlap(dy, dy + b, segment.start, segment.end);
    if (contacts.right_wall && tolerance_x >= std::abs(x + a - space.x - space.lx))
        contact += b;
    for (const Segment& segment : contacts.right)
        if (tolerance_x >= std::abs(x + a - segment.position))
            contact += overlap(dy, dy + b, segment.start, segment.end);
    if (contacts.bottom_wall && tolerance_y >= std::abs(dy))
        contact += a;
    for (const Segment& segment : contacts.bottom)
        if (tolerance_y >= std::abs(y - segment.position))
            contact += overlap(dx, dx + a, segment.start, segment.end);
    if (contacts.top_wall && tolerance_y >= std::abs(y + b - space.y - space.ly))
        contact += a;
    for (const Segment& segment : contacts.top)
        if (tolerance_y >= std::abs(y + b - segment.position))
            contact += overlap(dx, dx + a, segment.start, segment.end);
    return static_cast<double>(contact) / static_cast<double>(2 * (a + b));
}

// Charges a penalty only to the block that carries consumption past the capacity. With capacity
// 10, going from 8 to 11 pays it; starting from 11 pays nothing more.
Profit BranchingSchemeMaximalSpaces::penalized_profit(const Packing& node, const Block& block) const
{
    Profit profit = block.profit;
    const std::vector<BinTypeResource>& resources = instance_.bin_type(bin_type_id_).resources;
    for (std::size_t resource = 0; resource < resources.size(); ++resource) {
        if (!resources[resource].penalize)
            continue;
        // A node with no consumption vector counts as having used nothing of each resource.
        const double before = node.resource_consumptions.empty() ? 0.0 : node.resource_consumptions[resource];
        const double capacity = resources[resource].capacity;
        if (before <= capacity && capacity < before + block.resource_consumptions[resource])
            profit -= resources[resource].penalty;
    }
    return profit;
}

// A profit that penalties bring to zero or below makes the score no better than zero, which
// best_insertion() refuses.
double BranchingSchemeMaximalSpaces::insertion_score(const Packing& node, const Insertion& insertion,
                                                     const ContactLists& contacts) const
{
    const Block& block = bin_type_blocks()[at(insertion.block_id)];
    const MaximalSpace& space = node.maximal_spaces[at(insertion.maximal_space_id)];
    const Profit profit = penalized_profit(node, block);
    // The share of the space that items can still fill beside the block.
    const Area usable = (usable_lengths_.x(space.lx - block.rect.x) + block.rect.x)
                        * (usable_lengths_.y(space.ly - block.rect.y) + block.rect.y);
    // In a space 100 wide, a block of 60 leaves 40; if item sides sum to at most 30 within that,
    // 90 of the 100 count along x. The sums never exceed the length asked for, so the share is at
    // most 1.
    const double usable_share = static_cast<double>(usable) / static_cast<double>(space.lx * space.ly);
    const double items = block.number_of_items;
    const bool is_early = early(node);
    const double tolerance = is_early ? weights_.contact_tolerance_early : weights_.contact_tolerance_late;
    const double contact = contact_ratio(contacts, space, block.rect, insertion.x, insertion.y, tolerance);
    if (is_early)
        return std::pow(contact, weights_.contact_exponent_early) * profit
               * std::pow(usable_share, weights_.usable_area_exponent_early)
               * std::pow(items, -weights_.item_count_exponent_early);
    return std::pow(contact, weights_.contact_exponent_late) * profit
           * std::pow(usable_share, weights_.usable_area_exponent_late)
           * std::pow(items, -weights_.item_count_exponent_late);
}

// Tries a single space: when no candidate block fits it, visit is not called, even if another
// space had room. Visits follow the order of candidate_blocks.
template <typename Visit>
void BranchingSchemeMaximalSpaces::for_each_insertion(const Packing& node, Visit&& visit) const
{
    if (node.maximal_spaces.empty())
        return;
    const std::optional<SpaceChoice> choice = choose_space(node);
    if (!choice)
        return;
    const MaximalSpace& space = node.maximal_spaces[at(choice->maximal_space_id)];
    const ContactLists contacts = contact_lists(node, space, tolerance(node));
    const BlockList& blocks = bin_type_blocks();
    for (const std::int32_t block_id : node.candidate_blocks) {
        const Rectangle& size = blocks[at(block_id)].rect;
        if (size.x > space.lx || size.y > space.ly)
            continue;
        Insertion insertion{block_id, 0, 0, choice->maximal_space_id, 0};
        // Must come before scoring, since the contact depends on x and y.
        place(space, *choice, size, insertion.x, insertion.y);
        insertion.score = insertion_score(node, insertion, contacts);
        visit(insertion);
    }
}

// The returned reference is to a member buffer that the next call clears and refills, so callers
// must copy what they need to keep.
const std::vector<BranchingSchemeMaximalSpaces::Insertion>& BranchingSchemeMaximalSpaces::insertions(
    const Packing& node)
{
    update_usable_lengths(node);
    insertion_buffer_.clear();
    for_each_insertion(node, [this](const Insertion& insertion) { insertion_buffer_.push_back(insertion); });
    // Best score first; std::sort leaves the order of equal scores unspecified.
    std::sort(insertion_buffer_.begin(), insertion_buffer_.end(),
              [](const Insertion& a, const Insertion& b) { return a.score > b.score; });
    return insertion_buffer_;
}

BranchingSchemeMaximalSpaces::Insertion BranchingSchemeMaximalSpaces::best_insertion(const Packing& node)
{
    Insertion best;
    for_each_insertion(node, [&best](const Insertion& insertion) {
        // A block_id of -1 marks that nothing was taken yet, so the first visit is accepted
        // whatever its score. Later ties keep the earlier candidate.
        if (best.block_id == -1 || insertion.score > best.score)
            best = insertion;
    });
    // Written as a negation so that a NaN score is refused too; the caller then gets a default
    // insertion, whose block_id is -1.
    if (!(best.score > 0))
        return Insertion{};
    return best;
}

}  // namespace packing::rectangle
