#pragma once

#include <string_view>

namespace tivver {

// Ends the process at once for a broken internal invariant: the report goes to standard
// error and the exit code is 101. No destructor runs and no file is finished afterwards.
[[noreturn]] void fatal_error(std::string_view message);

inline constexpr int kFatalExitCode = 101;

}  // namespace tivver
