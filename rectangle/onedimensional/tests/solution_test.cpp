/*
 * Checks how a Solution computes its totals, feasibility flags and ranking, and how bins get into
 * it. Solutions are made in two ways: a SolutionBuilder opens bins, adds items by bin position and
 * is finished by build(), while append copies bins from another solution, optionally translating
 * ids. Both work against one Instance, whose limits decide the flags. Breaking a packing limit is
 * recorded and not refused, whereas an id or position out of range throws. The expected numbers
 * follow from the small lengths, weights and copies set up in the tests.
 */
#include "rectangle/onedimensional/instance_builder.hpp"
#include "rectangle/onedimensional/solution_builder.hpp"
#include "rectangle/tests/test_support.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace packing::onedimensional {
namespace {

using rectangle::testing::message_of;
using rectangle::testing::refusal_text;
using rectangle::testing::signature_of;

// A bin of 20 with items of 10, 8 (nesting 3) and 5 (nesting 2); a 3-copy bin is possible.
Instance nested_instance(Objective objective = Objective::Knapsack)
{
    InstanceBuilder builder;
    builder.set_objective(objective);
    builder.set_bin_type_copies(builder.add_bin_type(20), 3);
    // The item types keep a single copy here, three items in all; the report test relies on that
    // for its "2 / 3".
    builder.add_item_type(10);
    builder.set_item_type_nesting_length(builder.add_item_type(8), 3);
    builder.set_item_type_nesting_length(builder.add_item_type(5), 2);
    return builder.build();
}

TEST(OneDimensionalSolution, ItemsFollowEachOtherWithNesting)
{
    const Instance instance = nested_instance();
    SolutionBuilder builder(instance);
    const BinPos bin = builder.add_bin(0, 1);
    for (const ItemTypeId item : {0, 1, 2})
        builder.add_item(bin, item);
    const Solution solution = builder.build();

    std::vector<Length> starts;
    for (const SolutionItem& item : solution.bin(0).items)
        starts.push_back(item.start);
    // Each item starts at the end of the one before minus its own nesting length. The first ends
    // at 10, the second starts at 10 - 3 = 7 and ends at 15, the third starts at 15 - 2 = 13 and
    // ends at 18.
    EXPECT_EQ(starts, (std::vector<Length>{0, 7, 13}));
    EXPECT_EQ(solution.used_length(), 18);
    // The plain lengths add up to 10 + 8 + 5 = 23; taking off the nestings 3 and 2 gives the 18 of
    // the next line.
    EXPECT_EQ(solution.item_length(), 23);
    EXPECT_EQ(solution.item_nested_length(), 18);
    // The 2 units free behind the last item, 20 - 18, count in full_waste but not in waste.
    EXPECT_EQ(solution.waste(), 0);
    EXPECT_EQ(solution.full_waste(), 2);
    EXPECT_TRUE(solution.feasible());
}

TEST(OneDimensionalSolution, CopiesOfABinCountEverythingButThePenaltyThatManyTimes)
{
    InstanceBuilder builder;
    builder.set_objective(Objective::Knapsack);
    const BinTypeId bin = builder.add_bin_type(20);
    builder.set_bin_type_copies(bin, 3);
    // A resource with capacity 2.5 that may be exceeded at a penalty of 4. Each bin below consumes
    // 5, and the solution stays feasible but pays.
    const ResourceId resource = builder.add_bin_type_resource(bin, 2.5, true, 4);
    const ItemTypeId item = builder.add_item_type(6);
    // Nine copies are just enough for three bins of three, so neither the item limit nor the bin
    // limit of 3 is broken.
    builder.set_item_type_copies(item, 9);
    builder.add_resource_consumption(bin, resource, item, {1, 2});
    const Instance instance = builder.build();

    Solution solution(instance);
    SolutionBuilder one_bin(instance);
    const BinPos position = one_bin.add_bin(bin, 1);
    for (int copy = 0; copy < 3; ++copy)
        one_bin.add_item(position, item);
    const Solution single = one_bin.build();
    // The schedule [1, 2] consumes 1, then 2, then its last entry 2 again.
    EXPECT_EQ(single.bin(0).resource_usage, (std::vector<double>{5}));

    // Takes the bin at position 0 as three copies. The empty maps leave bin and item ids as they
    // are.
    solution.append(single, 0, 3, {}, {});
    EXPECT_EQ(solution.number_of_bins(), 3);
    EXPECT_EQ(solution.number_of_items(), 9);
    EXPECT_EQ(solution.bin_length(), 60);
    // No cost and no profit were set: the expected 20 per bin and 6 per item equal the lengths.
    EXPECT_EQ(solution.cost(), 60.0);
    EXPECT_EQ(solution.profit(), 9 * 6.0 - 4);  // one penalty, however many copies
    EXPECT_TRUE(solution.feasible());
}

TEST(OneDimensionalSolution, EachSideConstraintClearsItsFlag)
{
    struct Case {
        const char* name;
        // Sets up the instance's single bin type (20 long) and items 0, 1, 2.
        void (*setup)(InstanceBuilder&);
        std::vector<ItemTypeId> items;
        // The flag that the case is expected to clear, as a pointer to member so that one loop can
        // test them all.
        bool (Solution::*respected)() const;
    };
    // How each case breaks its limit: 9 + 9 + 3 = 21 exceeds the length of 20; two weights of 2
    // exceed 3; three items in a bin exceed a stackability of 2; four items are used of a type
    // with three copies; an item asks for an eligibility the bin type was not given; 0.6 + 0.6 =
    // 1.2 exceeds a capacity of 1.
    const std::vector<Case> cases = {
        {"length", [](InstanceBuilder&) {}, {0, 0, 1}, &Solution::bin_length_respected},
        {"weight", [](InstanceBuilder& b) {
             b.set_bin_type_maximum_weight(0, 3);
             b.set_item_type_weight(0, 2);
         },
         {0, 0}, &Solution::bin_weight_respected},
        {"stackability", [](InstanceBuilder& b) { b.set_item_type_maximum_stackability(2, 2); }, {2, 2, 2},
         &Solution::maximum_stackability_respected},
        // Allowances 3, then 1, then -1.
        {"weight after", [](InstanceBuilder& b) {
             // Type 2 comes first and tolerates a weight of 3 behind it; the two items that follow
             // weigh 2 + 2 = 4.
             b.set_item_type_maximum_weight_after(2, 3);
             b.set_item_type_weight(0, 2);
         },
         {2, 0, 0}, &Solution::maximum_weight_after_respected},
        {"copies", [](InstanceBuilder&) {}, {2, 2, 2, 2}, &Solution::item_copies_respected},
        {"eligibility", [](InstanceBuilder& b) { b.set_item_type_eligibility(2, 5); }, {2},
         &Solution::eligibility_respected},
        {"resource", [](InstanceBuilder& b) {
             // The resource is created inside the call, because its id is needed as the second
             // argument. Unlike the resource of the test above, this one may not be exceeded.
             b.add_resource_consumption(0, b.add_bin_type_resource(0, 1, false, 0), 2, {0.6});
         },
         {2, 2}, &Solution::resources_respected},
    };
    for (const Case& test : cases) {
        InstanceBuilder builder;
        builder.set_objective(Objective::Knapsack);
        builder.add_bin_type(20);
        builder.add_item_type(9);
        builder.add_item_type(3);
        builder.set_item_type_copies(builder.add_item_type(1), 3);
        // Two copies of type 0 and three of type 2 let the cases repeat these items without also
        // breaking the copy limit, apart from the case made for that.
        builder.set_item_type_copies(0, 2);
        // Runs after the types were added, since the setups refer to them by id.
        test.setup(builder);
        const Instance instance = builder.build();
        SolutionBuilder solution_builder(instance);
        const BinPos bin = solution_builder.add_bin(0, 1);
        for (const ItemTypeId item : test.items)
            solution_builder.add_item(bin, item);
        const Solution solution = solution_builder.build();
        // The inner parentheses are needed: a call through a pointer to member binds less tightly
        // than the call operator.
        EXPECT_FALSE((solution.*test.respected)()) << test.name;
        EXPECT_FALSE(solution.feasible()) << test.name;
        // With a single bin type there is no order to break, so this flag must stay up in all
        // cases.
        EXPECT_TRUE(solution.bin_type_usage_order_respected()) << test.name;
    }
}

TEST(OneDimensionalSolution, MinimumCopiesMakeTheEmptySolutionInfeasible)
{
    const Instance instance = nested_instance(Objective::BinPacking);
    const Solution empty(instance);
    // Under this objective the item types have to be packed, so all three lack a copy in the empty
    // solution.
    EXPECT_EQ(empty.item_types_below_minimum(), 3);
    EXPECT_FALSE(empty.feasible());
    SolutionBuilder builder(instance);
    builder.add_bin(0, 1);
    // The first argument is the bin position, the second the item type. The 10 goes into one bin,
    // the 8 and the 5 into another, which meets all minimums.
    builder.add_item(0, 0);
    builder.add_bin(0, 1);
    builder.add_item(1, 1);
    builder.add_item(1, 2);
    EXPECT_TRUE(builder.build().feasible());
}

TEST(OneDimensionalSolution, UsageOrderIsTestedAtEveryAppendedBinButOnceByTheBuilder)
{
    InstanceBuilder builder;
    builder.set_objective(Objective::BinPacking);
    builder.set_bin_type_copies(builder.add_bin_type(10), 2);
    builder.add_bin_type(10);
    builder.set_item_type_copies(builder.add_item_type(10), 3);
    const Instance instance = builder.build();

    SolutionBuilder in_order(instance);
    // Type 0 has two copies, and type 1 is opened after just one of them. By the end both copies
    // of type 0 are used, so a single test on the finished solution finds the order respected.
    for (const BinTypeId bin_type_id : {0, 1, 0})
        in_order.add_item(in_order.add_bin(bin_type_id, 1), 0);
    const Solution built = in_order.build();
    EXPECT_TRUE(built.bin_type_usage_order_respected());
    EXPECT_TRUE(built.feasible());

    Solution appended(instance);
    // The bins arrive one at a time here. When the bin of type 1 is appended, one copy of type 0
    // is still unused, and the flag is cleared for good even though the third bin uses it up.
    appended.append(built, {}, {});
    EXPECT_FALSE(appended.bin_type_usage_order_respected());
    EXPECT_TRUE(appended.feasible());  // the usage order does not enter feasibility
}

TEST(OneDimensionalSolution, ComparisonByObjective)
{
    struct Case {
        const char* name;
        Objective objective;
        double cost_a;
        double cost_b;
        bool a_better;
        bool b_better;
    };
    // The tolerance is relative: 100 and 100.00005 differ by 5e-5, more than 1e-6, but that is
    // 5e-7 of the cost and counts as equal. 100 against 101 is a real difference.
    for (const Case& test : std::vector<Case>{{"equal within 1e-6", Objective::VariableSizedBinPacking, 100, 100.00005,
                                               false, false},
                                              {"cheaper", Objective::VariableSizedBinPacking, 100, 101, true, false}}) {
        InstanceBuilder builder;
        builder.set_objective(test.objective);
        // The two bin types have the same length and differ only in cost, so the cost alone can
        // decide.
        builder.set_bin_type_cost(builder.add_bin_type(10), test.cost_a);
        builder.set_bin_type_cost(builder.add_bin_type(10), test.cost_b);
        builder.add_item_type(4);
        const Instance instance = builder.build();
        Solution a(instance);
        // A bin without the item: the item is missing from the solution, which makes it
        // infeasible. The same holds for b.
        a.add_bin(0, 1);
        Solution b(instance);
        b.add_bin(1, 1);
        SolutionBuilder a_builder(instance);
        a_builder.add_item(a_builder.add_bin(0, 1), 0);
        SolutionBuilder b_builder(instance);
        b_builder.add_item(b_builder.add_bin(1, 1), 0);
        const Solution feasible_a = a_builder.build();
        const Solution feasible_b = b_builder.build();
        // x < y reads as x is worse than y, so a is the better one when b < a holds.
        EXPECT_EQ(feasible_b < feasible_a, test.a_better) << test.name;
        EXPECT_EQ(feasible_a < feasible_b, test.b_better) << test.name;
        // Infeasible solutions: neither is better, and any feasible one beats them.
        EXPECT_FALSE(a < b) << test.name;
        EXPECT_FALSE(b < a) << test.name;
        EXPECT_TRUE(a < feasible_b) << test.name;
        EXPECT_FALSE(feasible_b < a) << test.name;
    }

    InstanceBuilder builder;
    builder.set_objective(Objective::OpenDimensionX);
    builder.add_bin_type(10);
    builder.add_item_type(4);
    const Instance instance = builder.build();
    SolutionBuilder solution_builder(instance);
    solution_builder.add_item(solution_builder.add_bin(0, 1), 0);
    const Solution solution = solution_builder.build();
    // The solution is compared with itself, since the objective alone triggers the refusal. The
    // cast discards the unused result.
    EXPECT_EQ(refusal_text<std::logic_error>([&]() { (void)(solution < solution); }),
              ": solution onedimensional::Solution does not support objective \"OpenDimensionX\"");
}

TEST(OneDimensionalSolution, AppendTranslatesIdsAndRefusesIdsOutOfRange)
{
    const Instance instance = nested_instance();
    SolutionBuilder builder(instance);
    // One bin holding one item of type 2. The item maps below therefore need an entry at index 2.
    builder.add_item(builder.add_bin(0, 1), 2);
    const Solution source = builder.build();

    Solution mapped(instance);
    // Entry i of a map is the new id of source id i, so item type 2 becomes 1 and the bin type
    // stays 0. Two copies of the bin give two copies of item 1, more than the instance has, and
    // append accepts that.
    mapped.append(source, 0, 2, {0}, {0, 0, 1});
    EXPECT_EQ(mapped.bin(0).items[0].item_type_id, 1);
    EXPECT_EQ(mapped.item_copies(1), 2);

    Solution target(instance);
    // Empty maps mean that ids are kept. This bin is the one counted after the refusals below.
    EXPECT_EQ(message_of([&]() { target.append(source, 0, 1, {}, {}); }), "<no exception>");
    struct Case {
        const char* name;
        BinPos bin_pos;
        std::vector<BinTypeId> bin_type_ids;
        std::vector<ItemTypeId> item_type_ids;
        std::string text;
    };
    // The checks in turn: the source has one bin, so position 1 does not exist; bin type 4 is not
    // in the target; a map with one entry does not reach source item 2; item type 7 is not among
    // the target's three.
    const std::vector<Case> refused = {
        {"position", 1, {}, {}, ": invalid 'bin_pos'; bin_pos: 1; solution.number_of_different_bins(): 1."},
        {"mapped bin type", 0, {4}, {}, ": invalid 'bin_type_id'; bin_type_id: 4; instance().number_of_bin_types(): 1."},
        {"item map", 0, {}, {0}, ": invalid 'item_type_id'; item_type_id: 2; item_type_ids.size(): 1."},
        {"mapped item type", 0, {}, {0, 0, 7},
         ": invalid 'item_type_id'; item_type_id: 7; instance().number_of_item_types(): 3."},
    };
    for (const Case& test : refused)
        EXPECT_EQ(refusal_text([&]() { target.append(source, test.bin_pos, 1, test.bin_type_ids, test.item_type_ids); }),
                  test.text)
            << test.name;
    EXPECT_EQ(target.number_of_different_bins(), 1);  // refusals leave the solution as it was

    InstanceBuilder two_types;
    two_types.add_bin_type(5);
    two_types.add_bin_type(5);
    two_types.add_bin_type(5);
    two_types.add_item_type(1);
    // This instance has three bin types, so a bin of type 2 can exist in it and a map of two
    // entries is too short for that bin.
    const Instance three_bin_types = two_types.build();
    Solution with_type_two(three_bin_types);
    with_type_two.add_bin(2, 1);
    EXPECT_EQ(refusal_text<std::runtime_error>([&]() { target.append(with_type_two, 0, 1, {0, 0}, {}); }),
              ": bin.bin_type_id: 2; bin_type_ids.size(): 2.");

    // The same range check applies when a bin is added directly.
    EXPECT_EQ(refusal_text([&]() { target.add_bin(1, 1); }),
              ": invalid 'bin_type_id'; bin_type_id: 1; instance().number_of_bin_types(): 1.");
    SolutionBuilder refusing(instance);
    const std::string bare = message_of([&]() { refusing.add_item(0, 0); });
    // No bin was opened yet. This refusal carries no details, so the message consists of the
    // signature alone.
    EXPECT_EQ(bare, signature_of(bare));
    // With a bin in place the position is valid, and the next call gets as far as the check of the
    // item type.
    refusing.add_bin(0, 1);
    EXPECT_EQ(refusal_text([&]() { refusing.add_item(0, 3); }),
              ": invalid 'item_type_id'; item_type_id: 3; instance().number_of_item_types(): 3.");
}

TEST(OneDimensionalSolution, ReportAndStatistics)
{
    const Instance instance = nested_instance();
    SolutionBuilder builder(instance);
    const BinPos bin = builder.add_bin(0, 1);
    builder.add_item(bin, 0);
    builder.add_item(bin, 1);
    const Solution solution = builder.build();

    const auto line_count = [&solution](int verbosity) {
        std::ostringstream os;
        solution.format(os, verbosity);
        std::size_t lines = 0;
        // The comparison yields 1 for a line break and 0 otherwise. A last line without a break
        // would not be counted.
        for (const char c : os.str())
            lines += c == '\n';
        return lines;
    };
    EXPECT_EQ(line_count(0), 0u);
    EXPECT_EQ(line_count(1), 10u);
    EXPECT_EQ(line_count(2), 10u + 4);
    // The levels build on each other: level 2 adds 4 lines to the 10 of level 1, and level 3 adds
    // another 5 and 6.
    EXPECT_EQ(line_count(3), 10u + 4 + 5 + 6);
    std::ostringstream os;
    solution.format(os, 1);
    EXPECT_EQ(os.str().substr(0, os.str().find('\n')), "Number of items:  2 / 3 (66.6667%)");

    const nlohmann::json json = solution.to_json();
    EXPECT_EQ(json["NumberOfItems"], 2);
    // Items of 10 and 8 give 18, and the nesting of 3 brings that to 15. The bin of 20 then has 5
    // units free, all behind the last item, so they show in FullWaste and not in Waste.
    EXPECT_EQ(json["ItemLength"], 18);
    EXPECT_EQ(json["ItemNestedLength"], 15);
    EXPECT_EQ(json["Waste"], 0);
    EXPECT_EQ(json["FullWaste"], 5);
    // A fraction despite the key's name: 5 / 20 = 0.25.
    EXPECT_DOUBLE_EQ(json["FullWastePercentage"].get<double>(), 0.25);
    // Pins the number of keys, so an added or lost statistic is noticed.
    EXPECT_EQ(json.size(), 11u);
}

}  // namespace
}  // namespace packing::onedimensional
