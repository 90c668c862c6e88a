/*
 * Builds small instances and checks what the builder derives from them: bin positions, defaults,
 * totals, tolerances and per-bin-type indices, as well as the exact text of its refusals. The add
 * calls return the ids that later setter calls refer to, so a type has to exist before its
 * attributes are set. Some values are refused by the setter itself, as the cases without a build()
 * call show, while other cases run through to build(), where objective, copies and totals are
 * known together. The last tests copy types from one instance into another under new ids and check
 * the layout of the text report.
 */
#include "rectangle/onedimensional/instance_builder.hpp"
#include "rectangle/tests/test_support.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace packing::onedimensional {
namespace {

using rectangle::testing::refusal_text;

// Positions count individual bins, not bin types. Two bins of 5 followed by one of 3 start at 0, 5
// and 10 and end at 13.
TEST(OneDimensionalInstanceBuilder, BinsAreListedTypeByTypeWithTheLengthBeforeThem)
{
    InstanceBuilder builder;
    builder.set_objective(Objective::BinPacking);
    builder.set_bin_type_copies(builder.add_bin_type(5), 2);
    builder.add_bin_type(3);
    builder.add_item_type(2);
    const Instance instance = builder.build();
    EXPECT_EQ(instance.bin_type_ids(), (std::vector<BinTypeId>{0, 0, 1}));
    EXPECT_EQ(instance.previous_bins_length(0), 0);
    EXPECT_EQ(instance.previous_bins_length(1), 5);
    EXPECT_EQ(instance.previous_bins_length(2), 10);
    EXPECT_EQ(instance.total_bin_length(), 13);
    // No cost was set, so the bin costs its length.
    EXPECT_EQ(instance.bin_type(0).cost, 5.0);
}

// Profit falls back to the item's length under both objectives, but the minimum number of copies
// differs: a knapsack may leave items out, so it becomes 0, while bin packing must place them all,
// so it becomes the full 3.
TEST(OneDimensionalInstanceBuilder, DefaultsResolveByObjective)
{
    for (const Objective objective : {Objective::Knapsack, Objective::BinPacking}) {
        InstanceBuilder builder;
        builder.set_objective(objective);
        builder.add_bin_type(10);
        const ItemTypeId item = builder.add_item_type(4);
        // Three copies rather than the default of one show that the minimum follows the final copy
        // count.
        builder.set_item_type_copies(item, 3);
        const Instance instance = builder.build();
        EXPECT_EQ(instance.item_type(item).profit, 4.0);
        EXPECT_EQ(instance.item_type(item).copies_min, objective == Objective::Knapsack ? 0 : 3);
        EXPECT_EQ(instance.number_of_items(), 3);
        EXPECT_EQ(instance.total_item_length(), 12);
    }
}

// An unlimited item is cut down to the copies needed to cover the total bin length, here 2 * 10 +
// 7 = 27, rounded up. This is an upper limit and not a packing: the separate bins hold only 2 + 2
// + 1 = 5 items of length 4.
TEST(OneDimensionalInstanceBuilder, UnlimitedCopiesFillEveryBinUnderKnapsack)
{
    InstanceBuilder builder;
    builder.set_objective(Objective::Knapsack);
    builder.set_bin_type_copies(builder.add_bin_type(10), 2);
    builder.add_bin_type(7);
    builder.set_item_type_copies(builder.add_item_type(4), -1);
    const Instance instance = builder.build();
    EXPECT_EQ(instance.item_type(0).copies, 7);  // (27 - 1) / 4 + 1
    // The instance still reports its copies as unbounded after -1 has been replaced by 7.
    EXPECT_TRUE(instance.copies_unbounded());
}

// Infinite maximum weights are skipped when looking for the largest, so 100 beside infinity gives
// 1e-7. With no finite weight, or with a weight of 0, the tolerance stays at 1e-9 instead of
// becoming infinite or zero.
TEST(OneDimensionalInstanceBuilder, WeightToleranceFollowsTheLargestFiniteMaximumWeight)
{
    struct Case {
        std::vector<double> maximum_weights;
        double tolerance;
    };
    const double infinity = std::numeric_limits<double>::infinity();
    for (const Case& test : std::vector<Case>{{{100, infinity}, 1e-7}, {{infinity}, 1e-9}, {{0}, 1e-9}}) {
        InstanceBuilder builder;
        for (const double weight : test.maximum_weights)
            builder.set_bin_type_maximum_weight(builder.add_bin_type(10), weight);
        builder.add_item_type(1);
        EXPECT_DOUBLE_EQ(builder.build().weight_tolerance(), test.tolerance);
    }
}

// Bin type 0 accepts eligibility 7 and bin type 1 accepts none. An item type without an
// eligibility goes everywhere, one asking for 7 only into bin type 0, and one asking for 8
// nowhere, which the builder accepts without refusing the instance.
TEST(OneDimensionalInstanceBuilder, EligibilityAndConsumptionsAreIndexedPerBinType)
{
    InstanceBuilder builder;
    builder.set_objective(Objective::Knapsack);
    const BinTypeId bin = builder.add_bin_type(10);
    builder.add_bin_type_eligibility(bin, 7);
    builder.add_bin_type(10);
    const ItemTypeId any = builder.add_item_type(1);
    const ItemTypeId only_seven = builder.add_item_type(1);
    builder.set_item_type_eligibility(only_seven, 7);
    const ItemTypeId nowhere = builder.add_item_type(1);
    builder.set_item_type_eligibility(nowhere, 8);
    const ResourceId first = builder.add_bin_type_resource(bin, 5, false, 0);
    const ResourceId second = builder.add_bin_type_resource(bin, 5, true, 2);
    // An empty schedule is allowed but leaves no entry in the item type's consumption list.
    builder.add_resource_consumption(bin, first, any, {});
    builder.add_resource_consumption(bin, first, only_seven, {1, 2});
    builder.add_resource_consumption(bin, second, only_seven, {3});
    const Instance instance = builder.build();

    // Each bin type lists the item types it can take, in the order they were added; the one asking
    // for 8 appears in neither list.
    EXPECT_EQ(instance.bin_type(0).item_type_ids, (std::vector<ItemTypeId>{any, only_seven}));
    EXPECT_EQ(instance.bin_type(1).item_type_ids, (std::vector<ItemTypeId>{any}));
    EXPECT_TRUE(instance.item_type(any).resource_consumptions[0].empty());  // empty schedule
    ASSERT_EQ(instance.item_type(only_seven).resource_consumptions[0].size(), 2u);
    // The outer index is the bin type and the inner one runs over the resources this item type
    // consumes there, in the order of the calls above.
    EXPECT_EQ(instance.item_type(only_seven).resource_consumptions[0][1].resource_id, second);
    // This position refers to the resource's own consumption list. The item type is the only
    // consumer of the second resource, hence 0, although the entry sits at index 1 on the item
    // side.
    EXPECT_EQ(instance.item_type(only_seven).resource_consumptions[0][1].consumption_pos, 0);
    EXPECT_FALSE(instance.item_type_fits_some_bin_type(nowhere));
    EXPECT_TRUE(instance.item_type_fits(only_seven, 0));
    EXPECT_FALSE(instance.item_type_fits(only_seven, 1));
}

// The two bin types and two item types are chosen so that the largest length, cost, profit and
// copy count do not all belong to the same type.
TEST(OneDimensionalInstanceBuilder, TotalsAndExtremes)
{
    InstanceBuilder builder;
    builder.set_objective(Objective::Knapsack);
    builder.set_bin_type_cost(builder.add_bin_type(20), 3);
    builder.set_bin_type_cost(builder.add_bin_type(9), -1);  // back to its length
    const ItemTypeId cheap = builder.add_item_type(6);
    builder.set_item_type_profit(cheap, 3);
    builder.set_item_type_copies(cheap, 4);
    const ItemTypeId dense = builder.add_item_type(2);
    builder.set_item_type_profit(dense, 5);
    const Instance instance = builder.build();
    // The bin of 20 costs only 3, so the bin of 9, whose cost is its length again, is the dearest.
    EXPECT_EQ(instance.largest_bin_cost(), 9.0);
    // Profits are weighted by copies: 4 * 3 + 1 * 5 = 17.
    EXPECT_EQ(instance.total_item_profit(), 17.0);
    EXPECT_EQ(instance.largest_item_profit(), 5.0);
    EXPECT_EQ(instance.largest_item_copies(), 4);
    // Per unit of length the second item type earns 5 / 2 = 2.5 and the first only 3 / 6 = 0.5.
    EXPECT_EQ(instance.most_efficient_item_type_id(), dense);
    EXPECT_FALSE(instance.copies_unbounded());  // 4 copies of 6 fill 20, 1 copy of 2 does not
}

// Each case makes one invalid sequence of calls and compares the whole message, so a change of
// wording, field name or number format in the builder has to be repeated here.
TEST(OneDimensionalInstanceBuilder, RefusalsNameTheFieldAndTheValue)
{
    struct Case {
        const char* name;
        std::function<void(InstanceBuilder&)> call;
        std::string text;
    };
    // Leaves bin type 0 and item type 0, one copy each, so the cases below can use id 0 directly
    // and change a single property.
    const auto with_types = [](InstanceBuilder& builder, Objective objective) {
        builder.set_objective(objective);
        builder.add_bin_type(10);
        builder.add_item_type(4);
    };
    const std::vector<Case> cases = {
        {"bin length", [](InstanceBuilder& b) { b.add_bin_type(0); }, ": bin 'length' must be > 0; length: 0."},
        {"bin id", [](InstanceBuilder& b) { b.set_bin_type_copies(3, 1); },
         ": invalid 'bin_type_id'; bin_type_id: 3; instance_.bin_types_.size(): 0."},
        {"item id", [](InstanceBuilder& b) { b.set_item_type_weight(-1, 1); },
         ": invalid 'item_type_id'; item_type_id: -1; instance_.item_types_.size(): 0."},
        {"cost", [](InstanceBuilder& b) { b.set_bin_type_cost(b.add_bin_type(4), 0); },
         ": bin 'cost' must be > 0 (or == -1); cost: 0.000000."},
        {"bin copies", [](InstanceBuilder& b) { b.set_bin_type_copies(b.add_bin_type(4), 0); },
         ": bin 'copies' must be > 0 (or == -1); copies: 0."},
        {"copies below min",
         [](InstanceBuilder& b) {
             // The minimum of 2 is valid when it is set. Lowering the copies to 1 afterwards
             // checks it again and is refused, so a caller reducing both must lower the minimum
             // first.
             const BinTypeId bin = b.add_bin_type(4);
             b.set_bin_type_copies(bin, 3);
             b.set_bin_type_copies_min(bin, 2);
             b.set_bin_type_copies(bin, 1);
         },
         ": bin 'copies_min' must be <= 'copies'; copies: 1; copies_min: 2."},
        {"min above copies", [](InstanceBuilder& b) { b.set_bin_type_copies_min(b.add_bin_type(4), 2); },
         ": bin 'copies_min' must be <= 'copies'; copies: 1; copies_min: 2."},
        {"negative min", [](InstanceBuilder& b) { b.set_bin_type_copies_min(b.add_bin_type(4), -1); },
         ": bin 'copies_min' must be >= 0; copies_min: -1."},
        {"resource id", [](InstanceBuilder& b) { b.add_resource_consumption(b.add_bin_type(4), 0, 0, {1}); },
         ": invalid 'resource_id'; resource_id: 0; bin_type.resources.size(): 0."},
        {"consumption of an unknown item type",
         [](InstanceBuilder& b) {
             // Bin type and resource are both valid here, which leaves the item type as the only
             // thing to refuse. In the case above both the resource and the item type are unknown,
             // and the message names the resource, so that one is checked first.
             const BinTypeId bin = b.add_bin_type(4);
             b.add_resource_consumption(bin, b.add_bin_type_resource(bin, 1, false, 0), 2, {1});
         },
         ": invalid 'item_type_id'; item_type_id: 2; instance_.item_types_.size(): 0."},
        {"item length", [](InstanceBuilder& b) { b.set_item_type_length(b.add_item_type(3), -2); },
         ": item 'length' must be > 0; length: -2."},
        {"item copies", [](InstanceBuilder& b) { b.set_item_type_copies(b.add_item_type(3), 0); },
         ": item 'copies' must be > 0 (or == -1); copies: 0."},
        {"item min", [](InstanceBuilder& b) { b.set_item_type_copies_min(b.add_item_type(3), -2); },
         ": item 'copies_min' must be >= -1; copies_min: -2."},
        {"precedence", [](InstanceBuilder& b) { b.add_item_type_precedence(b.add_item_type(3), 1); },
         ": invalid 'dominating_item_type_id'; dominating_item_type_id: 1; instance_.item_types_.size(): 1."},
        {"unlimited outside knapsack",
         [&](InstanceBuilder& b) {
             // The same -1 is valid under Knapsack, where a count can be derived from the bin
             // length; an objective that must pack every copy has no finite demand to work with.
             with_types(b, Objective::BinPacking);
             b.set_item_type_copies(0, -1);
             b.build();
         },
         ": item type 0 has unlimited copies ('copies' == -1), which is only allowed with the 'Knapsack' objective."},
        {"unlimited items and bins",
         [&](InstanceBuilder& b) {
             // The copies of an unlimited item are worked out from the total bin length, which has
             // no finite value when the bins are unlimited too.
             with_types(b, Objective::Knapsack);
             b.set_bin_type_copies(0, -1);
             b.set_item_type_copies(0, -1);
             b.build();
         },
         ": item type 0 has unlimited copies ('copies' == -1), which is not allowed if bin type 0 has unlimited copies "
         "too."},
        {"A",
         [&](InstanceBuilder& b) {
             // The item type keeps its default single copy, so a minimum of 2 cannot be met.
             with_types(b, Objective::Knapsack);
             b.set_item_type_copies_min(0, 2);
             b.build();
         },
         ": item type 0 has 'copies_min' (2) > 'copies' (1)."},
        {"B",
         [&](InstanceBuilder& b) {
             // A minimum below the copies would make one item optional, which bin packing does not
             // allow.
             with_types(b, Objective::BinPacking);
             b.set_item_type_copies(0, 2);
             b.set_item_type_copies_min(0, 1);
             b.build();
         },
         ": item type 0 has 'copies_min' (1) != 'copies' (2), which is only allowed with the 'Knapsack' objective."},
        {"C",
         [&](InstanceBuilder& b) {
             // One required copy out of one satisfies the setter's own rule that the minimum may
             // not exceed the copies; it is the objective that rules it out.
             with_types(b, Objective::BinPacking);
             b.set_bin_type_copies_min(0, 1);
             b.build();
         },
         ": bin type 0 has 'copies_min' (1) > 0, which is not supported for objective 'BinPacking'."},
        {"D",
         [&](InstanceBuilder& b) {
             // A second schedule for the same item type and resource is refused rather than merged
             // with the first or put in its place.
             with_types(b, Objective::Knapsack);
             const ResourceId resource = b.add_bin_type_resource(0, 5, false, 0);
             b.add_resource_consumption(0, resource, 0, {1});
             b.add_resource_consumption(0, resource, 0, {2});
             b.build();
         },
         ": resource 0 of bin type 0 has more than one consumption entry for item type 0; 'add_resource_consumption' "
         "may only be called once per (item type, resource) pair."},
        {"too many bins",
         [&](InstanceBuilder& b) {
             with_types(b, Objective::BinPacking);
             b.set_bin_type_copies(0, kMaxNumberOfBins + 1);
             b.build();
         },
         ": bin type 0 has 1000001 copies, which brings the number of bins beyond 1000000."},
        {"too many items",
         [&](InstanceBuilder& b) {
             // The limit applies to the sum over item types. The first type alone reaches exactly
             // 1000000, which is allowed, and the single copy of the second tips it over, so the
             // message names item type 1.
             with_types(b, Objective::BinPacking);
             b.set_item_type_copies(0, kMaxNumberOfItems);
             b.set_item_type_copies(b.add_item_type(1), 1);
             b.build();
         },
         ": item type 1 brings the number of items to 1000001; at most 1000000 items are allowed."},
        {"total item length",
         [&](InstanceBuilder& b) {
             // Two copies would still fit, at 9223372036854775806, one below the 64-bit maximum.
             // The third overflows, so the total has to be checked before it is computed in that
             // type.
             with_types(b, Objective::BinPacking);
             b.set_item_type_length(0, std::numeric_limits<Length>::max() / 2);
             b.set_item_type_copies(0, 3);
             b.build();
         },
         ": item type 0 brings the total item length beyond the 64-bit range; length: 4611686018427387903; copies: 3."},
        {"total bin length",
         [&](InstanceBuilder& b) {
             // The same numbers on the bin side, where the message names the bin type.
             b.set_bin_type_copies(b.add_bin_type(std::numeric_limits<Length>::max() / 2), 3);
             b.add_item_type(1);
             b.build();
         },
         ": bin type 0 brings the total bin length beyond the 64-bit range; length: 4611686018427387903; copies: 3."},
        {"unlimited copies of a short item in long bins",
         [&](InstanceBuilder& b) {
             // An item of length 1 in a bin of 2^40 resolves to 2^40 = 1099511627776 copies, so
             // the item limit has to be applied after unlimited copies are resolved, not only to
             // the counts given by the caller.
             b.set_objective(Objective::Knapsack);
             b.add_bin_type(std::int64_t{1} << 40);
             b.set_item_type_copies(b.add_item_type(1), -1);
             b.build();
         },
         ": item type 0 has unlimited copies ('copies' == -1) that resolve to 1099511627776 copies; at most 1000000 "
         "items are allowed."},
    };
    for (const Case& test : cases) {
        // A fresh builder for every case keeps types added by one from shifting the ids and sizes
        // quoted in the next message.
        InstanceBuilder builder;
        EXPECT_EQ(refusal_text([&]() { test.call(builder); }), test.text) << test.name;
    }
}

// Copying gives types new ids, so everything that refers to an id, such as consumptions and
// precedences, has to be translated. The source has types that are not copied and the items are
// copied out of order, so an untranslated id would show up.
TEST(OneDimensionalInstanceBuilder, CopiesTypesOfAnotherInstanceThroughTheIdMaps)
{
    InstanceBuilder source_builder;
    source_builder.set_objective(Objective::Knapsack);
    // Never copied; it only makes the next bin type 1 in the source, so that its id changes to 0
    // in the copy.
    source_builder.add_bin_type(50);
    const BinTypeId bin = source_builder.add_bin_type(30);
    source_builder.set_bin_type_copies(bin, 2);
    source_builder.set_bin_type_maximum_weight(bin, 12);
    source_builder.add_bin_type_eligibility(bin, 4);
    const ResourceId resource = source_builder.add_bin_type_resource(bin, 6, true, 1.5);
    const ItemTypeId a = source_builder.add_item_type(5);
    const ItemTypeId b = source_builder.add_item_type(7);
    const ItemTypeId c = source_builder.add_item_type(9);
    source_builder.set_item_type_nesting_length(b, 2);
    source_builder.set_item_type_copies(b, 3);
    source_builder.set_item_type_copies_min(b, 1);
    source_builder.add_resource_consumption(bin, resource, b, {1, 2});
    // The first argument is the dominated item type and the second the dominating one. The
    // precedence of c has no counterpart in the copy because c stays behind.
    source_builder.add_item_type_precedence(a, b);
    source_builder.add_item_type_precedence(c, b);
    const Instance source = source_builder.build();

    InstanceBuilder builder;
    builder.set_objective(Objective::Knapsack);
    // The bin type is copied before any item type exists in the new builder, yet its resource's
    // schedule for b must still be present once b has been copied.
    EXPECT_EQ(builder.add_bin_type(source, bin), 0);
    EXPECT_EQ(builder.add_item_type(source, b), 0);
    EXPECT_EQ(builder.add_item_type(source, a), 1);
    // The maps are indexed by source id and give the new id, with -1 for a type that was passed
    // over.
    EXPECT_EQ(builder.bin_type_id_map(), (std::vector<BinTypeId>{-1, 0}));
    // The source has three item types but the map has two entries: it reaches only as far as the
    // highest id copied, so an id beyond its end also means not copied.
    EXPECT_EQ(builder.item_type_id_map(), (std::vector<ItemTypeId>{1, 0}));
    const Instance copy = builder.build();

    EXPECT_EQ(copy.bin_type(0).copies, 2);
    EXPECT_EQ(copy.bin_type(0).maximum_weight, 12);
    EXPECT_EQ(copy.bin_type(0).eligibility_ids, (std::vector<EligibilityId>{4}));
    ASSERT_EQ(copy.bin_type(0).resources.size(), 1u);
    EXPECT_TRUE(copy.bin_type(0).resources[0].penalize);
    // The schedule was given for item type 1 of the source, which is item type 0 here.
    EXPECT_EQ(copy.bin_type(0).resources[0].consumptions[0].schedule, (std::vector<double>{1, 2}));
    EXPECT_EQ(copy.item_type(0).copies, 3);
    EXPECT_EQ(copy.item_type(0).copies_min, 0);  // not copied: resolved again
    EXPECT_EQ(copy.item_type(0).nesting_length, 2);
    // Only the precedence whose two item types were both copied comes back.
    ASSERT_EQ(copy.precedences().size(), 1u);
    // Source ids 0 and 1 have swapped places, so a, the dominated type, is now 1 and b is 0.
    EXPECT_EQ(copy.precedences()[0].dominated_item_type_id, 1);
    EXPECT_EQ(copy.precedences()[0].dominating_item_type_id, 0);
}

TEST(OneDimensionalInstanceBuilder, ReportWritesTenLinesThenTheTables)
{
    InstanceBuilder builder;
    builder.set_bin_type_copies(builder.add_bin_type(10), 2);
    builder.add_item_type(3);
    const Instance instance = builder.build();
    // Formats the instance at one verbosity level and splits the text into lines; a final newline
    // does not count as an extra empty line.
    const auto lines = [&instance](int verbosity) {
        std::ostringstream os;
        instance.format(os, verbosity);
        std::vector<std::string> result;
        std::istringstream is(os.str());
        for (std::string line; std::getline(is, line);)
            result.push_back(line);
        return result;
    };
    EXPECT_TRUE(lines(0).empty());
    const auto summary = lines(1);
    ASSERT_EQ(summary.size(), 10u);
    // No objective was set in this test, so BinPacking is the default.
    EXPECT_EQ(summary[0], "Objective:             BinPacking");
    EXPECT_EQ(summary[4], "Number of bins:        2");
    const auto tables = lines(2);
    // The ten summary lines come first again, so the tables start at index 10, with the bin type
    // column names at 11 and the single bin type at 13.
    ASSERT_EQ(tables.size(), 10u + 4 + 3 + 4);
    EXPECT_EQ(tables[11], "    Bin type      Length    Max wght        Cost      Copies  Copies min");
    // The unset fields show their defaults: an infinite maximum weight, a cost equal to the length
    // and a minimum of 0 copies. Column widths are part of the comparison.
    EXPECT_EQ(tables[13], "           0          10         inf          10           2           0");
}

}  // namespace
}  // namespace packing::onedimensional
