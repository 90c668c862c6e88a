/*
 * Checks how a list of algorithm jobs is spread over threads, how failures get back to the caller,
 * and how a memory watchdog ends a run early. The job tests pass small lambdas to
 * run_algorithm_jobs and look at who ran them and what was raised, with atomics or a mutex
 * guarding what the threads share. The watchdog tests start it on a formatter with a made-up
 * memory reading, and one runs the whole optimiser with the real reading. Stopping is cooperative:
 * the watchdog sets the formatter's end flag, and a job has to poll it.
 */
#include "rectangle/packing/algorithm_jobs.hpp"
#include "rectangle/packing/memory_watchdog.hpp"
#include "rectangle/optimizer/optimize.hpp"
#include "rectangle/packing/process_memory.hpp"
#include "rectangle/tests/test_support.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace packing::rectangle {
namespace {

using testing::read_instance;

// Jobs that note which thread ran them, in the order they ran.
struct ThreadLog {
    // Guards the list while jobs append from several threads. The tests read it without the lock,
    // which is sound only after run_algorithm_jobs has returned.
    std::mutex mutex;
    std::vector<std::pair<int, std::thread::id>> runs;

    AlgorithmJob job(int number)
    {
        // The job keeps a pointer to this log, so the log must outlive the run.
        return [this, number]() {
            std::lock_guard lock(mutex);
            runs.emplace_back(number, std::this_thread::get_id());
        };
    }
};

TEST(RectangleAlgorithmJobs, OneJobOrNoThreadsRunOnTheCallingThreadInOrder)
{
    // With threads allowed the list holds one job, without them three; neither case may start a
    // thread.
    for (const bool use_threads : {true, false}) {
        ThreadLog log;
        std::vector<AlgorithmJob> jobs = {log.job(0)};
        if (!use_threads)
            jobs = {log.job(0), log.job(1), log.job(2)};
        run_algorithm_jobs(jobs, use_threads);
        ASSERT_EQ(log.runs.size(), jobs.size());
        for (std::size_t position = 0; position < log.runs.size(); ++position) {
            EXPECT_EQ(log.runs[position].first, static_cast<int>(position));
            EXPECT_EQ(log.runs[position].second, std::this_thread::get_id());
        }
    }
    // An empty list has no last job to keep for the calling thread and must simply return.
    run_algorithm_jobs({}, true);
}

TEST(RectangleAlgorithmJobs, WithThreadsTheLastJobRunsOnTheCallingThread)
{
    ThreadLog log;
    run_algorithm_jobs({log.job(0), log.job(1), log.job(2)}, true);
    ASSERT_EQ(log.runs.size(), 3U);
    // Threads may log in any order, so the check goes by job number: job 2 belongs to the caller,
    // jobs 0 and 1 must not.
    for (const auto& [number, thread_id] : log.runs)
        EXPECT_EQ(thread_id == std::this_thread::get_id(), number == 2) << number;
}

TEST(RectangleAlgorithmJobs, GuardedJobsKeepTheirExceptionsAndTheLatestIsRaised)
{
    ExceptionSlots slots;
    std::vector<AlgorithmJob> jobs;
    std::atomic<int> finished = 0;
    // Slots are added in job order. Latest therefore means the last failed slot, not the last
    // throw in time: jobs 0 and 2 run concurrently, yet the error of job 2 is the one expected.
    jobs.push_back(guarded_job(add_exception_slot(slots), []() { throw std::runtime_error("first"); }));
    jobs.push_back(guarded_job(add_exception_slot(slots), [&finished]() { ++finished; }));
    jobs.push_back(guarded_job(add_exception_slot(slots), []() { throw std::invalid_argument("third"); }));
    jobs.push_back(guarded_job(add_exception_slot(slots), [&finished]() { ++finished; }));
    // The guard has to catch inside the job, since an exception that escapes a std::thread's
    // function terminates the program.
    EXPECT_NO_THROW(run_algorithm_jobs(jobs, true));
    EXPECT_EQ(finished, 2);
    try {
        rethrow_latest_failure(slots);
        FAIL() << "no exception";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "third");
    }
    EXPECT_NO_THROW(rethrow_latest_failure(ExceptionSlots{}));
}

// A thread that cannot be started: the started ones are told to stop and joined before the
// error leaves, and the remaining jobs never run.
TEST(RectangleAlgorithmJobs, AFailedThreadStartJoinsTheStartedThreadsAndReports)
{
    std::atomic<bool> stop = false;
    std::atomic<bool> first_job_ended = false;
    std::atomic<int> starts = 0;
    std::atomic<bool> last_job_ran = false;
    const std::vector<AlgorithmJob> jobs = {
        [&]() {
            // This job ends only when told to. If the threads were joined without the stop hook
            // being called first, the test would hang here.
            while (!stop)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            first_job_ended = true;
        },
        []() {},
        [&]() { last_job_ran = true; },
    };
    JobRunnerHooks hooks;
    hooks.stop_started_jobs = [&stop]() { stop = true; };
    hooks.start_thread = [&starts](const AlgorithmJob& job) {
        // The counter is 0 for the first start and 1 for the second, so job 0 is already running
        // when the start of job 1 fails. The error is of the type std::thread itself raises when
        // no thread can be created.
        if (starts++ == 1)
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        return std::thread(job);
    };
    try {
        run_algorithm_jobs(jobs, true, hooks);
        FAIL() << "no exception";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), std::errc::resource_unavailable_try_again);
    }
    // True at this point only because the started thread was joined before the error came out;
    // otherwise the job could still be in its loop, using locals of this test.
    EXPECT_TRUE(first_job_ended);
    EXPECT_FALSE(last_job_ran);
}

// A job that is not guarded and raises on the calling thread still leaves no thread running.
TEST(RectangleAlgorithmJobs, AnExceptionOfTheLastJobWaitsForTheOthers)
{
    std::atomic<bool> first_job_ended = false;
    const std::vector<AlgorithmJob> jobs = {
        [&]() {
            // The delay makes the last job very likely to throw while this one is still running,
            // which is the situation under test.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            first_job_ended = true;
        },
        []() { throw std::runtime_error("last"); },
    };
    EXPECT_THROW(run_algorithm_jobs(jobs, true), std::runtime_error);
    EXPECT_TRUE(first_job_ended);
}

TEST(RectangleMemoryWatchdog, RaisesTheEndFlagAtTheLimitOnly)
{
    const Instance instance = read_instance(R"({"objective": "bin-packing",
        "bin_types": [{"x": 10, "y": 10}], "item_types": [{"x": 5, "y": 5}]})");
    OptimizeParameters parameters;
    parameters.verbosity_level = 0;
    parameters.memory_limit = 3;

    struct Case {
        std::uint64_t working_set_bytes;
        bool ends;
    };
    // The limit of 3 is in MiB, so 3 << 20 = 3145728 bytes reaches it and 3145727 does not. A
    // reading of 0 must not end the run either.
    for (const Case c : {Case{3ULL << 20, true}, Case{(3ULL << 20) - 1, false}, Case{0, false}}) {
        Output output(instance);
        AlgorithmFormatter formatter(instance, parameters, output);
        std::atomic<int> queries = 0;
        // The query lambda refers to `queries` and `c` on this loop's stack, so the watchdog has
        // to be joined before the iteration ends.
        std::thread watchdog = start_memory_watchdog(formatter, parameters, [&queries, &c]() {
            ++queries;
            return c.working_set_bytes;
        });
        // One poll a second: wait for the first one.
        while (queries == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // The counter goes up before the reading is returned, so the watchdog needs a moment more
        // to compare it and set the flag.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(formatter.ended(), c.ends) << c.working_set_bytes;
        // Below the limit nothing else ends the run, and the join would keep waiting. It comes
        // after the check because it changes what ended() returns.
        formatter.set_end();
        watchdog.join();
    }
}

TEST(RectangleMemoryWatchdog, StopsWhenTheTimerEnds)
{
    const Instance instance = read_instance(R"({"objective": "bin-packing",
        "bin_types": [{"x": 10, "y": 10}], "item_types": [{"x": 5, "y": 5}]})");
    OptimizeParameters parameters;
    parameters.verbosity_level = 0;
    parameters.memory_limit = 1;
    // No time is left from the start, so the watchdog must return before its first query.
    parameters.timer.time_limit = 0;
    Output output(instance);
    AlgorithmFormatter formatter(instance, parameters, output);
    std::atomic<int> queries = 0;
    start_memory_watchdog(formatter, parameters, [&queries]() {
        ++queries;
        // A reading of 1 TiB is far over the 1 MiB limit, so even one query would show up as a set
        // end flag.
        return std::uint64_t{1} << 40;
    }).join();
    EXPECT_EQ(queries, 0);
    // Running out of time stops the watchdog without marking the formatter as ended.
    EXPECT_FALSE(formatter.ended());
}

// With a limit of 1 MiB the watchdog stops a job that would otherwise run for a minute.
TEST(RectangleMemoryWatchdog, StopsEveryJobOfTheOptimiser)
{
    // The real reading is used here, so the test makes sense only if this process already occupies
    // the 1 MiB limit.
    ASSERT_GE(process_working_set_bytes(), std::uint64_t{1} << 20);
    const Instance instance = read_instance(R"({"objective": "bin-packing",
        "bin_types": [{"x": 10, "y": 10}], "item_types": [{"x": 5, "y": 5}]})");
    OptimizeParameters parameters;
    parameters.verbosity_level = 0;
    parameters.memory_limit = 1;
    parameters.timer.time_limit = 60;
    // The reduction would fix the one item in a bin of its own and leave no job to run.
    parameters.reduction_parameters.reduce = false;
    AlgorithmWrappers algorithms;
    std::atomic<bool> stopped_by_flag = false;
    algorithms.tree_search = [&stopped_by_flag](const Instance&, const OptimizeParameters& job_parameters,
                                                AlgorithmFormatter& formatter) {
        // The parameters are const, so the job adds the end flag to its own copy of the timer. The
        // loop then leaves on either the flag or the 60 second limit.
        opttools::Timer timer = job_parameters.timer;
        timer.add_end_boolean(formatter.end_flag());
        while (!timer.needs_to_end())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Tells the two ways out apart: a timeout alone would leave this false.
        stopped_by_flag = formatter.ended();
    };
    optimize(instance, parameters, algorithms);
    EXPECT_TRUE(stopped_by_flag);
    EXPECT_LT(parameters.timer.elapsed_time(), 60.0);
}

}  // namespace
}  // namespace packing::rectangle
