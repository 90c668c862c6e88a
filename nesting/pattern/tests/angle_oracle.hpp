/*
 * Gathers test cases in memory, writes them as one JSON file, runs a Python script on it and maps
 * the script's exit status to an outcome. Calls to add come first; run leaves the cases unchanged
 * and sees those added so far. Runs with the same folder name overwrite each other's files.
 */
#pragma once
// Hands lattices with turned copies to tests/angle_oracle.py and reads its verdict.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>

#include "nesting/pattern/tests/pattern_fixtures.hpp"

namespace brennholt::pattern::testing {

// Both flags false means failure, which includes a script that could not start or was ended by a
// signal.
struct OracleOutcome {
  bool passed = false;
  bool skipped = false;
  std::string report;
};

struct OracleCases {
  // Set to an array because a default json is null, and an empty set would be written as null.
  nlohmann::json cases = nlohmann::json::array();
  std::size_t lattices = 0;

  // Every lattice record with `v1`, `v2` and `basis` {cx, cy, angle} (none: one unturned copy),
  // painted in a block of block × block cells.
  void add(const std::string& name, const Bitmap& part, std::size_t gap, const std::vector<nlohmann::json>& patterns,
           int block = 7) {
    nlohmann::json list = nlohmann::json::array();
    for (const nlohmann::json& p : patterns) {
      nlohmann::json basis = nlohmann::json::array();
      // An empty `basis` array stays empty; only a missing or non-array one gets the default copy.
      if (p.contains("basis") && p["basis"].is_array())
        for (const auto& b : p["basis"]) basis.push_back({b.at("cx"), b.at("cy"), b.at("angle")});
      else
        basis.push_back({part.w / 2.0, part.h / 2.0, 0});  // a learned lattice: one unturned copy per cell
      list.push_back({{"v1", {p.at("v1").at("dx"), p.at("v1").at("dy")}},
                      {"v2", {p.at("v2").at("dx"), p.at("v2").at("dy")}},
                      {"basis", basis}});
    }
    lattices += list.size();
    cases.push_back({{"name", name}, {"w", part.w}, {"h", part.h}, {"r", gap}, {"mask", part.cells},
                     {"lattices", list}, {"block", block}});
  }

  OracleOutcome run(const std::string& folder_name) const {
    const char* source = std::getenv("BRENNHOLT_SOURCE_DIR");
    const auto script = std::filesystem::path(source ? source : ".") / "nesting/pattern/tests/angle_oracle.py";
    const auto folder = std::filesystem::path(::testing::TempDir()) / folder_name;
    std::filesystem::create_directories(folder);
    const auto cases_file = folder / "cases.json", report_file = folder / "report.txt";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // script reads it.
    std::ofstream(cases_file) << cases.dump();
    // Error output joins the report, so a Python traceback can be read there.
    const std::string command = "/usr/bin/python3 '" + script.string() + "' '" + cases_file.string() + "' > '" +
                                report_file.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream report_stream(report_file);
    OracleOutcome outcome;
    outcome.report.assign(std::istreambuf_iterator<char>(report_stream), std::istreambuf_iterator<char>());
    // WEXITSTATUS has a meaning only after a normal exit, hence the WIFEXITED test before it.
    outcome.skipped = WIFEXITED(status) && WEXITSTATUS(status) == 77;
    outcome.passed = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return outcome;
  }
};

}  // namespace brennholt::pattern::testing
