/*
 * Checks the table's promises about keys by inserting, removing and copying short strings. A
 * removal leaves a free slot that a later insert takes with a changed version, so an old key stays
 * dead although its index is live again. The tests follow this through lookup, visiting order,
 * whole-table copies and the fatal path.
 */
#include "tivver/collision_detection/slot_table.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tivver::collision_detection {
namespace {

// Declared but not defined: the tag serves only as a type argument.
struct TestTag;
using Table = SlotTable<std::string, TestTag>;

TEST(SlotTable, RemovedKeyNeverFindsTheValueThatReusesItsSlot) {
  Table table;
  const auto a = table.insert("a");
  const auto b = table.insert("b");
  EXPECT_EQ(table.at(a), "a");
  EXPECT_EQ(table.remove(a), "a");
  EXPECT_FALSE(table.contains(a));
  // Removing a dead key again is harmless and yields nullopt, unlike at(), which ends the process.
  EXPECT_EQ(table.remove(a), std::nullopt);

  const auto c = table.insert("c");
  EXPECT_EQ(c.index, a.index);  // the freed slot is reused under a new version
  EXPECT_NE(c.version, a.version);
  EXPECT_FALSE(table.contains(a));
  EXPECT_EQ(table.find(a), nullptr);
  EXPECT_EQ(table.at(c), "c");
  EXPECT_EQ(table.at(b), "b");
  EXPECT_EQ(table.size(), 2u);
}

TEST(SlotTable, VisitsOccupiedSlotsInSlotOrder) {
  Table table;
  const auto a = table.insert("a");
  table.insert("b");
  table.insert("c");
  table.remove(a);
  std::vector<std::string> seen;
  table.for_each([&](Table::Key, const std::string& v) { seen.push_back(v); });
  EXPECT_EQ(seen, (std::vector<std::string>{"b", "c"}));
  table.insert("d");  // takes slot 0 again
  seen.clear();
  table.for_each([&](Table::Key, const std::string& v) { seen.push_back(v); });
  EXPECT_EQ(seen, (std::vector<std::string>{"d", "b", "c"}));
}

TEST(SlotTable, CopyRestoresKeysVersionsAndFreeSlots) {
  Table table;
  const auto a = table.insert("a");
  const auto b = table.insert("b");
  table.remove(a);
  // The snapshot holds slot 0 free and b live; the changes below must not reach it.
  const Table saved = table;

  table.remove(b);
  const auto c = table.insert("c");
  const auto d = table.insert("d");
  table = saved;

  EXPECT_TRUE(table.contains(b));
  // Whichever freed slot c took, the restored table has that slot either empty or under b's
  // version.
  EXPECT_FALSE(table.contains(c));
  EXPECT_FALSE(table.contains(d));
  // The next insert behaves as it would have on the saved table.
  Table replay = saved;
  EXPECT_EQ(table.insert("x"), replay.insert("x"));
}

TEST(SlotTableDeathTest, InvalidKeyLookupIsFatal) {
  Table table;
  const auto a = table.insert("a");
  table.remove(a);
  // The death test runs the statement in a child process, so the exit does not end the test run.
  EXPECT_EXIT(static_cast<void>(table.at(a)), ::testing::ExitedWithCode(101),
              "key is not valid anymore");
}

}  // namespace
}  // namespace tivver::collision_detection
