#pragma once

#include "tivver/app/build_profile.hpp"
#include "tivver/app/main_cli.hpp"
#include "tivver/optimizer/engine_config.hpp"

#include <cstdint>

namespace tivver {

// The whole life of one engine run, from the output folder and the log to the run flow;
// returns the process's exit code.
int engine_main(int argc, char** argv, const BuildProfile& build);

// Applies early termination, the seed, the item separation and the worker count from the
// command line, in that order, logging each override.
void apply_cli_overrides(EngineConfig& config, const MainCli& cli);

// The configured seed, or a fresh one from the operating system; logs which.
std::uint64_t choose_seed(const EngineConfig& config);

}  // namespace tivver
