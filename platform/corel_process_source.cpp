/*
 * Supplies a query that succeeds with empty text, meaning no processes.
 */
#include "platform/corel_process_source.hpp"

namespace brennholt::platform {

CorelProcessSource system_corel_process_source() {
  return []() -> std::expected<std::string, std::string> { return std::string(); };
}

}  // namespace brennholt::platform
