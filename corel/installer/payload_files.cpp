/*
 * Gives access to the files linked into the program, with one generated function for each file
 * that returns a view between its begin and end symbols.
 */
#include "corel/installer/payload_files.hpp"

// Each file lies between the two symbols of its name (see payload_files.S.in).
#define BRENNHOLT_PAYLOAD_FILE(name)                                                  \
  extern "C" const char brennholt_payload_##name##_begin[];                           \
  extern "C" const char brennholt_payload_##name##_end[];                             \
  std::string_view name() {                                                           \
    return {brennholt_payload_##name##_begin,                                         \
            static_cast<std::size_t>(brennholt_payload_##name##_end - brennholt_payload_##name##_begin)}; \
  }

namespace brennholt::corel::payload {

// The views point into the program image: nothing is copied, they stay valid while the program
// runs, and no NUL follows the bytes for certain. The size is end minus begin, so symbols 1024
// bytes apart give a view of 1024.
BRENNHOLT_PAYLOAD_FILE(app_ui)
BRENNHOLT_PAYLOAD_FILE(user_ui)
BRENNHOLT_PAYLOAD_FILE(icon_add)
BRENNHOLT_PAYLOAD_FILE(icon_area)
BRENNHOLT_PAYLOAD_FILE(icon_count)
BRENNHOLT_PAYLOAD_FILE(icon_brennholt)
BRENNHOLT_PAYLOAD_FILE(icon_perimeter)
BRENNHOLT_PAYLOAD_FILE(library_x64)
BRENNHOLT_PAYLOAD_FILE(library_x86)
BRENNHOLT_PAYLOAD_FILE(x3_module)
BRENNHOLT_PAYLOAD_FILE(x3_workspace)
BRENNHOLT_PAYLOAD_FILE(legacy_installer_script)

}  // namespace brennholt::corel::payload
