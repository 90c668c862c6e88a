#include "rectangle/optimizer/pass_cut.hpp"
#include "rectangle/tests/test_support.hpp"

#include <gtest/gtest.h>

#include <string>

namespace packing::rectangle {
namespace {

using testing::read_instance;

// Bins of 10 × 10 and of 20 × 10 (the largest area, 200), one item.
Instance two_bin_types(const std::string& objective)
{
    return read_instance(R"({"objective": ")" + objective + R"(", "bin_types": [{"x": 10, "y": 10, "copies": 3},
        {"x": 20, "y": 10, "copies": 3}], "item_types": [{"x": 5, "y": 5}]})");
}

TEST(ConstructionCut, ItemsLeftNeedTheirAreaInBinsOfTheLargestType)
{
    const Instance bin_packing = two_bin_types("bin-packing");
    const Instance leftovers = two_bin_types("bin-packing-with-leftovers");
    const Instance knapsack = two_bin_types("knapsack");
    struct Case {
        const Instance* instance;
        BinCount started;
        Area area_left;
        BinCount best;
        bool cut;
    };
    const Case cases[] = {
        // 1 bin started and 401 units left (3 bins more): 4 bins, as many as the best.
        {&bin_packing, 1, 401, 4, true},
        {&bin_packing, 1, 400, 4, false},
        {&bin_packing, 0, 0, 0, true},
        // Equal bins may still leave more space over.
        {&leftovers, 1, 401, 4, false},
        {&leftovers, 2, 401, 4, true},
        // No complete packing known, or an objective without bins to count.
        {&bin_packing, 5, 1000, -1, false},
        {&knapsack, 5, 1000, 1, false},
    };
    for (const Case& test : cases)
        EXPECT_EQ(construction_cannot_improve(*test.instance, test.started, test.area_left, test.best), test.cut)
            << test.started << " started, " << test.area_left << " left, best " << test.best;
}

}  // namespace
}  // namespace packing::rectangle
