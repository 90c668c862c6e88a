#pragma once

// Solves a written MPS file with the independent solver programs that are installed (`cbc`,
// `glpsol --freemps`; Debian coinor-cbc and glpk-utils, installed by scripts/setup.sh) and
// expects their optimum; returns false when neither is installed.
//
// Each program reads the file as written but for what it has no other way to be told: cbc
// reads free format only when the NAME line ends in FREE, and glpsol has no OBJSENSE section
// (cbc reads and ignores it). Both get the objective's sense on their command line.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace lpmodel {

namespace detail {

inline bool program_installed(const std::string& name)
{
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

inline std::vector<std::string> file_lines(const std::string& path)
{
    std::ifstream file(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

inline void write_lines(const std::string& path, const std::vector<std::string>& lines)
{
    std::ofstream file(path, std::ios::trunc);
    for (const std::string& line : lines)
        file << line << '\n';
}

// Writes `lines` as the program's copy of the MPS file, runs `command(input, solution)` and
// returns the lines of the solution file it writes; both files are removed.
template <typename Command>
std::vector<std::string> solve_copy(const std::string& mps_path, const std::string& program,
                                    const std::vector<std::string>& lines, const Command& command)
{
    const std::string input = mps_path + "." + program + ".mps";
    const std::string solution = mps_path + "." + program + ".sol";
    write_lines(input, lines);
    std::system((command(input, solution) + " >/dev/null 2>&1").c_str());
    std::vector<std::string> answer = file_lines(solution);
    std::filesystem::remove(input);
    std::filesystem::remove(solution);
    return answer;
}

// cbc's solution file starts "Optimal - objective value V"; anything else is no optimum (NaN).
inline double cbc_optimum(const std::string& mps_path, bool maximise)
{
    std::vector<std::string> lines = file_lines(mps_path);
    if (lines.empty() || lines.front() != "NAME")
        return std::nan("");
    lines.front() = "NAME model FREE";
    const std::vector<std::string> answer =
        solve_copy(mps_path, "cbc", lines, [maximise](const std::string& input, const std::string& solution) {
            return "cbc " + input + (maximise ? " -max" : " -min") + " solve solu " + solution + " quit";
        });
    const std::string optimal = "Optimal - objective value ";
    if (answer.empty() || answer.front().rfind(optimal, 0) != 0)
        return std::nan("");
    return std::strtod(answer.front().c_str() + optimal.size(), nullptr);
}

// glpsol's solution file has a line "s mip ROWS COLUMNS o V" for an integer optimum and
// "s bas ROWS COLUMNS f f V" for a linear one.
inline double glpsol_optimum(const std::string& mps_path, bool maximise)
{
    std::vector<std::string> lines = file_lines(mps_path);
    const auto sense = std::find(lines.begin(), lines.end(), "OBJSENSE");
    if (sense != lines.end())
        lines.erase(sense, sense + std::min<std::ptrdiff_t>(2, lines.end() - sense));
    const std::vector<std::string> answer =
        solve_copy(mps_path, "glpsol", lines, [maximise](const std::string& input, const std::string& solution) {
            return "glpsol --freemps " + input + (maximise ? " --max" : " --min") + " -w " + solution;
        });
    for (const std::string& line : answer) {
        std::istringstream fields(line);
        std::vector<std::string> words;
        for (std::string word; fields >> word;)
            words.push_back(word);
        if (words.empty() || words[0] != "s")
            continue;
        const bool optimal = (words.size() == 6 && words[1] == "mip" && words[4] == "o")
                             || (words.size() == 7 && words[1] == "bas" && words[4] == "f" && words[5] == "f");
        return optimal ? std::strtod(words.back().c_str(), nullptr) : std::nan("");
    }
    return std::nan("");
}

}  // namespace detail

inline bool expect_independent_optimum(const std::string& path, double optimum, bool maximise)
{
    // The programs print 8 to 15 significant digits.
    const double tolerance = 1e-6 * std::max(1.0, std::fabs(optimum));
    bool checked = false;
    if (detail::program_installed("cbc")) {
        EXPECT_NEAR(detail::cbc_optimum(path, maximise), optimum, tolerance) << "cbc on " << path;
        checked = true;
    }
    if (detail::program_installed("glpsol")) {
        EXPECT_NEAR(detail::glpsol_optimum(path, maximise), optimum, tolerance) << "glpsol on " << path;
        checked = true;
    }
    return checked;
}

}  // namespace lpmodel
