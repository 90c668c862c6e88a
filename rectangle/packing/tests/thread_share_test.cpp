/*
 * Checks the step counts of nice_steps_for_share, then the nice values the kernel reports around a
 * call of lower_current_thread_share on a worker thread.
 */
#include "rectangle/packing/thread_share.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

namespace packing {
namespace {

int own_nice_value()
{
    return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
}

TEST(ThreadShare, NiceStepsGiveAboutTheShare)
{
    EXPECT_EQ(nice_steps_for_share(0), 0);
    EXPECT_EQ(nice_steps_for_share(1), 0);
    // ln 2 / ln 1.25 is 3.11, rounded to 3; four threads give 6.21 and eight give 9.32.
    EXPECT_EQ(nice_steps_for_share(2), 3);
    EXPECT_EQ(nice_steps_for_share(4), 6);
    EXPECT_EQ(nice_steps_for_share(8), 9);
}

TEST(ThreadShare, OnlyTheCallingThreadIsLowered)
{
    // A new Linux thread inherits its creator's nice value, so the worker starts from this value
    // too.
    const int before = own_nice_value();
    int lowered_by = -1;
    std::thread worker([&lowered_by] {
        const int start = own_nice_value();
        lower_current_thread_share(4);
        lowered_by = own_nice_value() - start;
    });
    worker.join();
    // The scheduler caps the nice value at 19.
    EXPECT_EQ(lowered_by, std::min(6, 19 - before));
    EXPECT_EQ(own_nice_value(), before);
}

}  // namespace
}  // namespace packing
