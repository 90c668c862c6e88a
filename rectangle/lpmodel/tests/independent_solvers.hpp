#pragma once

// Solves a written MPS file with the independent solver programs that are installed (`cbc`,
// `glpsol --freemps`) and expects their optimum; returns false when none is installed.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace lpmodel {

// The number after `label` (and after an "=" on the same line) in the output of `command`, or
// NaN.
inline double independent_optimum(const std::string& command, const std::string& label)
{
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return std::nan("");
    std::string output;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        output += buffer;
    ::pclose(pipe);
    auto pos = output.find(label);
    if (pos == std::string::npos)
        return std::nan("");
    pos += label.size();
    const auto equals = output.find('=', pos);
    const auto line_end = output.find('\n', pos);
    if (equals != std::string::npos && equals < line_end)
        pos = equals + 1;
    return std::strtod(output.c_str() + pos, nullptr);
}

inline bool expect_independent_optimum(const std::string& path, double optimum, bool maximise)
{
    bool checked = false;
    if (std::system("command -v cbc >/dev/null 2>&1") == 0) {
        const double value = independent_optimum("cbc " + path + " solve quit 2>&1", "Objective value:");
        EXPECT_NEAR(value, optimum, 1e-6) << "cbc on " << path;
        checked = true;
    }
    if (std::system("command -v glpsol >/dev/null 2>&1") == 0) {
        const double value = independent_optimum(
            "glpsol --freemps " + path + (maximise ? " --max" : " --min") + " -o /dev/stdout 2>&1", "Objective:");
        EXPECT_NEAR(value, optimum, 1e-6) << "glpsol on " << path;
        checked = true;
    }
    return checked;
}

}  // namespace lpmodel
