/*
 * Generates the nodes of a tree search that packs items one by one into a fixed sequence of bins.
 * The constructor prepares the bin order, the dominance lists, the guide data and, when items are
 * fixed, a root that already holds them. For each parent, insertions first recomputes which item
 * types are allowed, then tries the last bin and opens a new one only if that yields nothing;
 * children turns each insertion into a node through child_tmp. The allowed flags and the insertion
 * list are members overwritten by each call, so a returned list lasts only until the next one.
 */
#include "rectangle/branching_scheme/branching_scheme.hpp"

#include "rectangle/packing/index_cast.hpp"
#include "rectangle/packing/signed_error.hpp"
#include "rectangle/instance/transposed_instance.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <tuple>

namespace packing::rectangle {
namespace {

// Inclusive: guides 0 to 9 pass the constructor's check.
constexpr GuideId kLargestGuideId = 9;

// Knapsack packs the smallest bins first; every other objective takes the bin types in order.
std::vector<BinTypeId> bin_type_order(const Instance& instance)
{
    std::vector<BinTypeId> order(at(instance.number_of_bin_types()));
    std::iota(order.begin(), order.end(), 0);
    // The stable sort leaves bin types of equal area in id order.
    if (instance.objective() == Objective::Knapsack)
        std::stable_sort(order.begin(), order.end(), [&instance](BinTypeId a, BinTypeId b) {
            return instance.bin_type(a).area() < instance.bin_type(b).area();
        });
    return order;
}

}  // namespace

// Only the address of the instance is kept, so the instance must outlive the scheme.
BranchingScheme::BranchingScheme(const Instance& instance, const Parameters& parameters)
    : instance_(&instance), parameters_(parameters)
{
    if (parameters.guide_id < 0 || parameters.guide_id > kLargestGuideId)
        throw_invalid_argument(__PRETTY_FUNCTION__,
                               fmt::format("invalid 'guide_id'; guide_id: {}.", static_cast<int>(parameters.guide_id)));
    // Direction Any may pick Y for some bin later on, so it needs the transposed instance as much
    // as Y does.
    if (parameters.direction != Direction::X)
        transposed_instance_.emplace(build_transposed_instance(instance));

    // One entry per bin copy: with two copies of type 0 and one of type 1 the sequence is 0, 0, 1,
    // and a bin position indexes it directly.
    for (const BinTypeId bin_type_id : bin_type_order(instance))
        bin_type_ids_.insert(bin_type_ids_.end(), at(instance.bin_type(bin_type_id).copies), bin_type_id);
    previous_bins_area_.reserve(bin_type_ids_.size() + 1);
    Area area = 0;
    for (const BinTypeId bin_type_id : bin_type_ids_) {
        // Entry p is the area of all bins before position p, and one last entry holds the total.
        // Bins of area 100, 100 and 60 give 0, 100, 200, 260.
        previous_bins_area_.push_back(area);
        area += instance.bin_type(bin_type_id).area();
    }
    previous_bins_area_.push_back(area);

    // Item type dominance, only between types of the same shape (as they are, or turned when
    // both may turn) and group: of two types that dominate each other, the lower id goes first.
    const std::size_t number_of_item_types = at(instance.number_of_item_types());
    dominating_item_types_.resize(number_of_item_types);
    dominating_item_types_unrotated_.resize(number_of_item_types);
    dominating_item_types_rotated_.resize(number_of_item_types);
    std::map<std::tuple<Length, Length, GroupId>, std::vector<ItemTypeId>> same_shape;
    for (ItemTypeId item_type_id = 0; item_type_id < instance.number_of_item_types(); ++item_type_id) {
        const ItemType& item_type = instance.item_type(item_type_id);
        // Ordering the two lengths puts a 3 × 5 and a 5 × 3 under one key, so turned matches are
        // found as well.
        same_shape[{std::min(item_type.rect.x, item_type.rect.y), std::max(item_type.rect.x, item_type.rect.y),
                    item_type.group_id}]
            .push_back(item_type_id);
    }
    for (const auto& [shape, item_type_ids] : same_shape) {
        for (const ItemTypeId i : item_type_ids) {
            const ItemType& item_i = instance.item_type(i);
            for (const ItemTypeId j : item_type_ids) {
                // When both dominate each other, only the higher id lists the other. If both did,
                // each would block the other while copies remain and neither could be packed.
                if (i == j || !dominates(j, i) || (i < j && dominates(i, j)))
                    continue;
                const ItemType& item_j = instance.item_type(j);
                // Where j can stand in for i in both orientations, it blocks i altogether. An
                // oriented j replaces a turnable i in one orientation only: an oriented 3 × 5
                // blocks a turnable 5 × 3 just when the latter is rotated.
                const bool same = item_j.rect == item_i.rect;
                const bool turned = item_j.rect.x == item_i.rect.y && item_j.rect.y == item_i.rect.x;
                if ((same && item_j.oriented == item_i.oriented) || (!item_j.oriented && !item_i.oriented && turned))
                    dominating_item_types_[at(i)].push_back(j);
                else if (item_j.oriented && !item_i.oriented && same)
                    dominating_item_types_unrotated_[at(i)].push_back(j);
                else if (item_j.oriented && !item_i.oriented && turned)
                    dominating_item_types_rotated_[at(i)].push_back(j);
            }
        }
    }

    // Guide 1 weighs each item by x^a × y^1.1 over its area (a = 1.2 for items that may not
    // turn, else 1.1), x and y being its lengths as placed in the untransposed instance.
    for (const ItemType& item_type : instance.item_types()) {
        item_copies_.push_back(item_type.copies);
        item_shapes_[0].push_back({item_type.rect.x, item_type.rect.y, item_type.oriented});
        // Index 1 holds the shapes as the transposed instance sees them.
        item_shapes_[1].push_back({item_type.rect.y, item_type.rect.x, item_type.oriented});
        // The exponents add up to 2.3 or 2.2, more than the 2 of the area, so the factor grows
        // with size: a 10 × 10 item gets about 2.0 if oriented and about 1.6 if it may turn.
        const double exponent = item_type.oriented ? 1.2 : 1.1;
        const auto x = static_cast<double>(item_type.rect.x);
        const auto y = static_cast<double>(item_type.rect.y);
        const auto item_area = static_cast<double>(item_type.area());
        // The first factor is for the item as given, the second for the item turned.
        shape_factors_.push_back({std::pow(x, exponent) * std::pow(y, 1.1) / item_area,
                                  std::pow(y, exponent) * std::pow(x, 1.1) / item_area});
    }

    // Guides 8 and 9: the load of the fewest bins of type 0 that could hold every item.
    if (instance.number_of_bin_types() > 0) {
        Area item_area = instance.total_item_area();
        if (parameters.fixed_items != nullptr)
            item_area += parameters.fixed_items->waste();
        const Area bin_area = instance.bin_type(0).area();
        // The integer expression (area - 1) / bin + 1 rounds the bin count up: a load of 250 with
        // bins of 100 gives 249 / 100 + 1 = 3 and a ratio of 250 / 300. A load of exactly 200
        // gives 2 bins, not 3.
        if (bin_area > 0)
            target_fill_ratio_ = static_cast<double>(item_area)
                                 / (static_cast<double>((item_area - 1) / bin_area + 1) * static_cast<double>(bin_area));
    }

    allowed_.resize(number_of_item_types);
    allowed_unrotated_.resize(number_of_item_types);
    allowed_rotated_.resize(number_of_item_types);

    // The fixed items are replayed bin copy by bin copy, each bin's items from left to right.
    if (parameters.fixed_items != nullptr) {
        const Solution& fixed = *parameters.fixed_items;
        if (fixed.number_of_bins() > static_cast<BinCount>(bin_type_ids_.size()))
            throw_invalid_argument(__PRETTY_FUNCTION__,
                                   fmt::format("the fixed items use {} bins; the instance has {}.",
                                               fixed.number_of_bins(), bin_type_ids_.size()));
        // All ids are checked before the replay starts, so no insertion is built from an unknown
        // type.
        for (const SolutionBin& bin : fixed.bins())
            for (const SolutionItem& item : bin.items)
                if (item.item_type_id < 0 || item.item_type_id >= instance.number_of_item_types())
                    throw_invalid_argument(__PRETTY_FUNCTION__,
                                           fmt::format("invalid fixed item type {}.", item.item_type_id));
        // root_ is still unset at this point, so this is the empty root.
        NodePtr node = root();
        for (const SolutionBin& bin : fixed.bins()) {
            std::vector<SolutionItem> items = bin.items;
            std::stable_sort(items.begin(), items.end(), [](const SolutionItem& a, const SolutionItem& b) {
                return a.bl_corner.x < b.bl_corner.x;
            });
            // Every copy of a bin is opened anew, since a node extends only its last bin.
            for (BinCount copy = 0; copy < bin.copies; ++copy) {
                bool first = true;
                for (const SolutionItem& item : items) {
                    // The first item of a bin opens it with code 1, the code insertions uses for
                    // direction X; the following items carry 0 and go into the bin just opened.
                    const Insertion insertion{item.item_type_id, item.rotate, static_cast<std::int8_t>(first ? 1 : 0),
                                              item.bl_corner.x, item.bl_corner.y, -1};
                    node = share(child_tmp(node, insertion));
                    first = false;
                }
            }
        }
        // Set only after the whole replay; from here on root() hands out copies of this node.
        root_ = node;
    }
}

// Asking for Y is valid only if the constructor built the transposed instance, that is, if the
// direction parameter is not X.
const Instance& BranchingScheme::frame(Direction direction) const
{
    return direction == Direction::Y ? *transposed_instance_ : *instance_;
}

BranchingScheme::NodePtr BranchingScheme::share(Node&& node)
{
    return std::allocate_shared<Node>(detail::NodeAllocator<Node>(), std::move(node));
}

BranchingScheme::NodePtr BranchingScheme::root()
{
    if (root_ != nullptr) {
        // The copy gets its own id, so several searches can start from the same fixed items
        // without sharing a root.
        Node copy = *root_;
        copy.id = node_id_++;
        return share(std::move(copy));
    }
    Node node;
    node.id = node_id_++;
    node.item_number_of_copies.assign(at(instance_->number_of_item_types()), 0);
    node.groups.assign(at(instance_->number_of_groups()), NodeGroup());
    return share(std::move(node));
}

// A type is held back while any type that dominates it has copies left in this node. With equal
// types 0 and 1 of two copies each, type 1 opens up once both copies of type 0 are packed. The
// answer depends on the node, so it is recomputed for each parent.
void BranchingScheme::update_allowed(const Node& node)
{
    const auto any_left = [&](const std::vector<ItemTypeId>& item_type_ids) {
        return std::any_of(item_type_ids.begin(), item_type_ids.end(),
                           [&](ItemTypeId item_type_id) { return has_copies_left(node, item_type_id); });
    };
    for (std::size_t item_type_id = 0; item_type_id < allowed_.size(); ++item_type_id) {
        // An empty list blocks nothing, because any_of is false on an empty range.
        allowed_[item_type_id] = !any_left(dominating_item_types_[item_type_id]);
        allowed_unrotated_[item_type_id] = !any_left(dominating_item_types_unrotated_[item_type_id]);
        allowed_rotated_[item_type_id] = !any_left(dominating_item_types_rotated_[item_type_id]);
    }
}

const std::vector<BranchingScheme::Insertion>& BranchingScheme::insertions(const NodePtr& parent)
{
    insertions_.clear();
    const Node& node = *parent;
    // Must come before the loops below, which read the flags for this very node.
    update_allowed(node);
    const Length fixed_x_limit = parameters_.fixed_items != nullptr ? parameters_.fixed_items->x_max() : 0;

    if (node.number_of_bins > 0) {
        // Item lengths, defects and bands must all be read in the direction in which the last bin
        // was opened.
        const Instance& instance = frame(node.last_bin_direction);
        const BinType& bin_type = instance.bin_type(bin_type_ids_[at(node.number_of_bins - 1)]);
        const auto& bands = node.uncovered_items;
        for (const ItemTypeId item_type_id : bin_type.item_type_ids) {
            if (!allowed_[at(item_type_id)] || !has_copies_left(node, item_type_id))
                continue;
            const ItemType& item_type = instance.item_type(item_type_id);
            for (std::size_t band = 0; band < bands.size(); ++band) {
                for (const bool rotate : {false, true}) {
                    // An oriented item is never rotated; beyond that, each orientation has its own
                    // dominance flag.
                    if (rotate ? item_type.oriented || !allowed_rotated_[at(item_type_id)]
                               : !allowed_unrotated_[at(item_type_id)])
                        continue;
                    // The 0 and the first -1 mean no new bin, the last -1 no defect.
                    insertion_item(parent, item_type_id, rotate, 0, -1, static_cast<std::int32_t>(band), -1);
                    if (parameters_.fixed_items == nullptr)
                        continue;
                    // The item's extent along y as placed, which is its x length when rotated.
                    const Length y_length = rotate ? item_type.rect.x : item_type.rect.y;
                    // Beside fixed items an item may also start at this band's right edge with its
                    // bottom at the band's upper end, provided the next band ends before the fixed
                    // items do. The index test keeps the last band from reading past the list.
                    if (band + 1 < bands.size() && bands[band + 1].xe < fixed_x_limit)
                        insertion_item_fixed(parent, item_type_id, rotate, bands[band].xe, bands[band].ye);
                    // The mirrored case puts the item's top at the band's lower end: with ys = 6
                    // and a height of 4 it starts at y = 2.
                    if (band > 0 && bands[band - 1].xe < fixed_x_limit)
                        insertion_item_fixed(parent, item_type_id, rotate, bands[band].xe, bands[band].ys - y_length);
                }
            }
            // Defects give further places to try, passed with band -1 and the defect's id.
            for (DefectId defect_id = 0; defect_id < static_cast<DefectId>(bin_type.defects.size()); ++defect_id) {
                if (allowed_unrotated_[at(item_type_id)])
                    insertion_item(parent, item_type_id, false, 0, -1, -1, defect_id);
                if (!item_type.oriented && allowed_rotated_[at(item_type_id)])
                    insertion_item(parent, item_type_id, true, 0, -1, -1, defect_id);
            }
        }
    }

    // A new bin only when nothing fits into the last one; positions whose bin type takes no
    // remaining item are skipped.
    const auto number_of_positions = static_cast<BinPos>(bin_type_ids_.size());
    for (BinPos position = node.number_of_bins; insertions_.empty() && position < number_of_positions; ++position) {
        Direction direction = parameters_.direction;
        // Any is settled bin by bin from the untransposed sizes: a total item height of 120 over a
        // bin height of 20 gives 6, a total width of 90 over 30 gives 3, so X is taken. A tie also
        // takes X.
        if (direction == Direction::Any) {
            const Rectangle& bin = instance_->bin_type(bin_type_ids_[at(position)]).rect;
            const double height_ratio =
                static_cast<double>(instance_->total_item_height()) / static_cast<double>(bin.y);
            const double width_ratio = static_cast<double>(instance_->total_item_width()) / static_cast<double>(bin.x);
            direction = height_ratio >= width_ratio ? Direction::X : Direction::Y;
        }
        // The code records the direction together with the opening: 1 for X, 2 for Y, while 0
        // stands for staying in the last bin.
        const std::int8_t new_bin = direction == Direction::X ? 1 : 2;
        const Instance& instance = frame(direction);
        const BinType& bin_type = instance.bin_type(bin_type_ids_[at(position)]);
        for (const ItemTypeId item_type_id : bin_type.item_type_ids) {
            if (!allowed_[at(item_type_id)] || !has_copies_left(node, item_type_id))
                continue;
            // The flag is needed again for every defect, so orientation and dominance are combined
            // once.
            const bool rotatable = !instance.item_type(item_type_id).oriented && allowed_rotated_[at(item_type_id)];
            if (allowed_unrotated_[at(item_type_id)])
                insertion_item(parent, item_type_id, false, new_bin, position, 0, -1);
            if (rotatable)
                insertion_item(parent, item_type_id, true, new_bin, position, 0, -1);
            for (DefectId defect_id = 0; defect_id < static_cast<DefectId>(bin_type.defects.size()); ++defect_id) {
                if (allowed_unrotated_[at(item_type_id)])
                    insertion_item(parent, item_type_id, false, new_bin, position, -1, defect_id);
                if (rotatable)
                    insertion_item(parent, item_type_id, true, new_bin, position, -1, defect_id);
            }
        }
    }
    return insertions_;
}

std::vector<BranchingScheme::NodePtr> BranchingScheme::children(const NodePtr& parent)
{
    // This refers to the member list, so nothing called in the loop below may run insertions
    // again.
    const std::vector<Insertion>& candidates = insertions(parent);
    std::vector<NodePtr> result;
    result.reserve(candidates.size());
    for (const Insertion& insertion : candidates)
        result.push_back(share(child_tmp(parent, insertion)));
    return result;
}

// All three criteria accept equality, so types with equal values dominate each other; the
// constructor breaks that tie by id.
bool BranchingScheme::dominates(ItemTypeId item_type_id_1, ItemTypeId item_type_id_2) const
{
    const ItemType& item_type_1 = instance_->item_type(item_type_id_1);
    const ItemType& item_type_2 = instance_->item_type(item_type_id_2);
    switch (parameters_.item_type_dominance_criterion) {
    case 0:
        return item_type_1.profit >= item_type_2.profit;
    case 1:
        return item_type_1.weight <= item_type_2.weight;
    case 2:
        return item_type_1.weight >= item_type_2.weight;
    default:
        // Reached during construction as soon as two types share shape and group, since only such
        // pairs are compared there.
        throw_invalid_argument(__PRETTY_FUNCTION__, "");
    }
}

}  // namespace packing::rectangle
