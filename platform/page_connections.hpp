#pragma once
// Connection handling of the page transport, on top of cpp-httplib's request parsing and
// routing. A thread serves a connection only while one of its requests is being read,
// answered or streamed:
//  - connections waiting for their next request (keep-alive) or for their first byte are
//    parked on one poll thread, so idle or silent connections pin no worker;
//  - every read waits at most a read time-out for new bytes, and a request must arrive in
//    full within a deadline counted from its first byte, so a client that sends its headers
//    slowly loses the connection instead of holding a worker for good; writes wait at most a
//    write time-out for room;
//  - the worker pool grows up to a cap when every worker is busy (the pages' event streams
//    hold one each), instead of queueing new calls behind them;
//  - connections open from one client address are bounded: beyond the bound a new
//    connection gets an immediate 503 and is closed, instead of waiting in a queue;
//  - the listening queue is as long as the system allows, so bursts of new connections are
//    not reset.

#include <chrono>
#include <cstddef>
#include <memory>

#include <httplib.h>

namespace brennholt::platform {

struct ConnectionLimits {
  std::chrono::milliseconds read_timeout{5000};
  std::chrono::milliseconds request_deadline{20000};
  std::chrono::milliseconds write_timeout{5000};
  std::chrono::milliseconds idle_timeout{30000};
  std::size_t max_connections_per_client = 1024;
  std::size_t min_workers = 8;
  std::size_t max_workers = 256;
  std::size_t max_requests_per_connection = 1000;
};

class ConnectionServer : public httplib::Server {
 public:
  explicit ConnectionServer(ConnectionLimits limits = {});
  ~ConnectionServer() override;

  // Lengthens the listening queue of the bound socket; call after binding.
  void widen_backlog();
  // Closes the parked connections and stops the server.
  void stop_serving();

  struct State;

 private:
  bool process_and_close_socket(socket_t sock) override;
  std::shared_ptr<State> state_;
};

}  // namespace brennholt::platform
