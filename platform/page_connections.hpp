#pragma once
// Connection handling of the page transport, on top of cpp-httplib's request parsing and
// routing. Every local process can connect to the loopback port, so other connections must
// never lock the page out:
//  - a connection's request head (request line and headers) is collected by one thread that
//    waits on all connections at once; a worker takes the connection only when the head is
//    complete, so idle, silent or slowly sending connections pin no worker;
//  - a head that shows the session cookie (the page's) goes to the page's own pool of
//    workers, which grows up to a cap when every worker is busy (the pages' event streams
//    hold one each); any other request to a small pool of its own, which the page never
//    waits for. A connection that showed the cookie once stays the page's;
//  - a connection that has not shown the cookie is closed when it sends no byte within
//    `guest_silence`, or has not completed its head within `guest_head_deadline`; at most
//    `max_waiting_guests` of them wait at once, and a new one beyond that closes the one that
//    has waited longest. None is refused, and none delays the page;
//  - the page's connections wait `idle_timeout` for their next request; once a head is
//    complete, every read of the body waits at most the read time-out, the request must
//    arrive in full within a deadline, and writes wait at most the write time-out;
//  - the listening queue is as long as the system allows, so bursts of new connections are
//    not reset.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

#include <httplib.h>

namespace brennholt::platform {

struct ConnectionLimits {
  std::chrono::milliseconds guest_silence{2000};
  std::chrono::milliseconds guest_head_deadline{5000};
  std::size_t max_waiting_guests = 4096;  // lowered to half the descriptors the process may hold
  std::chrono::milliseconds idle_timeout{30000};
  std::chrono::milliseconds read_timeout{5000};
  std::chrono::milliseconds request_deadline{20000};
  std::chrono::milliseconds write_timeout{5000};
  std::size_t max_head_bytes = 64 * 1024;
  std::size_t min_workers = 8;
  std::size_t max_workers = 256;
  std::size_t guest_workers = 4;
  std::size_t max_requests_per_connection = 1000;
};

// Whether a complete request head (request line and header lines, up to the blank line) shows
// the page's session.
using SessionCheck = std::function<bool(std::string_view head)>;

class ConnectionServer : public httplib::Server {
 public:
  ConnectionServer(ConnectionLimits limits, SessionCheck shows_session);
  ~ConnectionServer() override;

  // Lengthens the listening queue of the bound socket; call after binding.
  void widen_backlog();
  // Closes the waiting connections, stops the server and ends its workers.
  void stop_serving();

  struct State;

 private:
  bool process_and_close_socket(socket_t sock) override;
  std::shared_ptr<State> state_;
};

}  // namespace brennholt::platform
