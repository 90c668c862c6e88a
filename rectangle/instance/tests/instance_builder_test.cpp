/*
 * Checks how an InstanceBuilder turns a series of add and set calls into an Instance, and which
 * input it refuses on the way. A typical test fills a builder, calls build() and compares the
 * totals, resolved copies, groups or fit results with values worked out by hand. Refusals come at
 * two points: setters reject an argument they can judge at once, while build() rejects what
 * depends on the whole instance, such as the objective, the other types or the running totals. An
 * error message is the signature of the refusing function followed by a text that starts with a
 * colon, and the two parts are compared separately. Type ids count up from 0 in the order of the
 * add calls, so reordering those calls changes what the literal ids refer to.
 */
#include "rectangle/instance/instance_builder.hpp"
#include "rectangle/tests/test_support.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

namespace packing::rectangle {
namespace {

using testing::message_of;
using testing::refusal_text;

// Stands for "no item seen yet" in the smallest item sides, and serves as an extreme copy count in
// the limit tests.
constexpr Length kLargestLength = std::numeric_limits<Length>::max();

TEST(RectangleInstanceBuilder, EmptyInstance)
{
    // No setter runs before the build, so the values below are the ones a later test starts from
    // when it leaves something unset.
    const Instance instance = InstanceBuilder().build();
    EXPECT_EQ(instance.objective(), Objective::BinPacking);
    EXPECT_EQ(instance.number_of_bins(), 0);
    EXPECT_EQ(instance.number_of_items(), 0);
    EXPECT_EQ(instance.number_of_groups(), 0);
    EXPECT_EQ(instance.total_bin_area(), 0);
    EXPECT_EQ(instance.total_item_area(), 0);
    // Without a weight limit the tolerance is 1e-9; further down, a limit of 500 scales it to 500
    // * 1e-9.
    EXPECT_EQ(instance.weight_tolerance(), 1e-9);
    // A minimum taken over no items stays at its starting value, so callers must not read it as a
    // real side length when the instance is empty.
    EXPECT_EQ(instance.smallest_item_width(), kLargestLength);
    EXPECT_EQ(instance.smallest_item_height(), kLargestLength);
    EXPECT_TRUE(instance.all_item_types_oriented());
}

TEST(RectangleInstanceBuilder, BinsAreListedOnePerCopy)
{
    InstanceBuilder builder;
    // add_bin_type returns the new id, which lets the copies be set in the same statement. Type 0
    // then has two bins and type 1 keeps the default of one copy.
    builder.set_bin_type_copies(builder.add_bin_type(10, 10), 2);
    builder.add_bin_type(5, 5);
    const Instance instance = builder.build();
    EXPECT_EQ(instance.bin_type_ids(), (std::vector<BinTypeId>{0, 0, 1}));
    // Entry i is the area of the bins before bin i: 0, then 100, then 100 + 100. The last bin's
    // own 25 shows up only in the total, 200 + 25 = 225.
    EXPECT_EQ(instance.previous_bins_area(), (std::vector<Area>{0, 100, 200}));
    EXPECT_EQ(instance.total_bin_area(), 225);
    // Widths are summed per copy as well: 10 + 10 + 5 = 25, and the same for heights.
    EXPECT_EQ(instance.total_bin_width(), 25);
    EXPECT_EQ(instance.total_bin_height(), 25);
    // No cost was set, so each type costs its area. The largest cost is that of a single bin, 10 *
    // 10 = 100, and isn't multiplied by the two copies.
    EXPECT_EQ(instance.largest_bin_cost(), 100.0);
    // A bin type without a maximum weight counts as unbounded, which makes the sum infinite.
    EXPECT_EQ(instance.total_bin_weight(), std::numeric_limits<double>::infinity());
}

TEST(RectangleInstanceBuilder, UnlimitedBinsGetOneBinPerItem)
{
    InstanceBuilder builder;
    // -1 asks for unlimited copies. The build replaces it with the number of items, here 3 + 2 =
    // 5, since even one item per bin needs no more.
    builder.set_bin_type_copies(builder.add_bin_type(100, 100), -1);
    builder.set_item_type_copies(builder.add_item_type(10, 20, false), 3);
    builder.set_item_type_copies(builder.add_item_type(5, 5, true), 2);
    const Instance instance = builder.build();
    // The built type holds the resolved count, so code that reads the instance doesn't meet the -1
    // here.
    EXPECT_EQ(instance.bin_type(0).copies, 5);
    EXPECT_EQ(instance.number_of_bins(), 5);
    EXPECT_EQ(instance.number_of_items(), 5);
    // Copies are included: 3 * (10 * 20) + 2 * (5 * 5) = 600 + 50 = 650.
    EXPECT_EQ(instance.total_item_area(), 650);
    // Sides are summed as given, without turning the rotatable type: widths 3 * 10 + 2 * 5 = 40,
    // heights 3 * 20 + 2 * 5 = 70.
    EXPECT_EQ(instance.total_item_width(), 40);
    EXPECT_EQ(instance.total_item_height(), 70);
    EXPECT_EQ(instance.largest_item_copies(), 3);
    // Profit defaults to the item's area, so the total equals the total item area, while the
    // largest profit is that of one copy: 10 * 20 = 200.
    EXPECT_EQ(instance.total_item_profit(), 650.0);
    EXPECT_EQ(instance.largest_item_profit(), 200.0);
}

TEST(RectangleInstanceBuilder, UnlimitedItemCopies)
{
    // One bin type and one item type with unlimited copies; the objective and the bin copies
    // decide whether the -1 can be resolved.
    const auto build = [](Objective objective, BinCount bin_copies) {
        InstanceBuilder builder;
        builder.set_objective(objective);
        builder.set_bin_type_copies(builder.add_bin_type(100, 100), bin_copies);
        builder.set_item_type_copies(builder.add_item_type(30, 30, false), -1);
        return builder.build();
    };
    EXPECT_EQ(build(Objective::Knapsack, 1).item_type(0).copies, 12);  // (10000 - 1) / 900 + 1
    // The area of both bins counts: (20000 - 1) / 900 + 1 = 22 + 1 = 23, the quotient rounded up.
    EXPECT_EQ(build(Objective::Knapsack, 2).item_type(0).copies, 23);
    // Only the text after the signature is compared here; the name of the refusing function is
    // checked separately below.
    EXPECT_EQ(refusal_text([&] { build(Objective::BinPacking, 1); }),
              ": item type 0 has unlimited copies ('copies' == -1), which is only allowed with the 'Knapsack' "
              "objective.");
    // Unlimited bins take their count from the items and unlimited items take theirs from the bin
    // area, so with both at -1 neither could be resolved first.
    EXPECT_EQ(refusal_text([&] { build(Objective::Knapsack, -1); }),
              ": item type 0 has unlimited copies ('copies' == -1), which is not allowed if bin type 0 has unlimited "
              "copies too.");
    EXPECT_NE(message_of([&] { build(Objective::BinPacking, 1); })
                  .find("InstanceBuilder::resolve_item_types_unlimited_copies("),
              std::string::npos);

    // Without bins there is no area to fill: one copy, or none for an item of area 1.
    InstanceBuilder builder;
    builder.set_objective(Objective::Knapsack);
    builder.set_item_type_copies(builder.add_item_type(2, 1, false), -1);
    builder.set_item_type_copies(builder.add_item_type(1, 1, false), -1);
    const Instance instance = builder.build();
    // The rounding formula used above gives both results, because integer division truncates
    // toward zero: (0 - 1) / 2 + 1 = 1 for area 2, but (0 - 1) / 1 + 1 = 0 for area 1.
    EXPECT_EQ(instance.item_type(0).copies, 1);
    EXPECT_EQ(instance.item_type(1).copies, 0);
}

TEST(RectangleInstanceBuilder, MinimumCopiesDependOnTheObjective)
{
    // Passing -1 as copies_min leaves the choice to the build, which picks a value that suits the
    // objective.
    const auto build = [](Objective objective, ItemCount copies, ItemCount copies_min) {
        InstanceBuilder builder;
        builder.set_objective(objective);
        builder.add_bin_type(100, 100);
        const ItemTypeId item_type_id = builder.add_item_type(10, 10, false);
        builder.set_item_type_copies(item_type_id, copies);
        builder.set_item_type_copies_min(item_type_id, copies_min);
        return builder.build();
    };
    // Left open, the minimum becomes all 3 copies for bin packing and 0 for knapsack, where items
    // may be left out.
    EXPECT_EQ(build(Objective::BinPacking, 3, -1).item_type(0).copies_min, 3);
    EXPECT_EQ(build(Objective::Knapsack, 3, -1).item_type(0).copies_min, 0);
    // An explicit minimum between 0 and the number of copies is kept as it stands for knapsack.
    EXPECT_EQ(build(Objective::Knapsack, 3, 2).item_type(0).copies_min, 2);
    EXPECT_EQ(refusal_text([&] { build(Objective::BinPacking, 3, 2); }),
              ": item type 0 has 'copies_min' (2) != 'copies' (3), which is only allowed with the 'Knapsack' "
              "objective.");
    EXPECT_EQ(refusal_text([&] { build(Objective::Knapsack, 3, 4); }),
              ": item type 0 has 'copies_min' (4) > 'copies' (3).");
}

TEST(RectangleInstanceBuilder, SettersRefuseBadArguments)
{
    // `operation` is the method the error must name, `call` the sequence that has to end in a
    // refusal, and `text` the part of the message after the signature.
    struct Case {
        const char* operation;
        std::function<void(InstanceBuilder&)> call;
        const char* text;
    };
    // The cases run on a builder that already holds bin type 0 and item type 0. Id 1 is therefore
    // the first one out of range, and the sizes in the expected messages are 1.
    const std::vector<Case> cases = {
        {"add_bin_type", [](InstanceBuilder& b) { b.add_bin_type(0, 5); }, ": bin 'x' must be > 0; x: 0."},
        {"add_bin_type", [](InstanceBuilder& b) { b.add_bin_type(5, -3); }, ": bin 'y' must be > 0; y: -3."},
        {"set_bin_type_rect", [](InstanceBuilder& b) { b.set_bin_type_rect(1, 5, 5); },
         ": invalid 'bin_type_id'; bin_type_id: 1; instance_.bin_types_.size(): 1."},
        {"set_bin_type_rect", [](InstanceBuilder& b) { b.set_bin_type_rect(0, -1, 5); },
         ": bin 'x' must be > 0; x: -1."},
        {"set_bin_type_cost", [](InstanceBuilder& b) { b.set_bin_type_cost(-1, 5); },
         ": invalid 'bin_type_id'; bin_type_id: -1; instance_.bin_types_.size(): 1."},
        {"set_bin_type_cost", [](InstanceBuilder& b) { b.set_bin_type_cost(0, 0); },
         ": bin 'cost' must be > 0 (or == -1); cost: 0.000000."},
        {"set_bin_type_cost", [](InstanceBuilder& b) { b.set_bin_type_cost(0, -2.5); },
         ": bin 'cost' must be > 0 (or == -1); cost: -2.500000."},
        {"set_bin_type_copies", [](InstanceBuilder& b) { b.set_bin_type_copies(0, 0); },
         ": bin 'copies' must be > 0 (or == -1); copies: 0."},
        {"set_bin_type_copies",
         [](InstanceBuilder& b) {
             // The first two calls are valid, 4 being at most 5. Only the third is refused,
             // because lowering the copies to 3 would leave the minimum of 4 above them: the bound
             // is kept from both sides.
             b.set_bin_type_copies(0, 5);
             b.set_bin_type_copies_min(0, 4);
             b.set_bin_type_copies(0, 3);
         },
         ": bin 'copies_min' must be <= 'copies'; copies: 3; copies_min: 4."},
        {"set_bin_type_copies_min", [](InstanceBuilder& b) { b.set_bin_type_copies_min(0, -1); },
         ": bin 'copies_min' must be >= 0; copies_min: -1."},
        {"set_bin_type_copies_min", [](InstanceBuilder& b) { b.set_bin_type_copies_min(0, 2); },
         ": bin 'copies_min' must be <= 'copies'; copies: 1; copies_min: 2."},
        {"set_bin_type_maximum_weight", [](InstanceBuilder& b) { b.set_bin_type_maximum_weight(3, 1); },
         ": invalid 'bin_type_id'; bin_type_id: 3; instance_.bin_types_.size(): 1."},
        {"add_defect", [](InstanceBuilder& b) { b.add_defect(1, 0, 0, 1, 1); },
         ": invalid 'bin_type_id'; bin_type_id: 1; instance_.bin_types_.size(): 1."},
        {"add_resource_consumption", [](InstanceBuilder& b) { b.add_resource_consumption(0, 0, 0, {1.0}); },
         ": invalid 'resource_id'; resource_id: 0; bin_type.resources.size(): 0."},
        {"add_item_type", [](InstanceBuilder& b) { b.add_item_type(0, 1, false); }, ": item 'x' must be > 0; x: 0."},
        {"add_item_type", [](InstanceBuilder& b) { b.add_item_type(1, -7, true); },
         ": item 'y' must be > 0; y: -7."},
        {"set_item_type_profit", [](InstanceBuilder& b) { b.set_item_type_profit(1, 1); },
         ": invalid 'item_type_id'; item_type_id: 1; instance_.item_types_.size(): 1."},
        {"set_item_type_copies", [](InstanceBuilder& b) { b.set_item_type_copies(0, 0); },
         ": item 'copies' must be > 0 (or == -1); copies: 0."},
        {"set_item_type_copies", [](InstanceBuilder& b) { b.set_item_type_copies(0, -2); },
         ": item 'copies' must be > 0 (or == -1); copies: -2."},
        {"set_item_type_copies_min", [](InstanceBuilder& b) { b.set_item_type_copies_min(0, -2); },
         ": item 'copies_min' must be >= -1; copies_min: -2."},
        {"set_item_type_group", [](InstanceBuilder& b) { b.set_item_type_group(0, -1); },
         ": item 'group_id' must be >= 0; group_id: -1."},
        {"set_item_type_eligibility", [](InstanceBuilder& b) { b.set_item_type_eligibility(-1, 3); },
         ": invalid 'item_type_id'; item_type_id: -1; instance_.item_types_.size(): 1."},
    };
    for (const Case& c : cases) {
        // A fresh builder per case keeps the state set by one case, such as the copies of 5 above,
        // from reaching the next.
        InstanceBuilder builder;
        builder.add_bin_type(10, 20);
        builder.add_item_type(3, 4, false);
        const std::string message = message_of([&] { c.call(builder); });
        EXPECT_EQ(testing::text_after_signature(message), c.text) << c.operation;
        // Texts such as "bin 'x' must be > 0" are shared by add_bin_type and set_bin_type_rect, so
        // the signature is what shows that the error names the method the caller used.
        EXPECT_NE(testing::signature_of(message).find(std::string("InstanceBuilder::") + c.operation + "("),
                  std::string::npos)
            << message;
    }
}

TEST(RectangleInstanceBuilder, RefusedSettersChangeNothingAndSpecialValuesAreAccepted)
{
    InstanceBuilder builder;
    const BinTypeId bin_type_id = builder.add_bin_type(10, 20);
    builder.set_bin_type_copies(bin_type_id, 3);
    // Copies are 3 at this point, so a minimum of 5 is refused. The same value is accepted below
    // once the copies are unlimited.
    EXPECT_ANY_THROW(builder.set_bin_type_copies_min(bin_type_id, 5));
    EXPECT_ANY_THROW(builder.set_bin_type_cost(bin_type_id, 0));
    builder.set_bin_type_cost(bin_type_id, 7.5);
    // The cost set just before is explicit, so it stays 7.5 instead of following the new area of
    // 1200.
    builder.set_bin_type_rect(bin_type_id, 30, 40);  // keeps the cost
    // -1 lifts the upper bound on the minimum, which is why the 5 refused above passes on the next
    // line.
    EXPECT_NO_THROW(builder.set_bin_type_copies(bin_type_id, -1));
    EXPECT_NO_THROW(builder.set_bin_type_copies_min(bin_type_id, 5));
    // Setting -1 again with a minimum of 5 in place must not compare 5 <= -1, which would refuse
    // it.
    EXPECT_NO_THROW(builder.set_bin_type_copies(bin_type_id, -1));
    // A finite count is compared with the minimum again; 6 is accepted because it isn't below 5.
    builder.set_bin_type_copies(bin_type_id, 6);
    builder.add_bin_type(2, 3);
    builder.set_bin_type_cost(1, -1);  // back to the area
    const Instance instance = builder.build();
    EXPECT_EQ(instance.bin_type(0).rect, (Rectangle{30, 40}));
    EXPECT_EQ(instance.bin_type(0).cost, 7.5);
    EXPECT_EQ(instance.bin_type(0).copies_min, 5);
    // The -1 asks for the default cost, which is the area of the type: 2 * 3 = 6.
    EXPECT_EQ(instance.bin_type(1).cost, 6.0);
}

TEST(RectangleInstanceBuilder, SmallestItemSidesCountTurnsOfRotatableItems)
{
    struct Case {
        bool oriented;
        Length width;
        Length height;
    };
    // The same 10 x 3 item is used twice. If it may turn, its short side can lie along either axis
    // and both minimums are 3; if it is oriented, they stay 10 and 3.
    for (const Case& c : {Case{false, 3, 3}, Case{true, 10, 3}}) {
        InstanceBuilder builder;
        builder.add_item_type(10, 3, c.oriented);
        const Instance instance = builder.build();
        EXPECT_EQ(instance.smallest_item_width(), c.width);
        EXPECT_EQ(instance.smallest_item_height(), c.height);
        EXPECT_EQ(instance.all_item_types_oriented(), c.oriented);
    }
}

TEST(RectangleInstanceBuilder, GroupsAndEligibility)
{
    InstanceBuilder builder;
    builder.add_bin_type(100, 100);                       // no eligibility ids
    // This second bin type, id 1, lists eligibility id 7, the one that item type 2 asks for below.
    builder.add_bin_type_eligibility(builder.add_bin_type(100, 100), 7);
    builder.set_item_type_copies(builder.add_item_type(10, 10, false), 2);
    const ItemTypeId grouped = builder.add_item_type(20, 20, false);
    // Group ids index the list of groups directly, so using id 5 creates groups 0 to 5, with 1 to
    // 4 left empty. Item types without a group go to group 0.
    builder.set_item_type_group(grouped, 5);
    builder.set_item_type_copies(grouped, 3);
    builder.set_item_type_eligibility(builder.add_item_type(30, 30, false), 7);
    const Instance instance = builder.build();

    // Stops the test on a wrong count, since the lines below index groups up to 5.
    ASSERT_EQ(instance.number_of_groups(), 6);
    EXPECT_EQ(instance.group(0).item_type_ids, (std::vector<ItemTypeId>{0, 2}));
    // Items are counted per copy: 2 of type 0 and 1 of type 2.
    EXPECT_EQ(instance.group(0).number_of_items, 3);
    for (GroupId group_id = 1; group_id <= 4; ++group_id)
        EXPECT_TRUE(instance.group(group_id).item_type_ids.empty());
    EXPECT_EQ(instance.group(5).item_type_ids, (std::vector<ItemTypeId>{1}));
    EXPECT_EQ(instance.group(5).number_of_items, 3);

    // Size excludes nothing here, so only eligibility matters: item types without an eligibility
    // id go into both bin types, while type 2 needs id 7 and is missing from bin type 0.
    EXPECT_EQ(instance.bin_type(0).item_type_ids, (std::vector<ItemTypeId>{0, 1}));
    EXPECT_EQ(instance.bin_type(1).item_type_ids, (std::vector<ItemTypeId>{0, 1, 2}));
    // The arguments are the item type and then the bin type. These pairwise answers must agree
    // with the lists above.
    EXPECT_FALSE(instance.item_type_fits_bin_type(2, 0));
    EXPECT_TRUE(instance.item_type_fits_bin_type(2, 1));
    // One accepting bin type is enough, even though bin type 0 refuses the item.
    EXPECT_TRUE(instance.item_type_fits_some_bin(2));
}

TEST(RectangleInstanceBuilder, FitRuleTurnsOnlyRotatableItems)
{
    InstanceBuilder builder;
    // The bin is wide and low, so a 30 x 90 item fits only when turned to 90 x 30.
    builder.add_bin_type(100, 40);
    builder.add_item_type(30, 90, false);
    builder.add_item_type(30, 90, true);
    // Exactly as large as the bin: the bounds are inclusive, so it still fits without a turn.
    builder.add_item_type(100, 40, true);
    // A side of 101 exceeds both bin sides, so turning the item doesn't help.
    builder.add_item_type(101, 10, false);
    const Instance instance = builder.build();
    EXPECT_TRUE(instance.item_type_fits_bin_type(0, 0));
    EXPECT_FALSE(instance.item_type_fits_bin_type(1, 0));
    EXPECT_TRUE(instance.item_type_fits_bin_type(2, 0));
    EXPECT_FALSE(instance.item_type_fits_some_bin(3));
}

TEST(RectangleInstanceBuilder, ResourceConsumptions)
{
    // Returns an unfinished builder with resources 0 and 1 on bin type 0 and item types 0 and 1,
    // so that each scenario below can add its own consumptions before building.
    const auto builder_with_resource = [] {
        InstanceBuilder builder;
        const BinTypeId bin_type_id = builder.add_bin_type(100, 100);
        builder.add_bin_type_resource(bin_type_id, 10.0, false, 0.0);
        builder.add_bin_type_resource(bin_type_id, 5.0, true, 2.0);
        builder.add_item_type(10, 10, false);
        builder.add_item_type(20, 20, false);
        return builder;
    };

    InstanceBuilder builder = builder_with_resource();
    // The arguments are bin type, resource, item type and schedule. Resource 1 is filled before
    // resource 0 on purpose, to show that the result is ordered by resource id and not by call
    // order.
    builder.add_resource_consumption(0, 1, 1, {1.0, 2.0});
    builder.add_resource_consumption(0, 1, 0, {});  // accepted, consumes nothing
    builder.add_resource_consumption(0, 0, 1, {3.0});
    const Instance instance = builder.build();
    EXPECT_TRUE(instance.single_bin_type_has_resources());
    // The lookup takes the item type first and the bin type second. Item type 0 has an entry with
    // an empty schedule, and that entry isn't listed.
    EXPECT_TRUE(instance.resource_consumptions(0, 0).empty());
    const auto& entries = instance.resource_consumptions(1, 0);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].resource_id, 0);
    // The position is 0 for both resources: item type 1 is the sole entry of resource 0 and was
    // the first one added to resource 1.
    EXPECT_EQ(entries[0].consumption_pos, 0);
    EXPECT_EQ(entries[1].resource_id, 1);
    EXPECT_EQ(entries[1].consumption_pos, 0);

    InstanceBuilder twice = builder_with_resource();
    // An empty schedule consumes nothing but still occupies the (item type, resource) pair, so the
    // second call makes a duplicate. Both calls are accepted, and the build refuses the result.
    twice.add_resource_consumption(0, 1, 0, {});
    twice.add_resource_consumption(0, 1, 0, {4.0});
    EXPECT_EQ(refusal_text([&] { twice.build(); }),
              ": resource 1 of bin type 0 has more than one consumption entry for item type 0; "
              "'add_resource_consumption' may only be called once per (item type, resource) pair.");

    InstanceBuilder unknown = builder_with_resource();
    // The setter accepts an item type id that doesn't exist yet, because item types may be added
    // after the consumptions that name them. The range check therefore waits for the build.
    unknown.add_resource_consumption(0, 0, 2, {1.0});
    EXPECT_EQ(refusal_text([&] { unknown.build(); }),
              ": resource 0 of bin type 0 has a consumption entry for item type 2, which does not exist; "
              "instance_.item_types_.size(): 2.");
}

TEST(RectangleInstanceBuilder, OpenDimensionNeedsExactlyOneBin)
{
    // The number of items matters as well, because unlimited bins resolve to one bin per item.
    const auto build = [](Objective objective, BinCount bin_copies, ItemCount items) {
        InstanceBuilder builder;
        builder.set_objective(objective);
        builder.set_bin_type_copies(builder.add_bin_type(100, 100), bin_copies);
        builder.set_item_type_copies(builder.add_item_type(10, 10, false), items);
        return builder.build();
    };
    EXPECT_NO_THROW(build(Objective::OpenDimensionX, 1, 4));
    EXPECT_NE(message_of([&] { build(Objective::OpenDimensionX, 2, 4); }).find("InstanceBuilder::build()"),
              std::string::npos);
    // Unlimited bins with a single item resolve to one bin, which satisfies the rule. With two
    // items, further down, the same -1 becomes 2 bins and is refused, so the count is taken after
    // resolving.
    EXPECT_NO_THROW(build(Objective::OpenDimensionX, -1, 1));
    EXPECT_EQ(refusal_text([&] { build(Objective::OpenDimensionX, 2, 4); }),
              ": the instance has objective OpenDimensionX and contains 2 bins; an instance with objective "
              "OpenDimensionX must contain exactly one bin.");
    EXPECT_EQ(refusal_text([&] { build(Objective::OpenDimensionX, -1, 2); }),
              ": the instance has objective OpenDimensionX and contains 2 bins; an instance with objective "
              "OpenDimensionX must contain exactly one bin.");
    EXPECT_EQ(refusal_text([&] { build(Objective::OpenDimensionY, 3, 1); }),
              ": the instance has objective OpenDimensionY and contains 3 bins; an instance with objective "
              "OpenDimensionY must contain exactly one bin.");
}

TEST(RectangleInstanceBuilder, SemiTrailerTrucksNeedPositiveAxleDistances)
{
    // Both distances are passed in so that each can be made invalid alone; the rear axle limit
    // also feeds the weight tolerance.
    const auto build = [](Length harness_rear_axle_distance, Length front_axle_middle_axle_distance) {
        SemiTrailerTruckData truck;
        truck.is_defined = true;
        truck.harness_rear_axle_distance = harness_rear_axle_distance;
        truck.front_axle_middle_axle_distance = front_axle_middle_axle_distance;
        truck.rear_axle_maximum_weight = 12000;
        InstanceBuilder builder;
        builder.set_bin_type_semi_trailer_truck_parameters(builder.add_bin_type(100, 100), truck);
        return builder.build();
    };
    // No bin or item weight is set, so the axle limit of 12000 is the value that scales the
    // tolerance.
    EXPECT_EQ(build(5, 5).weight_tolerance(), 12000 * 1e-9);
    const std::string message = message_of([&] { build(0, 5); });
    EXPECT_EQ(testing::text_after_signature(message),
              ": a semi-trailer truck bin type must have a strictly positive 'harness_rear_axle_distance'.");
    // The truck data does its own checking, so the signature in the message is not that of a
    // builder method.
    EXPECT_NE(message.find("SemiTrailerTruckData::check("), std::string::npos) << message;
    // The first distance is valid here; otherwise its message would hide the one for the second
    // distance.
    EXPECT_EQ(refusal_text([&] { build(5, -1); }),
              ": a semi-trailer truck bin type must have a strictly positive 'front_axle_middle_axle_distance'.");
}

TEST(RectangleInstanceBuilder, WeightsAndTheirTolerance)
{
    InstanceBuilder builder;
    builder.set_bin_type_copies(builder.add_bin_type(100, 100), 2);
    // This limit drives both results below: the tolerance is 500 * 1e-9, and the total over two
    // bins is 2 * 500 = 1000.
    builder.set_bin_type_maximum_weight(0, 500);
    builder.set_item_type_weight(builder.add_item_type(10, 10, false), 3.5);
    builder.set_item_type_copies(0, 4);
    Instance instance = builder.build();
    EXPECT_EQ(instance.weight_tolerance(), 500 * 1e-9);
    EXPECT_EQ(instance.total_bin_weight(), 1000.0);
    // Item weights are summed over copies: 4 * 3.5 = 14.
    EXPECT_EQ(instance.total_item_weight(), 14.0);
    EXPECT_TRUE(instance.single_bin_type_has_weight_constraint());

    InstanceBuilder kept;
    // A tolerance set by the caller wins over the derived one, which would be 500 * 1e-9 for this
    // bin.
    kept.set_weight_tolerance(0.25);
    kept.set_bin_type_maximum_weight(kept.add_bin_type(10, 10), 500);
    // Comparisons such as `weight > 0` are false for NaN, so a check written that way would miss
    // this item.
    kept.set_item_type_weight(kept.add_item_type(1, 1, false), std::numeric_limits<double>::quiet_NaN());
    instance = kept.build();
    EXPECT_EQ(instance.weight_tolerance(), 0.25);
    EXPECT_TRUE(instance.single_bin_type_has_weight_constraint());  // a NaN weight counts

    // A maximum weight alone is no constraint: the item's weight was left unset, so the limit
    // can't bind.
    InstanceBuilder weightless;
    weightless.set_bin_type_maximum_weight(weightless.add_bin_type(10, 10), 500);
    weightless.add_item_type(1, 1, false);
    EXPECT_FALSE(weightless.build().single_bin_type_has_weight_constraint());
}

TEST(RectangleInstanceBuilder, CopiesOfTypesFromAnotherInstance)
{
    InstanceBuilder source_builder;
    source_builder.set_objective(Objective::Knapsack);
    // The first bin type and the first item type are fillers. They push the copied types to id 1
    // in the source, so their new id 0 shows that ids are translated rather than carried over.
    source_builder.add_bin_type(50, 60);
    const BinTypeId bin_type_id = source_builder.add_bin_type(70, 80);
    source_builder.set_bin_type_copies(bin_type_id, 4);
    source_builder.set_bin_type_copies_min(bin_type_id, 2);
    source_builder.set_bin_type_cost(bin_type_id, 9.0);
    source_builder.add_bin_type_eligibility(bin_type_id, 3);
    source_builder.add_defect(bin_type_id, 1, 2, 3, 4);
    source_builder.add_bin_type_resource(bin_type_id, 10.0, true, 1.5);
    source_builder.add_item_type(5, 6, false);
    const ItemTypeId item_type_id = source_builder.add_item_type(7, 8, true);
    source_builder.set_item_type_copies(item_type_id, 5);
    source_builder.set_item_type_copies_min(item_type_id, 2);
    source_builder.set_item_type_profit(item_type_id, 42.0);
    source_builder.set_item_type_group(item_type_id, 1);
    // Refers to item type 1 of the source. After copying, the entry must name item type 0, or it
    // would point to a type the new instance doesn't have.
    source_builder.add_resource_consumption(bin_type_id, 0, item_type_id, {2.0, 1.0});
    const Instance source = source_builder.build();

    InstanceBuilder builder;
    // The objective isn't taken from the source. It matters for the minimum item copies checked at
    // the end, which would resolve to 5 rather than 0 under bin packing.
    builder.set_objective(Objective::Knapsack);
    // The bin type is copied before the item type its consumption refers to, so the item id in
    // that entry must still come out right in this order.
    EXPECT_EQ(builder.add_bin_type(source, 1), 0);
    EXPECT_EQ(builder.add_item_type(source, 1), 0);
    // The maps are indexed by source id and hold the new id, with -1 for a type that was not
    // copied.
    EXPECT_EQ(builder.bin_type_id_map(), (std::vector<BinTypeId>{-1, 0}));
    EXPECT_EQ(builder.item_type_id_map(), (std::vector<ItemTypeId>{-1, 0}));
    const Instance copy = builder.build();

    const BinType& bin = copy.bin_type(0);
    EXPECT_EQ(bin.rect, (Rectangle{70, 80}));
    EXPECT_EQ(bin.copies, 4);
    // Unlike the minimum of the item type below, the minimum of the bin type is carried over.
    EXPECT_EQ(bin.copies_min, 2);
    EXPECT_EQ(bin.cost, 9.0);
    EXPECT_EQ(bin.eligibility_ids, (std::vector<EligibilityId>{3}));
    ASSERT_EQ(bin.defects.size(), 1u);
    EXPECT_EQ(bin.defects[0].pos, (Point{1, 2}));
    EXPECT_EQ(bin.defects[0].rect, (Rectangle{3, 4}));
    ASSERT_EQ(bin.resources.size(), 1u);
    EXPECT_TRUE(bin.resources[0].penalize);
    ASSERT_EQ(bin.resources[0].consumptions.size(), 1u);
    EXPECT_EQ(bin.resources[0].consumptions[0].item_type_id, 0);
    EXPECT_EQ(bin.resources[0].consumptions[0].schedule, (std::vector<double>{2.0, 1.0}));

    const ItemType& item = copy.item_type(0);
    EXPECT_EQ(item.rect, (Rectangle{7, 8}));
    EXPECT_TRUE(item.oriented);
    EXPECT_EQ(item.copies, 5);
    EXPECT_EQ(item.copies_min, 0);  // not copied: resolved again by the build
    EXPECT_EQ(item.profit, 42.0);
    EXPECT_EQ(item.group_id, 1);
}

// A short request must never make the build allocate without bound or compute past 64 bits.
TEST(RectangleInstanceBuilder, RefusesCountsBeyondTheLimitsAndTotalsBeyond64Bits)
{
    // `fill` prepares an empty builder and must succeed; the refusal has to come from build().
    // `name` only labels a failed comparison.
    struct Case {
        const char* name;
        std::function<void(InstanceBuilder&)> fill;
        const char* text;
    };
    // The area cases sit at the edge of a signed 64-bit integer, whose maximum is 2^63 - 1: 2^32 *
    // 2^31 = 2^63 is one too many, 3 * 2^62 passes it only through the copies, and 8 * 2^60 is
    // again exactly 2^63.
    const std::vector<Case> cases = {
        {"bin copies",
         [](InstanceBuilder& b) { b.set_bin_type_copies(b.add_bin_type(10, 10), kLargestLength); },
         ": bin type 0 has 9223372036854775807 copies, which brings the number of bins beyond 1000000."},
        {"bins over several types",
         [](InstanceBuilder& b) {
             // 600000 bins are allowed by themselves; adding 400001 gives 1000001, one over the
             // limit. The limit applies to the sum, and the error names the type that crosses it.
             b.set_bin_type_copies(b.add_bin_type(10, 10), 600'000);
             b.set_bin_type_copies(b.add_bin_type(10, 10), 400'001);
         },
         ": bin type 1 has 400001 copies, which brings the number of bins beyond 1000000."},
        {"bin area",
         [](InstanceBuilder& b) { b.add_bin_type(Length{1} << 32, Length{1} << 31); },
         ": bin type 0 brings the total bin area, width or height beyond the 64-bit range; x: 4294967296; "
         "y: 2147483648; copies: 1."},
        {"total bin area",
         [](InstanceBuilder& b) { b.set_bin_type_copies(b.add_bin_type(Length{1} << 31, Length{1} << 31), 3); },
         ": bin type 0 brings the total bin area, width or height beyond the 64-bit range; x: 2147483648; "
         "y: 2147483648; copies: 3."},
        {"items",
         [](InstanceBuilder& b) {
             // The count fits a 32-bit integer, so the setter accepts it and the limit of 1000000
             // is what stops it.
             b.set_item_type_copies(b.add_item_type(1, 1, false), 2'000'000'000);
         },
         ": item type 0 brings the number of items to 2000000000; at most 1000000 items are allowed."},
        {"item area",
         [](InstanceBuilder& b) { b.set_item_type_copies(b.add_item_type(Length{1} << 40, Length{1} << 20, false), 8); },
         ": item type 0 brings the total item area, width or height beyond the 64-bit range; x: 1099511627776; "
         "y: 1048576; copies: 8."},
        {"group id",
         [](InstanceBuilder& b) { b.set_item_type_group(b.add_item_type(1, 1, false), 2'000'000'000); },
         ": item type 0 has 'group_id' 2000000000; group ids must be below 1024."},
        {"unlimited knapsack copies",
         [](InstanceBuilder& b) {
             // Filling 100000 * 100000 with items of area 1 resolves to 10^10 copies, more than 32
             // bits can hold. The message shows the full number, so it is computed in a wider type
             // and checked before it is stored.
             b.set_objective(Objective::Knapsack);
             b.add_bin_type(100'000, 100'000);
             b.set_item_type_copies(b.add_item_type(1, 1, false), -1);
         },
         ": item type 0 has unlimited copies ('copies' == -1) that resolve to 10000000000 copies; at most 1000000 "
         "items are allowed."},
        {"type pairs",
         [](InstanceBuilder& b) {
             // 4000 bins and 4000 items are each far below 1000000, but they form 16000000 pairs,
             // above the limit of 10000000.
             for (int i = 0; i < 4'000; ++i) {
                 b.add_bin_type(10, 10);
                 b.add_item_type(1, 1, false);
             }
         },
         ": the instance has 4000 bin types and 4000 item types; at most 10000000 (bin type, item type) pairs are "
         "allowed."},
    };
    for (const Case& c : cases) {
        InstanceBuilder builder;
        // Runs outside the check on purpose: a setter that threw here would fail the test instead
        // of passing for a refusal by the build.
        c.fill(builder);
        EXPECT_EQ(refusal_text([&] { builder.build(); }), c.text) << c.name;
    }
}

}  // namespace
}  // namespace packing::rectangle
