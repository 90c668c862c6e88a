#include "platform/thread_priority.hpp"

#include <sys/resource.h>
#include <unistd.h>

namespace brennholt::platform {

void lower_current_thread_priority() {
  // On Linux a thread's nice value is its own; 10 gives it about a tenth of a normal thread's share.
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
}

}  // namespace brennholt::platform
