/*
 * Compares the whole certificate text with the expected rows, so column order, empty fields and
 * line ends are all fixed by these tests. Packings are built through SolutionBuilder from small
 * JSON instances. An instance is declared before its solution because the solution keeps only a
 * pointer to it.
 */
#include "rectangle/solution/solution_builder.hpp"
#include "rectangle/tests/test_support.hpp"

#include <gtest/gtest.h>

#include <locale>
#include <sstream>

namespace packing::rectangle {
namespace {

std::string certificate_of(const Solution& solution)
{
    std::ostringstream os;
    solution.write(os);
    return os.str();
}

TEST(RectangleCertificate, WithoutBinsOnlyTheHeader)
{
    const Instance instance = testing::read_instance(R"({"objective": "bin-packing",
        "bin_types": [{"x": 10, "y": 10}], "item_types": [{"x": 2, "y": 2}]})");
    EXPECT_EQ(certificate_of(Solution(instance)), "TYPE,ID,COPIES,BIN,X,Y,LX,LY,GROUP_ID\n");
}

// BIN is the position in the solution and COPIES the repeat count, so the bin with 3 copies gives
// one BIN row and one row per item. The type without a group id is written with group 0.
TEST(RectangleCertificate, BinDefectAndItemRows)
{
    const Instance instance = testing::read_instance(R"({"objective": "bin-packing",
        "bin_types": [{"x": 250000, "y": 125000, "copies": 4},
                      {"x": 300, "y": 200, "defects": [{"x": 10, "y": 20, "width": 5, "height": 6},
                                                       {"x": 100, "y": 0, "width": 1, "height": 200}]}],
        "item_types": [{"x": 30, "y": 10, "copies": 7, "group_id": 2}, {"x": 6022, "y": 64293, "oriented": true}]})");
    SolutionBuilder builder(instance);
    const BinPos repeated = builder.add_bin(0, 3);
    builder.add_item(repeated, 1, {0, 0}, false);
    builder.add_item(repeated, 0, {6022, 0}, false);
    const BinPos with_defects = builder.add_bin(1, 1);
    // Turned, the 30 by 10 item spans x 5 to 15 and y 0 to 30, so its row ends in 10,30. It covers
    // the first defect, which the builder accepts because it does not check geometry.
    builder.add_item(with_defects, 0, {5, 0}, true);
    const Solution solution = builder.build();

    EXPECT_EQ(certificate_of(solution),
              "TYPE,ID,COPIES,BIN,X,Y,LX,LY,GROUP_ID\n"
              "BIN,0,3,0,0,0,250000,125000,\n"
              "ITEM,1,3,0,0,0,6022,64293,0\n"
              "ITEM,0,3,0,6022,0,30,10,2\n"
              "BIN,1,1,1,0,0,300,200,\n"
              "DEFECT,0,1,1,10,20,5,6,\n"
              "DEFECT,1,1,1,100,0,1,200,\n"
              "ITEM,0,1,1,5,0,10,30,2\n");
}

TEST(RectangleCertificate, NumbersIgnoreTheStreamLocale)
{
    // Groups digits by three, so inserting 250000 into the stream directly would give 250'000.
    struct Grouping : std::numpunct<char> {
        char do_thousands_sep() const override { return '\''; }
        std::string do_grouping() const override { return "\3"; }
    };
    const Instance instance = testing::read_instance(R"({"objective": "bin-packing",
        "bin_types": [{"x": 250000, "y": 125000}], "item_types": [{"x": 1000, "y": 2000}]})");
    SolutionBuilder builder(instance);
    builder.add_item(builder.add_bin(0, 1), 0, {12345, 0}, false);
    std::ostringstream os;
    // The locale takes ownership of the facet and deletes it, so the bare new needs no matching
    // delete.
    os.imbue(std::locale(std::locale::classic(), new Grouping));
    builder.build().write(os);
    EXPECT_EQ(os.str(),
              "TYPE,ID,COPIES,BIN,X,Y,LX,LY,GROUP_ID\n"
              "BIN,0,1,0,0,0,250000,125000,\n"
              "ITEM,0,1,0,12345,0,1000,2000,0\n");
}

}  // namespace
}  // namespace packing::rectangle
