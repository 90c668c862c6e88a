#include "platform/page_server.hpp"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <strings.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "platform/page_connections.hpp"
#include "platform/secure_random.hpp"

namespace brennholt::platform {
namespace {

using namespace std::chrono_literals;

// A call answered within this time is answered on its own request; a longer one frees
// the connection and is fetched when the event stream says it is ready. Browsers keep
// few connections per host, and long jobs must not hold them.
constexpr auto kDirectAnswerWait = 100ms;
// Answers nobody fetched (a page reloaded meanwhile) are dropped after this time.
constexpr auto kUnfetchedAnswerLifetime = 10min;
constexpr auto kEventKeepAlive = 15s;
// A marker the pre-routing step leaves for the asset handler: the client takes gzip.
constexpr const char* kAcceptsGzip = "X-Brennholt-Accepts-Gzip";
// Page files under this prefix and the build's version never change: the browser keeps them
// and asks again only after an update, whose pages live under another version.
constexpr std::string_view kVersionedPrefix = "/v/";
constexpr const char* kKeptForever = "private, max-age=31536000, immutable";
// Downloads handed to the page with a call's answer are fetched by the page at once; those it
// never fetched (a page reloaded meanwhile) are dropped after this time.
constexpr auto kUnfetchedDownloadLifetime = 10min;

// RFC 3986 unreserved characters stay, every other byte of the UTF-8 name is written %XX; the
// page decodes it with decodeURIComponent, the header stays plain ASCII.
std::string percent_encoded(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// The value of the cookie `name` in one Cookie header's value; empty when it is not there.
std::string cookie_value(std::string_view header, std::string_view name) {
  std::size_t at = 0;
  while (at < header.size()) {
    std::size_t end = header.find(';', at);
    if (end == std::string::npos) end = header.size();
    std::string_view pair(header.data() + at, end - at);
    while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
    if (pair.size() > name.size() && pair.substr(0, name.size()) == name && pair[name.size()] == '=')
      return std::string(pair.substr(name.size() + 1));
    at = end + 1;
  }
  return {};
}

// The values of the Cookie headers of a raw request head, for the connection layer, which
// sorts connections before the head is parsed.
std::vector<std::string_view> cookie_headers(std::string_view head) {
  std::vector<std::string_view> values;
  while (!head.empty()) {
    const std::size_t end = head.find("\r\n");
    const std::string_view line = head.substr(0, end);
    head.remove_prefix(end == std::string_view::npos ? head.size() : end + 2);
    const std::size_t colon = line.find(':');
    constexpr std::string_view kCookie = "cookie";
    if (colon != kCookie.size() || ::strncasecmp(line.data(), kCookie.data(), kCookie.size()) != 0) continue;
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    values.push_back(value);
  }
  return values;
}

void refuse(httplib::Response& response, int status, const char* text) {
  response.status = status;
  response.set_content(text, "text/plain; charset=utf-8");
}

struct BatchedCall {
  std::string command;
  std::string args;
};

// The calls of one request to /invoke, one after another, each as "<percent-encoded command>
// <byte length of its argument text>\n<argument text>"; nothing when the text is not in that form.
std::optional<std::vector<BatchedCall>> batched_calls(std::string_view body) {
  std::vector<BatchedCall> calls;
  while (!body.empty()) {
    const std::size_t line_end = body.find('\n');
    const std::size_t space = body.substr(0, line_end).find(' ');
    if (line_end == std::string_view::npos || space == 0 || space == std::string_view::npos) return std::nullopt;
    const std::string_view digits = body.substr(space + 1, line_end - space - 1);
    std::size_t length = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), length);
    if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    const std::string_view name = body.substr(0, space);
    body.remove_prefix(line_end + 1);
    if (length > body.size()) return std::nullopt;
    calls.push_back({httplib::detail::decode_url(std::string(name), false), std::string(body.substr(0, length))});
    body.remove_prefix(length);
  }
  if (calls.empty()) return std::nullopt;
  return calls;
}

// One answer of a batch: "<status> <byte length of the body> <download tokens, or ->\n<body>".
void append_batched_answer(std::string& out, int status, const std::string& downloads, const std::string& body) {
  out += std::to_string(status);
  out += ' ';
  out += std::to_string(body.size());
  out += ' ';
  out += downloads.empty() ? "-" : downloads;
  out += '\n';
  out += body;
}

}  // namespace

struct PendingAnswer {
  std::shared_future<CallAnswer> answer;
  std::chrono::steady_clock::time_point created;
};

struct WaitingDownload {
  PageDownload file;
  std::chrono::steady_clock::time_point created;
};

struct PageServer::Impl {
  PageServerOptions options;
  // Serves each connection on a worker only while a request of it is in progress; the page's
  // requests, known by their cookie, on workers of their own.
  ConnectionServer http{ConnectionLimits{}, [this](std::string_view head) { return head_shows_session(head); }};
  std::thread listener;
  std::atomic<bool> listening_ended{false};
  std::uint16_t port = 0;
  std::string host;  // "127.0.0.1:<port>"
  std::string origin;
  std::string secret = random_hex(32);
  std::string launch_code = random_hex(32);
  std::atomic<bool> launch_used{false};
  std::atomic<bool> stopping{false};
  std::atomic<std::uint64_t> next_call{1};
  std::mutex pending_lock;
  std::map<std::string, PendingAnswer> pending;
  std::mutex downloads_lock;
  std::map<std::string, WaitingDownload> downloads;  // by a random one-time token
  // Answer announcements travel on a stream of their own, so a page busy with a flood of
  // progress events still learns at once that a call was answered.
  EventHub answers;

  bool authorised(const httplib::Request& request) const {
    return equal_in_constant_time(cookie_value(request.get_header_value("Cookie"), kSessionCookie), secret);
  }

  bool head_shows_session(std::string_view head) const {
    const auto values = cookie_headers(head);
    return std::any_of(values.begin(), values.end(), [this](std::string_view value) {
      return equal_in_constant_time(cookie_value(value, kSessionCookie), secret);
    });
  }

  bool is_call_from_own_page(const httplib::Request& request) const {
    if (request.get_header_value(kCallHeader) != "1") return false;
    if (request.has_header("Origin") && request.get_header_value("Origin") != origin) return false;
    if (request.has_header("Sec-Fetch-Site")) {
      const auto site = request.get_header_value("Sec-Fetch-Site");
      if (site != "same-origin" && site != "none") return false;
    }
    return true;
  }

  void install_routes();
  void answer_call(const httplib::Request& request, httplib::Response& response);
  void answer_calls(const httplib::Request& request, httplib::Response& response);
  void answer_pending(const httplib::Request& request, httplib::Response& response);
  void write_answer(httplib::Response& response, const CallAnswer& answer);
  std::string hand_over_downloads(const CallAnswer& answer);
  std::string keep_pending(const std::shared_future<CallAnswer>& answer, const ReplyChannel& reply);
  void serve_download(const httplib::Request& request, httplib::Response& response);
  void serve_events(EventHub& hub, httplib::Response& response);
  void serve_asset(const httplib::Request& request, httplib::Response& response);
};

// A resolving answer names its downloads in the header X-Brennholt-Downloads (one-time tokens,
// comma-separated); the page fetches each from /download/<token> before it resolves the call.
void PageServer::Impl::write_answer(httplib::Response& response, const CallAnswer& answer) {
  if (!answer.ok) {
    response.status = 400;
    response.set_content(answer.body, "text/plain; charset=utf-8");
    return;
  }
  if (const std::string tokens = hand_over_downloads(answer); !tokens.empty()) response.set_header(kDownloadsHeader, tokens);
  response.status = 200;
  // The charset parameter keeps the transport from recompressing large answers.
  response.set_content(answer.body, "application/json; charset=utf-8");
}

// Keeps the downloads of a resolving answer for the page; their tokens, comma-separated.
std::string PageServer::Impl::hand_over_downloads(const CallAnswer& answer) {
  if (!answer.ok || answer.downloads.empty()) return {};
  std::string tokens;
  std::lock_guard guard(downloads_lock);
  const auto now = std::chrono::steady_clock::now();
  std::erase_if(downloads, [&](const auto& entry) { return now - entry.second.created > kUnfetchedDownloadLifetime; });
  for (const PageDownload& file : answer.downloads) {
    std::string token = random_hex(16);
    if (!tokens.empty()) tokens += ',';
    tokens += token;
    downloads.emplace(std::move(token), WaitingDownload{file, now});
  }
  return tokens;
}

// Keeps a call not answered in time for /reply/<id>, and announces the id on /replies once it
// is answered; its id.
std::string PageServer::Impl::keep_pending(const std::shared_future<CallAnswer>& answer, const ReplyChannel& reply) {
  const std::string id = std::to_string(next_call++);
  {
    std::lock_guard guard(pending_lock);
    const auto now = std::chrono::steady_clock::now();
    std::erase_if(pending, [&](const auto& entry) { return now - entry.second.created > kUnfetchedAnswerLifetime; });
    pending.emplace(id, PendingAnswer{answer, now});
  }
  reply.when_answered([this, id] { answers.emit_text(nlohmann::json{{"reply", id}}.dump()); });
  return id;
}

void PageServer::Impl::install_routes() {
  // The keep-alive figures the answers announce; the connection layer applies them.
  http.set_keep_alive_max_count(ConnectionLimits{}.max_requests_per_connection);
  http.set_keep_alive_timeout(std::chrono::duration_cast<std::chrono::seconds>(ConnectionLimits{}.idle_timeout).count());
  // Headers and body go out in separate writes; without this, small answers wait for the
  // client's delayed acknowledgement.
  http.set_tcp_nodelay(true);

  http.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
    if (request.get_header_value("Host") != host) {
      refuse(response, 403, "Forbidden host");
      return httplib::Server::HandlerResponse::Handled;
    }
    // The server must not compress on its own: assets are stored compressed already, and
    // compressing large command answers would cost more than sending them on the loopback.
    auto& headers = const_cast<httplib::Headers&>(request.headers);
    const bool gzip = request.get_header_value("Accept-Encoding").find("gzip") != std::string::npos;
    headers.erase("Accept-Encoding");
    headers.erase(kAcceptsGzip);
    if (gzip) headers.emplace(kAcceptsGzip, "1");
    if (request.path == "/launch") {
      // Answered before any body is read: a request without the session holds no worker.
      if (request.method != "GET") {
        refuse(response, 405, "Method not allowed");
        return httplib::Server::HandlerResponse::Handled;
      }
      return httplib::Server::HandlerResponse::Unhandled;
    }
    if (!authorised(request)) {
      refuse(response, 403, "Forbidden: not a Brennholt page");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });

  http.Get("/launch", [this](const httplib::Request& request, httplib::Response& response) {
    const std::string code = request.get_param_value("code");
    if (!equal_in_constant_time(code, launch_code) || launch_used.exchange(true)) {
      refuse(response, 403, "Forbidden: this launch link was used already");
      return;
    }
    response.set_header("Set-Cookie", std::string(kSessionCookie) + "=" + secret +
                                          "; Path=/; HttpOnly; SameSite=Strict");
    response.set_header("Cache-Control", "no-store");
    // The page opens under the build's version, so every file it loads by a relative address is
    // one the browser may keep.
    const std::string entry = options.assets ? std::string(kVersionedPrefix) + options.assets->version() + "/index.html" : "/index.html";
    response.set_redirect(entry, 303);
  });

  http.Post(R"(/invoke/([\s\S]+))", [this](const httplib::Request& request, httplib::Response& response) {
    answer_call(request, response);
  });
  http.Post("/invoke", [this](const httplib::Request& request, httplib::Response& response) {
    answer_calls(request, response);
  });
  http.Get(R"(/reply/(\d+))", [this](const httplib::Request& request, httplib::Response& response) {
    answer_pending(request, response);
  });
  http.Get(R"(/download/([0-9a-f]+))", [this](const httplib::Request& request, httplib::Response& response) {
    serve_download(request, response);
  });
  http.Get("/events", [this](const httplib::Request&, httplib::Response& response) {
    serve_events(*options.events, response);
  });
  http.Get("/replies", [this](const httplib::Request&, httplib::Response& response) {
    serve_events(answers, response);
  });
  http.Get(R"(/.*)", [this](const httplib::Request& request, httplib::Response& response) {
    serve_asset(request, response);
  });
}

void PageServer::Impl::answer_call(const httplib::Request& request, httplib::Response& response) {
  if (!is_call_from_own_page(request)) {
    refuse(response, 403, "Forbidden: cross-site command call");
    return;
  }
  PageCall call{request.matches[1].str(), request.body, ReplyChannel{}};
  auto answer = call.reply.future();
  auto reply = call.reply;
  options.on_call(std::move(call));
  if (answer.wait_for(kDirectAnswerWait) == std::future_status::ready) {
    write_answer(response, answer.get());
    return;
  }
  response.status = 202;
  response.set_content(nlohmann::json{{"pending", keep_pending(answer, reply)}}.dump(), "application/json; charset=utf-8");
}

// Several calls in one request, dispatched in their order: each answer that comes within the
// direct-answer time travels back in this response, in the same order; a later one is pending
// as for a single call. A page that makes hundreds of short calls spends most of their time on
// the requests themselves, far more than on the commands.
void PageServer::Impl::answer_calls(const httplib::Request& request, httplib::Response& response) {
  if (!is_call_from_own_page(request)) {
    refuse(response, 403, "Forbidden: cross-site command call");
    return;
  }
  auto calls = batched_calls(request.body);
  if (!calls) {
    refuse(response, 400, "Malformed command calls");
    return;
  }
  std::vector<ReplyChannel> replies;
  replies.reserve(calls->size());
  for (BatchedCall& call : *calls) {
    replies.emplace_back();
    options.on_call(PageCall{std::move(call.command), std::move(call.args), replies.back()});
  }
  const auto deadline = std::chrono::steady_clock::now() + kDirectAnswerWait;
  std::string body;
  for (const ReplyChannel& reply : replies) {
    const auto answer = reply.future();
    if (answer.wait_until(deadline) != std::future_status::ready) {
      append_batched_answer(body, 202, {}, nlohmann::json{{"pending", keep_pending(answer, reply)}}.dump());
      continue;
    }
    const CallAnswer& answered = answer.get();
    append_batched_answer(body, answered.ok ? 200 : 400, hand_over_downloads(answered), answered.body);
  }
  response.status = 200;
  response.set_content(std::move(body), "application/octet-stream");
}

void PageServer::Impl::answer_pending(const httplib::Request& request, httplib::Response& response) {
  if (!is_call_from_own_page(request)) {
    refuse(response, 403, "Forbidden: cross-site command call");
    return;
  }
  std::shared_future<CallAnswer> answer;
  {
    std::lock_guard guard(pending_lock);
    auto it = pending.find(request.matches[1].str());
    if (it == pending.end()) {
      refuse(response, 404, "Unknown command call");
      return;
    }
    if (it->second.answer.wait_for(0s) != std::future_status::ready) {
      response.status = 204;
      return;
    }
    answer = it->second.answer;
    pending.erase(it);
  }
  write_answer(response, answer.get());
}

void PageServer::Impl::serve_download(const httplib::Request& request, httplib::Response& response) {
  if (!is_call_from_own_page(request)) {
    refuse(response, 403, "Forbidden: cross-site command call");
    return;
  }
  PageDownload file;
  {
    std::lock_guard guard(downloads_lock);
    auto it = downloads.find(request.matches[1].str());
    if (it == downloads.end()) {
      refuse(response, 404, "Unknown download");
      return;
    }
    file = std::move(it->second.file);
    downloads.erase(it);
  }
  const std::string encoded = percent_encoded(file.name);
  response.set_header("Cache-Control", "no-store");
  response.set_header("X-Content-Type-Options", "nosniff");
  response.set_header(kFileNameHeader, encoded);
  response.set_header("Content-Disposition", "attachment; filename*=UTF-8''" + encoded);
  response.set_content(std::move(file.content), std::string(media_type_for(file.name)));
}

void PageServer::Impl::serve_events(EventHub& hub, httplib::Response& response) {
  auto subscription = hub.subscribe();
  response.set_header("Cache-Control", "no-cache");
  response.set_chunked_content_provider(
      "text/event-stream",
      [this, subscription, started = false](std::size_t, httplib::DataSink& sink) mutable {
        if (!started) {
          started = true;
          // Tells this page (only) that its stream is live: events from now on reach it.
          static constexpr std::string_view kHello =
              "retry: 1000\ndata: {\"event\":\"native-host-connected\",\"payload\":{}}\n\n";
          return sink.write(kHello.data(), kHello.size());
        }
        if (stopping || subscription->closed()) {
          sink.done();
          return true;
        }
        std::string chunk;
        if (auto event = subscription->next(kEventKeepAlive)) {
          chunk = "data: " + *event + "\n\n";
        } else {
          chunk = ": keep-alive\n\n";
        }
        return sink.write(chunk.data(), chunk.size());
      },
      [subscription](bool) { subscription->close(); });
}

// Page files: "/<path>" (checked with the browser on every load), or "/v/<version>/<path>" (kept
// by the browser for good while the version is this build's). Each answer carries an entity tag
// of its bytes; a request that names it is answered 304 without a body.
void PageServer::Impl::serve_asset(const httplib::Request& request, httplib::Response& response) {
  std::string_view path = request.path;
  bool versioned = false;
  if (options.assets && path.starts_with(kVersionedPrefix)) {
    const std::string_view rest = path.substr(kVersionedPrefix.size());
    const std::size_t slash = rest.find('/');
    if (slash != std::string_view::npos) {
      versioned = rest.substr(0, slash) == options.assets->version();
      path = rest.substr(slash);
    }
  }
  const std::string name = path == "/" ? "index.html" : std::string(path.substr(1));
  const EmbeddedAsset* asset = options.assets ? options.assets->find(name) : nullptr;
  if (!asset) {
    refuse(response, 404, "Not found");
    return;
  }
  const bool gzip = request.has_header(kAcceptsGzip);
  const std::string etag = "\"" + asset->digest + (gzip ? "-gz\"" : "\"");
  response.set_header("Cache-Control", versioned ? kKeptForever : "no-cache");
  response.set_header("ETag", etag);
  response.set_header("Vary", "Accept-Encoding");
  response.set_header("X-Content-Type-Options", "nosniff");
  response.set_header("X-Frame-Options", "SAMEORIGIN");
  const std::string known = request.get_header_value("If-None-Match");
  if (known == "*" || known.find(etag) != std::string::npos) {
    response.status = 304;
    return;
  }
  if (gzip) {
    response.set_header("Content-Encoding", "gzip");
    response.set_content(reinterpret_cast<const char*>(asset->gzip_bytes.data()), asset->gzip_bytes.size(),
                         std::string(asset->media_type));
    return;
  }
  auto plain = gzip_decompress(asset->gzip_bytes, asset->size);
  if (!plain) {
    refuse(response, 500, "Damaged page asset");
    return;
  }
  response.set_content(std::move(*plain), std::string(asset->media_type));
}

PageServer::PageServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

PageServer::~PageServer() { stop(); }

std::expected<std::unique_ptr<PageServer>, std::string> PageServer::start(PageServerOptions options) {
  auto impl = std::make_unique<Impl>();
  impl->options = std::move(options);
  impl->install_routes();
  int port = -1;
  if (impl->options.preferred_port != 0 && impl->http.bind_to_port("127.0.0.1", impl->options.preferred_port))
    port = impl->options.preferred_port;
  if (port < 0) port = impl->http.bind_to_any_port("127.0.0.1");
  if (port <= 0) return std::unexpected("cannot open the page server on the loopback address");
  impl->http.widen_backlog();
  impl->port = static_cast<std::uint16_t>(port);
  impl->host = "127.0.0.1:" + std::to_string(port);
  impl->origin = "http://" + impl->host;
  Impl* raw = impl.get();
  impl->listener = std::thread([raw] {
    raw->http.listen_after_bind();
    raw->listening_ended = true;
  });
  // The library stops only a loop that is running: a stop before the listener entered its loop
  // would be lost, and joining the listener would wait for ever.
  while (!raw->http.is_running() && !raw->listening_ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return std::unique_ptr<PageServer>(new PageServer(std::move(impl)));
}

std::uint16_t PageServer::port() const { return impl_->port; }
std::string PageServer::origin() const { return impl_->origin; }
std::string PageServer::launch_url() const { return impl_->origin + "/launch?code=" + impl_->launch_code; }

void PageServer::stop() {
  if (!impl_ || impl_->stopping.exchange(true)) return;
  impl_->options.events->close_all();
  impl_->answers.close_all();
  impl_->http.stop_serving();
  if (impl_->listener.joinable()) impl_->listener.join();
}

}  // namespace brennholt::platform
