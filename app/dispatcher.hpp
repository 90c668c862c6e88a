#pragma once
// Routes one page call to its command by exact name.

#include <string>
#include <string_view>

#include "app/app_services.hpp"
#include "platform/page_call.hpp"

namespace brennholt::app {

// Runs a main-thread command now, or hands a task command to the task pool and returns.
// False when no command has the name; the call is then left unanswered for the caller.
bool dispatch_invoke(platform::PageCall call, AppServices& app);

// The rejection of a name that is not in the table.
std::string command_not_found(std::string_view name);

}  // namespace brennholt::app
