#pragma once

#include <string>
#include <string_view>

namespace tivver {

// Names the calling thread for the log's thread label. Linux gives every thread the
// program's name, so the engine keeps its own per-thread name.
void set_current_thread_name(std::string_view name);

// The calling thread's name; "main" for the process's unnamed main thread and "-" for any
// other unnamed thread.
std::string current_thread_label();

}  // namespace tivver
