/*
 * Runs the DXF import and export commands: decode the request, convert on a blocking worker, then
 * answer with JSON. Import returns the worker's answer directly, while export carries the
 * converted bytes back to its own task and saves them there.
 */
#include "app/bindings/exchange_commands.hpp"

#include "exchange/dxf_export.hpp"
#include "exchange/dxf_import.hpp"
#include "exchange/dxf_save.hpp"
#include "records/record_reader.hpp"

namespace brennholt::app {

CommandAnswer run_dxf_import(const CommandSpec& spec, const CommandArgs& args, AppServices& app) {
  auto raw = args.raw("request");
  if (!raw) return std::unexpected(raw.error());
  auto request = models::read_argument<models::ImportRequest>(spec.name, "request", *raw);
  if (!request) return std::unexpected(request.error());
  // The lambda reads `request` by reference, which holds because this call waits for the worker's
  // answer.
  return run_on_blocking_worker(app, "DXF import worker: ", [&]() -> CommandAnswer {
    auto result = exchange::dxf_to_svg_preview(*request);
    if (!result) return std::unexpected(std::move(result.error()));
    return models::serialize_dxf_import_result(std::move(*result));
  });
}

CommandAnswer run_save_dxf(const CommandSpec& spec, const CommandArgs& args, AppServices& app) {
  auto raw = args.raw("request");
  if (!raw) return std::unexpected(raw.error());
  auto request = models::read_argument<models::ExportRequest>(spec.name, "request", *raw);
  if (!request) return std::unexpected(request.error());
  // Filled by the worker through the captured reference. The bytes are no command answer, so the
  // worker's empty string merely reports success.
  std::string dxf;
  auto converted = run_on_blocking_worker(app, "DXF export worker: ", [&]() -> CommandAnswer {
    auto bytes = exchange::svg_to_dxf_export(request->content, request->version, request->units);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    dxf = std::move(*bytes);
    return std::string();
  });
  // Must come before the save: after a failed conversion `dxf` is still empty.
  if (!converted) return converted;
  auto saved = exchange::save_dxf_file(dxf, request->suggested_name, platform::save_file_for_call(app.save_file, args.reply()));
  if (!saved) return std::unexpected(saved.error());
  return exchange::save_result_json(*saved);
}

}  // namespace brennholt::app
