#pragma once

namespace brennholt::platform {

// Lets the calling thread yield the processor to the rest of the program: engine work
// runs below the threads that answer the pages, so stops and events stay prompt while
// every core computes. Cannot be undone without privileges; use it on dedicated threads.
void lower_current_thread_priority();

}  // namespace brennholt::platform
