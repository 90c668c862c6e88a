/*
 * Connects the CorelDRAW bridge and add-in installer commands to the corel functions, handing each
 * the part of the application services it works with. Commands with a `request` decode it first,
 * so a malformed one answers its error text before any bridge work starts. Bridge commands then
 * run in the calling task, while installer commands go through one wrapper that moves them to a
 * blocking worker and turns exceptions into a fixed text. Taking a transfer result and triggering
 * the X3 import share one running flag.
 */
#include "app/bindings/corel_commands.hpp"

#include "corel/corel_processes.hpp"
#include "corel/installer/install_run.hpp"
#include "corel/installer/installer_commands.hpp"
#include "corel/selection_intake.hpp"
#include "corel/transfer_commands.hpp"
#include "corel/x3_auto_import.hpp"
#include "records/corel_bridge_records.hpp"
#include "records/record_reader.hpp"

namespace brennholt::app {
namespace {

// The command's name goes to the reader along with the field name, and the error of either step
// passes on unchanged. The record is returned by value, so it does not depend on `args` staying
// alive through the reader's text.
template <class Request>
std::expected<Request, std::string> read_request(const CommandSpec& spec, const CommandArgs& args) {
  auto raw = args.raw("request");
  if (!raw) return std::unexpected(raw.error());
  return models::read_argument<Request>(spec.name, "request", *raw);
}

}  // namespace

CommandAnswer run_corel_bridge_peek(const CommandSpec&, const CommandArgs&, AppServices& app) {
  return corel::corel_bridge_peek(app.corel_bridge.identity);
}

CommandAnswer run_corel_bridge_ack(const CommandSpec& spec, const CommandArgs& args, AppServices& app) {
  auto request = read_request<models::CorelBridgeAckRequest>(spec, args);
  if (!request) return std::unexpected(request.error());
  return corel::corel_bridge_ack(request->session_id, app.corel_bridge.identity);
}

CommandAnswer run_corel_bridge_write_transfer(const CommandSpec& spec, const CommandArgs& args, AppServices& app) {
  auto request = read_request<models::CorelBridgeTransferRequest>(spec, args);
  if (!request) return std::unexpected(request.error());
  return corel::corel_bridge_write_transfer(request->transfer, app.corel_bridge);
}

// Reads the same request record as the plain transfer command; the two differ in the corel
// function that receives the transfer.
CommandAnswer run_corel_bridge_write_transfer_x3(const CommandSpec& spec, const CommandArgs& args, AppServices& app) {
  auto request = read_request<models::CorelBridgeTransferRequest>(spec, args);
  if (!request) return std::unexpected(request.error());
  return corel::corel_bridge_write_transfer_x3(request->transfer, app.corel_bridge);
}

CommandAnswer run_corel_bridge_write_response(const CommandSpec& spec, const CommandArgs& args, AppServices& app) {
  auto request = read_request<models::CorelBridgeResponseRequest>(spec, args);
  if (!request) return std::unexpected(request.error());
  return corel::corel_bridge_write_response(request->response, app.corel_bridge);
}

CommandAnswer run_corel_bridge_status(const CommandSpec&, const CommandArgs&, AppServices& app) {
  return corel::corel_bridge_status(app.corel_bridge.processes);
}

CommandAnswer run_corel_bridge_take_transfer_result(const CommandSpec&, const CommandArgs&, AppServices& app) {
  // The flag is the same object the X3 trigger below receives, so both commands see one import
  // state. Giving either its own flag would separate them.
  return corel::corel_bridge_take_transfer_result(app.corel_bridge, app.run_flags.legacy_corel_import_running);
}

CommandAnswer run_corel_x3_auto_import_trigger(const CommandSpec&, const CommandArgs&, AppServices& app) {
  return corel::corel_x3_auto_import_trigger(app.corel_bridge, app.run_flags.legacy_corel_import_running);
}

namespace {

// Runs installer work on a blocking worker; a failing worker answers `failure` alone.
CommandAnswer run_installer_work(AppServices& app, std::string_view failure, const std::function<CommandAnswer()>& work) {
  return run_on_blocking_worker(app, "", [&]() -> CommandAnswer {
    // Exceptions end here and become `failure`. An error that `work` returns normally is not
    // touched, so its more specific text still reaches the caller.
    try {
      return work();
    } catch (...) {
      return std::unexpected(std::string(failure));
    }
  });
}

}  // namespace

CommandAnswer run_corel_toolbar_scan(const CommandSpec&, const CommandArgs&, AppServices& app) {
  return run_installer_work(app, corel::kScanFailed, [&]() -> CommandAnswer { return corel::corel_toolbar_scan(app.corel_installer); });
}

CommandAnswer run_corel_toolbar_install(const CommandSpec&, const CommandArgs& args, AppServices& app) {
  // Read before the worker is engaged, so a bad list is answered at once. The lambda below may
  // hold `ids` by reference because the call waits for the worker's answer.
  auto ids = args.text_list("ids");
  if (!ids) return std::unexpected(ids.error());
  return run_installer_work(app, corel::kHelperFailed, [&]() { return corel::corel_toolbar_install(*ids, app.corel_installer); });
}

CommandAnswer run_corel_toolbar_open(const CommandSpec&, const CommandArgs& args, AppServices& app) {
  auto id = args.text("id");
  if (!id) return std::unexpected(id.error());
  return run_installer_work(app, corel::kOpenFailed, [&]() -> CommandAnswer {
    if (auto opened = corel::corel_toolbar_open(*id, app.corel_installer); !opened) return std::unexpected(opened.error());
    // Opening yields no data to report, so success is answered with the JSON literal null.
    return "null";
  });
}

}  // namespace brennholt::app
