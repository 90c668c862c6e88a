/*
 * Checks which exceptions poison the mutex: one thrown while a section is held does, one already
 * unwinding when the section is entered does not.
 */
#include "platform/poisonable_mutex.hpp"

#include <stdexcept>

#include <gtest/gtest.h>

namespace brennholt::platform {
namespace {

TEST(PoisonableMutex, AnExceptionInsideTheSectionPoisonsIt) {
  PoisonableMutex mutex;
  { auto held = mutex.lock(); ASSERT_TRUE(held); }
  EXPECT_FALSE(mutex.poisoned());
  try {
    auto held = mutex.lock();
    throw std::runtime_error("half-way");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(mutex.poisoned());
  // Once poisoned, the mutex answers lock() with something that tests false, so a caller has to
  // check the result before it goes on.
  EXPECT_FALSE(mutex.lock());
}

TEST(PoisonableMutex, AnExceptionAlreadyInFlightDoesNotPoison) {
  PoisonableMutex mutex;
  try {
    struct Cleanup {
      PoisonableMutex& m;
      ~Cleanup() { auto held = m.lock(); }  // a section entered and left during unwinding
    } cleanup{mutex};
    throw std::runtime_error("elsewhere");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(mutex.poisoned());
}

}  // namespace
}  // namespace brennholt::platform
