/*
 * Passes the request's text to save_export with the dialog title, an SVG file type and the error
 * prefixes, after replacing a blank suggested name by the default.
 */
#include "exchange/svg_save.hpp"

#include <algorithm>

namespace brennholt::exchange {
namespace {

// all_of holds for an empty range, so an empty name also takes the default.
bool blank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

}  // namespace

std::expected<SaveResult, std::string> save_svg(const models::SaveSvgRequest& request,
                                                const platform::SaveFile& save) {
  const std::string name = blank(request.suggested_name) ? std::string(kDefaultSvgName) : request.suggested_name;
  const SaveTarget target{{std::string(kSvgDialogTitle), name, {{"SVG", "svg"}}}, "cannot resolve save path: ",
                          "cannot save SVG: "};
  return save_export(request.content, target, save);
}

}  // namespace brennholt::exchange
