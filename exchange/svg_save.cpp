#include "exchange/svg_save.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/atomic_file.hpp"

namespace brennholt::exchange {
namespace {

bool blank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

}  // namespace

std::expected<SaveResult, std::string> save_svg(const models::SaveSvgRequest& request,
                                                const platform::SaveDialog& dialog) {
  const std::string name = blank(request.suggested_name) ? std::string(kDefaultSvgName) : request.suggested_name;
  auto answer = dialog({std::string(kSvgDialogTitle), name, {{"SVG", "svg"}}});
  if (!answer) return std::unexpected("cannot resolve save path: " + answer.error());
  if (!answer->has_value()) return SaveResult{};
  auto path = platform::local_save_path(**answer);
  if (!path) return std::unexpected("cannot resolve save path: " + path.error());

  // A unique temporary file beside the target, renamed over it: an existing file is replaced
  // whole, and a failed write leaves it as it was.
  std::string temp_stem(".");
  temp_stem.append(path->filename().string()).append(".tmp");
  if (auto written = platform::write_file_atomically(*path, request.content, temp_stem); !written)
    return std::unexpected("cannot save SVG: " + written.error().message);
  return SaveResult{true, path->string()};
}

std::string save_result_json(const SaveResult& result) {
  const nlohmann::ordered_json answer = {{"saved", result.saved}, {"path", result.path}};
  return answer.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace brennholt::exchange
