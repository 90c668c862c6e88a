/*
 * Takes one engine run from request to finished drawing. run_tivver_sidecar strings the other
 * functions together: it resolves the batch state, clamps the request, writes the input into a new
 * private folder, starts the verified build there and blocks until the engine ends. Stops reach a
 * run through the shared TivverBatchState and the registry's process table, both of which must
 * know the child before its output is read. At the end the watcher is joined, the table entries
 * are erased and the output folder is searched for the drawing, in that order. Failures come back
 * as text in std::unexpected.
 */
#include "engines/tivver_run.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include "engines/engine_output.hpp"
#include "engines/live_watcher.hpp"
#include "engines/tivver_batches.hpp"
#include "platform/private_folder.hpp"

namespace brennholt::engines {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kFinalBuild = "tivver_legacy_match";
constexpr std::string_view kLiveBuild = "tivver_legacy_live_match";
constexpr std::string_view kInputFile = "input.json";

std::string system_text(int error) { return std::error_code(error, std::generic_category()).message(); }

// A fixed ASCII set: the answer does not depend on the locale, and a negative char from a UTF-8
// byte is simply unequal, where std::isspace would need a cast.
bool is_white_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The result points into the caller's text and must not outlive it. Text of white space alone
// gives an empty view.
std::string_view trim(std::string_view text) {
  while (!text.empty() && is_white_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_white_space(text.back())) text.remove_suffix(1);
  return text;
}

// Bytes outside A to Z stay as they are, so multi-byte UTF-8 characters survive.
std::string lower_ascii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

// The value in plain decimal notation, never with an exponent ("1000.01", "inf").
std::string plain_decimal(float value) {
  // 64 characters hold any float in this form: the largest has 39 digits before the point, and the
  // smallest fractions stay under 50 characters.
  std::array<char, 64> text{};
  const auto end = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed).ptr;
  return std::string(text.data(), end);
}

// Rounds to a fixed four places: 0.1f gives "0.1000" and 1000 gives "1000.0000".
std::string four_decimals(float value) {
  std::array<char, 64> text{};
  const auto end =
      std::to_chars(text.data(), text.data() + text.size(), static_cast<double>(value), std::chars_format::fixed, 4)
          .ptr;
  return std::string(text.data(), end);
}

// The float's shortest decimal form as a double, so that 0.1f is answered as 0.1.
double shortest_value(float value) {
  std::array<char, 64> text{};
  const auto end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
  double parsed = 0;
  // Parsing the short text is what drops the float's noise: a plain cast would widen 0.1f to
  // 0.10000000149011612.
  std::from_chars(text.data(), end, parsed);
  return parsed;
}

std::string next_run_id(TivverRegistry& registry) {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  // A system clock set before the epoch counts as 0, which keeps a minus sign out of the id.
  const auto ms = std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count());
  // The counter separates runs that start in the same millisecond: at 5 ms, with the counter at 0
  // and then 1, the ids are run_5_0 and run_5_1.
  return "run_" + std::to_string(ms) + "_" + std::to_string(registry.run_seq.fetch_add(1));
}

std::expected<void, std::string> write_input_file(const fs::path& folder, const nlohmann::json& input) {
  std::string text;
  try {
    // dump throws when a string in the input is not valid UTF-8; the catch turns that into an
    // ordinary error before any file exists.
    text = input.dump(2);
  } catch (const std::exception& error) {
    return std::unexpected(std::string("cannot serialize Tivver input: ") + error.what());
  }
  const auto path = folder / kInputFile;
  // O_EXCL refuses a name that already exists, O_NOFOLLOW a symbolic link in its place, and
  // O_CLOEXEC keeps the descriptor from being inherited by an engine that another thread starts
  // meanwhile.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected("cannot write input.json: " + system_text(errno));
  std::string_view rest = text;
  while (!rest.empty()) {
    const ssize_t written = ::write(fd, rest.data(), rest.size());
    if (written < 0) {
      // A signal interrupted the call before a byte was written, so the same rest is tried again.
      if (errno == EINTR) continue;
      // Saved first because close may overwrite errno.
      const int error = errno;
      ::close(fd);
      return std::unexpected("cannot write input.json: " + system_text(error));
    }
    // write may take only part of the text; the loop goes on with what is left.
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
  // Some file systems report a failed write only at close, so this result counts too.
  if (::close(fd) != 0) return std::unexpected("cannot write input.json: " + system_text(errno));
  return {};
}

// An engine the run cannot keep track of is not left running: it is killed and reaped.
void kill_and_reap(platform::ChildProcess& child) {
  (void)child.kill();
  (void)child.wait();
}

}  // namespace

nlohmann::ordered_json to_json(const NativeRunResult& result) {
  nlohmann::ordered_json json;
  json["ok"] = result.ok;
  json["runId"] = result.run_id;
  json["svg"] = result.svg;
  json["elapsedMs"] = result.elapsed_ms;
  // The key is present in every answer: without an exit code its value is null.
  json["exitCode"] = result.exit_code ? nlohmann::ordered_json(*result.exit_code) : nlohmann::ordered_json(nullptr);
  json["stdout"] = result.stdout_text;
  json["stderr"] = result.stderr_text;
  json["minItemSeparation"] = shortest_value(result.min_item_separation);
  json["engineVariant"] = result.engine_variant;
  json["cpuProfile"] = result.cpu_profile;
  return json;
}

// Out-of-range time and worker counts are pulled into range without an error (0 seconds becomes 1,
// 500 becomes 120), while a bad separation or a blank seed is refused.
std::expected<TivverLaunch, std::string> clamp_tivver_request(const models::NativeRunRequest& request) {
  TivverLaunch launch;
  launch.seconds = std::clamp<std::uint64_t>(request.time_limit, 1, kMaxTivverSeconds);
  launch.workers = std::clamp<std::uint32_t>(request.workers, 1, kMaxTivverWorkers);
  const float separation = request.min_item_separation.value_or(0.0F);
  // NaN compares false with both bounds, so it needs the isfinite test. -0 passes here, as it is
  // not less than 0.
  if (!std::isfinite(separation) || separation < 0.0F || separation > kMaxItemSeparationMm)
    return std::unexpected("invalid minItemSeparation=" + plain_decimal(separation) + "; expected 0..1000 mm");
  // Without this, four_decimals would put "-0.0000" on the engine's command line.
  launch.min_item_separation = separation + 0.0F;  // -0 becomes 0
  // The trimmed seed serves this test only; the engine gets the seed as it was sent, outer spaces
  // included.
  if (trim(request.seed).empty()) return std::unexpected(std::string("seed is empty"));
  launch.build = std::string(request.live.value_or(false) ? kLiveBuild : kFinalBuild);
  return launch;
}

// Answers only whether the override is acceptable; the build itself was already chosen from the
// live flag in clamp_tivver_request.
std::expected<void, std::string> check_engine_override(const std::optional<std::string>& engine_override,
                                                       const platform::CpuFeatures& cpu) {
  // A missing override counts as "auto", and one of white space alone becomes empty and is
  // accepted as well. lower_ascii copies the text before the temporary behind the trimmed view
  // ends.
  const std::string value = lower_ascii(trim(engine_override.value_or("auto")));
  if (value.empty() || value == "auto" || value == "legacy" || value == "legacy-portable") return {};
  if (value == "modern") {
    if (cpu_supports_modern_tivver(cpu)) return {};
    return std::unexpected("MODERN Tivver override is not supported by this CPU \u00b7 " + describe_cpu_profile(cpu));
  }
  return std::unexpected("invalid Tivver engineOverride='" + value + "'; expected auto, modern or legacy");
}

// Each flag and each value is an element of its own, so a seed with spaces needs no quoting.
std::vector<std::string> tivver_arguments(const fs::path& input_file, const TivverLaunch& launch,
                                          const std::string& seed) {
  return {"-i",
          input_file.string(),
          "-t",
          std::to_string(launch.seconds),
          "-s",
          seed,
          "--workers",
          std::to_string(launch.workers),
          "--min-item-separation",
          four_decimals(launch.min_item_separation)};
}

bool is_certified_final_svg(const std::string& name, const std::vector<std::string>& siblings) {
  constexpr std::string_view kPrefix = "final_", kSuffix = ".svg";
  if (name.size() <= 5 || !is_valid_utf8(name) || !name.starts_with(kPrefix) || !name.ends_with(kSuffix)) return false;
  // "final_ab.svg" needs "final_ab.json" beside it.
  const std::string json_sibling = name.substr(0, name.size() - kSuffix.size()) + ".json";
  return std::find(siblings.begin(), siblings.end(), json_sibling) != siblings.end();
}

std::optional<std::string> find_certified_final_svg(const fs::path& run_folder) {
  const auto names = platform::regular_file_names(run_folder / "output");
  std::optional<std::string> found;
  int count = 0;
  for (const auto& name : names) {
    if (!is_certified_final_svg(name, names)) continue;
    found = name;
    ++count;
  }
  // Two candidates are as bad as none: nothing here says which of them is the result.
  if (count != 1) return std::nullopt;
  return found;
}

std::expected<NativeRunResult, std::string> run_tivver_sidecar(const models::NativeRunRequest& request,
                                                               TivverRunServices& services) {
  TivverRegistry& registry = services.registry;
  std::shared_ptr<TivverBatchState> state;
  if (request.batch_id) {
    auto live = lookup_tivver_batch(registry, *request.batch_id);
    if (!live) return std::unexpected(live.error());
    state = *live;
  } else {
    // A run outside a batch gets a state of its own, so the checks below need no separate case.
    state = std::make_shared<TivverBatchState>();
  }
  // A batch stopped before this point costs neither a folder nor a process.
  if (state->load() != TivverStop::running) return std::unexpected(std::string("Tivver stopped before launch"));
  auto launch = clamp_tivver_request(request);
  if (!launch) return std::unexpected(launch.error());

  const std::string run_id = next_run_id(registry);
  auto made = platform::make_private_folder(services.setup.temp_folder, "velmora_desktop-" + run_id + "-");
  if (!made) return std::unexpected("cannot create run folder: " + made.error());
  const fs::path folder = *made;
  if (auto written = write_input_file(folder, request.input); !written) return std::unexpected(written.error());
  const auto arguments = tivver_arguments(folder / kInputFile, *launch, request.seed);
  if (auto allowed = check_engine_override(request.engine_override, services.setup.cpu); !allowed)
    return std::unexpected(allowed.error());
  const std::string cpu_profile = describe_cpu_profile(services.setup.cpu);

  std::shared_ptr<platform::ChildProcess> child;
  Clock::time_point started;
  {
    // The block keeps the verified engine alive until start has returned, since the command
    // carries its descriptor, and lets go of it before the long wait.
    auto engine = verify_sidecar_integrity(services.setup.files, launch->build);
    if (!engine) return std::unexpected(engine.error());
    platform::ChildCommand command;
    command.program = engine->path();
    command.program_descriptor = engine->descriptor();
    command.name = launch->build;
    command.arguments = arguments;
    command.environment = {{std::string(kStdinControlVariable), "1"}};
    command.working_folder = folder;
    // Taken before the start, so elapsedMs includes launching; the steady clock is not moved by
    // changes to the system time.
    started = Clock::now();
    auto spawned = platform::ChildProcess::start(command);
    if (!spawned) return std::unexpected("failed to start Native Tivver: " + spawned.error());
    child = *spawned;
  }

  // The state is read under the process lock: a stop raises it before it takes that lock,
  // so a stop that came while the engine was starting is applied here.
  {
    std::optional<std::string> failure;
    if (auto table = registry.processes.lock()) {
      switch (state->load()) {
        case TivverStop::graceful:
          // The stop line goes out first, then the run is registered all the same, so that a later
          // hard stop can still find the child.
          if (auto written = child->write_stdin(kSoftStopLine); !written) {
            failure = "Tivver stop pipe: " + written.error();
            break;
          }
          (*table)->insert_or_assign(run_id, TivverRunEntry{request.batch_id, child, state});
          break;
        case TivverStop::hard:
          // Not registered: the run collects its end and fails without certification.
          (void)child->kill();
          break;
        case TivverStop::running:
          (*table)->insert_or_assign(run_id, TivverRunEntry{request.batch_id, child, state});
          break;
      }
    } else {
      failure = "native process state poisoned";
    }
    // Dealt with once the table lock is released, so waiting for the child does not hold up other
    // runs.
    if (failure) {
      kill_and_reap(*child);
      return std::unexpected(*failure);
    }
  }

  LiveWatcherStop watcher_stop;
  std::thread watcher;
  if (request.live.value_or(false)) {
    watcher_stop = std::make_shared<std::atomic<bool>>(false);
    bool registered = false;
    if (auto table = registry.watchers.lock()) {
      (*table)->insert_or_assign(run_id, watcher_stop);
      registered = true;
    }
    if (!registered) {
      kill_and_reap(*child);
      // The entry was made above, and an early return must not leave a dead child in the table.
      if (auto table = registry.processes.lock()) (*table)->erase(run_id);
      return std::unexpected(std::string("native watcher state poisoned"));
    }
    try {
      watcher = std::thread(watch_tivver_live_svg,
                            LiveWatcherInputs{services.events, folder, run_id, request.batch_id, watcher_stop});
    } catch (const std::system_error&) {
      // Without a thread the run goes on without live drawings.
    }
  }

  OutputTail out, err;
  // Output is read before wait is called: an engine facing a full pipe would block and never exit.
  child->read_lines(
      [&](platform::ChildProcess::Stream stream, std::string_view line) {
        OutputTail& buffer = stream == platform::ChildProcess::Stream::out ? out : err;
        buffer.append(line);
        buffer.append("\n");
      },
      [&](const std::string& error) {
        err.append(error);
        err.append("\n");
      });
  const auto ended = child->wait();

  if (watcher_stop) {
    watcher_stop->store(true);
    if (auto table = registry.watchers.lock()) (*table)->erase(run_id);
    // Not joinable when the thread could not start. A running one must be joined here, because
    // destroying a joinable std::thread terminates the program and the folder it was given is
    // removed below.
    if (watcher.joinable()) watcher.join();
  }
  if (auto table = registry.processes.lock()) (*table)->erase(run_id);
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);

  NativeRunResult result;
  result.run_id = run_id;
  result.elapsed_ms = static_cast<std::uint64_t>(elapsed.count());
  // Stays empty when waiting failed, which rules out certification below.
  if (ended) result.exit_code = ended->code;
  result.ok = !result.exit_code || *result.exit_code == 0;
  result.stdout_text = decode_utf8_lossy(out.bytes());
  result.stderr_text = decode_utf8_lossy(err.bytes());
  result.min_item_separation = launch->min_item_separation;
  result.engine_variant = std::string(kEngineVariant);
  result.cpu_profile = cpu_profile;

  std::optional<std::string> certified;
  // The state is read again: a hard stop during the run discards even a finished drawing, while a
  // graceful stop still lets one count. An empty exit code is not equal to 0.
  if (state->load() != TivverStop::hard && result.exit_code == 0) certified = find_certified_final_svg(folder);
  if (!certified) {
    (void)platform::remove_folder_tree(folder);
    if (ended && ended->illegal_instruction())
      return std::unexpected("Native Tivver CPU instruction crash (0xC000001D / ILLEGAL INSTRUCTION) \u00b7 engine=" +
                             result.engine_variant + " \u00b7 " + cpu_profile);
    // Exit code 3 reads "Some(3)", a missing one "None".
    const std::string exit_text = result.exit_code ? "Some(" + std::to_string(*result.exit_code) + ")" : "None";
    return std::unexpected("Native Tivver finished without a certified final SVG. engine=" + result.engine_variant +
                           " \u00b7 " + cpu_profile + " \u00b7 exit=" + exit_text +
                           ". stderr=" + std::string(trim(result.stderr_text)));
  }
  auto svg = platform::read_file_below(folder, fs::path("output") / *certified);
  if (!svg) return std::unexpected("cannot read Native Tivver SVG: " + svg.error().message);
  // The drawing becomes a JSON string in to_json, and those must be valid UTF-8.
  if (!is_valid_utf8(*svg)) return std::unexpected(std::string("cannot read Native Tivver SVG: stream did not contain valid UTF-8"));
  result.svg = std::move(*svg);
  (void)platform::remove_folder_tree(folder);
  return result;
}

}  // namespace brennholt::engines
