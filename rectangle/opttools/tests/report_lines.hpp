#pragma once

// Reading the text reports of parameter and output records in tests.

#include <sstream>
#include <string>
#include <vector>

namespace opttools::testing {

inline std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// The line that starts with `label` (labels are padded to the record's width).
inline std::string line_with(const std::string& report, const std::string& label)
{
    for (const std::string& line : lines_of(report))
        if (line.rfind(label, 0) == 0)
            return line;
    return "<missing " + label + ">";
}

}  // namespace opttools::testing
