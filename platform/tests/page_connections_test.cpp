#include "platform/page_connections.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>

namespace brennholt::platform {
namespace {

using namespace std::chrono_literals;

// A raw loopback connection, for clients that misbehave on purpose.
class RawConnection {
 public:
  explicit RawConnection(int port) : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~RawConnection() { ::close(socket_); }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return connected_; }
  bool send(std::string_view text) { return ::send(socket_, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size()); }
  // What arrives within `wait`; empty when nothing did. `closed` tells whether the server
  // closed the connection.
  std::string receive(std::chrono::milliseconds wait, bool* closed = nullptr) {
    std::string text;
    pollfd entry{socket_, POLLIN, 0};
    while (::poll(&entry, 1, static_cast<int>(wait.count())) > 0) {
      char buffer[4096];
      const ssize_t count = ::recv(socket_, buffer, sizeof buffer, 0);
      if (count <= 0) {
        if (closed) *closed = true;
        break;
      }
      text.append(buffer, static_cast<std::size_t>(count));
      wait = 50ms;
    }
    return text;
  }

 private:
  int socket_;
  bool connected_ = false;
};

constexpr std::string_view kPageCookie = "Cookie: s=1";

// A server of two routes on the connection layer, with the given limits; a request whose head
// carries kPageCookie is the page's.
class ConnectionServerTest : public ::testing::Test {
 protected:
  void start(ConnectionLimits limits) {
    server_ = std::make_unique<ConnectionServer>(
        limits, [](std::string_view head) { return head.find("\r\n" + std::string(kPageCookie) + "\r\n") != std::string_view::npos; });
    server_->Get("/hello", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("hello", "text/plain");
    });
    server_->Get("/slow", [](const httplib::Request&, httplib::Response& response) {
      std::this_thread::sleep_for(1500ms);
      response.set_content("slow", "text/plain");
    });
    port_ = server_->bind_to_any_port("127.0.0.1");
    ASSERT_GT(port_, 0);
    server_->widen_backlog();
    listener_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::sleep_for(1ms);
  }
  void TearDown() override {
    if (server_) server_->stop_serving();
    if (listener_.joinable()) listener_.join();
  }
  // A call on a new connection, as the page's (with its cookie) or as any other client's.
  int hello_status(bool page = true, std::chrono::seconds wait = 3s) {
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(wait.count(), 0);
    client.set_connection_timeout(wait.count(), 0);
    if (page) client.set_default_headers({{"Cookie", "s=1"}});
    auto response = client.Get("/hello");
    return response ? response->status : -1;
  }
  static std::string page_request(std::string_view path) {
    return "GET " + std::string(path) + " HTTP/1.1\r\nHost: x\r\n" + std::string(kPageCookie) + "\r\n\r\n";
  }

  std::unique_ptr<ConnectionServer> server_;
  std::thread listener_;
  int port_ = 0;
};

TEST_F(ConnectionServerTest, IdleAndKeptAliveConnectionsHoldNoWorker) {
  start({.min_workers = 1, .max_workers = 2});
  // Ten page connections that made a call and stay open, ten that never say anything.
  std::vector<std::unique_ptr<RawConnection>> open;
  for (int i = 0; i < 10; ++i) {
    auto& kept = open.emplace_back(std::make_unique<RawConnection>(port_));
    ASSERT_TRUE(kept->send(page_request("/hello")));
    EXPECT_NE(kept->receive(3000ms).find("hello"), std::string::npos);
    open.emplace_back(std::make_unique<RawConnection>(port_));
  }
  // Two workers serve a new client meanwhile, and the kept connections' next calls.
  EXPECT_EQ(hello_status(), 200);
  for (std::size_t i = 0; i < open.size(); i += 2) {
    ASSERT_TRUE(open[i]->send(page_request("/hello")));
    EXPECT_NE(open[i]->receive(3000ms).find("hello"), std::string::npos);
  }
}

TEST_F(ConnectionServerTest, SilentAndSlowConnectionsWithoutTheSessionAreClosed) {
  start({.guest_silence = 300ms, .guest_head_deadline = 800ms, .idle_timeout = 5000ms});
  const auto closed_within = [](RawConnection& connection, std::chrono::milliseconds wait) {
    bool closed = false;
    const auto started = std::chrono::steady_clock::now();
    while (!closed && std::chrono::steady_clock::now() - started < wait) {
      connection.send("X");
      connection.receive(100ms, &closed);
    }
    return closed;
  };
  // One header byte every 100 ms never finishes the head in time.
  RawConnection slow(port_);
  ASSERT_TRUE(slow.send("GET /hello HTTP/1.1\r\n"));
  EXPECT_TRUE(closed_within(slow, 3000ms));
  // A client that says nothing is dropped after the silence.
  RawConnection silent(port_);
  bool closed = false;
  silent.receive(3000ms, &closed);
  EXPECT_TRUE(closed);
  // A page connection waits for its next call as long as the idle time-out.
  RawConnection page(port_);
  ASSERT_TRUE(page.send(page_request("/hello")));
  EXPECT_NE(page.receive(3000ms).find("hello"), std::string::npos);
  closed = false;
  page.receive(1500ms, &closed);
  EXPECT_FALSE(closed);
  ASSERT_TRUE(page.send(page_request("/hello")));
  EXPECT_NE(page.receive(3000ms).find("hello"), std::string::npos);
}

TEST_F(ConnectionServerTest, WhenFullTheLongestWaitingConnectionMakesRoom) {
  start({.guest_silence = 10s, .guest_head_deadline = 10s, .max_waiting_guests = 16});
  const auto closed = [](RawConnection& connection, std::chrono::milliseconds wait = 1000ms) {
    bool ended = false;
    connection.receive(wait, &ended);
    return ended;
  };
  std::vector<std::unique_ptr<RawConnection>> open;
  for (int i = 0; i < 16; ++i) {
    open.emplace_back(std::make_unique<RawConnection>(port_));
    std::this_thread::sleep_for(5ms);  // in this order
  }
  // Each new connection beyond the bound closes the one that has waited longest.
  for (std::size_t i = 0; i < 3; ++i) {
    open.emplace_back(std::make_unique<RawConnection>(port_));
    EXPECT_TRUE(closed(*open[i])) << i;
  }
  // A call is served, not refused; page connections do not count.
  RawConnection page(port_);
  ASSERT_TRUE(page.send(page_request("/hello")));
  EXPECT_NE(page.receive(3000ms).find("hello"), std::string::npos);
  EXPECT_EQ(hello_status(false), 200);
  EXPECT_TRUE(closed(*open[3]));
  for (std::size_t i = 4; i < open.size(); ++i) EXPECT_FALSE(closed(*open[i], 20ms)) << i;
}

TEST_F(ConnectionServerTest, OtherClientsNeverDelayThePage) {
  start({.min_workers = 2, .max_workers = 256, .guest_workers = 1});
  // Connections that send their heads one byte at a time, silent ones, and a call without the
  // session that holds the only worker of its pool.
  std::vector<std::unique_ptr<RawConnection>> others;
  for (int i = 0; i < 300; ++i) {
    auto& connection = others.emplace_back(std::make_unique<RawConnection>(port_));
    ASSERT_TRUE(connection->connected());
    ASSERT_TRUE(connection->send("GET /hello HTTP/1.1\r\nHost: x\r\nX-Slow: "));
  }
  for (int i = 0; i < 300; ++i) ASSERT_TRUE(others.emplace_back(std::make_unique<RawConnection>(port_))->connected());
  RawConnection busy(port_);
  ASSERT_TRUE(busy.send("GET /slow HTTP/1.1\r\nHost: x\r\n\r\n"));
  std::this_thread::sleep_for(100ms);
  // The page's calls are answered while the other call still runs.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(hello_status(), 200) << i;
  EXPECT_EQ(busy.receive(0ms), "");
  EXPECT_NE(busy.receive(3000ms).find("slow"), std::string::npos);
}

}  // namespace
}  // namespace brennholt::platform
