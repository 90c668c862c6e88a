#pragma once
// Opening a link in the user's default browser. A seam: tests replace it.

#include <expected>
#include <functional>
#include <string>

namespace brennholt::platform {

using UrlOpener = std::function<std::expected<void, std::string>(const std::string& url)>;

// Hands the link to the desktop's default handler through GIO; no program is looked up on
// the search path and no shell sees the link. Does not wait for the browser.
UrlOpener desktop_url_opener();

}  // namespace brennholt::platform
