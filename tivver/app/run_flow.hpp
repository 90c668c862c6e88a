#pragma once

#include "tivver/app/build_profile.hpp"
#include "tivver/app/main_cli.hpp"
#include "tivver/io/ext_instance.hpp"
#include "tivver/io/ext_solution.hpp"
#include "tivver/io/import_instance.hpp"
#include "tivver/optimizer/engine_config.hpp"
#include "tivver/util/error.hpp"
#include "tivver/util/rng.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace tivver {

// The input document: an instance, with a solution to start from when it was an output.
struct InputDocument {
  ExtSPInstance instance;
  std::optional<ExtSPSolution> warm_start;
};

// The whole input file as text; fails when it cannot be read or is not UTF-8.
std::expected<std::string, Error> read_input_text(const std::string& path);

// An output document gives a warm start; otherwise the text must be a plain instance, and
// the error is that of the plain-instance reading.
std::expected<InputDocument, Error> read_input_document(std::string_view text);

// The import's settings from the configuration: items grow by half the minimum separation.
ImportSettings import_settings(const EngineConfig& config);

// The run after the start-up: reads and imports the input, optimises the layout, and writes
// the final drawing and the final solution file below "output".
std::expected<void, Error> run_flow(const EngineConfig& config, const MainCli& cli,
                                    Xoshiro256PlusPlus& rng, const BuildProfile& build);

}  // namespace tivver
