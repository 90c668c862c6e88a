/*
 * Checks a set built for the integers 0 to 4 through repeated additions, a clear and new additions
 * after it.
 */
#include "rectangle/opttools/indexed_set.hpp"

#include <gtest/gtest.h>

namespace opttools {
namespace {

TEST(OpttoolsIndexedSet, AddContainsAndClear)
{
    IndexedSet set(5);
    EXPECT_EQ(set.size(), 0);
    set.add(3);
    set.add(0);
    // The second 3 must not count again: the size stays 2.
    set.add(3);
    EXPECT_EQ(set.size(), 2);
    for (std::int64_t element = 0; element < 5; ++element)
        EXPECT_EQ(set.contains(element), element == 0 || element == 3) << element;

    set.clear();
    EXPECT_EQ(set.size(), 0);
    EXPECT_FALSE(set.contains(3));
    set.add(4);
    set.add(3);
    EXPECT_TRUE(set.contains(4));
    EXPECT_TRUE(set.contains(3));
    EXPECT_FALSE(set.contains(0));
}

}  // namespace
}  // namespace opttools
