/*
 * Hands a URL to the given opener only after it matches the fixed list exactly. A bad argument, a
 * refused link and a failed opener each come back as error text, and the first two never reach the
 * opener.
 */
#include "app/web_links.hpp"

#include <algorithm>

namespace brennholt::app {

bool is_allowed_link(std::string_view url) {
  return std::find(kAllowedLinks.begin(), kAllowedLinks.end(), url) != kAllowedLinks.end();
}

CommandAnswer open_brennholt_url(const CommandArgs& args, const platform::UrlOpener& open_url) {
  auto url = args.text("url");
  if (!url) return std::unexpected(url.error());
  if (!is_allowed_link(*url)) return std::unexpected(std::string("Blocked external URL"));
  if (auto opened = open_url(*url); !opened) return std::unexpected("cannot open Brennholt website: " + opened.error());
  return "null";
}

}  // namespace brennholt::app
