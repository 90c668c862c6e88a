#pragma once
// One irregular-nesting run: the request is checked, a private run folder gets the engine's
// input, the verified engine build starts there with its command line and stop channel, its
// output is collected, batch stops reach it, live runs get a watcher, and the run answers
// only with the one certified final drawing the engine left.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "records/run_and_file_records.hpp"
#include "engines/engine_file.hpp"
#include "engines/tivver_registry.hpp"
#include "platform/event_hub.hpp"

namespace brennholt::engines {

inline constexpr std::uint64_t kMaxTivverSeconds = 120;
inline constexpr std::uint32_t kMaxTivverWorkers = 32;
inline constexpr float kMaxItemSeparationMm = 1000.0F;
inline constexpr std::string_view kEngineVariant = "legacy-portable";
inline constexpr std::string_view kStdinControlVariable = "BRENNHOLT_STDIN_CONTROL";

struct NativeRunResult {
  bool ok = true;
  std::string run_id;
  std::string svg;
  std::uint64_t elapsed_ms = 0;
  std::optional<std::int32_t> exit_code;
  std::string stdout_text;
  std::string stderr_text;
  float min_item_separation = 0;
  std::string engine_variant;
  std::string cpu_profile;
};

// The answer's JSON object, keys in declaration order.
nlohmann::ordered_json to_json(const NativeRunResult& result);

struct TivverRunServices {
  TivverRegistry& registry;
  platform::EventHub& events;  // live drawings go to every page
  const EngineSetup& setup;
};

// The engine's checked command line and build, before anything is created on disk.
struct TivverLaunch {
  std::uint64_t seconds = 0;
  std::uint32_t workers = 0;
  float min_item_separation = 0;
  std::string build;  // the engine build that starts
};

// Steps that need no folder: clamping, the separation and seed checks, the engine choice.
// The engine choice is checked later in the run (after the folder exists) but is pure.
std::expected<TivverLaunch, std::string> clamp_tivver_request(const models::NativeRunRequest& request);
std::expected<void, std::string> check_engine_override(const std::optional<std::string>& engine_override,
                                                       const platform::CpuFeatures& cpu);
// -i, -t, -s, --workers, --min-item-separation with their values.
std::vector<std::string> tivver_arguments(const std::filesystem::path& input_file, const TivverLaunch& launch,
                                          const std::string& seed);

// A name the engine's final drawing can have: "final_<stem>.svg" (exact case, valid UTF-8)
// with "final_<stem>.json" among `siblings`.
bool is_certified_final_svg(const std::string& name, const std::vector<std::string>& siblings);
// The one certified drawing in the run's output folder, by name.
std::optional<std::string> find_certified_final_svg(const std::filesystem::path& run_folder);

std::expected<NativeRunResult, std::string> run_tivver_sidecar(const models::NativeRunRequest& request,
                                                               TivverRunServices& services);

}  // namespace brennholt::engines
