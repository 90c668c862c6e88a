#pragma once

namespace packing {

// Lowers the calling thread's share of the processor to about 1 / `threads` of a normal
// thread's, so that `threads` threads doing one algorithm's work together weigh like one thread
// against the other algorithms running beside them. It only matters while the threads are more
// than the cores; otherwise every thread still runs at full speed. Cannot be undone without
// privileges: for threads that end with their work.
void lower_current_thread_share(int threads);

// The scheduler's nice steps that give a thread 1 / `threads` of a normal share (each step
// costs about a fifth of the weight): 0 for one thread, 3 for two, 6 for four, 9 for eight.
int nice_steps_for_share(int threads);

}  // namespace packing
