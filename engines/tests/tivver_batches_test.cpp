/*
 * Tests the batch functions directly, with shell processes standing in for engines. Each test
 * builds its own registry, enters child processes into it by hand, calls the begin, stop, lookup
 * and end functions, and then reads the tables and the shared stop states. The children are real,
 * so a soft stop is checked by what arrives on standard input and a hard stop by the signal that
 * ended the process. Lock failures are produced by throwing while a table is held.
 */
#include "engines/tivver_batches.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace brennholt::engines {
namespace {

// Wraps the text so that a whole result can be compared in one step. The comparison fails for a
// result that holds a value, so it checks both the refusal and its wording.
std::unexpected<std::string> error(const char* text) { return std::unexpected(std::string(text)); }

// Registers a process for a run of `batch_id` as a run does; `script` runs under /bin/sh.
std::shared_ptr<platform::ChildProcess> register_run(TivverRegistry& registry, const std::string& run_id,
                                                     std::optional<std::string> batch_id, const char* script,
                                                     std::shared_ptr<TivverBatchState> state) {
  platform::ChildCommand command;
  command.program = "/bin/sh";
  command.arguments = {"-c", script};
  auto child = platform::ChildProcess::start(command);
  EXPECT_TRUE(child);
  (*registry.processes.lock())->emplace(run_id, TivverRunEntry{std::move(batch_id), *child, std::move(state)});
  // The table and the caller share one child object, so a test can still wait for the process
  // after its entry has been taken out.
  return *child;
}

template <class T>
void poison(platform::PoisonableGuarded<T>& table) {
  try {
    auto held = table.lock();
    // The guard is destroyed while this exception unwinds, which is what marks the table as
    // poisoned for later lock calls.
    throw std::runtime_error("a holder failed");
  } catch (const std::runtime_error&) {
  }
}

TEST(TivverBatches, BeginEndAndTheIdRule) {
  TivverRegistry registry;
  auto first = register_tivver_batch(registry, "batch-1");
  auto again = register_tivver_batch(registry, "batch-1");
  ASSERT_TRUE(first && again);
  // Both calls hand out the same state object, so a stop raised through one pointer is seen
  // through the other.
  EXPECT_EQ(*first, *again);
  EXPECT_EQ(lookup_tivver_batch(registry, "batch-1"), *first);
  EXPECT_EQ(lookup_tivver_batch(registry, "never"), error("Tivver batch ended"));

  // In order: empty, an underscore, a space, one character over the limit of 128, and a letter
  // outside ASCII whose two bytes both fail the character test.
  for (const std::string& id : std::vector<std::string>{"", "a_b", "a b", std::string(129, 'a'), "\xc3\xa9"})
    EXPECT_EQ(begin_native_tivver_batch(registry, id), error("Invalid Tivver batch id")) << id;
  EXPECT_TRUE(begin_native_tivver_batch(registry, std::string(128, 'Z')));

  EXPECT_TRUE(end_native_tivver_batch(registry, "batch-1"));
  EXPECT_EQ(begin_native_tivver_batch(registry, "batch-1"), error("Tivver batch ended"));
  // An ended id and one that was never begun get the same answer from a lookup.
  EXPECT_EQ(lookup_tivver_batch(registry, "batch-1"), error("Tivver batch ended"));
  // Ending an id never begun records it, whatever its form.
  EXPECT_TRUE(end_native_tivver_batch(registry, "never_begun"));
  // The hyphen makes this a different id from the one just ended with an underscore, so it is free
  // to begin.
  EXPECT_TRUE(begin_native_tivver_batch(registry, "never-begun"));
  EXPECT_TRUE(end_native_tivver_batch(registry, "never-begun"));
  EXPECT_EQ(begin_native_tivver_batch(registry, "never-begun"), error("Tivver batch ended"));
}

TEST(TivverBatches, SixtyFourLiveBatchesAndTheEndedRing) {
  TivverRegistry registry;
  for (int i = 0; i < 64; ++i) ASSERT_TRUE(begin_native_tivver_batch(registry, "b" + std::to_string(i)));
  EXPECT_EQ(begin_native_tivver_batch(registry, "b64"), error("Too many Tivver batches"));
  EXPECT_TRUE(begin_native_tivver_batch(registry, "b7"));  // a live one is still accepted
  // A stop request for a new id creates the batch, so it is refused too.
  EXPECT_EQ(request_native_tivver_stop(registry, "b64", false), error("Too many Tivver batches"));

  // 300 endings against a limit of 256 push out the oldest 44, e0 to e43, and leave e44 to e299.
  for (int i = 0; i < 300; ++i) end_tivver_batch(registry, "e" + std::to_string(i));
  EXPECT_EQ((*registry.batches.lock())->ended_ids.size(), kMaxEndedTivverBatches);
  EXPECT_EQ(begin_native_tivver_batch(registry, "e299"), error("Tivver batch ended"));
  EXPECT_TRUE(begin_native_tivver_batch(registry, "b0"));
  (*registry.batches.lock())->live_batches.clear();
  // Clearing the live table first matters: with 64 live batches this call would be refused for
  // their number, whatever the ring holds.
  EXPECT_TRUE(begin_native_tivver_batch(registry, "e0"));  // dropped from the ring: may be begun again
}

TEST(TivverBatches, StopsOnlyRiseAndReachRunsNotYetStarted) {
  TivverRegistry registry;
  // No engine is registered, so the count is 0, but the request still creates the batch and raises
  // its state for runs that come later.
  EXPECT_EQ(request_native_tivver_stop(registry, "waiting", false), 0u);
  auto state = *lookup_tivver_batch(registry, "waiting");
  EXPECT_EQ(state->load(), TivverStop::graceful);
  EXPECT_EQ(request_native_tivver_stop(registry, "waiting", true), 0u);
  EXPECT_EQ(state->load(), TivverStop::hard);
  // A soft request after a hard one is accepted and changes nothing, because the state keeps the
  // larger of the two.
  EXPECT_EQ(request_native_tivver_stop(registry, "waiting", false), 0u);
  EXPECT_EQ(state->load(), TivverStop::hard);
}

TEST(TivverBatches, ASoftStopWritesExactlyTheStopLineToEachRunOfTheBatch) {
  TivverRegistry registry;
  auto state = *register_tivver_batch(registry, "soft");
  // The engine stands in with `cat`: what reaches its input comes back on its output.
  auto engine = register_run(registry, "run_1", "soft", "exec cat", state);
  // A run of another batch, there to show that the soft stop neither counts it nor removes it.
  auto other = register_run(registry, "run_2", "other", "exec cat", std::make_shared<TivverBatchState>());
  EXPECT_EQ(request_native_tivver_stop(registry, "soft", false), 1u);
  EXPECT_EQ((*registry.processes.lock())->size(), 2u);  // soft stops leave the entries
  EXPECT_EQ(state->load(), TivverStop::graceful);
  // cat ends when its input closes. Without this the wait below would not return.
  engine->close_stdin();
  auto written = engine->read_stdout(1000, [] { return false; });
  EXPECT_EQ(written, "BRENNHOLT_SOFT_STOP_V1\n");
  (void)engine->wait();

  // The engine has already exited, but draining is judged by the entry in the table and not by the
  // process.
  EXPECT_EQ(end_native_tivver_batch(registry, "soft"), error("Tivver batch still draining"));
  EXPECT_TRUE(lookup_tivver_batch(registry, "soft"));
  (*registry.processes.lock())->erase("run_1");
  EXPECT_TRUE(end_native_tivver_batch(registry, "soft"));

  // This batch was never begun, so the request creates it. The run is found by the batch id in its
  // entry, not by its state object.
  EXPECT_EQ(request_native_tivver_stop(registry, "other", true), 1u);
  EXPECT_TRUE((*registry.processes.lock())->empty());  // force stops take the entries
  EXPECT_EQ(other->wait()->signal, SIGKILL);
}

TEST(TivverBatches, AFailedStopWriteIsReported) {
  TivverRegistry registry;
  auto state = *register_tivver_batch(registry, "deaf");
  auto engine = register_run(registry, "run_1", "deaf", "exec 0<&-; exec sleep 30", state);
  // Gives the shell time to close its input. A write before that would go into the pipe and
  // succeed.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(request_native_tivver_stop(registry, "deaf", false), error("Tivver graceful stop pipe: Broken pipe"));
  // The state rises before the write, and a failed write does not lower it again.
  EXPECT_EQ(state->load(), TivverStop::graceful);
  (void)engine->kill();
  (void)engine->wait();
}

TEST(TivverBatches, StopAllKillsEveryEngineAndHardStopsEveryBatch) {
  TivverRegistry registry;
  EXPECT_EQ(stop_all_tivver_runs(registry), 0u);
  auto state = *register_tivver_batch(registry, "a");
  auto own = std::make_shared<TivverBatchState>();
  auto first = register_run(registry, "run_1", "a", "exec sleep 30", state);
  // This run has no batch, so its state is not in the live table and can only be raised through
  // its process entry.
  auto second = register_run(registry, "run_2", std::nullopt, "exec sleep 30", own);
  auto watcher = std::make_shared<std::atomic<bool>>(false);
  (*registry.watchers.lock())->emplace("run_1", watcher);

  // Counts the two engines; the watcher is not part of the number.
  EXPECT_EQ(stop_all_tivver_runs(registry), 2u);
  EXPECT_TRUE(watcher->load());
  EXPECT_TRUE((*registry.watchers.lock())->empty());
  EXPECT_TRUE((*registry.processes.lock())->empty());
  EXPECT_EQ(state->load(), TivverStop::hard);
  EXPECT_EQ(own->load(), TivverStop::hard);
  EXPECT_EQ(first->wait()->signal, SIGKILL);
  EXPECT_EQ(second->wait()->signal, SIGKILL);
  // The batch is not ended: it stays live, hard-stopped.
  EXPECT_EQ((*lookup_tivver_batch(registry, "a"))->load(), TivverStop::hard);
}

TEST(TivverBatches, PoisonedLocksAnswerTheirTexts) {
  TivverRegistry registry;
  poison(registry.processes);
  EXPECT_EQ(end_native_tivver_batch(registry, "x"), error("Tivver child lock"));
  // The batch table still works, so x is registered first and the request fails only when it
  // reaches the process table.
  EXPECT_EQ(request_native_tivver_stop(registry, "x", false), error("Tivver child lock"));
  EXPECT_EQ(stop_all_tivver_runs(registry), error("native process state poisoned"));
  poison(registry.watchers);
  // Both tables are poisoned now. The watcher text wins because stop-all takes that lock first.
  EXPECT_EQ(stop_all_tivver_runs(registry), error("native watcher state poisoned"));
  poison(registry.batches);
  EXPECT_EQ(begin_native_tivver_batch(registry, "x"), error("Tivver control lock"));
  EXPECT_EQ(lookup_tivver_batch(registry, "x"), error("Tivver control lock"));
  end_tivver_batch(registry, "x");  // does nothing
  abort_all_tivver_batches(registry);
}

}  // namespace
}  // namespace brennholt::engines
