#pragma once

#include <string_view>

namespace opttools {

// Destination of an algorithm's log lines. The parameters only report whether one is attached;
// the engine itself never attaches one.
class Logger {
public:
    virtual ~Logger() = default;
    virtual void log(std::string_view line) = 0;
};

}  // namespace opttools
