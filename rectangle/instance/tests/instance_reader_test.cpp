/*
 * Feeds JSON documents to the instance reader and checks the resulting Instance or the exact error
 * text. The reader passes values on to an InstanceBuilder, so errors come from three layers: the
 * JSON parser, the reader's checks of keys and types, and the builder's setters, whose text is
 * prefixed with the path of the element being read. Accepted documents pin down the conversions,
 * the defaults and the words for objectives, leftover modes and unloading constraints. The last
 * test calls the word readers directly and also covers printing the enums.
 */
#include "rectangle/instance/direction.hpp"
#include "rectangle/instance/instance_builder.hpp"
#include "rectangle/tests/test_support.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>
#include <sstream>
#include <vector>

namespace packing::rectangle {
namespace {

using testing::message_of;
using testing::read_instance;
using testing::refusal_text;

// The reader's error for `document`, whatever its kind.
std::string read_error(const std::string& document)
{
    // Asks for std::exception, so that parse errors thrown by the JSON library are caught as well
    // as the reader's own.
    return message_of<std::exception>([&] { read_instance(document); });
}

TEST(RectangleInstanceReader, ObjectiveWords)
{
    // Three spellings of one objective. The documents hold nothing else, so they also show that
    // both type lists may be left out.
    for (const std::string word : {"bin-packing", "BPP", "BinPacking"}) {
        const Instance instance = read_instance(R"({"objective": ")" + word + R"("})");
        EXPECT_EQ(instance.objective(), Objective::BinPacking);
        EXPECT_EQ(instance.number_of_bin_types(), 0);
        EXPECT_EQ(instance.number_of_item_types(), 0);
    }
    EXPECT_EQ(read_instance(R"({"objective": "KP"})").objective(), Objective::Knapsack);

    // Matching is by exact spelling: a mix of the accepted forms is refused, and the error quotes
    // the word as it was given.
    EXPECT_EQ(read_error(R"({"objective": "Bin-Packing"})"), "unrecognized \"objective\" value \"Bin-Packing\".");
}

TEST(RectangleInstanceReader, DocumentErrors)
{
    // `message` is compared in full, including the path such as bin_types[0].defects[0].height
    // that leads to the bad value.
    struct Case {
        const char* document;
        const char* message;
    };
    // Unusual inputs with their reasons: a top-level array or string has no keys, so "objective"
    // is reported missing; the string "many" counts as a one-element list, hence item_types[0]; x
    // = -0.5 truncates to 0 before the builder refuses it. Wrapping would make 4294967297 (2^32 +
    // 1) into 1 copy and 18446744073709551615 (2^64 - 1) into -1, which means unlimited, so a
    // wrapped value would pass unnoticed.
    const std::vector<Case> cases = {
        {R"({"objective": 3})", "objective must be a string"},
        {R"({"bin_types": []})", "missing key objective"},
        {R"([{"objective": "bin-packing"}])", "missing key objective"},
        {R"("bin-packing")", "missing key objective"},
        {R"({"objective": "bin-packing", "leftover_mode": "z"})", "unrecognized \"leftover_mode\" value \"z\"."},
        {R"({"objective": "bin-packing", "unloading_constraint": "only_y"})",
         "unrecognized \"unloading_constraint\" value \"only_y\"."},
        {R"({"objective": "bin-packing", "leftover_mode": 1})", "leftover_mode must be a string"},
        {R"({"objective": "bin-packing", "item_types": [{"x": 1, "y": 2, "oriented": 1}]})",
         "item_types[0].oriented must be a boolean"},
        {R"({"objective": "bin-packing", "item_types": [{"x": 1, "y": "2"}]})",
         "item_types[0].y must be a number"},
        {R"({"objective": "bin-packing", "bin_types": [{"x": 1, "y": 2, "copies": true}]})",
         "bin_types[0].copies must be a number"},
        {R"({"objective": "bin-packing", "bin_types": [{"x": 1, "y": 2, "cost": null}]})",
         "bin_types[0].cost must be a number"},
        {R"({"objective": "bin-packing", "bin_types": [{"y": 2}]})",
         "missing key bin_types[0].x"},
        {R"({"objective": "bin-packing", "bin_types": [3]})",
         "bin_types[0] must be an object"},
        {R"({"objective": "bin-packing", "item_types": "many"})",
         "item_types[0] must be an object"},
        {R"({"objective": "bin-packing", "bin_types": [{"x": 1, "y": 1, "defects": [{"x": 0, "y": 0, "width": 1}]}]})",
         "missing key bin_types[0].defects[0].height"},
        {R"({"objective": "bin-packing", "bin_types": [{"x": 1, "y": 1, "resources": [{"penalty": 1}]}]})",
         "missing key bin_types[0].resources[0].capacity"},
        {R"({"objective": "bin-packing", "bin_types": [{"x": 1, "y": 1, "resources": [{"capacity": 1,
            "consumptions": [{"item_type_id": 0}]}]}]})",
         "missing key bin_types[0].resources[0].consumptions[0].consumption"},
        {R"({"objective": "bin-packing", "bin_types": [{"x": 1, "y": 1, "resources": [{"capacity": 1,
            "consumptions": [{"item_type_id": 0, "consumption_schedule": 4}]}]}]})",
         "bin_types[0].resources[0].consumptions[0].consumption_schedule must be an array"},
        // Setters run in document order: copies_min is tested against the copies read before it.
        {R"({"objective": "bin-packing", "bin_types": [{"x": 1, "y": 1, "copies": 2, "copies_min": 3}]})",
         "bin_types[0]: bin 'copies_min' must be <= 'copies'; copies: 2; copies_min: 3."},
        {R"({"objective": "bin-packing", "bin_types": [{"x": 1, "y": 1, "copies_min": 2}]})",
         "bin_types[0]: bin 'copies_min' must be <= 'copies'; copies: 1; copies_min: 2."},
        {R"({"objective": "bin-packing", "item_types": [{"x": -0.5, "y": 1}]})",
         "item_types[0]: item 'x' must be > 0; x: 0."},
        // Integers outside their type are refused rather than wrapped around.
        {R"({"objective": "bin-packing", "item_types": [{"x": 1, "y": 1, "copies": 4294967297}]})",
         "item_types[0].copies must be an integer from -2147483648 to 2147483647; item_types[0].copies: 4294967297."},
        {R"({"objective": "bin-packing", "bin_types": [{"x": 1, "y": 1, "copies": 18446744073709551615}]})",
         "bin_types[0].copies must be an integer from -9223372036854775808 to 9223372036854775807; "
         "bin_types[0].copies: 18446744073709551615."},
        {R"({"objective": "bin-packing", "bin_types": [{"x": 1e300, "y": 1}]})",
         "bin_types[0].x must be an integer from -9223372036854775808 to 9223372036854775807; bin_types[0].x: 1e+300."},
        {R"({"objective": "bin-packing", "item_types": [{"x": 1, "y": 1, "group_id": -3e9}]})",
         "item_types[0].group_id must be an integer from -2147483648 to 2147483647; item_types[0].group_id: "
         "-3000000000.0."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(read_error(c.document), c.message) << c.document;
    // The rest of this message is worded by the JSON library, so only its start is compared: rfind
    // with position 0 returns 0 exactly when the text begins with the given prefix.
    EXPECT_EQ(read_error(R"({"objective": "bin-packing"} trailing)").rfind("[json.exception.parse_error.101]", 0), 0u);
}

TEST(RectangleInstanceReader, SettingsAndConversions)
{
    // Shows where the reader is lenient. Unknown keys are skipped, a null maximum weight means no
    // limit, and an item's copies may be a boolean, although the same value is refused for a bin's
    // copies and a null is refused for its cost.
    const Instance instance = read_instance(R"({
        "objective": "bin-packing-with-leftovers", "leftover_mode": "x", "unloading_constraint": "ONLY_Y_MOVEMENTS",
        "unknown key": [1, 2, 3],
        "bin_types": [{"x": 100.9, "y": 50, "maximum_weight": null}],
        "item_types": [{"x": 10, "y": 20, "copies": true}, {"x": 5, "y": 5, "copies": 2.7, "oriented": true}]})");
    EXPECT_EQ(instance.objective(), Objective::BinPackingWithLeftovers);
    EXPECT_EQ(instance.leftover_mode(), LeftoverMode::X);
    EXPECT_EQ(instance.unloading_constraint(), UnloadingConstraint::OnlyYMovements);
    EXPECT_EQ(instance.bin_type(0).rect, (Rectangle{100, 50}));  // truncated toward zero
    EXPECT_EQ(instance.bin_type(0).maximum_weight, std::numeric_limits<double>::infinity());
    // `true` is converted to the number 1.
    EXPECT_EQ(instance.item_type(0).copies, 1);
    EXPECT_FALSE(instance.item_type(0).oriented);
    // 2.7 is truncated to 2 and not rounded to 3.
    EXPECT_EQ(instance.item_type(1).copies, 2);
    EXPECT_TRUE(instance.item_type(1).oriented);
}

TEST(RectangleInstanceReader, EveryKeyReachesItsField)
{
    // The values differ from the defaults and from each other, so a key stored in the wrong field
    // shows up. The knapsack objective is needed because the first item type has copies_min 1 and
    // copies 4, which bin packing would refuse.
    const Instance instance = read_instance(R"({
        "objective": "knapsack",
        "bin_types": [{
            "x": 300, "y": 200, "cost": 55.5, "copies": 3, "copies_min": 1, "maximum_weight": 900,
            "eligibility_ids": [4, 9],
            "defects": [{"x": 10, "y": 20, "width": 30, "height": 40}],
            "resources": [
                {"capacity": 8, "penalize": true, "penalty": 2.5,
                 "consumptions": [{"item_type_id": 1, "consumption": 3},
                                  {"item_type_id": 0, "consumption": 7, "consumption_schedule": [1, 2]}]},
                {"capacity": 1}]
        }],
        "item_types": [
            {"x": 10, "y": 20, "profit": 12.5, "copies": 4, "copies_min": 1, "group_id": 2, "weight": 1.5,
             "eligibility_id": 9},
            {"x": 7, "y": 8, "oriented": true}]})");

    const BinType& bin = instance.bin_type(0);
    EXPECT_EQ(bin.rect, (Rectangle{300, 200}));
    EXPECT_EQ(bin.cost, 55.5);
    EXPECT_EQ(bin.copies, 3);
    EXPECT_EQ(bin.copies_min, 1);
    EXPECT_EQ(bin.maximum_weight, 900.0);
    EXPECT_EQ(bin.eligibility_ids, (std::vector<EligibilityId>{4, 9}));
    ASSERT_EQ(bin.defects.size(), 1u);
    EXPECT_EQ(bin.defects[0].bin_type_id, 0);
    EXPECT_EQ(bin.defects[0].pos, (Point{10, 20}));
    EXPECT_EQ(bin.defects[0].rect, (Rectangle{30, 40}));
    // Checked with ASSERT because the lines below index both resources.
    ASSERT_EQ(bin.resources.size(), 2u);
    EXPECT_EQ(bin.resources[0].capacity, 8.0);
    EXPECT_TRUE(bin.resources[0].penalize);
    EXPECT_EQ(bin.resources[0].penalty, 2.5);
    ASSERT_EQ(bin.resources[0].consumptions.size(), 2u);
    EXPECT_EQ(bin.resources[0].consumptions[0].item_type_id, 1);  // names an item type read later
    // A plain "consumption" is stored as a schedule with one entry.
    EXPECT_EQ(bin.resources[0].consumptions[0].schedule, (std::vector<double>{3.0}));
    // This entry gives both keys; the schedule wins and the consumption of 7 is dropped.
    EXPECT_EQ(bin.resources[0].consumptions[1].schedule, (std::vector<double>{1.0, 2.0}));
    // The second resource gives only its capacity, so these are the defaults for the other keys.
    EXPECT_FALSE(bin.resources[1].penalize);
    EXPECT_EQ(bin.resources[1].penalty, 0.0);

    const ItemType& item = instance.item_type(0);
    EXPECT_EQ(item.profit, 12.5);
    EXPECT_EQ(item.copies, 4);
    EXPECT_EQ(item.copies_min, 1);
    EXPECT_EQ(item.group_id, 2);
    EXPECT_EQ(item.weight, 1.5);
    EXPECT_EQ(item.eligibility_id, 9);
    // No profit was given, so it is 7 * 8 = 56.
    EXPECT_EQ(instance.item_type(1).profit, 56.0);  // the area by default
    // -1 is what an item type holds when it names no eligibility id.
    EXPECT_EQ(instance.item_type(1).eligibility_id, -1);
    EXPECT_EQ(instance.number_of_defects(), 1);
}

TEST(RectangleInstanceReader, ObjectsWhereListsAreExpectedAreWalkedInKeyOrder)
{
    // The JSON library keeps object members sorted by key, so "a" comes before "b" although it is
    // written after it, and ids follow that order. A null list counts as empty.
    const Instance instance = read_instance(R"({"objective": "bin-packing",
        "bin_types": {"b": {"x": 2, "y": 2}, "a": {"x": 1, "y": 1}},
        "item_types": null})");
    ASSERT_EQ(instance.number_of_bin_types(), 2);
    EXPECT_EQ(instance.bin_type(0).rect, (Rectangle{1, 1}));
    EXPECT_EQ(instance.bin_type(1).rect, (Rectangle{2, 2}));
    EXPECT_EQ(instance.number_of_item_types(), 0);

    // A single number where a list of ids is expected counts as one element.
    EXPECT_EQ(read_instance(R"({"objective": "bin-packing", "bin_types": [{"x": 1, "y": 1, "eligibility_ids": 5}]})")
                  .bin_type(0)
                  .eligibility_ids,
              (std::vector<EligibilityId>{5}));
}

TEST(RectangleInstanceReader, LeftoverAndUnloadingWords)
{
    // `text` is the word passed to the reader function, and `value` the mode it must return.
    struct Case {
        const char* text;
        LeftoverMode value;
    };
    // Each mode has a lower-case and a capitalised spelling. The second argument of the call is
    // the key that an error message would name.
    for (const Case& c : std::vector<Case>{{"area", LeftoverMode::Area},
                                           {"Area", LeftoverMode::Area},
                                           {"x", LeftoverMode::X},
                                           {"X", LeftoverMode::X},
                                           {"y", LeftoverMode::Y},
                                           {"Y", LeftoverMode::Y}})
        EXPECT_EQ(read_leftover_mode(c.text, "leftover_mode"), c.value) << c.text;

    struct UnloadingCase {
        const char* text;
        UnloadingConstraint value;
    };
    // Covers the three accepted styles, with hyphens, in upper case with underscores and in the
    // form of the enum name, though not every style for each value.
    for (const UnloadingCase& c :
         std::vector<UnloadingCase>{{"none", UnloadingConstraint::None},
                                    {"NONE", UnloadingConstraint::None},
                                    {"None", UnloadingConstraint::None},
                                    {"only-x-movements", UnloadingConstraint::OnlyXMovements},
                                    {"ONLY_X_MOVEMENTS", UnloadingConstraint::OnlyXMovements},
                                    {"OnlyYMovements", UnloadingConstraint::OnlyYMovements},
                                    {"increasing-x", UnloadingConstraint::IncreasingX},
                                    {"INCREASING_Y", UnloadingConstraint::IncreasingY},
                                    {"IncreasingY", UnloadingConstraint::IncreasingY}})
        EXPECT_EQ(read_unloading_constraint(c.text, "unloading_constraint"), c.value) << c.text;

    // Generic, so that one helper can print the different enum types through their stream
    // operators.
    const auto printed = [](const auto& value) {
        std::ostringstream os;
        os << value;
        return os.str();
    };
    EXPECT_EQ(printed(LeftoverMode::X), "X");
    EXPECT_EQ(printed(UnloadingConstraint::OnlyXMovements), "OnlyXMovements");
    EXPECT_EQ(printed(UnloadingConstraint::IncreasingY), "IncreasingY");
    EXPECT_EQ(printed(Direction::X) + printed(Direction::Y) + printed(Direction::Any), "XYAny");
    // A number that matches none of the three directions prints nothing, so printing such a value
    // neither throws nor shows a wrong name.
    EXPECT_EQ(printed(static_cast<Direction>(3)), "");

    // An empty word is not taken as a default; it is refused like any other unknown word.
    EXPECT_EQ(message_of([] { read_leftover_mode("", "leftover_mode"); }),
              "unrecognized \"leftover_mode\" value \"\".");
    // The trailing space is tolerated here. The helper returns "<no exception>" when the call
    // doesn't throw, so this checks acceptance and not the value that was read.
    EXPECT_EQ(message_of([] { read_unloading_constraint("None ", "unloading_constraint"); }), "<no exception>");
}

}  // namespace
}  // namespace packing::rectangle
