/*
 * Checks a pool that keeps the best nodes up to a given size and starts with the scheme's root in
 * it. Each test fills the pool with leaves and reads the effect from the value `add` returns: 2
 * for a new best node, 1 for a node kept behind the best, 0 for one refused.
 */
#include "rectangle/treesearch/solution_pool.hpp"
#include "toy_scheme.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace treesearch {
namespace {

using testing::ToyChild;
using testing::ToyNode;
using testing::ToyScheme;

std::shared_ptr<const ToyNode> leaf(double value)
{
    auto node = std::make_shared<ToyNode>();
    node->leaf = true;
    node->value = value;
    return node;
}

ToyScheme no_children()
{
    return ToyScheme([](const ToyNode&) { return std::vector<ToyChild>{}; });
}

TEST(TreeSearchSolutionPool, APoolOfOneKeepsOnlyTheBestNode)
{
    // The root is no leaf, so by the scheme's ordering the first leaf beats it whatever its value,
    // and takes the only place.
    ToyScheme scheme = no_children();
    SolutionPool<ToyScheme> pool(scheme, 1);
    const auto root = pool.best();
    EXPECT_EQ(root->depth, 0);
    EXPECT_EQ(pool.add(leaf(3)), 2);
    EXPECT_EQ(pool.size(), 1);
    EXPECT_EQ(pool.best()->value, 3);
    EXPECT_EQ(pool.best(), pool.worst());
    EXPECT_EQ(pool.add(leaf(2)), 0);
    // As good as the best: neither is better, so a full pool refuses it.
    EXPECT_EQ(pool.add(leaf(3)), 0);
    EXPECT_EQ(pool.add(leaf(5)), 2);
    EXPECT_EQ(pool.best()->value, 5);
}

TEST(TreeSearchSolutionPool, APoolWithRoomTakesWorseNodesAndTies)
{
    ToyScheme scheme = no_children();
    SolutionPool<ToyScheme> pool(scheme, 3);
    EXPECT_EQ(pool.add(leaf(4)), 2);
    EXPECT_EQ(pool.add(leaf(1)), 1);
    EXPECT_EQ(pool.worst()->value, 0);  // the seed root is no leaf, so it stays last
    // The pool goes from 4, 1, root to 4, 4, 1: the tie is kept but is no new best, and the root
    // drops out.
    EXPECT_EQ(pool.add(leaf(4)), 1);
    EXPECT_EQ(pool.size(), 3);
    EXPECT_EQ(pool.best()->value, 4);
    EXPECT_EQ(pool.worst()->value, 1);
}

TEST(TreeSearchSolutionPool, TheSizeIsNarrowedTo32BitsAndAtLeastOneNodeStays)
{
    ToyScheme scheme = no_children();
    // Narrowing 2^32 to 32 bits gives 0, so all three sizes are below one, yet one node is still
    // held.
    for (const std::int64_t size : {std::int64_t{0}, std::int64_t{-4}, std::int64_t{1} << 32}) {
        SolutionPool<ToyScheme> pool(scheme, size);
        EXPECT_EQ(pool.maximum_size(), static_cast<std::int32_t>(size));
        EXPECT_EQ(pool.add(leaf(1)), 2) << size;
        EXPECT_EQ(pool.add(leaf(2)), 2) << size;
        EXPECT_EQ(pool.size(), 1) << size;
        EXPECT_EQ(pool.best()->value, 2) << size;
    }
    SolutionPool<ToyScheme> wide(scheme, (std::int64_t{1} << 32) + 2);
    EXPECT_EQ(wide.maximum_size(), 2);
}

}  // namespace
}  // namespace treesearch
