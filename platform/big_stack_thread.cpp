/*
 * Starts a pthread with the requested stack size, passes it the address of the caller's function
 * object and joins it before returning, so the object outlives its use.
 */
#include "platform/big_stack_thread.hpp"

#include <system_error>

#include <pthread.h>

namespace brennholt::platform {
namespace {

void* thread_entry(void* argument) {
  (*static_cast<std::function<void()>*>(argument))();
  return nullptr;
}

}  // namespace

std::expected<void, std::string> run_on_thread_with_stack(std::size_t stack_bytes, std::function<void()> body) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  int rc = pthread_attr_setstacksize(&attributes, stack_bytes);
  pthread_t thread{};
  // A rejected stack size skips creation and shares its error return.
  if (rc == 0) rc = pthread_create(&thread, &attributes, thread_entry, &body);
  pthread_attr_destroy(&attributes);
  if (rc != 0) return std::unexpected(std::error_code(rc, std::generic_category()).message());
  pthread_join(thread, nullptr);
  return {};
}

}  // namespace brennholt::platform
