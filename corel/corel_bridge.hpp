#pragma once
// What the CorelDRAW bridge commands use of the system: the package identity that places
// the bridge folder, the query for running CorelDRAW processes, the script host of the X3
// auto-import with its time limit, and whether the program runs elevated. Tests replace
// each of them.

#include <chrono>
#include <functional>

#include "platform/corel_process_source.hpp"
#include "platform/elevation.hpp"
#include "platform/package_identity.hpp"
#include "platform/script_host_runner.hpp"

namespace brennholt::corel {

// How long the X3 auto-import script may run, the limit of the legacy installer's scripts.
inline constexpr std::chrono::milliseconds kScriptHostLimit{180'000};

struct CorelBridge {
  platform::PackageIdentity identity = platform::system_package_identity();
  platform::CorelProcessSource processes = platform::system_corel_process_source();
  platform::ScriptHostRunner script_host = platform::child_process_script_host();
  std::function<bool()> elevated = platform::is_process_elevated;
  std::chrono::milliseconds script_limit = kScriptHostLimit;
};

}  // namespace brennholt::corel
