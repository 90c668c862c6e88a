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

// A server of one route on the connection layer, with the given limits.
class ConnectionServerTest : public ::testing::Test {
 protected:
  void start(ConnectionLimits limits) {
    server_ = std::make_unique<ConnectionServer>(limits);
    server_->Get("/hello", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("hello", "text/plain");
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
  int hello_status() {
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(3, 0);
    client.set_connection_timeout(3, 0);
    auto response = client.Get("/hello");
    return response ? response->status : -1;
  }

  std::unique_ptr<ConnectionServer> server_;
  std::thread listener_;
  int port_ = 0;
};

TEST_F(ConnectionServerTest, IdleAndKeptAliveConnectionsHoldNoWorker) {
  start({.min_workers = 1, .max_workers = 2});
  // Ten connections that made a call and stay open, ten that never say anything.
  std::vector<std::unique_ptr<RawConnection>> open;
  for (int i = 0; i < 10; ++i) {
    auto& kept = open.emplace_back(std::make_unique<RawConnection>(port_));
    ASSERT_TRUE(kept->send("GET /hello HTTP/1.1\r\nHost: x\r\n\r\n"));
    EXPECT_NE(kept->receive(3000ms).find("hello"), std::string::npos);
    open.emplace_back(std::make_unique<RawConnection>(port_));
  }
  // Two workers serve a new client meanwhile, and the kept connections' next calls.
  EXPECT_EQ(hello_status(), 200);
  for (std::size_t i = 0; i < open.size(); i += 2) {
    ASSERT_TRUE(open[i]->send("GET /hello HTTP/1.1\r\nHost: x\r\n\r\n"));
    EXPECT_NE(open[i]->receive(3000ms).find("hello"), std::string::npos);
  }
}

TEST_F(ConnectionServerTest, SlowHeadersLoseTheConnectionAtTheDeadline) {
  start({.read_timeout = 200ms, .request_deadline = 600ms, .min_workers = 1, .max_workers = 4});
  RawConnection slow(port_);
  ASSERT_TRUE(slow.send("GET /hello HTTP/1.1\r\n"));
  bool closed = false;
  // One header byte every 100 ms never finishes the request in time.
  for (int i = 0; i < 60 && !closed; ++i) {
    slow.send("X");
    slow.receive(100ms, &closed);
  }
  EXPECT_TRUE(closed);
  // A client that stops sending altogether is dropped after the read time-out.
  RawConnection silent(port_);
  ASSERT_TRUE(silent.send("GET /hello HTTP/1.1\r\nHost: x\r\n"));
  closed = false;
  silent.receive(3000ms, &closed);
  EXPECT_TRUE(closed);
}

TEST_F(ConnectionServerTest, ConnectionsBeyondTheBoundAreRefusedAtOnce) {
  start({.max_connections_per_client = 4});
  std::vector<std::unique_ptr<RawConnection>> open;
  for (int i = 0; i < 4; ++i) open.emplace_back(std::make_unique<RawConnection>(port_));
  // The server counts a connection once it has taken it; a call on each makes sure of that.
  for (auto& connection : open) {
    ASSERT_TRUE(connection->send("GET /hello HTTP/1.1\r\nHost: x\r\n\r\n"));
    EXPECT_NE(connection->receive(3000ms).find("hello"), std::string::npos);
  }
  RawConnection refused(port_);
  bool closed = false;
  const std::string answer = refused.receive(3000ms, &closed);
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 503")) << answer;
  EXPECT_TRUE(closed);
  // A closed connection makes room again.
  open.pop_back();
  int status = -1;
  for (int i = 0; i < 100 && status != 200; ++i) {
    std::this_thread::sleep_for(20ms);
    status = hello_status();
  }
  EXPECT_EQ(status, 200);
}

TEST_F(ConnectionServerTest, ManySlowConnectionsDoNotHoldBackCalls) {
  start({.min_workers = 2, .max_workers = 256});
  std::vector<std::unique_ptr<RawConnection>> slow;
  for (int i = 0; i < 100; ++i) {
    auto& connection = slow.emplace_back(std::make_unique<RawConnection>(port_));
    ASSERT_TRUE(connection->connected());
    ASSERT_TRUE(connection->send("GET /hello HTTP/1.1\r\nHost: x\r\nX-Slow: "));
  }
  for (int i = 0; i < 20; ++i) EXPECT_EQ(hello_status(), 200) << i;
}

}  // namespace
}  // namespace brennholt::platform
