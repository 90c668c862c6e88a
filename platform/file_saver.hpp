#pragma once
// Where every save command's file goes, whichever road the program runs on. With a window the
// native save dialog asks for a place and the file is written there whole or not at all.
// Without one (the program serving pages only, or a user who opened the printed link in a
// browser) the file travels to the calling page with the command's answer, and `web/host.js`
// hands it to the browser as a download, through the browser's own save dialog. A save command
// builds its bytes, calls the `SaveFile` of its call and answers where the file went; it never
// asks which road is taken.

#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "platform/page_call.hpp"
#include "platform/save_dialog.hpp"

namespace brennholt::platform {

struct SaveFileRequest {
  SaveDialogRequest dialog;  // title, proposed file name, file types
  std::string_view content;  // the file's bytes, written unchanged
};

// Where the file went: `saved` is false when the user cancelled the dialog; `path` is the
// written file's path, or kBrowserDownloadPrefix and the file name.
struct SavedFile {
  bool saved = false;
  std::string path;
};
inline constexpr std::string_view kBrowserDownloadPrefix = "browser download: ";

struct SaveFailure {
  enum class Stage {
    location,  // the dialog failed, or its answer is no local file path
    write,     // the file could not be written; nothing was replaced
  } stage;
  std::string message;
};

// The saving road of one call.
using SaveFile = std::function<std::expected<SavedFile, SaveFailure>(const SaveFileRequest&)>;
// The program's saving road; `reply` is the channel of the call that saves (a download rides on
// its answer).
using FileSaver = std::function<std::expected<SavedFile, SaveFailure>(const SaveFileRequest&, const ReplyChannel& reply)>;

// Asks `dialog` for the place and writes the file there through a unique temporary file
// beside it, renamed over the target.
FileSaver dialog_file_saver(SaveDialog dialog);

// Attaches the file to the call's answer as a browser download under the proposed name (a
// blank name becomes "brennholt_export" with the first file type's extension).
FileSaver page_download_saver();

// `saver` bound to the call answered through `reply`.
SaveFile save_file_for_call(FileSaver saver, ReplyChannel reply);

}  // namespace brennholt::platform
