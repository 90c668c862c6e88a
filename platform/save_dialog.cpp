/*
 * Provides a save dialog that is driven by files in a folder, and the check that turns a dialog's
 * answer into a path. The scripted dialog passes its answer on as it stands, so a relative or
 * foreign location is refused only in `local_save_path`.
 */
#include "platform/save_dialog.hpp"

#include <fstream>
#include <sstream>

#include <glib.h>
#include <nlohmann/json.hpp>

namespace brennholt::platform {

SaveDialog scripted_save_dialog(std::filesystem::path folder) {
  return [folder = std::move(folder)](const SaveDialogRequest& request) -> SaveDialogAnswer {
    nlohmann::json filters = nlohmann::json::array();
    for (const SaveDialogFilter& filter : request.filters)
      filters.push_back({{"name", filter.name}, {"extension", filter.extension}});
    const nlohmann::json line = {
        {"title", request.title}, {"suggestedName", request.suggested_name}, {"filters", std::move(filters)}};
    // The replace handler keeps a title or name with invalid UTF-8 from making `dump` throw. The
    // temporary stream closes with this statement, so the line is written out before the answer is
    // read.
    std::ofstream(folder / "requests.jsonl", std::ios::app)
        << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';

    std::ifstream in(folder / "answer");
    if (!in) return std::unexpected("no scripted answer in " + (folder / "answer").string());
    std::stringstream text;
    text << in.rdbuf();
    std::string answer = text.str();
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) answer.pop_back();
    // An empty answer file is not a cancel: it gives an empty location, which `local_save_path`
    // refuses.
    if (answer == "cancel") return std::optional<std::string>();
    return std::optional<std::string>(answer);
  };
}

std::expected<std::filesystem::path, std::string> local_save_path(std::string_view answer) {
  const std::string text(answer);
  if (text.starts_with("file:")) {
    GError* error = nullptr;
    gchar* host = nullptr;
    gchar* file = g_filename_from_uri(text.c_str(), &host, &error);
    if (!file) {
      std::string message = error ? error->message : "not a local file URL";
      if (error) g_error_free(error);
      return std::unexpected(message);
    }
    const bool local = host == nullptr || std::string_view(host) == "localhost";
    std::filesystem::path path(file);
    g_free(file);
    g_free(host);
    if (!local) return std::unexpected("not a file of this machine: " + text);
    return path;
  }
  std::filesystem::path path(text);
  if (text.empty() || !path.is_absolute()) return std::unexpected("not a local file path: " + text);
  return path;
}

}  // namespace brennholt::platform
