#pragma once
// The query for running CorelDRAW processes. A seam: it gives the query's text output, one
// line per process (process id, tab, image name, tab, major file version, tab, executable
// path), for the connector to parse; or the reason the query could not run.
//
// CorelDRAW runs only on Windows, so this system's source lists no process; tests feed
// the text a real query prints.

#include <expected>
#include <functional>
#include <string>

namespace brennholt::platform {

using CorelProcessSource = std::function<std::expected<std::string, std::string>()>;

CorelProcessSource system_corel_process_source();

}  // namespace brennholt::platform
