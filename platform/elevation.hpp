#pragma once

#include <unistd.h>

namespace brennholt::platform {

// The process may change system-wide installations: it runs with the effective user root.
inline bool is_process_elevated() { return ::geteuid() == 0; }

}  // namespace brennholt::platform
