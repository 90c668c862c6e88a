/*
 * Checks how a search node becomes a solution. Each test chains placements from the root and
 * converts the last node, which must yield the bins in order of position, including those passed
 * over, and the items in the coordinates of the real bin rather than of the frame used while
 * filling along y. The last test covers the consistency check between the node's recorded length
 * and the solution built from it, which ends in an exception when the two differ.
 */
#include "branching_scheme_support.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace packing::rectangle {
namespace {

using testing::NodePtr;
using testing::place;
using testing::read_instance;
using testing::scheme_parameters;

TEST(BranchingSchemeSolution, SkippedBinPositionsBecomeEmptyBins)
{
    // Item 0 fits the bin types of positions 0 and 3 only.
    const Instance instance = read_instance(R"({"objective": "bin-packing",
        "bin_types": [{"x": 10, "y": 10, "eligibility_ids": [1]}, {"x": 10, "y": 10, "copies": 2, "eligibility_ids": [2]},
                      {"x": 10, "y": 10, "eligibility_ids": [1]}],
        "item_types": [{"x": 10, "y": 10, "oriented": true, "eligibility_id": 1, "copies": 2}]})");
    BranchingScheme scheme(instance, scheme_parameters());
    const NodePtr first = place(scheme, scheme.root(), {0, false, 1, 0, 0, 0});
    // The first item fills its bin, so the second needs a new one; opening position 3 passes over
    // 1 and 2, and the node counts them too: 3 + 1 = 4 bins.
    const NodePtr last = place(scheme, first, {0, false, 1, 0, 0, 3});
    EXPECT_EQ(last->number_of_bins, 4);

    const Solution solution = scheme.to_solution(last);
    // The two empty bins of the same type must stay separate entries, so that an index into the
    // solution is also a bin position. The loop below relies on this count.
    ASSERT_EQ(solution.number_of_different_bins(), 4);
    // Positions follow the bin types in order, one per copy: the 2 copies of type 1 take positions
    // 1 and 2.
    const std::vector<BinTypeId> bin_types = {0, 1, 1, 2};
    const std::vector<std::size_t> items = {1, 0, 0, 1};
    for (BinPos bin_pos = 0; bin_pos < 4; ++bin_pos) {
        EXPECT_EQ(solution.bin(bin_pos).bin_type_id, bin_types[static_cast<std::size_t>(bin_pos)]);
        EXPECT_EQ(solution.bin(bin_pos).items.size(), items[static_cast<std::size_t>(bin_pos)]);
    }
    EXPECT_EQ(solution.number_of_bins(), 4);
    EXPECT_EQ(solution.number_of_items(), 2);
    EXPECT_TRUE(solution.feasible());
    // The root's solution is empty.
    EXPECT_EQ(scheme.to_solution(scheme.root()).number_of_bins(), 0);
}

TEST(BranchingSchemeSolution, BinsFilledAlongYAreTurnedBack)
{
    const Instance instance = read_instance(R"({"objective": "open-dimension-y", "bin_types": [{"x": 10, "y": 100}],
        "item_types": [{"x": 3, "y": 2, "oriented": true}, {"x": 2, "y": 5}]})");
    BranchingScheme scheme(instance, scheme_parameters(Direction::Y));
    // In the frame, the bin is 100 wide and 10 high, item 0 is 2 wide and 3 high, item 1 turned
    // is 2 wide and 5 high.
    const NodePtr first = place(scheme, scheme.root(), {0, false, 2, 0, 0, 0});
    // It stands on item 0, which is 3 high in the frame, and ends at 3 + 5 = 8 of the 10
    // available.
    const NodePtr second = place(scheme, first, {1, true, 0, 0, 3, -1});
    const Solution solution = scheme.to_solution(second);
    ASSERT_EQ(solution.number_of_different_bins(), 1);
    const std::vector<SolutionItem>& items = solution.bin(0).items;
    ASSERT_EQ(items.size(), 2U);
    EXPECT_EQ(items[0].bl_corner, (Point{0, 0}));
    // The corner (0, 3) of the frame has its coordinates swapped.
    EXPECT_FALSE(items[0].rotate);
    // Turned in the frame is turned in the bin: 5 along x here.
    EXPECT_EQ(items[1].bl_corner, (Point{3, 0}));
    EXPECT_TRUE(items[1].rotate);
    // The frame's x is the bin's y, so the furthest item end along x, here 2, must be the height
    // used by the solution.
    EXPECT_EQ(solution.y_max(), second->xe_max);
}

TEST(BranchingSchemeSolution, ASingleBinAlongYMustMatchItsLength)
{
    const Instance instance = read_instance(R"({"objective": "open-dimension-y", "bin_types": [{"x": 4, "y": 100}],
        "item_types": [{"x": 3, "y": 2, "oriented": true}]})");
    BranchingScheme scheme(instance, scheme_parameters(Direction::Y));
    BranchingScheme::Node broken = scheme.child_tmp(scheme.root(), {0, false, 2, 0, 0, 0});
    // The item really ends at 2 in the frame, so 7 contradicts the solution built from this node.
    broken.xe_max = 7;
    const std::string message =
        testing::message_of<std::runtime_error>([&] { scheme.to_solution(std::make_shared<const BranchingScheme::Node>(broken)); });
    const std::string ending = "; node->xe_max: 7; solution.y_max(): 2.";
    // The sizes are unsigned: with a shorter message the subtraction below would wrap around, so
    // the test must stop here.
    ASSERT_GE(message.size(), ending.size());
    // Only the ending with the two values is fixed word for word; the text before it just has to
    // name the function.
    EXPECT_EQ(message.substr(message.size() - ending.size()), ending);
    EXPECT_NE(message.find("to_solution"), std::string::npos);
}

}  // namespace
}  // namespace packing::rectangle
