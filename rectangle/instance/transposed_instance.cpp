/*
 * Rebuilds an instance through InstanceBuilder with its x and y lengths exchanged. Settings go
 * first, then bin types with their defects and empty resources, then item types, and last the
 * resource consumptions, which refer to both. Ids are kept by adding everything in source order,
 * so the loops can use source ids directly on the builder. The small helpers translate values that
 * cannot be copied as they are: axis-dependent settings and copy counts of 0.
 */
#include "rectangle/instance/transposed_instance.hpp"

#include "rectangle/instance/instance_builder.hpp"

namespace packing::rectangle {
namespace {

Objective transposed(Objective objective)
{
    // Only OpenDimensionY changes, and OpenDimensionX is returned as it is. Transposing twice
    // therefore turns OpenDimensionY into OpenDimensionX and leaves it there.
    return objective == Objective::OpenDimensionY ? Objective::OpenDimensionX : objective;
}

UnloadingConstraint transposed(UnloadingConstraint unloading_constraint)
{
    // The four directional values form two pairs that swap, so applying this twice gives the first
    // value back. None has no direction and falls through to the final return.
    switch (unloading_constraint) {
    case UnloadingConstraint::OnlyXMovements:
        return UnloadingConstraint::OnlyYMovements;
    case UnloadingConstraint::OnlyYMovements:
        return UnloadingConstraint::OnlyXMovements;
    case UnloadingConstraint::IncreasingX:
        return UnloadingConstraint::IncreasingY;
    case UnloadingConstraint::IncreasingY:
        return UnloadingConstraint::IncreasingX;
    case UnloadingConstraint::None:
        break;
    }
    return unloading_constraint;
}

// A built instance holds 0 copies only where unlimited copies resolved to none (no items, or
// no bin area); asking for unlimited copies again resolves the same way, where 0 is refused.
template <typename Count>
Count copies_to_rebuild(Count copies)
{
    // Count must be a signed type for -1 to keep its meaning. Other counts pass unchanged, so 2
    // stays 2.
    return copies == 0 ? -1 : copies;
}

}  // namespace

Instance build_transposed_instance(const Instance& instance)
{
    InstanceBuilder builder;
    builder.set_objective(transposed(instance.objective()));
    builder.set_unloading_constraint(transposed(instance.unloading_constraint()));
    builder.set_leftover_mode(instance.leftover_mode());
    builder.set_group_axle_checks(instance.group_axle_checks());
    builder.set_weight_tolerance(instance.weight_tolerance());

    // The setters use the source id and ignore the one add_bin_type returns. This relies on ids
    // being handed out from 0 in order of addition, so bin types must not be skipped or reordered
    // here.
    for (BinTypeId bin_type_id = 0; bin_type_id < instance.number_of_bin_types(); ++bin_type_id) {
        const BinType& bin = instance.bin_type(bin_type_id);
        builder.add_bin_type(bin.rect.y, bin.rect.x);
        // Set explicitly because a cost given by the caller can differ from the default one.
        builder.set_bin_type_cost(bin_type_id, bin.cost);
        builder.set_bin_type_copies(bin_type_id, copies_to_rebuild(bin.copies));
        builder.set_bin_type_copies_min(bin_type_id, bin.copies_min);
        builder.set_bin_type_maximum_weight(bin_type_id, bin.maximum_weight);
        // The truck's distances run along the trailer and are not transposed.
        builder.set_bin_type_semi_trailer_truck_parameters(bin_type_id, bin.semi_trailer_truck_data);
        for (const EligibilityId eligibility_id : bin.eligibility_ids)
            builder.add_bin_type_eligibility(bin_type_id, eligibility_id);
        for (const Defect& defect : bin.defects)
            builder.add_defect(bin_type_id, defect.pos.y, defect.pos.x, defect.rect.y, defect.rect.x);
        // Only the resource itself is added here. Its consumptions name item types, and none has
        // been added to the builder yet.
        for (const BinTypeResource& resource : bin.resources)
            builder.add_bin_type_resource(bin_type_id, resource.capacity, resource.penalize, resource.penalty);
    }

    // copies_min is left for the build to resolve from the objective.
    for (ItemTypeId item_type_id = 0; item_type_id < instance.number_of_item_types(); ++item_type_id) {
        const ItemType& item = instance.item_type(item_type_id);
        // The oriented flag is kept: an item of 7 x 9 that may not be rotated becomes one of 9 x 7
        // that may not be rotated.
        builder.add_item_type(item.rect.y, item.rect.x, item.oriented);
        builder.set_item_type_profit(item_type_id, item.profit);
        builder.set_item_type_copies(item_type_id, copies_to_rebuild(item.copies));
        builder.set_item_type_group(item_type_id, item.group_id);
        builder.set_item_type_weight(item_type_id, item.weight);
        builder.set_item_type_eligibility(item_type_id, item.eligibility_id);
    }

    // The index in the source list serves as the resource id, which holds because the first loop
    // added the resources in that order. Adding the entries in list order likewise keeps their
    // positions.
    for (BinTypeId bin_type_id = 0; bin_type_id < instance.number_of_bin_types(); ++bin_type_id) {
        const auto& resources = instance.bin_type(bin_type_id).resources;
        for (std::size_t resource_id = 0; resource_id < resources.size(); ++resource_id)
            for (const ResourceConsumption& consumption : resources[resource_id].consumptions)
                builder.add_resource_consumption(bin_type_id, static_cast<ResourceId>(resource_id),
                                                 consumption.item_type_id, consumption.schedule);
    }
    return builder.build();
}

}  // namespace packing::rectangle
