/*
 * Builds one packing by placing items one at a time and never moving them again.
 * `greedy_skyline_packing` orders the item types and bin types, asks the most recent `SkylineBin`s
 * for a position for each copy, and opens another bin when they have none. The geometry runs in a
 * (u, v) frame, so filling along x and along y share the same code; corners are turned back to x
 * and y when an item is stored. Each accepted position must be passed to `place` before the next
 * query, because `lowest_position` sees the skyline and the obstacles, not the items.
 */
#include "rectangle/optimizer/greedy_skyline.hpp"

#include "rectangle/solution/solution_builder.hpp"

#include <algorithm>
#include <limits>
#include <numeric>
#include <vector>

namespace packing::rectangle {
namespace {

// Bins among which an item looks for room: the last ones opened. Older bins are closed, which
// keeps the work per item bounded however many bins the packing needs.
constexpr std::size_t kOpenBins = 4;
// Placements between two looks at the timer.
constexpr std::int64_t kPlacementsPerTimerPoll = 256;

// Positions in the frame of the skyline: `u` across the skyline, `v` along the direction in
// which it grows. The frame is the bin's (u = x, v = y) or its transpose.
struct FrameRectangle {
    Length u = 0;
    Length v = 0;
    Length length_u = 0;
    Length length_v = 0;
};

// The comparisons are strict, so rectangles that only share an edge do not overlap: with `a` at u
// 0 and length 4, and `b` at u 4, the test 4 < 0 + 4 fails.
bool overlap(const FrameRectangle& a, const FrameRectangle& b)
{
    return a.u < b.u + b.length_u && b.u < a.u + a.length_u && a.v < b.v + b.length_v && b.v < a.v + a.length_v;
}

// A stretch of the skyline: from `u` over `length` at height `v`.
struct Segment {
    // Segments in a skyline run from left to right without gaps and together cover the bin's whole
    // width.
    Length u = 0;
    Length v = 0;
    Length length = 0;
};

// The lengths in `rectangle` are already those of the turned item when `rotate` is set; the flag
// is kept for the solution.
struct Position {
    FrameRectangle rectangle;
    bool rotate = false;
};

class SkylineBin {
public:
    // `width` and `height` are frame lengths, and the obstacles must be in the same frame, so a
    // transposed bin passes its y length as `width`.
    SkylineBin(BinTypeId bin_type_id, Length width, Length height, std::vector<FrameRectangle> obstacles)
        : bin_type_id_(bin_type_id), width_(width), height_(height), obstacles_(std::move(obstacles))
    {
        skyline_.push_back({0, 0, width});
    }

    BinTypeId bin_type_id() const { return bin_type_id_; }
    // The caller keeps this up to date; `place` changes only the skyline.
    Weight weight = 0;
    std::vector<SolutionItem> items;

    // The lowest position (then the leftmost) of a rectangle of the given frame lengths, if any.
    bool lowest_position(Length length_u, Length length_v, FrameRectangle& best) const
    {
        // `best` is written only when a position is found.
        bool found = false;
        for (std::size_t first = 0; first < skyline_.size(); ++first) {
            // Only the left ends of segments are tried as left edges, which keeps the candidates
            // as few as the segments.
            const Length u = skyline_[first].u;
            // Segments go from left to right, so once one starts too far right, all later ones do
            // too.
            if (u + length_u > width_)
                break;
            // A cheap early refusal: the rectangle rests at least as high as its first segment.
            if (skyline_[first].v + length_v > height_)
                continue;
            // The highest segment under the rectangle's span.
            Length v = 0;
            // A segment that starts exactly at the right edge is not under the rectangle. With
            // segments at u 0, height 5, length 3 and at u 3, height 2, length 4, a rectangle 5
            // long at u 0 spans both and rests at 5, leaving a gap over the second.
            for (std::size_t next = first; next < skyline_.size() && skyline_[next].u < u + length_u; ++next)
                v = std::max(v, skyline_[next].v);
            FrameRectangle candidate{u, v, length_u, length_v};
            // Above an obstacle it meets, until it meets none: every move is upwards.
            for (bool moved = true; moved && candidate.v + length_v <= height_;) {
                // The obstacles are scanned again after a move, since one that was cleared earlier
                // in the list may be met at the new height.
                moved = false;
                for (const FrameRectangle& obstacle : obstacles_)
                    if (overlap(candidate, obstacle)) {
                        // A candidate at v 2 that meets an obstacle at v 3 of length 2 moves to v
                        // 5.
                        candidate.v = obstacle.v + obstacle.length_v;
                        moved = true;
                    }
            }
            // The loop also stops when a move pushes the candidate out of the top, so the height
            // is tested once more.
            if (candidate.v + length_v > height_)
                continue;
            if (!found || candidate.v + length_v < best.v + best.length_v
                || (candidate.v + length_v == best.v + best.length_v && candidate.u < best.u)) {
                best = candidate;
                found = true;
            }
        }
        return found;
    }

    // Raises the skyline over the placed rectangle.
    void place(const FrameRectangle& placed)
    {
        // The space left under the rectangle is given up: the skyline keeps one height for each u,
        // so no later item can go below it.
        const Length begin = placed.u;
        const Length end = placed.u + placed.length_u;
        // Rebuilt in one pass from left to right. A single segment at height 0 and length 10, with
        // a rectangle 3 long and 4 high placed at u 2, becomes height 0 for 2, height 4 for 3 and
        // height 0 for 5.
        std::vector<Segment> skyline;
        // Cutting one segment in two around the new stretch adds at most two segments.
        skyline.reserve(skyline_.size() + 2);
        const auto push = [&skyline](Segment segment) {
            if (segment.length <= 0)
                return;
            // Neighbours at equal height are merged, so that a flat stretch counts as one segment
            // and gives one candidate position.
            if (!skyline.empty() && skyline.back().v == segment.v)
                skyline.back().length += segment.length;
            else
                skyline.push_back(segment);
        };
        // The new stretch goes in once, even when the rectangle covers several segments.
        bool inserted = false;
        for (const Segment& segment : skyline_) {
            const Length segment_end = segment.u + segment.length;
            if (segment_end <= begin || segment.u >= end) {
                if (segment.u >= end && !inserted) {
                    push({begin, placed.v + placed.length_v, end - begin});
                    inserted = true;
                }
                push(segment);
                continue;
            }
            // The part of a covered segment that sticks out on the left keeps its old height, as
            // does the part on the right below.
            if (segment.u < begin)
                push({segment.u, segment.v, begin - segment.u});
            if (!inserted) {
                push({begin, placed.v + placed.length_v, end - begin});
                inserted = true;
            }
            if (segment_end > end)
                push({end, segment.v, segment_end - end});
        }
        if (!inserted)
            push({begin, placed.v + placed.length_v, end - begin});
        skyline_ = std::move(skyline);
    }

private:
    BinTypeId bin_type_id_;
    Length width_;
    Length height_;
    std::vector<FrameRectangle> obstacles_;
    std::vector<Segment> skyline_;
};

bool handled(const Instance& instance)
{
    // The default refuses, so an objective added later is not handled until it is listed here.
    switch (instance.objective()) {
    case Objective::BinPacking:
    case Objective::BinPackingWithLeftovers:
    case Objective::VariableSizedBinPacking:
    case Objective::Knapsack:
    case Objective::Feasibility:
    case Objective::OpenDimensionX:
    case Objective::OpenDimensionY:
        break;
    default:
        return false;
    }
    if (instance.unloading_constraint() != UnloadingConstraint::None)
        return false;
    // `SkylineBin` knows only defects and weight, so one bin type with any of these rules out the
    // whole instance, even if that type would never be opened.
    for (const BinType& bin_type : instance.bin_types())
        if (!bin_type.fixed_items.empty() || !bin_type.resources.empty() || bin_type.semi_trailer_truck_data.is_defined)
            return false;
    return true;
}

// Fills along x (the skyline grows along x) when x is the length to keep short.
bool grows_along_x(const Instance& instance)
{
    return instance.objective() == Objective::OpenDimensionX
           || (instance.objective() == Objective::BinPackingWithLeftovers && instance.leftover_mode() == LeftoverMode::X);
}

bool knapsack_like(const Instance& instance)
{
    return instance.objective() == Objective::Knapsack || instance.objective() == Objective::Feasibility;
}

// Mandatory items first; then the most profitable per area for a knapsack, the longest side
// (the length along the skyline's growth for an item that may not turn) for the others, the
// larger area breaking ties.
std::vector<ItemTypeId> item_order(const Instance& instance, bool transpose)
{
    std::vector<ItemTypeId> order;
    for (ItemTypeId item_type_id = 0; item_type_id < instance.number_of_item_types(); ++item_type_id) {
        const ItemType& item_type = instance.item_type(item_type_id);
        // A zero area would also make the profit density below divide by zero.
        if (item_type.copies <= 0 || item_type.area() <= 0)
            continue;
        // An optional item without profit would only take room from the others.
        if (knapsack_like(instance) && item_type.copies_min <= 0 && item_type.profit <= 0)
            continue;
        order.push_back(item_type_id);
    }
    const bool knapsack = knapsack_like(instance);
    const auto growth_length = [transpose](const ItemType& item_type) {
        // An item of 3 by 8 that may turn counts as 8. If it is oriented, it counts as 8 when the
        // skyline grows along y and as 3 when it grows along x.
        if (!item_type.oriented)
            return std::max(item_type.rect.x, item_type.rect.y);
        return transpose ? item_type.rect.x : item_type.rect.y;
    };
    // The sort is stable, so equal item types keep the order of their ids and the result is
    // repeatable.
    std::stable_sort(order.begin(), order.end(), [&](ItemTypeId a, ItemTypeId b) {
        const ItemType& first = instance.item_type(a);
        const ItemType& second = instance.item_type(b);
        const bool first_mandatory = first.copies_min > 0;
        const bool second_mandatory = second.copies_min > 0;
        // This ranks whole types: one with a minimum of 1 and 10 copies has all ten tried before
        // any optional type.
        if (first_mandatory != second_mandatory)
            return first_mandatory;
        if (knapsack) {
            // A profit of 12 on area 24 (0.5) goes before a profit of 10 on area 20 or more only
            // if the latter's rate is lower, as with area 25 (0.4).
            const double first_density = first.profit / static_cast<double>(first.area());
            const double second_density = second.profit / static_cast<double>(second.area());
            if (first_density != second_density)
                return first_density > second_density;
        } else if (growth_length(first) != growth_length(second)) {
            return growth_length(first) > growth_length(second);
        }
        return first.area() > second.area();
    });
    return order;
}

// The bin types in the order new bins are opened: the largest first, or for a variable-sized
// bin packing the cheapest per area first.
std::vector<BinTypeId> bin_order(const Instance& instance)
{
    std::vector<BinTypeId> order(static_cast<std::size_t>(instance.number_of_bin_types()));
    std::iota(order.begin(), order.end(), 0);
    const bool by_cost = instance.objective() == Objective::VariableSizedBinPacking;
    std::stable_sort(order.begin(), order.end(), [&instance, by_cost](BinTypeId a, BinTypeId b) {
        const BinType& first = instance.bin_type(a);
        const BinType& second = instance.bin_type(b);
        if (by_cost) {
            // The area is raised to at least 1 to avoid a division by zero. A cost of 30 for area
            // 100 (0.3) comes before 25 for area 50 (0.5).
            const double first_rate = first.cost / static_cast<double>(std::max<Area>(first.area(), 1));
            const double second_rate = second.cost / static_cast<double>(std::max<Area>(second.area(), 1));
            if (first_rate != second_rate)
                return first_rate < second_rate;
        }
        return first.area() > second.area();
    });
    return order;
}

}  // namespace

std::optional<Solution> greedy_skyline_packing(const Instance& instance, const opttools::Timer& timer)
{
    if (!handled(instance))
        return std::nullopt;
    const bool transpose = grows_along_x(instance);
    // Converts both corner and lengths; with `transpose`, a rectangle of 3 by 8 gets `length_u` 8
    // and `length_v` 3.
    const auto frame = [transpose](Point position, Rectangle rectangle) {
        return transpose ? FrameRectangle{position.y, position.x, rectangle.y, rectangle.x}
                         : FrameRectangle{position.x, position.y, rectangle.x, rectangle.y};
    };

    const std::vector<ItemTypeId> items = item_order(instance, transpose);
    const std::vector<BinTypeId> bin_types = bin_order(instance);
    std::vector<BinCount> bins_left(static_cast<std::size_t>(instance.number_of_bin_types()));
    for (BinTypeId bin_type_id = 0; bin_type_id < instance.number_of_bin_types(); ++bin_type_id)
        bins_left[static_cast<std::size_t>(bin_type_id)] = instance.bin_type(bin_type_id).copies;
    std::vector<SkylineBin> bins;

    // The lowest position of the item in the bin, as it is or turned.
    const auto position_in = [&](const SkylineBin& bin, ItemTypeId item_type_id, Position& best) {
        const ItemType& item_type = instance.item_type(item_type_id);
        if (!instance.item_type_fits_bin_type(item_type_id, bin.bin_type_id())
            || bin.weight + item_type.weight > instance.bin_type(bin.bin_type_id()).maximum_weight)
            return false;
        bool found = false;
        for (const bool rotate : {false, true}) {
            if (rotate && item_type.oriented)
                break;
            const FrameRectangle extent = frame({}, rotate ? Rectangle{item_type.rect.y, item_type.rect.x} : item_type.rect);
            FrameRectangle candidate;
            if (!bin.lowest_position(extent.length_u, extent.length_v, candidate))
                continue;
            // The top edge decides, not the bottom: a turned item 3 high at v 2 (top 5) beats the
            // unturned one 8 high at v 0 (top 8). On a tie the item stays unturned.
            if (!found || candidate.v + candidate.length_v < best.rectangle.v + best.rectangle.length_v) {
                best = {candidate, rotate};
                found = true;
            }
        }
        return found;
    };
    // Success means that a bin was opened, not that the item has a place in it, so the caller must
    // still ask `position_in`.
    const auto open_bin = [&](ItemTypeId item_type_id) {
        for (const BinTypeId bin_type_id : bin_types) {
            BinCount& left = bins_left[static_cast<std::size_t>(bin_type_id)];
            if (left <= 0 || !instance.item_type_fits_bin_type(item_type_id, bin_type_id))
                continue;
            const BinType& bin_type = instance.bin_type(bin_type_id);
            std::vector<FrameRectangle> obstacles;
            for (const Defect& defect : bin_type.defects)
                obstacles.push_back(frame(defect.pos, defect.rect));
            const FrameRectangle size = frame({}, bin_type.rect);
            bins.emplace_back(bin_type_id, size.length_u, size.length_v, std::move(obstacles));
            --left;
            return true;
        }
        return false;
    };

    std::int64_t placements = 0;
    bool stopped = false;
    for (const ItemTypeId item_type_id : items) {
        const ItemType& item_type = instance.item_type(item_type_id);
        // Bins before this one have already refused a copy of the type: their skylines only
        // rise, so they refuse every further copy.
        std::size_t first_bin = 0;
        for (ItemCount copy = 0; copy < item_type.copies && !stopped; ++copy) {
            // The count includes copies that find no place. The first look at the timer comes at
            // the 256th copy, so a small instance is packed in full even when the time is already
            // up.
            if (++placements % kPlacementsPerTimerPoll == 0 && timer.needs_to_end()) {
                stopped = true;
                break;
            }
            Position position;
            // With 7 bins the search starts at bin 3. The size is compared first because the
            // unsigned subtraction would wrap around with fewer than four bins.
            std::size_t bin_pos = std::max(first_bin, bins.size() > kOpenBins ? bins.size() - kOpenBins : 0);
            bool found = false;
            for (; bin_pos < bins.size(); ++bin_pos)
                if (position_in(bins[bin_pos], item_type_id, position)) {
                    found = true;
                    break;
                }
            if (!found) {
                // Taken before the new bin is added, so it is that bin's index: with 5 bins open,
                // the next copy of this type starts at bin 5.
                first_bin = bins.size();
                // Only the remaining copies of this type are given up; later item types still get
                // their turn.
                if (!open_bin(item_type_id) || !position_in(bins.back(), item_type_id, position))
                    break;  // no bin left that holds a copy of this type
                bin_pos = bins.size() - 1;
            }
            // The reference is taken after any new bin is added, since growing the vector may move
            // its elements.
            SkylineBin& bin = bins[bin_pos];
            bin.place(position.rectangle);
            bin.weight += item_type.weight;
            // The reverse of `frame`: in a transposed bin, v is x and u is y.
            const Point corner = transpose ? Point{position.rectangle.v, position.rectangle.u}
                                           : Point{position.rectangle.u, position.rectangle.v};
            bin.items.push_back({item_type_id, corner, position.rotate});
        }
        if (stopped)
            break;
    }

    // A run stopped by the timer comes here too, with what it has placed.
    SolutionBuilder builder(instance);
    for (const SkylineBin& bin : bins) {
        // A bin that was opened but refused its item, and got no other, is left out of the
        // solution.
        if (bin.items.empty())
            continue;
        const BinPos bin_pos = builder.add_bin(bin.bin_type_id(), 1);
        for (const SolutionItem& item : bin.items)
            builder.add_item(bin_pos, item.item_type_id, item.bl_corner, item.rotate);
    }
    return builder.build();
}

}  // namespace packing::rectangle
