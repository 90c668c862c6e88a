#pragma once

#include <string>
#include <vector>

namespace packing {

// Verdict of an instance's feasibility callback on a solution. The notes are kept with the
// solution unchanged; nothing in the engine reads them.
struct FeasibilityCallbackResult {
    bool feasible = true;
    std::vector<std::string> notes;
};

}  // namespace packing
