/*
 * Checks that the pool recognises a column by its objective coefficient and the sparse vector its
 * elements describe, whatever their order or the pointer. One base column is stored and each
 * variant is looked up against it. Variants that count as equal must also hash alike, as a hash
 * lookup needs.
 */
#include "rectangle/columngeneration/detail/column_pool.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace columngeneration::detail {
namespace {

ColumnPtr column_of(double objective, std::vector<std::pair<std::int64_t, double>> elements)
{
    auto column = std::make_shared<Column>();
    column->objective_coefficient = objective;
    column->elements = std::move(elements);
    return column;
}

TEST(ColumnGenerationColumnPool, ComparesColumnsByTheirSparseVector)
{
    const ColumnPtr base = column_of(2, {{0, 1}, {3, 2.5}});
    struct Case {
        ColumnPtr column;
        bool equal;
    };
    // In the third case row 0 gets 4 and then 1, so it ends at 1 as in the base; adding the two
    // would give 5.
    const std::vector<Case> cases{
        {column_of(2, {{3, 2.5}, {0, 1}}), true},             // another order
        {column_of(2, {{0, 1}, {1, 0}, {3, 2.5}}), true},     // a zero coefficient
        {column_of(2, {{0, 4}, {3, 2.5}, {0, 1}}), true},     // a later element replaces
        {column_of(2, {{0, 1}, {3, 2.5}, {5, -0.0}}), true},  // negative zero
        {column_of(3, {{0, 1}, {3, 2.5}}), false},
        {column_of(2, {{0, 1}, {3, 2}}), false},
        {column_of(2, {{0, 1}}), false},
        {column_of(2, {{0, 1}, {3, 2.5}, {4, 1}}), false},
    };
    ColumnPool pool;
    pool.insert(base);
    for (const Case& test_case : cases) {
        EXPECT_EQ(pool.contains(test_case.column), test_case.equal) << test_case.column->elements.size();
        if (test_case.equal) {
            EXPECT_EQ(ColumnContentHash{}(test_case.column), ColumnContentHash{}(base));
        }
    }
    EXPECT_FALSE(pool.insert(column_of(2, {{3, 2.5}, {0, 1}})).second);
    EXPECT_TRUE(pool.insert(column_of(2, {})).second);
    // The two zeros compare equal but differ in their sign bit, so a hash of the raw bits would
    // separate them.
    EXPECT_EQ(ColumnContentHash{}(column_of(-0.0, {})), ColumnContentHash{}(column_of(0.0, {})));
}

}  // namespace
}  // namespace columngeneration::detail
