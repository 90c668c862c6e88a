/*
 * Turns the program's arguments into a `MainCli`, or into the text and exit code with which the
 * process ends. CLI11 stores each value as plain text and runs the validators here on it; only
 * after the whole line has been accepted are the texts converted, by the same parse functions the
 * validators used. Reading is kept apart from ending the process: `read_main_cli` only returns its
 * outcome, and `parse_main_cli` prints it and exits.
 */
#include "tivver/app/main_cli.hpp"

#include "tivver/app/number_text.hpp"
#include "tivver/util/utf8.hpp"

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace tivver {
namespace {

constexpr char kUsageLine[] = "Usage: tivver [OPTIONS]";

// CLI11 takes an empty string from a validator as acceptance and any other string as the error
// message.
std::string check_u64(const std::string& text) {
  return parse_u64_text(text) ? "" : "'" + text + "' is not an unsigned 64-bit decimal integer";
}

std::string check_positive_count(const std::string& text) {
  return parse_positive_count(text) ? "" : "'" + text + "' is not a positive whole number";
}

// A negative separation would shrink the shapes and let parts overlap on the sheet, and an
// infinite or NaN one breaks every distance test, so both are refused with the other
// command-line errors.
std::string check_separation(const std::string& text) {
  // The "inf" and "nan" forms parse as numbers, so they get past the first test and are refused by
  // the finiteness test. Text beyond the float range, such as 1e60, already fails to parse and
  // gets the first message.
  const auto value = parse_f32_text(text);
  if (!value) return "'" + text + "' is not a decimal number";
  if (!std::isfinite(*value) || *value < 0.0f) {
    return "'" + text + "' is not a finite distance of 0 or more";
  }
  return "";
}

std::string check_utf8(const std::string& text) {
  return is_valid_utf8(text) ? "" : "the value is not valid UTF-8";
}

// Shared by the parser's own errors and the checks made after parsing, so every refusal has the
// same layout, goes to standard error and leaves standard output empty.
CliExit refused(const std::string& message) {
  return CliExit{
      kUsageExitCode, "",
      "error: " + message + "\n\n" + kUsageLine + "\n\nFor more information, run with --help.\n"};
}

}  // namespace

// The options keep references to the fields of `text`, so `text` must outlive every parse made
// with `app`.
void define_main_cli(CLI::App& app, MainCliText& text) {
  // Giving an option twice is an error; without this policy a repeated value could be settled
  // without telling the user.
  const auto once = CLI::MultiOptionPolicy::Throw;
  app.add_option("-i,--input", text.input,
                 "Path to the input JSON file, or a solution JSON file for warm starting")
      ->type_name("INPUT")
      ->required()
      ->multi_option_policy(once)
      ->check(check_utf8);
  auto* global_time =
      app.add_option("-t,--global-time", text.global_time, "Set a global time limit (in seconds)")
          ->type_name("GLOBAL_TIME")
          ->multi_option_policy(once)
          ->check(check_u64);
  auto* exploration = app.add_option("-e,--exploration", text.exploration,
                                     "Set the exploration phase time limit (in seconds)")
                          ->type_name("EXPLORATION")
                          ->multi_option_policy(once)
                          ->check(check_u64);
  auto* compression = app.add_option("-c,--compression", text.compression,
                                     "Set the compression phase time limit (in seconds)")
                          ->type_name("COMPRESSION")
                          ->multi_option_policy(once)
                          ->check(check_u64);
  // The flag has no bound variable; its presence is read from its count after parsing. Disabling
  // the override refuses forms such as --early-termination=false, which would otherwise give the
  // flag a value.
  app.add_flag("-x,--early-termination")
      ->description("Enable early termination of the optimization process")
      ->multi_option_policy(once)
      ->disable_flag_override();
  app.add_option("-s,--rng-seed", text.rng_seed, "Fixed seed for the random number generator")
      ->type_name("RNG_SEED")
      ->multi_option_policy(once)
      ->check(check_u64);
  app.add_option("--min-item-separation", text.min_item_separation,
                 "Minimum distance between items and other hazards")
      ->type_name("MIN_ITEM_SEPARATION")
      ->multi_option_policy(once)
      ->check(check_separation);
  app.add_option("--workers", text.workers, "Number of worker threads used by the separator")
      ->type_name("WORKERS")
      ->multi_option_policy(once)
      ->check(check_positive_count);
  // An exclusion works in both directions in CLI11 but a need only in one, hence one call for each
  // excluded pair and two for the needs. What remains is the global time alone, both phase times,
  // or none of the three: "-t 60 -e 10" and "-e 10" are both refused.
  global_time->excludes(exploration);
  global_time->excludes(compression);
  exploration->needs(compression);
  compression->needs(exploration);
}

std::variant<MainCli, CliExit> read_main_cli(std::span<const std::string> arguments) {
  CLI::App app{"", "tivver"};
  app.set_help_flag();  // re-added last, so that help lists it after the eight options
  MainCliText text;
  define_main_cli(app, text);
  app.set_help_flag("-h,--help", "Print this help and exit");

  // CLI11 takes the arguments in reverse order.
  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
  // `CallForHelp` derives from `ParseError`, so it must be caught first; in the other order a
  // request for help would be reported as a refused command line with exit code 2.
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    return CliExit{0, app.help(), ""};
  } catch (const CLI::ParseError& error) {
    return refused(error.what());
  }

  // The count separates an option that was not given from one that was, which the text alone
  // cannot do, since an absent option leaves its string empty. Absent options stay `nullopt`, so
  // later code can tell them from an explicit 0.
  const auto count = [&app](const char* name) { return app.get_option(name)->count() > 0; };
  MainCli cli;
  if (!count("--input")) return refused("the following required argument was not provided: input");
  cli.input = text.input;
  // The validators have accepted every given value, so the conversions succeed.
  if (count("--global-time")) cli.global_time = parse_u64_text(text.global_time);
  if (count("--exploration")) cli.exploration = parse_u64_text(text.exploration);
  if (count("--compression")) cli.compression = parse_u64_text(text.compression);
  cli.early_termination = count("--early-termination");
  if (count("--rng-seed")) cli.rng_seed = parse_u64_text(text.rng_seed);
  if (count("--min-item-separation")) {
    cli.min_item_separation = parse_f32_text(text.min_item_separation);
  }
  if (count("--workers")) cli.workers = parse_positive_count(text.workers);
  return cli;
}

MainCli parse_main_cli(int argc, char** argv) {
  // With an argc of 0 there is no program name to skip, and the range is empty instead of running
  // backwards.
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  auto result = read_main_cli(arguments);
  if (auto* cli = std::get_if<MainCli>(&result)) return std::move(*cli);
  const auto& exit = std::get<CliExit>(result);
  std::fputs(exit.out.c_str(), stdout);
  std::fputs(exit.err.c_str(), stderr);
  std::fflush(stdout);
  // `std::exit` does not unwind the stack, so destructors of local objects here and in the callers
  // do not run.
  std::exit(exit.exit_code);
}

}  // namespace tivver
