#pragma once
// A snapshot of the running processes that a caller is asking about: each wanted process's
// executable file name and its full image path, when that path can be read. A seam.
//
// This system's form lists /proc: the name is the process's command name and the image path
// the target of /proc/<pid>/exe (unknown when it cannot be read).

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brennholt::platform {

struct ProcessImage {
  std::string name;
  std::optional<std::string> image_path;  // nothing: the process could not be queried
};

using ProcessNameFilter = std::function<bool(std::string_view name)>;
// The processes whose name passes the filter, or nothing when the process list cannot be read.
using ProcessSnapshotSource = std::function<std::optional<std::vector<ProcessImage>>(const ProcessNameFilter& wanted)>;

ProcessSnapshotSource system_process_snapshot();

}  // namespace brennholt::platform
