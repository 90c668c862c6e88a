/*
 * Takes one engine run from process start to exit code: output folder and log first, then the
 * command line, the phase times, the overrides, the seed and the run flow. A single EngineConfig
 * starts from the defaults and is changed in place, so later steps read what earlier ones set.
 * Failures handed back as Error values become a report on standard error and exit code 1, while
 * exceptions are caught only in the outermost function.
 */
#include "tivver/app/start_up.hpp"

#include "tivver/app/phase_times.hpp"
#include "tivver/app/run_flow.hpp"
#include "tivver/io/output_files.hpp"
#include "tivver/util/fatal_error.hpp"
#include "tivver/util/logger.hpp"
#include "tivver/util/rng.hpp"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace tivver {
namespace {

// Writes to standard error and not through the logger, so it also serves failures that come before
// the log is set up.
int fail(const Error& error) {
  std::fputs(error_report(error).c_str(), stderr);
  return 1;
}

int run(int argc, char** argv, const BuildProfile& build) {
  silence_logging_until_init();
  // A reader of standard output that goes away (the desktop program closing) must not end
  // the run: failed writes are reported and the run goes on to write its files.
  std::signal(SIGPIPE, SIG_IGN);
  EngineConfig config = kDefaultEngineConfig;

  std::error_code error;
  // A folder left by an earlier run is no error, so runs can share a working directory; a plain
  // file of that name is one.
  std::filesystem::create_directories(kOutputFolder, error);
  if (error) return fail(Error{error.message(), {}});
  const std::string log_path = fmt::format(kLogFileTemplate, kOutputFolder);
  // Each run's log starts afresh; a log that cannot be removed is appended to instead. Only a
  // file is removed: a folder in its place makes the log set-up fail.
  unlink(log_path.c_str());
  if (auto logger = init_logger(LogLevel::info, log_path); !logger) return fail(logger.error());

  // Read after the log is set up, so a refused command line still leaves a log with its first
  // line. This function returns only 0 or 1, so the exit code 2 of a refusal does not come from
  // here.
  const MainCli cli = parse_main_cli(argc, argv);

  // A global time is split between the phases: 30 seconds give 24 to exploration and 6 to
  // compression.
  const auto times = fix_phase_times(cli, build.time_arithmetic);
  if (!times) return fail(times.error());
  if (!times->time_limit_given) spdlog::warn("[MAIN] no time limit specified");
  config.exploration.time_limit = times->exploration;
  config.compression.time_limit = times->compression;

  apply_cli_overrides(config, cli);
  spdlog::info("[MAIN] configured to explore for {}s and compress for {}s",
               config.exploration.time_limit.seconds, config.compression.time_limit.seconds);

  // Must follow the overrides, because a seed from the command line reaches choose_seed only
  // through the config.
  auto rng = Xoshiro256PlusPlus::from_seed(choose_seed(config));
  spdlog::info("[MAIN] system time: {}", rfc3339_utc(std::chrono::system_clock::now()));

  if (auto done = run_flow(config, cli, rng, build); !done) return fail(done.error());
  return 0;
}

}  // namespace

void apply_cli_overrides(EngineConfig& config, const MainCli& cli) {
  if (cli.early_termination) {
    config.exploration.max_consecutive_failed_attempts = kEarlyTerminationFailedAttempts;
    config.compression.shrink_decay = kEarlyTerminationShrinkDecay;
    spdlog::warn("[MAIN] early termination enabled!");
  }
  if (cli.rng_seed) {
    config.rng_seed = cli.rng_seed;
    spdlog::warn("[MAIN] overriding RNG seed: {}", *cli.rng_seed);
  }
  // Presence decides, not the value: a separation of 0 is an override too.
  if (cli.min_item_separation) {
    config.min_item_separation = cli.min_item_separation;
    spdlog::warn("[MAIN] overriding minimum item separation: {}", *cli.min_item_separation);
  }
  if (cli.workers) {
    // Each phase has separator settings of its own, so the count is written to both.
    config.exploration.separator.n_workers = *cli.workers;
    config.compression.separator.n_workers = *cli.workers;
    spdlog::warn("[MAIN] overriding separator worker count: {}", *cli.workers);
  }
}

std::uint64_t choose_seed(const EngineConfig& config) {
  if (config.rng_seed) {
    spdlog::info("[MAIN] using seed: {}", *config.rng_seed);
    return *config.rng_seed;
  }
  // The drawn number is logged so that the run can be repeated by giving it as the seed.
  const std::uint64_t seed = fresh_seed();
  spdlog::warn("[MAIN] no seed provided, using: {}", seed);
  return seed;
}

int engine_main(int argc, char** argv, const BuildProfile& build) {
  try {
    return run(argc, argv, build);
  } catch (const std::exception& exception) {
    // No return follows, so this handler relies on fatal_error not coming back.
    fatal_error(exception.what());
  }
}

}  // namespace tivver
