#include "tivver/util/thread_name.hpp"

#include <unistd.h>

namespace tivver {
namespace {

thread_local std::string t_thread_name;

}  // namespace

void set_current_thread_name(std::string_view name) { t_thread_name = name; }

std::string current_thread_label() {
  if (!t_thread_name.empty()) return t_thread_name;
  // The main thread's id equals the process id.
  return gettid() == getpid() ? "main" : "-";
}

}  // namespace tivver
