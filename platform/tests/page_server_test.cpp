/*
 * Drives a running page server over loopback HTTP, as the page and as other local clients would,
 * and checks sessions, refusals, command calls, late answers, downloads, assets and the event
 * stream. The fixture starts a fresh server for each test on an archive of one file. A test trades
 * the launch address for a cookie in sign_in and sends its calls with the headers of own_page. The
 * server passes accepted calls to handle, which picks its answer by the command's name and gives
 * it at once or, for "slow", from a thread of its own.
 */
#include "platform/page_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>

namespace brennholt::platform {
namespace {

using namespace std::chrono_literals;

std::string single_asset_archive(const std::string& path, const std::string& content) {
  const AssetSource files[] = {{path, content}};
  return *pack_asset_archive(files);
}

// A running server whose command calls go to `handle`, and a client holding the session.
class PageServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    archive_ = *AssetArchive::open({reinterpret_cast<const std::byte*>(blob_.data()), blob_.size()});
    auto started = PageServer::start({.preferred_port = 0, .assets = &archive_, .events = &events_,
                                      .on_call = [this](PageCall call) { handle(std::move(call)); }});
    ASSERT_TRUE(started) << started.error();
    server_ = std::move(*started);
    // The client keeps no cookies between requests, so a request belongs to the session only where
    // a test passes the cookie itself.
    client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->port());
    client_->set_read_timeout(5, 0);
  }
  // The server stops before the loop because handle appends to answering_, which must not grow
  // while it is walked. The joins are needed since destroying a thread that is still joinable ends
  // the program.
  void TearDown() override {
    server_->stop();
    for (auto& t : answering_) t.join();
  }

  // Spends the launch code and returns the cookie's name=value pair without its attributes, as a
  // Cookie header wants it: "a=1; HttpOnly" becomes "a=1". The client does not follow redirects by
  // default, so the 303 and its headers can be read here. The code opens one session only, so a
  // test can call this once.
  std::string sign_in() {
    const std::string launch = server_->launch_url();
    auto response = client_->Get(launch.substr(launch.find("/launch")));
    EXPECT_EQ(response->status, 303);
    const std::string cookie = response->get_header_value("Set-Cookie");
    EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);
    EXPECT_NE(cookie.find("SameSite=Strict"), std::string::npos);
    return cookie.substr(0, cookie.find(';'));
  }

  // Gives the headers a command call needs to be accepted. The origin is asked of the running
  // server because it changes with the port.
  httplib::Headers own_page(const std::string& cookie) {
    return {{"Cookie", cookie}, {"X-Brennholt-Call", "1"}, {"Origin", server_->origin()}};
  }

  // Counts the call before looking at its name, so a test can prove that a refused request never
  // got this far. Names without a branch of their own are echoed with their arguments, which shows
  // what the server decoded.
  void handle(PageCall call) {
    ++calls_;
    if (call.command == "slow") {
      // The call is captured by copy because handle returns long before the 300 ms are over, and
      // the thread still needs the reply.
      answering_.emplace_back([call] {
        std::this_thread::sleep_for(300ms);
        call.reply.resolve(R"({"late":true})");
      });
    } else if (call.command == "save") {
      // The file is attached before the resolve, since the answer carries what was attached by
      // then.
      call.reply.attach_download({"Plan für Blech.svg", "<svg/>"});
      call.reply.resolve(R"({"saved":true})");
    } else if (call.command == "fails") {
      call.reply.reject("Blocked external URL");
    } else {
      call.reply.resolve(nlohmann::json{{"command", call.command}, {"args", call.args}}.dump());
    }
  }

  // Members are destroyed in reverse order, so these bytes, the archive and the event hub must
  // stay declared before the server, which is given pointers to the latter two.
  std::string blob_ = single_asset_archive("index.html", "<p>workbench</p>");
  AssetArchive archive_;
  std::atomic<int> calls_{0};
  EventHub events_;
  std::unique_ptr<PageServer> server_;
  std::unique_ptr<httplib::Client> client_;
  std::vector<std::thread> answering_;
};

// A second program asking for the port this one listens on gets another port, never a share
// of this one's connections; once this one has stopped, the port is free again at once.
TEST_F(PageServerTest, ASecondServerNeverSharesTheKeptPort) {
  const std::uint16_t kept = server_->port();
  auto second = PageServer::start({.preferred_port = kept, .assets = &archive_, .events = &events_,
                                   .on_call = [](PageCall) {}});
  ASSERT_TRUE(second) << second.error();
  EXPECT_NE((*second)->port(), kept);
  (*second)->stop();
  // TearDown stops this server again, so stop has to bear a second call.
  server_->stop();
  auto again = PageServer::start({.preferred_port = kept, .assets = &archive_, .events = &events_,
                                  .on_call = [](PageCall) {}});
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ((*again)->port(), kept);
  (*again)->stop();
}

TEST_F(PageServerTest, TheLaunchCodeOpensOneSessionOnce) {
  EXPECT_EQ(client_->Get("/index.html")->status, 403);
  // A wrong code and a wrong method must not use up the real code: the sign_in below still
  // succeeds.
  EXPECT_EQ(client_->Get("/launch?code=0000")->status, 403);
  EXPECT_EQ(client_->Post("/launch", "x", "text/plain")->status, 405);
  const std::string cookie = sign_in();
  auto page = client_->Get("/index.html", {{"Cookie", cookie}});
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->body, "<p>workbench</p>");
  // The address is asked for again after the sign-in, and the code it then holds must be refused
  // as well.
  const std::string launch = server_->launch_url();
  EXPECT_EQ(client_->Get(launch.substr(launch.find("/launch")))->status, 403);
}

TEST_F(PageServerTest, OtherLocalConnectionsNeverLockThePageOut) {
  const std::string cookie = sign_in();
  // More silent connections from the loopback address than the page ever opens, and a few
  // whose heads never end; then the page calls on new connections of its own.
  const auto open_raw = [this] {
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(server_->port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    return socket;
  };
  std::vector<int> others;
  for (int i = 0; i < 1100; ++i) others.push_back(open_raw());
  for (int i = 0; i < 50; ++i) {
    others.push_back(open_raw());
    const std::string head = "GET /index.html HTTP/1.1\r\nHost: " + server_->origin().substr(7) + "\r\nX-Slow: ";
    ::send(others.back(), head.data(), head.size(), MSG_NOSIGNAL);
  }
  for (int i = 0; i < 10; ++i) {
    httplib::Client fresh("127.0.0.1", server_->port());
    fresh.set_read_timeout(5, 0);
    auto answer = fresh.Post("/invoke/ui_language_get", own_page(cookie), "{}", "application/json");
    ASSERT_TRUE(answer) << i;
    EXPECT_EQ(answer->status, 200) << i;
  }
  // A request without the session is answered, but by workers of its own.
  EXPECT_EQ(client_->Get("/index.html")->status, 403);
  for (const int socket : others) ::close(socket);
}

TEST_F(PageServerTest, CallsAreAnsweredWithTheirResultOrError) {
  const std::string cookie = sign_in();
  // The %20 at the end must reach the handler as a space, decoded but not trimmed. The arguments
  // are passed on as raw text, so the echoed JSON holds them as a string rather than an object.
  auto ok = client_->Post("/invoke/ui_language_get%20", own_page(cookie), R"({"a":1})", "application/json");
  ASSERT_EQ(ok->status, 200);
  EXPECT_EQ(nlohmann::json::parse(ok->body), (nlohmann::json{{"command", "ui_language_get "}, {"args", R"({"a":1})"}}));
  auto failed = client_->Post("/invoke/fails", own_page(cookie), "{}", "application/json");
  EXPECT_EQ(failed->status, 400);
  EXPECT_EQ(failed->body, "Blocked external URL");
}

TEST_F(PageServerTest, RefusesCallsFromAnythingButTheOwnPage) {
  const std::string cookie = sign_in();
  struct Case {
    const char* what;
    httplib::Headers headers;
  };
  // The last three rows carry the right cookie and the call header, so their refusal has to come
  // from the Origin, Sec-Fetch-Site or Host value alone.
  const Case cases[] = {
      {"no secret", {{"X-Brennholt-Call", "1"}}},
      {"wrong secret", {{"Cookie", "bh_session=00"}, {"X-Brennholt-Call", "1"}}},
      {"no call header", {{"Cookie", cookie}}},
      {"foreign origin", {{"Cookie", cookie}, {"X-Brennholt-Call", "1"}, {"Origin", "http://evil.example"}}},
      {"cross-site fetch", {{"Cookie", cookie}, {"X-Brennholt-Call", "1"}, {"Sec-Fetch-Site", "cross-site"}}},
      {"foreign host", {{"Cookie", cookie}, {"X-Brennholt-Call", "1"}, {"Host", "evil.example:80"}}},
  };
  for (const Case& c : cases) {
    auto response = client_->Post("/invoke/counted", c.headers, "{}", "application/json");
    EXPECT_EQ(response->status, 403) << c.what;
    auto together = client_->Post("/invoke", c.headers, "counted 2\n{}", "application/octet-stream");
    EXPECT_EQ(together->status, 403) << c.what << " (calls made together)";
  }
  // A 403 alone would not show that the command did not run; the counter does.
  EXPECT_EQ(calls_, 0);
  auto foreign_host = client_->Get("/index.html", {{"Cookie", cookie}, {"Host", "localhost.evil:1"}});
  EXPECT_EQ(foreign_host->status, 403);
}

TEST_F(PageServerTest, ALongCallIsAnnouncedAndFetchedLater) {
  const std::string cookie = sign_in();
  std::string announcements;
  std::thread reader([&] {
    httplib::Client stream("127.0.0.1", server_->port());
    stream.set_read_timeout(5, 0);
    stream.Get("/replies", {{"Cookie", cookie}}, [&](const char* data, std::size_t n) {
      announcements.append(data, n);
      // Returning false ends the request. The search covers all text so far, because an
      // announcement may arrive split over several chunks.
      return announcements.find("\"reply\"") == std::string::npos;
    });
  });
  std::this_thread::sleep_for(100ms);  // the stream is open before the call
  auto pending = client_->Post("/invoke/slow", own_page(cookie), "{}", "application/json");
  ASSERT_EQ(pending->status, 202);
  const std::string id = nlohmann::json::parse(pending->body).at("pending");
  // The command still sleeps, so this gives 204. Asking too early does not use up the answer,
  // which is fetched below with 200 and is gone after that.
  EXPECT_EQ(client_->Get("/reply/" + id, own_page(cookie))->status, 204);
  // The reader ends once the announcement is there, so after the join the text can be read without
  // a lock and the answer is ready.
  reader.join();
  EXPECT_NE(announcements.find(R"(data: {"reply":")" + id + "\"}"), std::string::npos) << announcements;
  auto answer = client_->Get("/reply/" + id, own_page(cookie));
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(answer->body, R"({"late":true})");
  EXPECT_EQ(client_->Get("/reply/" + id, own_page(cookie))->status, 404);
}

TEST_F(PageServerTest, CallsMadeTogetherAreAnsweredInOrderInOneResponse) {
  const std::string cookie = sign_in();
  // The argument texts hold a line break, a space and a multi-byte character: lengths are bytes.
  const std::string body = "echo 11\n{\"a\":\"x y\"}fails 2\n{}slow 2\n{}save 2\n{}ui%20get 17\n{\"b\":\"\nä\",\"c\":1}";
  // A call is its name, a space, the byte length of its arguments, a line feed and the arguments,
  // with nothing before the next call. The last length is 17 for 16 characters, because ä takes
  // two bytes in UTF-8.
  auto response = client_->Post("/invoke", own_page(cookie), body, "application/octet-stream");
  ASSERT_EQ(response->status, 200);
  const std::string& text = response->body;
  // An answer is framed as status, length, download token or "-", a line feed and the body. The
  // pending id and the token differ from run to run, so both are cut out first and the full
  // expected text is built around them.
  const std::size_t pending_at = text.find("202 ");
  ASSERT_NE(pending_at, std::string::npos) << text;
  const std::size_t pending_body = text.find('\n', pending_at) + 1;
  // The pending object has no object inside it, so the first closing brace is its end.
  const std::string id = nlohmann::json::parse(text.substr(pending_body, text.find('}', pending_body) + 1 - pending_body)).at("pending");
  // The length 14 is that of {"saved":true} and no other 200 answer here is that short, so this
  // finds the save's frame. The 7 skips the searched text itself, up to the token.
  const std::size_t token_at = text.find("200 14 ") + 7;
  const std::string token = text.substr(token_at, 32);
  // nlohmann::json writes object keys in sorted order, so "args" comes before "command" whatever
  // order handle gave them in.
  const std::string echo = R"({"args":"{\"a\":\"x y\"}","command":"echo"})";
  const std::string named = R"({"args":"{\"b\":\"\nä\",\"c\":1}","command":"ui get"})";
  const std::string pending = "{\"pending\":\"" + id + "\"}";
  EXPECT_EQ(text, "200 " + std::to_string(echo.size()) + " -\n" + echo + "400 20 -\nBlocked external URL" + "202 " +
                      std::to_string(pending.size()) + " -\n" + pending + "200 14 " + token + "\n{\"saved\":true}" + "200 " +
                      std::to_string(named.size()) + " -\n" + named);
  EXPECT_EQ(client_->Get("/download/" + token, own_page(cookie))->body, "<svg/>");
  // Longer than the 300 ms the slow command sleeps, so its answer is there to fetch.
  std::this_thread::sleep_for(400ms);
  EXPECT_EQ(client_->Get("/reply/" + id, own_page(cookie))->body, R"({"late":true})");
}

TEST_F(PageServerTest, MalformedCallsMadeTogetherAreRefusedWhole) {
  const std::string cookie = sign_in();
  // In turn: no call at all, two bytes promised but one present, no length, no name, a length with
  // a letter, a negative length, and text left over after a complete call.
  for (const char* body : {"", "echo 2\n{", "echo\n{}", " 2\n{}", "echo 2x\n{}", "echo -1\n{}", "echo 2\n{}tail"}) {
    auto response = client_->Post("/invoke", own_page(cookie), body, "application/octet-stream");
    EXPECT_EQ(response->status, 400) << body;
    EXPECT_EQ(response->body, "Malformed command calls") << body;
  }
  // The last body begins with a well-formed call, so a count of zero shows that no call runs
  // before the whole body has been read.
  EXPECT_EQ(calls_, 0);
}

TEST_F(PageServerTest, AnAnswerHandsItsDownloadToTheOwnPageOnce) {
  const std::string cookie = sign_in();
  auto answer = client_->Post("/invoke/save", own_page(cookie), "{}", "application/json");
  ASSERT_EQ(answer->status, 200);
  EXPECT_EQ(answer->body, R"({"saved":true})");
  const std::string token = answer->get_header_value(PageServer::kDownloadsHeader);
  ASSERT_EQ(token.size(), 32u);
  // get_header_value gives an empty text for an absent header, so this stands for an answer
  // without a download.
  EXPECT_EQ(client_->Post("/invoke/plain", own_page(cookie), "{}", "application/json")->get_header_value(PageServer::kDownloadsHeader), "");

  // Only the own page may fetch it: the checks of a command call.
  EXPECT_EQ(client_->Get("/download/" + token, {{"Cookie", cookie}})->status, 403);
  EXPECT_EQ(client_->Get("/download/" + token, {{"X-Brennholt-Call", "1"}})->status, 403);
  // The two refused requests must not have used up the token; only this fetch does, as the 404 at
  // the end shows.
  auto file = client_->Get("/download/" + token, own_page(cookie));
  ASSERT_EQ(file->status, 200);
  EXPECT_EQ(file->body, "<svg/>");
  EXPECT_EQ(file->get_header_value("Content-Type"), "image/svg+xml");
  // The name travels percent-encoded; this client decodes header values as it reads them.
  EXPECT_EQ(file->get_header_value(PageServer::kFileNameHeader), "Plan für Blech.svg");
  EXPECT_EQ(file->get_header_value("Content-Disposition"), "attachment; filename*=UTF-8''Plan für Blech.svg");
  EXPECT_EQ(client_->Get("/download/" + token, own_page(cookie))->status, 404);
}

TEST_F(PageServerTest, AssetsComeCompressedWhenTheClientTakesIt) {
  const std::string cookie = sign_in();
  auto compressed = client_->Get("/", {{"Cookie", cookie}, {"Accept-Encoding", "gzip, br"}});
  // The client decompresses by itself; the header shows what travelled.
  EXPECT_EQ(compressed->get_header_value("Content-Encoding"), "gzip");
  EXPECT_EQ(compressed->body, "<p>workbench</p>");
  EXPECT_EQ(client_->Get("/nothing.js", {{"Cookie", cookie}})->status, 404);
}

TEST_F(PageServerTest, PagesOpenUnderTheBuildVersionAndTheBrowserKeepsThem) {
  const std::string launch = server_->launch_url();
  auto signed_in = client_->Get(launch.substr(launch.find("/launch")));
  // The sign-in is done by hand here because the test needs the Location header, which sign_in
  // does not return.
  const std::string cookie = signed_in->get_header_value("Set-Cookie").substr(0, signed_in->get_header_value("Set-Cookie").find(';'));
  const std::string entry = "/v/" + archive_.version() + "/index.html";
  EXPECT_EQ(signed_in->get_header_value("Location"), entry);
  ASSERT_EQ(archive_.version().size(), 16u);

  struct Case {
    std::string path;
    std::string cache;
  };
  // The version in the third path has the length of a real one but another value. The file is
  // still served, only without the promise to keep it for a year (31536000 seconds are 365 days).
  const Case cases[] = {
      {entry, "private, max-age=31536000, immutable"},
      {"/index.html", "no-cache"},
      // Another build's version is no promise: checked on every load, like a plain address.
      {"/v/0123456789abcdef/index.html", "no-cache"},
  };
  for (const Case& c : cases) {
    auto page = client_->Get(c.path, {{"Cookie", cookie}});
    ASSERT_EQ(page->status, 200) << c.path;
    EXPECT_EQ(page->body, "<p>workbench</p>") << c.path;
    EXPECT_EQ(page->get_header_value("Cache-Control"), c.cache) << c.path;
    const std::string etag = page->get_header_value("ETag");
    // The eighteen characters include the quotes that ETag syntax requires, so the value can be
    // sent back unchanged in If-None-Match.
    EXPECT_EQ(etag.size(), 18u) << c.path;
    auto again = client_->Get(c.path, {{"Cookie", cookie}, {"If-None-Match", etag}});
    EXPECT_EQ(again->status, 304) << c.path;
    EXPECT_EQ(again->body, "") << c.path;
  }
  // The compressed and the plain bytes are told apart.
  auto compressed = client_->Get(entry, {{"Cookie", cookie}, {"Accept-Encoding", "gzip"}});
  EXPECT_NE(compressed->get_header_value("ETag"), client_->Get(entry, {{"Cookie", cookie}})->get_header_value("ETag"));
  EXPECT_EQ(client_->Get("/v/" + archive_.version() + "/missing.js", {{"Cookie", cookie}})->status, 404);
}

TEST_F(PageServerTest, EventStreamSaysHelloAndCarriesEvents) {
  const std::string cookie = sign_in();
  std::string received;
  std::thread reader([&] {
    httplib::Client stream("127.0.0.1", server_->port());
    stream.set_read_timeout(5, 0);
    stream.Get("/events", {{"Cookie", cookie}}, [&](const char* data, std::size_t n) {
      received.append(data, n);
      return received.find("\"late-event\"") == std::string::npos;
    });
  });
  // Waits up to a second (100 times 10 ms) for the stream to subscribe, since an event emitted
  // before that would find no subscriber and the reader would miss it.
  for (int i = 0; i < 100 && events_.subscriber_count() == 0; ++i) std::this_thread::sleep_for(10ms);
  // The event goes straight into the hub the server was started with, so its arrival shows that
  // the stream is fed from there.
  events_.emit("late-event", {{"jobId", "a"}});
  reader.join();
  EXPECT_NE(received.find(R"(data: {"event":"native-host-connected","payload":{}})"), std::string::npos);
  EXPECT_NE(received.find(R"(data: {"event":"late-event","payload":{"jobId":"a"}})"), std::string::npos);
}

}  // namespace
}  // namespace brennholt::platform
