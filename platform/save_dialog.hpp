#pragma once
// The native save dialog: asks the user where a file goes. A seam: the program shows GTK's
// file chooser in its window; browser tests install a scripted dialog that answers what the
// test wrote for it. A program without a window saves through browser downloads instead
// (platform/file_saver.hpp).

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brennholt::platform {

struct SaveDialogFilter {
  std::string name;       // shown to the user ("SVG")
  std::string extension;  // without the dot ("svg")
};

struct SaveDialogRequest {
  std::string title;
  std::string suggested_name;
  std::vector<SaveDialogFilter> filters;
};

// The chosen location (a path or a file: URL), no value when the user cancelled, or the
// dialog's own error text.
using SaveDialogAnswer = std::expected<std::optional<std::string>, std::string>;
using SaveDialog = std::function<SaveDialogAnswer(const SaveDialogRequest&)>;

// GTK's native file chooser over the program's window. Call it from any thread but the GTK
// main loop's: the dialog runs on that loop and the caller waits for the user's answer.
SaveDialog gtk_save_dialog();

// For browser tests: each request is appended as one JSON line to `requests.jsonl` in
// `folder`, and answered from the file `answer` there: "cancel", or the location to report.
SaveDialog scripted_save_dialog(std::filesystem::path folder);

// The local file path of a dialog answer: an absolute path, or a file: URL naming a file of
// this machine. Anything else is refused with a text that says why.
std::expected<std::filesystem::path, std::string> local_save_path(std::string_view answer);

}  // namespace brennholt::platform
