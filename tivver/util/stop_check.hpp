#pragma once

#include <functional>

namespace tivver {

// What a long step polls between units of work: true asks it to end early. An empty check
// never stops. Kept as a plain function so the geometry need not know the run's controls.
using StopCheck = std::function<bool()>;

inline bool stop_requested(const StopCheck& check) {
  return check && check();
}

}  // namespace tivver
