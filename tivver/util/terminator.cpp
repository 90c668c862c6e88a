#include "tivver/util/terminator.hpp"

namespace tivver {

bool Terminator::should_stop() const {
  if (soft_stop_flag->load()) return true;
  if (deadline && std::chrono::steady_clock::now() > *deadline) return true;
  return interrupt_flag->load();
}

void Terminator::arm_deadline(Duration limit) {
  interrupt_flag->store(false);
  deadline = instant_after(std::chrono::steady_clock::now(), limit);
}

}  // namespace tivver
