/*
 * Runs the neon print commands: one works on the profile library file in the product data folder,
 * the other checks a print export and saves it. Both decode their request first and do the heavy
 * part on a blocking worker. Saving then continues in the command's own task with the file the
 * worker accepted.
 */
#include "app/bindings/neon_commands.hpp"

#include "exchange/file_save.hpp"
#include "neon/print_export.hpp"
#include "neon/profile_library.hpp"
#include "platform/user_folders.hpp"
#include "records/record_reader.hpp"

namespace brennholt::app {
namespace {

template <class Request>
std::expected<Request, std::string> read_request(const CommandSpec& spec, const CommandArgs& args) {
  auto raw = args.raw("request");
  if (!raw) return std::unexpected(raw.error());
  return models::read_argument<Request>(spec.name, "request", *raw);
}

}  // namespace

CommandAnswer run_neon_print_library(const CommandSpec& spec, const CommandArgs& args, AppServices& app) {
  auto request = read_request<models::LibraryRequest>(spec, args);
  if (!request) return std::unexpected(request.error());
  // Found before the worker starts, so a missing data folder is answered without touching the
  // library.
  auto folder = platform::product_data_folder();
  if (!folder) return std::unexpected(folder.error());
  const auto file = *folder / neon::kProfileLibraryFile;
  // A failed worker answers its failure's text alone.
  return run_on_blocking_worker(app, "", [&]() -> CommandAnswer {
    auto answer = neon::run_neon_profile_library(file, *request);
    if (!answer) return std::unexpected(std::move(answer.error()));
    return answer->dump();
  });
}

CommandAnswer run_neon_print_save(const CommandSpec& spec, const CommandArgs& args, AppServices& app) {
  auto request = read_request<models::SaveRequest>(spec, args);
  if (!request) return std::unexpected(request.error());
  // Stays empty until the worker accepts the export; the accepted file travels through this
  // variable, not through the worker's answer.
  std::optional<neon::PrintExport> file;
  auto checked = run_on_blocking_worker(app, "", [&]() -> CommandAnswer {
    auto accepted = neon::save_neon_print_export(*request);
    if (!accepted) return std::unexpected(std::move(accepted.error()));
    file = std::move(*accepted);
    return std::string();
  });
  // Guards the dereferences of `file` below: a successful answer means the worker reached its last
  // line and so had set it.
  if (!checked) return checked;
  // The saving road writes a temporary file beside the chosen one and renames it into place,
  // so a failed write never leaves a partial file under the user's name.
  const exchange::SaveTarget target{neon::print_export_dialog(*file, request->suggested_name), "",
                                    "Cannot save print export: "};
  // The reply is passed along because, without a window, the file goes to the calling page as a
  // download.
  auto saved = exchange::save_export(file->bytes, target, platform::save_file_for_call(app.save_file, args.reply()));
  if (!saved) return std::unexpected(saved.error());
  return exchange::save_result_json(*saved);
}

}  // namespace brennholt::app
