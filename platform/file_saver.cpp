/*
 * Offers two interchangeable ways to deliver a saved file: written to a place chosen in a dialog,
 * or attached to the call's reply. Both have the same signature, and `save_file_for_call` binds
 * the reply so that a command passes only its request.
 */
#include "platform/file_saver.hpp"

#include <algorithm>

#include "platform/regular_file.hpp"

namespace brennholt::platform {
namespace {

bool blank(std::string_view text) {
  // Tab to carriage return covers codes 9 to 13; empty text counts as blank too.
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

}  // namespace

FileSaver dialog_file_saver(SaveDialog dialog) {
  return [dialog = std::move(dialog)](const SaveFileRequest& request,
                                      const ReplyChannel&) -> std::expected<SavedFile, SaveFailure> {
    auto answer = dialog(request.dialog);
    if (!answer) return std::unexpected(SaveFailure{SaveFailure::Stage::location, answer.error()});
    // An empty choice means the user cancelled, which is a successful result with `saved` false,
    // not a failure.
    if (!answer->has_value()) return SavedFile{};
    auto path = local_save_path(**answer);
    if (!path) return std::unexpected(SaveFailure{SaveFailure::Stage::location, path.error()});
    // A temporary file beside the target, renamed over it: an existing file is replaced whole,
    // and a failed write leaves it as it was.
    if (auto written = write_file_atomically(*path, request.content); !written)
      return std::unexpected(SaveFailure{SaveFailure::Stage::write, written.error().message});
    return SavedFile{true, path->string()};
  };
}

FileSaver page_download_saver() {
  return [](const SaveFileRequest& request, const ReplyChannel& reply) -> std::expected<SavedFile, SaveFailure> {
    std::string name = request.dialog.suggested_name;
    if (blank(name)) {
      name = "brennholt_export";
      // With a first filter of "csv" the name becomes "brennholt_export.csv"; without filters it
      // has no extension.
      if (!request.dialog.filters.empty()) name.append(".").append(request.dialog.filters.front().extension);
    }
    // The request only views its bytes, so the download takes its own copy. This must come before
    // the call is answered, as the channel ignores later attachments.
    reply.attach_download({name, std::string(request.content)});
    return SavedFile{true, std::string(kBrowserDownloadPrefix) + name};
  };
}

SaveFile save_file_for_call(FileSaver saver, ReplyChannel reply) {
  return [saver = std::move(saver), reply = std::move(reply)](const SaveFileRequest& request) {
    return saver(request, reply);
  };
}

}  // namespace brennholt::platform
