/*
 * Checks the JSON that a scheme produces for drawing: first the shapes of an instance, then the
 * picture of single search nodes. The two belong together, since a node's plot carries no geometry
 * of its own: it names shapes by an id that counts bin types first and then two turns per item
 * type, the order in which the instance drawing lists them. Nodes are built by chaining placements
 * from the root, and expected values are written out by hand.
 */
#include "branching_scheme_support.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace packing::rectangle {
namespace {

using nlohmann::json;
using testing::NodePtr;
using testing::place;
using testing::read_instance;
using testing::scheme_parameters;

// One edge of an expected outline. Outlines run counter-clockwise from the bottom left corner,
// each edge starting where the one before it ended.
json segment(double x1, double y1, double x2, double y2)
{
    return {{"type", "LineSegment"}, {"start", {{"x", x1}, {"y", y1}}}, {"end", {{"x", x2}, {"y", y2}}}};
}

TEST(BranchingSchemePlot, TheInstanceDrawsBinsDefectsAndBothTurnsOfEveryItem)
{
    const Instance instance = read_instance(R"({"objective": "knapsack",
        "bin_types": [{"x": 10, "y": 5}, {"x": 8, "y": 8, "defects": [{"x": 1, "y": 2, "width": 3, "height": 1}]}],
        "item_types": [{"x": 2, "y": 3}]})");
    BranchingScheme scheme(instance, scheme_parameters());
    const json drawing = scheme.instance_to_json();
    // Two bin types, then the one item type as given and turned: 2 + 2 * 1 = 4 shapes.
    ASSERT_EQ(drawing.size(), 4U);
    EXPECT_EQ(drawing[0], json::array({{{"FillColor", ""},
                                        {"Shape",
                                         {{"elements", {segment(0, 0, 10, 0), segment(10, 0, 10, 5),
                                                        segment(10, 5, 0, 5), segment(0, 5, 0, 0)}}}}}}));
    // The outline comes first and the defect second; the defect's bottom edge runs from x 1 to 1 +
    // 3 = 4 at y 2.
    ASSERT_EQ(drawing[1].size(), 2U);
    EXPECT_EQ(drawing[1][1]["FillColor"], "red");
    EXPECT_EQ(drawing[1][1]["Shape"]["elements"][0], segment(1, 2, 4, 2));
    EXPECT_EQ(drawing[2][0]["FillColor"], "blue");
    // Element 1 is the right edge, so it shows both sizes at once: 2 x 3 as given, 3 x 2 turned.
    EXPECT_EQ(drawing[2][0]["Shape"]["elements"][1], segment(2, 0, 2, 3));
    EXPECT_EQ(drawing[3][0]["Shape"]["elements"][1], segment(3, 0, 3, 2));
}

TEST(BranchingSchemePlot, ANodeDrawsItsLastBinWithItsItemsNewestFirst)
{
    const Instance instance = read_instance(R"({"objective": "knapsack", "bin_types": [{"x": 4, "y": 8, "copies": 2}],
        "item_types": [{"x": 4, "y": 6, "oriented": true}, {"x": 2, "y": 3, "oriented": true, "copies": 2}]})");
    BranchingScheme scheme(instance, scheme_parameters(Direction::Y));
    const NodePtr root = scheme.root();
    // Comparing the whole object also proves that a root has neither data nor a plot.
    EXPECT_EQ(scheme.node_to_json(root), (json{{"Id", root->id}, {"ParentId", -1}}));

    // Along y: in the frame the bin is 8 wide and 4 high, item 1 is 3 wide and 2 high.
    const NodePtr first = place(scheme, root, {1, false, 2, 0, 0, 0});
    const NodePtr second = place(scheme, first, {1, false, 0, 0, 2, -1});
    const json node = scheme.node_to_json(second);
    EXPECT_EQ(node["ParentId"], first->id);
    // Two items of 2 x 3 give the area 12; the instance sets no profit, and the expected profit
    // equals that area.
    EXPECT_EQ(node["Data"], (json{{"ItemTypeId", 1}, {"Rotate", false}, {"NumberOfItems", 2}, {"NumberOfBins", 1},
                                  {"ItemArea", 12}, {"Waste", second->waste}, {"Profit", 12.0}}));
    // Shape ids: bin type 0, then item 0 as given 1 and turned 2, item 1 as given 3 and turned 4.
    EXPECT_EQ(node["Plot"], (json{{{"Id", 0}, {"X", 0}, {"Y", 0}},
                                  {{"Id", 3}, {"X", 2}, {"Y", 0}, {"FillColor", "green"}},
                                  {{"Id", 3}, {"X", 0}, {"Y", 0}}}));

    // The large item does not fit beside them: it opens the second bin and is drawn alone.
    const NodePtr third = place(scheme, second, {0, false, 2, 0, 0, 1});
    // In the frame the large item is 6 wide, and only 8 - 3 = 5 remain right of the small ones.
    EXPECT_EQ(scheme.node_to_json(third)["Plot"],
              (json{{{"Id", 0}, {"X", 0}, {"Y", 0}}, {{"Id", 1}, {"X", 0}, {"Y", 0}, {"FillColor", "green"}}}));
}

}  // namespace
}  // namespace packing::rectangle
