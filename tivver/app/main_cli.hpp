#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>

namespace CLI {
class App;
}

namespace tivver {

// The engine's command line, read once at start-up. Defaults live in the start-up, not here.
struct MainCli {
  std::string input;                         // instance, or solution for a warm start
  std::optional<std::uint64_t> global_time;  // seconds
  std::optional<std::uint64_t> exploration;  // seconds
  std::optional<std::uint64_t> compression;  // seconds
  bool early_termination = false;
  std::optional<std::uint64_t> rng_seed;
  std::optional<float> min_item_separation;  // finite and not negative
  std::optional<std::size_t> workers;        // never 0

  bool operator==(const MainCli&) const = default;
};

// The option values as the parser hands them over: text, checked by the options'
// validators during parsing and converted afterwards.
struct MainCliText {
  std::string input;
  std::string global_time;
  std::string exploration;
  std::string compression;
  std::string rng_seed;
  std::string min_item_separation;
  std::string workers;
};

// Adds the eight options, in help order, to `app`, bound to `text`.
void define_main_cli(CLI::App& app, MainCliText& text);

// The process ends here: with the help text (exit code 0) or with a refused command line
// (exit code 2), and what to print on standard output and standard error.
struct CliExit {
  int exit_code = 0;
  std::string out;
  std::string err;
};

inline constexpr int kUsageExitCode = 2;

// Reads the arguments after the program name.
std::variant<MainCli, CliExit> read_main_cli(std::span<const std::string> arguments);

// Reads the process's arguments; prints and ends the process on help or a refused command line.
MainCli parse_main_cli(int argc, char** argv);

}  // namespace tivver
