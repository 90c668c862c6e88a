/*
 * Checks what a solution reports about itself, as a JSON object of statistics and as text whose
 * detail grows with the verbosity level. A fixture supplies one small instance and one half-filled
 * bin, so that nearly every figure can be worked out by hand and the expected output compared
 * character by character. A separate test covers figures that come out as not-a-number or
 * infinite, which JSON cannot express as numbers.
 */
#include "rectangle/solution/solution_builder.hpp"
#include "rectangle/tests/test_support.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace packing::rectangle {
namespace {

// Placing one of two items in one of two bins makes the shares come out at 50%. GoogleTest creates
// a new fixture object for each test, so the tests share no state.
struct RectangleSolutionReportOfOneItem : ::testing::Test {
    const Instance instance = testing::read_instance(R"({"objective": "bin-packing",
        "bin_types": [{"x": 10, "y": 10, "copies": 2, "maximum_weight": 100}],
        "item_types": [{"x": 5, "y": 10, "copies": 2, "weight": 3, "profit": 7}]})");

    Solution solution() const
    {
        SolutionBuilder builder(instance);
        builder.add_item(builder.add_bin(0, 1), 0, {0, 0}, false);
        return builder.build();
    }
};

TEST_F(RectangleSolutionReportOfOneItem, StatisticsObject)
{
    // The loads are taken over both bin copies, used or not: area 50 / 200 = 0.25, weight 3 / 200
    // = 0.015. FullWaste is 100 - 50 over the whole bin, while Waste is 0 because the item fills
    // the 5 x 10 it reaches. Keys come out in alphabetical order, and a trailing .0 marks a
    // floating-point value, so changing a figure's type breaks the match too.
    EXPECT_EQ(solution().to_json().dump(),
              R"({"AreaLoad":0.25,"BinArea":100,"BinCost":100.0,"BinWeight":100.0,"FullWaste":50,)"
              R"("FullWastePercentage":0.5,"ItemArea":50,"ItemProfit":7.0,"ItemWeight":3.0,"LeftoverValue":50.0,)"
              R"("NumberOfBins":1,"NumberOfItems":1,"Waste":0,"WastePercentage":0.0,"WeightLoad":0.015,"XMax":5,)"
              R"("YMax":10})");
}

TEST_F(RectangleSolutionReportOfOneItem, TextReportByLevel)
{
    // Writes into a string stream so that the whole text, line ends included, can be compared.
    const auto report = [this](int verbosity_level) {
        std::ostringstream os;
        solution().format(os, verbosity_level);
        return os.str();
    };
    // Percentages are given out of 100 here, so the full waste reads 50 where the JSON object
    // holds 0.5.
    const std::string statistics = "Number of items:  1 / 2 (50%)\n"
                                   "Item area:        50 / 100 (50%)\n"
                                   "Item weight:      3 / 6 (50%)\n"
                                   "Item profit:      7 / 14 (50%)\n"
                                   "Number of bins:   1 / 2 (50%)\n"
                                   "Bin area:         100 / 200 (50%)\n"
                                   "Bin weight:       100 / 200 (50%)\n"
                                   "Bin cost:         100\n"
                                   "Waste:            0\n"
                                   "Waste (%):        0\n"
                                   "Full waste:       50\n"
                                   "Full waste (%):   50\n"
                                   "Area load:        0.25\n"
                                   "Weight load:      0.015\n"
                                   "X max:            5\n"
                                   "Y max:            10\n"
                                   "Leftover value:   50\n";
    const std::string bins = "\n"
                             "         Bin        Type      Copies      Weight     # items\n"
                             "         ---        ----      ------      ------     -------\n"
                             "           0           0           1           3           1\n";
    // The second table counts placed copies per item type: 1 here, although the instance has 2.
    const std::string items = "\n"
                              "         Bin        Item      Rotate           X           Y       Width      Height"
                              "      Weight\n"
                              "         ---        ----      ------           -           -       -----     -------"
                              "     -------\n"
                              "           0           0           0           0           0           5          10"
                              "           3\n"
                              "\n"
                              "   Item type           X           Y      Weight      Copies\n"
                              "   ---------           -           -      ------      ------\n"
                              "           0           5          10           3           1\n";
    // The levels are cumulative: level 0 writes nothing, and each level after it keeps the text of
    // the one before and appends a section.
    EXPECT_EQ(report(0), "");
    EXPECT_EQ(report(1), statistics);
    EXPECT_EQ(report(2), statistics + bins);
    EXPECT_EQ(report(3), statistics + bins + items);
}

TEST(RectangleSolutionReport, NonFiniteNumbersAreWrittenAsNull)
{
    const Instance no_bins = testing::read_instance(R"({"objective": "knapsack",
        "item_types": [{"x": 1, "y": 1, "copies": 1}]})");
    const nlohmann::json statistics = Solution(no_bins).to_json();
    // The key sorts first, so it must start at index 1, right after the opening brace. The check
    // reads the dumped text because that is where a non-finite number becomes null.
    EXPECT_EQ(statistics.dump().find("\"AreaLoad\":null"), 1u);  // 0 / 0
    EXPECT_NE(statistics.dump().find("\"WeightLoad\":null"), std::string::npos);
    // The waste shares would also be 0 / 0 without bins, but must be a plain 0.
    EXPECT_EQ(statistics["WastePercentage"], 0.0);
    EXPECT_EQ(statistics["FullWastePercentage"], 0.0);

    // No maximum weight is given, so the bin's capacity is infinite and is written as null. The
    // load is still finite: 1 / infinity = 0, while the item fills the bin's area, 100 / 100 = 1.
    const Instance unlimited_weight = testing::read_instance(R"({"objective": "bin-packing",
        "bin_types": [{"x": 10, "y": 10}], "item_types": [{"x": 10, "y": 10, "weight": 1}]})");
    SolutionBuilder builder(unlimited_weight);
    builder.add_item(builder.add_bin(0, 1), 0, {0, 0}, false);
    const std::string text = builder.build().to_json().dump();
    EXPECT_NE(text.find("\"BinWeight\":null"), std::string::npos) << text;
    EXPECT_NE(text.find("\"WeightLoad\":0.0"), std::string::npos) << text;
    EXPECT_NE(text.find("\"AreaLoad\":1.0"), std::string::npos) << text;
}

}  // namespace
}  // namespace packing::rectangle
