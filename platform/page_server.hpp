#pragma once
// The pages' transport: an HTTP server on the loopback address that serves the embedded
// pages, takes command calls (POST /invoke/<name>, or several short ones in one POST /invoke)
// and streams events (GET /events). A call not answered at once frees its connection; its
// answer is announced on GET /replies and fetched from GET /reply/<id>.
//
// Only the program's own pages may call. A per-process secret reaches the page as an
// HttpOnly, SameSite=Strict cookie in exchange for a one-time launch code; every request
// must carry it, name the loopback address and port as its Host (no DNS rebinding), and
// command calls must also carry the custom header X-Brennholt-Call, which a foreign page
// cannot send without a preflight that this server never grants.
//
// A resolving answer may carry files for the page (`ReplyChannel::attach_download`): the answer
// names them by one-time tokens in the header X-Brennholt-Downloads, and the page fetches each
// once from GET /download/<token> (with the same checks as a command call), its name in the
// header X-Brennholt-File-Name, percent-encoded UTF-8.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "platform/embedded_assets.hpp"
#include "platform/event_hub.hpp"
#include "platform/page_call.hpp"

namespace brennholt::platform {

struct PageServerOptions {
  std::uint16_t preferred_port = 0;  // 0, or a busy port: any free port
  const AssetArchive* assets = nullptr;
  EventHub* events = nullptr;
  // Receives every command call, on a transport thread; must not block.
  std::function<void(PageCall)> on_call;
};

class PageServer {
 public:
  static constexpr const char* kCallHeader = "X-Brennholt-Call";
  static constexpr const char* kSessionCookie = "bh_session";
  static constexpr const char* kDownloadsHeader = "X-Brennholt-Downloads";
  static constexpr const char* kFileNameHeader = "X-Brennholt-File-Name";

  static std::expected<std::unique_ptr<PageServer>, std::string> start(PageServerOptions options);
  ~PageServer();

  std::uint16_t port() const;
  std::string origin() const;  // "http://127.0.0.1:<port>"
  // Opens the page and hands it the session cookie; works once per process.
  std::string launch_url() const;
  void stop();

  struct Impl;

 private:
  explicit PageServer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace brennholt::platform
