/*
 * Pins the text that an instance prints about itself at different verbosity levels. Both tests
 * parse a JSON instance through the test support reader, and report() runs its format method on a
 * string stream so that the result can be handled as one string. The first test compares whole
 * reports character by character, while the second counts lines and searches for fragments to show
 * which parts depend on the instance. A change of label, padding or number formatting in the
 * report therefore has to be repeated in the expected strings here.
 */
#include "rectangle/instance/instance_builder.hpp"
#include "rectangle/tests/test_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace packing::rectangle {
namespace {

std::string report(const Instance& instance, int verbosity_level)
{
    std::ostringstream os;
    instance.format(os, verbosity_level);
    return os.str();
}

Instance small_instance()
{
    // Cost, profit and most item settings are left out on purpose of the defaults: the bin then
    // costs its area, 10 x 20 = 200, and the items are worth theirs, 3 x 4 = 12 and 5 x 6 = 30.
    return testing::read_instance(R"({"objective": "bin-packing",
        "bin_types": [{"x": 10, "y": 20, "copies": 2, "eligibility_ids": [7],
                       "defects": [{"x": 1, "y": 2, "width": 3, "height": 4}]}],
        "item_types": [{"x": 3, "y": 4, "copies": 2, "oriented": true},
                       {"x": 5, "y": 6, "group_id": 1, "weight": 2.5}]})");
}

TEST(RectangleInstanceReport, AlignedTotalsAndTables)
{
    const Instance instance = small_instance();
    // Level 0 and a negative level both print nothing, not even a newline.
    EXPECT_EQ(report(instance, 0), "");
    EXPECT_EQ(report(instance, -1), "");
    // Copies count in the totals and the means. The area is 2 x 12 + 30 = 54, the mean width (3 +
    // 3 + 5) / 3 = 3.66667 and the mean height (4 + 4 + 6) / 3 = 4.66667. The first item type
    // falls into group 0, which with group 1 makes two groups, and a bin without a maximum weight
    // makes the total bin weight infinite.
    const std::string totals = "Objective:             BinPacking\n"
                               "Number of item types:  2\n"
                               "Number of items:       3\n"
                               "Number of bin types:   1\n"
                               "Number of bins:        2\n"
                               "Number of groups:      2\n"
                               "Number of defects:     1\n"
                               "Unloading constraint:  None\n"
                               "Total item area:       54\n"
                               "Mean item width:       3.66667\n"
                               "Mean item height:      4.66667\n"
                               "Smallest item width:   3\n"
                               "Smallest item height:  4\n"
                               "Total item profit:     54\n"
                               "Largest item profit:   30\n"
                               "Total item weight:     2.5\n"
                               "Largest item copies:   2\n"
                               "Total bin area:        400\n"
                               "Total bin weight:      inf\n"
                               "Largest bin cost:      200\n";
    EXPECT_EQ(report(instance, 1), totals);
    // Level 2 repeats the level 1 text unchanged and then adds four tables, each after a blank
    // line. An item type without an eligibility id shows -1.
    EXPECT_EQ(report(instance, 2),
              totals
                  + "\n"
                    "    Bin type       Width      Height        Cost      Copies  Copies min      Weight\n"
                    "    --------       -----      ------        ----      ------  ----------      ------\n"
                    "           0          10          20         200           2           0         inf\n"
                    "\n"
                    "    Bin type Eligibility\n"
                    "    -------- -----------\n"
                    "           0           7\n"
                    "\n"
                    "      Defect    Bin type           X           Y       width      Height\n"
                    "      ------    --------           -           -       -----      ------\n"
                    "           0           0           1           2           3           4\n"
                    "\n"
                    "   Item type       Width      Height      Profit      Copies    Oriented    Group id      Weight "
                    "Eligibility\n"
                    "   ---------       -----      ------      ------      ------    --------    --------      ------ "
                    "-----------\n"
                    "           0           3           4          12           2           1           0           0 "
                    "         -1\n"
                    "           1           5           6          30           1           0           1         2.5 "
                    "         -1\n");
}

TEST(RectangleInstanceReport, LeftoverModeLineAndDefectTableOnlyWhenTheyApply)
{
    // Counts newline characters, which equals the number of lines because the last line ends with
    // one too.
    const auto lines = [](const std::string& text) { return std::count(text.begin(), text.end(), '\n'); };
    const Instance packing = testing::read_instance(
        R"({"objective": "bin-packing", "bin_types": [{"x": 10, "y": 10}], "item_types": [{"x": 1, "y": 1}]})");
    const Instance leftovers = testing::read_instance(R"({"objective": "bin-packing-with-leftovers",
        "leftover_mode": "y", "bin_types": [{"x": 10, "y": 10}], "item_types": [{"x": 1, "y": 1}]})");
    // The leftover objective adds exactly one line, its mode, to the 20 lines of totals.
    EXPECT_EQ(lines(report(packing, 1)), 20);
    EXPECT_EQ(lines(report(leftovers, 1)), 21);
    EXPECT_NE(report(leftovers, 1).find("Objective:             BinPackingWithLeftovers\n"
                                        "Leftover mode:         Y\n"),
              std::string::npos);
    // The search is case-sensitive: "Number of defects" in the totals does not match, so only the
    // heading of a defect table could make this fail.
    EXPECT_EQ(report(packing, 3).find("Defect"), std::string::npos);
}

}  // namespace
}  // namespace packing::rectangle
