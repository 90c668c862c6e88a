/*
 * Maps a command name to a row of data: the argument keys it takes, where it runs and the function
 * that does it. The path is find_command for the row, read_declared_keys for the arguments, then
 * the row's body, called with that same row because run_engine and others read their name, shape
 * and label from it. The key check keeps nothing it reads, so bodies read their arguments again.
 * Engine commands share the one body run_engine and differ only in their row.
 */
#include "app/command_table.hpp"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "records/record_reader.hpp"
#include "records/run_and_file_records.hpp"
#include "app/bindings/corel_commands.hpp"
#include "app/bindings/exchange_commands.hpp"
#include "app/bindings/neon_commands.hpp"
#include "app/user_files.hpp"
#include "app/web_links.hpp"
#include "engines/tivver_batches.hpp"
#include "engines/tivver_run.hpp"
#include "exchange/svg_save.hpp"

namespace brennholt::app {
namespace {

using K = ArgKind;
// Rows hold spans over these arrays, so the arrays must live as long as the table, as they do at
// namespace scope. The empty one spells out its type because it has no element to deduce it from.
constexpr std::array<ArgKey, 0> kNoKeys{};
constexpr std::array kUrl{ArgKey{"url", K::text}};
constexpr std::array kLanguage{ArgKey{"language", K::text}};
constexpr std::array kState{ArgKey{"state", K::json_value}};
constexpr std::array kJobId{ArgKey{"jobId", K::text}};
constexpr std::array kBatchId{ArgKey{"batchId", K::text}};
// batchId comes before force, the same order in which run_request_tivver_stop reads them, so a
// call with neither key is answered about batchId.
constexpr std::array kBatchStop{ArgKey{"batchId", K::text}, ArgKey{"force", K::boolean}};
// Engine rows of the two job shapes take this pair, since run_job needs an id to register the job
// under; the flagged shapes need only kRequest.
constexpr std::array kJobRequest{ArgKey{"jobId", K::text}, ArgKey{"request", K::record}};
constexpr std::array kRequest{ArgKey{"request", K::record}};
constexpr std::array kId{ArgKey{"id", K::text}};
constexpr std::array kIds{ArgKey{"ids", K::text_list}};

CommandAnswer run_open_url(const CommandSpec&, const CommandArgs& args, AppServices& app) {
  return open_brennholt_url(args, app.open_url);
}
// The unused parameters stay because the table stores plain CommandBody function pointers, which
// need exactly this parameter list.
CommandAnswer run_language_get(const CommandSpec&, const CommandArgs&, AppServices&) { return ui_language_get(); }
CommandAnswer run_language_set(const CommandSpec&, const CommandArgs& args, AppServices&) {
  return ui_language_set(args);
}
CommandAnswer run_settings_load(const CommandSpec&, const CommandArgs&, AppServices&) { return ui_settings_load(); }
CommandAnswer run_settings_save(const CommandSpec&, const CommandArgs& args, AppServices&) {
  return ui_settings_save(args);
}
CommandAnswer run_session_load(const CommandSpec&, const CommandArgs&, AppServices&) {
  return source_session_load();
}
CommandAnswer run_session_save(const CommandSpec&, const CommandArgs& args, AppServices&) {
  return source_session_save(args);
}
// The engine is looked up in app.engines by spec.name, so the row and the registration must use
// the same text, as both do for `native_tube_pack`. On a mismatch the command still checks its
// arguments, then answers that it is not available yet in this build.
CommandAnswer run_engine(const CommandSpec& spec, const CommandArgs& args, AppServices& app) {
  return run_engine_command({spec.name, spec.shape, spec.worker_label}, args, app);
}
// Works by job id through app.jobs, so it is for the job and rectangle_job shapes; flagged engine
// runs are not entered in that registry.
CommandAnswer run_job_stop(const CommandSpec&, const CommandArgs& args, AppServices& app) {
  return native_fullnest_stop(args, app);
}
// Needs no id: the pattern family shares one running flag, so there is at most one run for this
// stop to reach.
CommandAnswer run_pattern_stop(const CommandSpec&, const CommandArgs&, AppServices& app) {
  return native_pattern_stop(app);
}
// Irregular-nesting batches and stops, answered at once on the command loop.
CommandAnswer run_stop_all_tivver(const CommandSpec&, const CommandArgs&, AppServices& app) {
  // Serves two rows, `stop_native_tivver` and `hard_reset_native`, so a change here changes both
  // commands.
  auto stopped = engines::stop_all_tivver_runs(app.native_state.tivver);
  if (!stopped) return std::unexpected(stopped.error());
  return std::to_string(*stopped);
}
CommandAnswer run_begin_tivver_batch(const CommandSpec&, const CommandArgs& args, AppServices& app) {
  auto batch_id = args.text("batchId");
  if (!batch_id) return std::unexpected(batch_id.error());
  if (auto begun = engines::begin_native_tivver_batch(app.native_state.tivver, *batch_id); !begun)
    return std::unexpected(begun.error());
  // The JSON text for no value. An answer has to be JSON even where there is nothing to report,
  // and an empty string would not be.
  return "null";
}
CommandAnswer run_end_tivver_batch(const CommandSpec&, const CommandArgs& args, AppServices& app) {
  auto batch_id = args.text("batchId");
  if (!batch_id) return std::unexpected(batch_id.error());
  if (auto ended = engines::end_native_tivver_batch(app.native_state.tivver, *batch_id); !ended)
    return std::unexpected(ended.error());
  return "null";
}
CommandAnswer run_request_tivver_stop(const CommandSpec&, const CommandArgs& args, AppServices& app) {
  auto batch_id = args.text("batchId");
  if (!batch_id) return std::unexpected(batch_id.error());
  // Must be a real boolean: `"true"` or 1 is rejected, not converted.
  auto force = args.boolean("force");
  if (!force) return std::unexpected(force.error());
  auto handled = engines::request_native_tivver_stop(app.native_state.tivver, *batch_id, *force);
  if (!handled) return std::unexpected(handled.error());
  // std::to_string writes numbers only: a bool here would reach the page as 1 or 0, not as true or
  // false.
  return std::to_string(*handled);
}
// One irregular-nesting run; it waits for its engine in its own task.
CommandAnswer run_tivver(const CommandSpec& spec, const CommandArgs& args, AppServices& app) {
  // A view into args, which stays alive for the whole call, so the request text is neither copied
  // nor turned into a JSON tree at this step.
  auto raw = args.raw("request");
  if (!raw) return std::unexpected(raw.error());
  auto request = models::read_argument<models::NativeRunRequest>(spec.name, "request", *raw);
  if (!request) return std::unexpected(request.error());
  // The run gets the same tivver state that the batch and stop commands act on, which is how those
  // commands, answered on the command loop, share state with a run in its own task.
  engines::TivverRunServices services{app.native_state.tivver, app.events, app.engine_setup};
  auto result = engines::run_tivver_sidecar(*request, services);
  if (!result) return std::unexpected(result.error());
  return engines::to_json(*result).dump();
}
// The dialog and the write (or the hand-over to the page) run in this task; a blocked dialog
// holds nothing else.
CommandAnswer run_save_svg(const CommandSpec& spec, const CommandArgs& args, AppServices& app) {
  auto raw = args.raw("request");
  if (!raw) return std::unexpected(raw.error());
  auto request = models::read_argument<models::SaveSvgRequest>(spec.name, "request", *raw);
  if (!request) return std::unexpected(request.error());
  // Ties the saver to this call's reply channel, so the channel must have been set with
  // answer_through before this body runs; a default one answers nobody.
  auto saved = exchange::save_svg(*request, platform::save_file_for_call(app.save_file, args.reply()));
  if (!saved) return std::unexpected(saved.error());
  return exchange::save_result_json(*saved);
}
// The add-in can be installed from every build; the installer panel asks before it shows.
CommandAnswer run_toolbar_available(const CommandSpec&, const CommandArgs&, AppServices&) { return "true"; }

// The choice decides who waits: an M body holds up the calls queued behind it until it returns,
// while T and W bodies run in a task. The run_engine rows are all W, as run_engine blocks until
// its worker has answered.
constexpr auto M = RunsOn::main_thread;
constexpr auto T = RunsOn::task;
constexpr auto W = RunsOn::blocking_worker;

// In a run_engine row the shape has to fit the keys: job and rectangle_job need kJobRequest, since
// run_job reads jobId, while the pattern, container and tube shapes need only kRequest. Those
// three allow one run per family, so a second pattern command is refused while one is running.
// Labels end in a colon and a space because the failure text is joined straight on, as in `Tube
// packing worker: unknown failure`. Both `native_fullnest_` engines share a label, so that text
// does not tell them apart.
const std::array kCommands{
    // Small application commands, answered at once.
    CommandSpec{"open_brennholt_url", kUrl, M, run_open_url},
    CommandSpec{"ui_language_get", kNoKeys, M, run_language_get},
    CommandSpec{"ui_language_set", kLanguage, M, run_language_set},
    CommandSpec{"ui_settings_load", kNoKeys, M, run_settings_load},
    CommandSpec{"ui_settings_save", kState, M, run_settings_save},
    CommandSpec{"source_session_load", kNoKeys, M, run_session_load},
    CommandSpec{"source_session_save", kState, M, run_session_save},
    CommandSpec{"native_fullnest_stop", kJobId, M, run_job_stop},
    CommandSpec{"native_pattern_stop", kNoKeys, M, run_pattern_stop},
    CommandSpec{"stop_native_tivver", kNoKeys, M, run_stop_all_tivver},
    CommandSpec{"hard_reset_native", kNoKeys, M, run_stop_all_tivver},
    CommandSpec{"begin_native_tivver_batch", kBatchId, M, run_begin_tivver_batch},
    CommandSpec{"end_native_tivver_batch", kBatchId, M, run_end_tivver_batch},
    CommandSpec{"request_native_tivver_stop", kBatchStop, M, run_request_tivver_stop},
    CommandSpec{"corel_toolbar_available", kNoKeys, M, run_toolbar_available},
    // Raster jobs.
    CommandSpec{"native_fullnest_fresh", kJobRequest, W, run_engine, TaskShape::job, "RARO DODI worker: "},
    CommandSpec{"native_fullnest_classic", kJobRequest, W, run_engine, TaskShape::job, "RARO DODI worker: "},
    CommandSpec{"native_part_masks", kJobRequest, W, run_engine, TaskShape::job, "Part mask worker: "},
    CommandSpec{"native_mask_components", kJobRequest, W, run_engine, TaskShape::job, "Component worker: "},
    CommandSpec{"native_host_occupancy", kJobRequest, W, run_engine, TaskShape::job, "Host occupancy worker: "},
    CommandSpec{"native_gap_audit", kJobRequest, W, run_engine, TaskShape::job, "Gap audit worker: "},
    CommandSpec{"native_common_axis", kJobRequest, W, run_engine, TaskShape::job, "Common axis worker: "},
    CommandSpec{"native_copy_identity", kJobRequest, W, run_engine, TaskShape::job, "Copy identity worker: "},
    CommandSpec{"native_cluster_variants", kJobRequest, W, run_engine, TaskShape::job, "Cluster variant worker: "},
    CommandSpec{"native_vector_proxy", kJobRequest, W, run_engine, TaskShape::job, "Vector proxy worker: "},
    CommandSpec{"native_proxy_normalize", kJobRequest, W, run_engine, TaskShape::job, "Proxy normalization worker: "},
    CommandSpec{"native_proxy_polygon", kJobRequest, W, run_engine, TaskShape::job, "Proxy polygon worker: "},
    CommandSpec{"native_polygon_preflight", kJobRequest, W, run_engine, TaskShape::job, "Polygon preflight worker: "},
    CommandSpec{"native_finish_policy", kJobRequest, W, run_engine, TaskShape::job, "Finish policy worker: "},
    CommandSpec{"native_finish_obstacles", kJobRequest, W, run_engine, TaskShape::job, "Finish obstacles worker: "},
    CommandSpec{"native_prefill_engine", kJobRequest, W, run_engine, TaskShape::job, "PRE-FILL engine worker: "},
    CommandSpec{"native_prefill_plan", kJobRequest, W, run_engine, TaskShape::job, "PRE-FILL plan worker: "},
    CommandSpec{"native_prefill_pairs", kJobRequest, W, run_engine, TaskShape::job, "Fine pair worker: "},
    CommandSpec{"native_prefill_scan", kJobRequest, W, run_engine, TaskShape::job, "PRE-FILL scan worker: "},
    CommandSpec{"native_prefill_windows", kJobRequest, W, run_engine, TaskShape::job, "PRE-FILL window worker: "},
    CommandSpec{"native_prefill_nearmiss", kJobRequest, W, run_engine, TaskShape::job, "Near-miss worker: "},
    CommandSpec{"native_container_prepare", kRequest, W, run_engine, TaskShape::container_run, "Container preparation worker: "},
    // Frame jobs and the rectangle job.
    CommandSpec{"native_frame_rails", kJobRequest, W, run_engine, TaskShape::job, "Frame rails worker: "},
    CommandSpec{"native_frame_members", kJobRequest, W, run_engine, TaskShape::job, "Frame members worker: "},
    CommandSpec{"native_frame_analysis", kJobRequest, W, run_engine, TaskShape::job, "Frame analysis worker: "},
    CommandSpec{"native_frame_direction", kJobRequest, W, run_engine, TaskShape::job, "Frame direction worker: "},
    CommandSpec{"native_frame_traces", kJobRequest, W, run_engine, TaskShape::job, "Frame trace worker: "},
    CommandSpec{"native_frame_trim", kJobRequest, W, run_engine, TaskShape::job, "Frame trim worker: "},
    CommandSpec{"native_frame_pieces", kJobRequest, W, run_engine, TaskShape::job, "Frame pieces worker: "},
    CommandSpec{"native_frame_merge", kJobRequest, W, run_engine, TaskShape::job, "Frame merge worker: "},
    CommandSpec{"native_frame_butt", kJobRequest, W, run_engine, TaskShape::job, "Frame butt worker: "},
    CommandSpec{"native_frame_drilling", kJobRequest, W, run_engine, TaskShape::job, "Frame drilling worker: "},
    CommandSpec{"native_frame_fit", kJobRequest, W, run_engine, TaskShape::job, "Frame fitting worker: "},
    CommandSpec{"native_frame_accept", kJobRequest, W, run_engine, TaskShape::job, "Frame accept worker: "},
    CommandSpec{"native_frame_braces", kJobRequest, W, run_engine, TaskShape::job, "Frame braces worker: "},
    CommandSpec{"native_frame_chain", kJobRequest, W, run_engine, TaskShape::job, "Frame chain worker: "},
    CommandSpec{"native_rectangle", kJobRequest, W, run_engine, TaskShape::rectangle_job, "Rectangle worker: "},
    // Pattern nesting.
    CommandSpec{"native_pattern_pipeline", kRequest, W, run_engine, TaskShape::pattern_run, "Pattern pipeline worker: "},
    CommandSpec{"native_pattern_learn", kRequest, W, run_engine, TaskShape::pattern_run, "Pattern learning worker: "},
    CommandSpec{"native_pattern_basis", kRequest, W, run_engine, TaskShape::pattern_run, "Pattern basis worker: "},
    CommandSpec{"native_pattern_angle", kRequest, W, run_engine, TaskShape::pattern_run, "Pattern angle worker: "},
    CommandSpec{"native_pattern_staged", kRequest, W, run_engine, TaskShape::pattern_run, "Pattern staged worker: "},
    CommandSpec{"native_pattern_growth", kRequest, W, run_engine, TaskShape::pattern_run, "Pattern growth worker: "},
    CommandSpec{"native_pattern_relative", kRequest, W, run_engine, TaskShape::pattern_run, "Pattern relative worker: "},
    CommandSpec{"native_pattern_policy", kRequest, W, run_engine, TaskShape::pattern_run, "Pattern policy worker: "},
    CommandSpec{"native_pattern_family", kRequest, W, run_engine, TaskShape::pattern_run, "Pattern family worker: "},
    CommandSpec{"native_pattern_layout", kRequest, W, run_engine, TaskShape::pattern_run, "Pattern layout worker: "},
    CommandSpec{"native_pattern_fit", kRequest, W, run_engine, TaskShape::pattern_run, "Pattern worker: "},
    CommandSpec{"native_pattern_refit", kRequest, W, run_engine, TaskShape::pattern_run, "Pattern refit worker: "},
    CommandSpec{"native_pattern_compact", kRequest, W, run_engine, TaskShape::pattern_run, "Pattern compaction worker: "},
    // Tubes, irregular-nesting runs, files and the neon library.
    CommandSpec{"native_tube_pack", kRequest, W, run_engine, TaskShape::tube_run, "Tube packing worker: "},
    CommandSpec{"run_native_tivver", kRequest, T, run_tivver},
    CommandSpec{"dxf_import", kRequest, W, run_dxf_import},
    CommandSpec{"save_svg", kRequest, T, run_save_svg},
    CommandSpec{"save_dxf", kRequest, W, run_save_dxf},
    CommandSpec{"neon_print_library", kRequest, W, run_neon_print_library},
    CommandSpec{"neon_print_save", kRequest, W, run_neon_print_save},
    // CorelDRAW bridge and add-in installation.
    CommandSpec{"corel_bridge_ack", kRequest, T, run_corel_bridge_ack},
    CommandSpec{"corel_bridge_write_transfer", kRequest, T, run_corel_bridge_write_transfer},
    CommandSpec{"corel_bridge_write_transfer_x3", kRequest, T, run_corel_bridge_write_transfer_x3},
    CommandSpec{"corel_bridge_write_response", kRequest, T, run_corel_bridge_write_response},
    CommandSpec{"corel_bridge_peek", kNoKeys, T, run_corel_bridge_peek},
    CommandSpec{"corel_bridge_status", kNoKeys, T, run_corel_bridge_status},
    CommandSpec{"corel_bridge_take_transfer_result", kNoKeys, T, run_corel_bridge_take_transfer_result},
    CommandSpec{"corel_x3_auto_import_trigger", kNoKeys, T, run_corel_x3_auto_import_trigger},
    CommandSpec{"corel_toolbar_scan", kNoKeys, W, run_corel_toolbar_scan},
    CommandSpec{"corel_toolbar_open", kId, W, run_corel_toolbar_open},
    CommandSpec{"corel_toolbar_install", kIds, W, run_corel_toolbar_install},
};
// The array's length is deduced from its rows, so this count must change with each row added or
// removed; a row lost by accident stops the build.
static_assert(kCommands.size() == 83);

}  // namespace

std::span<const CommandSpec> command_table() { return kCommands; }

const CommandSpec* find_command(std::string_view name) {
  // Built on the first call and then reused; a function-local static is initialized once even when
  // threads arrive together. Keys are views of string literals and values point into the static
  // table, so neither can dangle.
  static const auto index = [] {
    std::unordered_map<std::string_view, const CommandSpec*> map;
    // emplace keeps the first entry for a name, so a later row that repeated a name would count in
    // the table but never be found here.
    for (const auto& spec : kCommands) map.emplace(spec.name, &spec);
    return map;
  }();
  auto it = index.find(name);
  return it == index.end() ? nullptr : it->second;
}

// Run before the body, this answers failures in the row's key order. For
// `request_native_tivver_stop`, `{}` fails on batchId and force is not looked at, while
// `{"batchId":"b","force":1}` gets past batchId and fails on force. Keys that the row does not
// declare are ignored, and a row with kNoKeys always passes.
std::expected<void, std::string> read_declared_keys(const CommandSpec& spec, const CommandArgs& args) {
  for (const ArgKey& key : spec.keys) {
    std::expected<void, std::string> read;
    switch (key.kind) {
      case ArgKind::text:
        if (auto v = args.text(key.name); !v) read = std::unexpected(v.error());
        break;
      case ArgKind::boolean:
        if (auto v = args.boolean(key.name); !v) read = std::unexpected(v.error());
        break;
      case ArgKind::text_list:
        if (auto v = args.text_list(key.name); !v) read = std::unexpected(v.error());
        break;
      // These two kinds are checked for presence alone, so `{"state":null}` passes. Their text is
      // not parsed here, which spares a large request a second parse; its content is the body's
      // concern.
      case ArgKind::json_value:
      case ArgKind::record:
        if (auto v = args.raw(key.name); !v) read = std::unexpected(v.error());
        break;
    }
    if (!read) return read;
  }
  return {};
}

}  // namespace brennholt::app
