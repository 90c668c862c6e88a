#include "platform/page_connections.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/memory_release.hpp"

namespace brennholt::platform {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Open descriptors the process may hold: connections are bounded per client, but several
// clients and the rest of the program need room beyond one client's bound.
constexpr rlim_t kWantedDescriptors = 8192;

constexpr std::string_view kTooManyConnections =
    "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 20\r\n"
    "Connection: close\r\nRetry-After: 1\r\n\r\nToo many connections";

int poll_one(int descriptor, short events, std::chrono::milliseconds wait) {
  pollfd entry{descriptor, events, 0};
  for (;;) {
    const int ready = ::poll(&entry, 1, static_cast<int>(std::max<std::int64_t>(wait.count(), 0)));
    if (ready >= 0 || errno != EINTR) return ready;
  }
}

std::string address_text(const sockaddr_storage& address, int& port) {
  char text[INET6_ADDRSTRLEN] = {};
  port = 0;
  if (address.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
    port = ntohs(v4.sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    port = ntohs(v6.sin6_port);
  }
  return text;
}

void raise_descriptor_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  const rlim_t wanted = std::min(limit.rlim_max, kWantedDescriptors);
  if (limit.rlim_cur >= wanted) return;
  limit.rlim_cur = wanted;
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

// Worker threads that grow in number, up to a cap, whenever a job arrives and none is idle.
class GrowingPool final : public httplib::TaskQueue {
 public:
  GrowingPool(std::size_t min_workers, std::size_t max_workers) : max_workers_(max_workers) {
    std::lock_guard guard(lock_);
    for (std::size_t i = 0; i < min_workers; ++i) add_worker();
  }
  ~GrowingPool() override { shutdown(); }

  void enqueue(std::function<void()> job) override {
    {
      std::lock_guard guard(lock_);
      if (stopping_) return;
      jobs_.push_back(std::move(job));
      if (idle_ < jobs_.size() && workers_.size() < max_workers_) add_worker();
    }
    wake_.notify_one();
  }

  void shutdown() override {
    {
      std::lock_guard guard(lock_);
      if (stopping_ && workers_.empty()) return;
      stopping_ = true;
    }
    wake_.notify_all();
    std::vector<std::thread> workers;
    {
      std::lock_guard guard(lock_);
      workers.swap(workers_);
    }
    for (auto& worker : workers) worker.join();
  }

 private:
  void add_worker() {
    workers_.emplace_back([this] { work(); });
  }

  void work() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(lock_);
        ++idle_;
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        --idle_;
        if (jobs_.empty()) return;  // stopping, nothing left
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      job();
    }
  }

  const std::size_t max_workers_;
  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> workers_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

}  // namespace

// One accepted connection: its socket, addresses, the bytes read ahead of the parser, and the
// requests it may still make. Closed when the last holder lets go.
struct Connection {
  int socket = -1;
  std::string remote_ip;
  int remote_port = 0;
  std::string local_ip;
  int local_port = 0;
  std::array<char, 4096> buffer{};
  std::size_t buffer_begin = 0;
  std::size_t buffer_end = 0;
  std::size_t requests_left = 0;
  Clock::time_point parked_at;
  // A read that timed out or ran past the request's deadline: the request could not be read
  // whole, and the connection ends after its answer.
  bool timed_out = false;
  std::function<void()> on_close;

  ~Connection() {
    ::shutdown(socket, SHUT_RDWR);
    ::close(socket);
    if (on_close) on_close();
  }
  bool has_buffered_bytes() const { return buffer_begin < buffer_end; }
};

namespace {

// The parser's view of a connection during one request: buffered reads that wait at most the
// read time-out and never past the request's deadline, writes that wait at most the write
// time-out.
class ConnectionStream final : public httplib::Stream {
 public:
  ConnectionStream(Connection& connection, const ConnectionLimits& limits)
      : connection_(connection), limits_(limits) {}

  bool is_readable() const override {
    if (connection_.has_buffered_bytes()) return true;
    return poll_one(connection_.socket, POLLIN, read_wait()) > 0;
  }
  bool is_writable() const override {
    return poll_one(connection_.socket, POLLOUT, limits_.write_timeout) > 0;
  }

  ssize_t read(char* out, std::size_t size) override {
    if (!connection_.has_buffered_bytes()) {
      if (!is_readable()) {
        connection_.timed_out = true;
        return -1;
      }
      const ssize_t count = recv_some(connection_.buffer.data(), connection_.buffer.size());
      if (count <= 0) return count;
      connection_.buffer_begin = 0;
      connection_.buffer_end = static_cast<std::size_t>(count);
    }
    const std::size_t count = std::min(size, connection_.buffer_end - connection_.buffer_begin);
    std::memcpy(out, connection_.buffer.data() + connection_.buffer_begin, count);
    connection_.buffer_begin += count;
    transferred_ += count;
    return static_cast<ssize_t>(count);
  }

  ssize_t write(const char* data, std::size_t size) override {
    if (!is_writable()) return -1;
    for (;;) {
      const ssize_t sent = ::send(connection_.socket, data, size, MSG_NOSIGNAL);
      if (sent > 0) transferred_ += static_cast<std::size_t>(sent);
      if (sent >= 0 || errno != EINTR) return sent;
    }
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    ip = connection_.remote_ip;
    port = connection_.remote_port;
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    ip = connection_.local_ip;
    port = connection_.local_port;
  }
  socket_t socket() const override { return connection_.socket; }

  // Bytes of the request read and of its answer sent.
  std::size_t transferred() const { return transferred_; }

 private:
  // The read time-out, shortened to what is left of the request's deadline; the deadline starts
  // with the first read of the request.
  std::chrono::milliseconds read_wait() const {
    const auto now = Clock::now();
    if (!deadline_) deadline_ = now + limits_.request_deadline;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline_ - now);
    return std::clamp(left, 0ms, limits_.read_timeout);
  }

  ssize_t recv_some(char* out, std::size_t size) const {
    for (;;) {
      const ssize_t count = ::recv(connection_.socket, out, size, 0);
      if (count >= 0 || errno != EINTR) return count;
    }
  }

  Connection& connection_;
  const ConnectionLimits& limits_;
  mutable std::optional<Clock::time_point> deadline_;
  std::size_t transferred_ = 0;
};

}  // namespace

struct ConnectionServer::State {
  ConnectionLimits limits;
  ConnectionServer* server = nullptr;
  GrowingPool* pool = nullptr;  // owned by the server's listening loop
  std::atomic<bool> stopping{false};

  std::mutex clients_lock;
  std::map<std::string, std::size_t> open_per_client;

  // Parked connections: waiting for their next request without a thread.
  std::mutex parked_lock;
  std::vector<std::shared_ptr<Connection>> parked;
  int wake = -1;
  std::thread parker;

  ~State() {
    if (wake >= 0) ::close(wake);
  }

  bool admit(const std::string& client) {
    std::lock_guard guard(clients_lock);
    std::size_t& open = open_per_client[client];
    if (open >= limits.max_connections_per_client) return false;
    ++open;
    return true;
  }

  void release(const std::string& client) {
    std::lock_guard guard(clients_lock);
    auto it = open_per_client.find(client);
    if (it != open_per_client.end() && --it->second == 0) open_per_client.erase(it);
  }

  void wake_parker() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wake, &one, sizeof one);
  }

  void park(std::shared_ptr<Connection> connection) {
    connection->parked_at = Clock::now();
    {
      std::lock_guard guard(parked_lock);
      if (stopping) return;  // dropping the last holder closes it
      parked.push_back(std::move(connection));
    }
    wake_parker();
  }

  void dispatch(std::shared_ptr<Connection> connection) {
    GrowingPool* workers = pool;
    if (stopping || workers == nullptr) return;
    workers->enqueue([this, connection = std::move(connection)]() mutable { serve(std::move(connection)); });
  }

  // Serves requests while the connection has them ready, then parks it.
  void serve(std::shared_ptr<Connection> connection) {
    while (!stopping && connection->requests_left > 0) {
      if (!connection->has_buffered_bytes() && poll_one(connection->socket, POLLIN, 0ms) <= 0) {
        park(std::move(connection));
        return;
      }
      ConnectionStream stream(*connection, limits);
      bool closed = false;
      const bool last = --connection->requests_left == 0;
      const bool served = server->process_request(stream, last, closed, nullptr);
      // The request and its answer are freed by now.
      release_memory_after_call(stream.transferred());
      if (!served || closed || connection->timed_out) return;
    }
  }

  // Waits on the parked connections: one that becomes readable (or is closed by its client)
  // goes back to a worker, one idle past the idle time-out is closed.
  void run_parker() {
    std::vector<pollfd> entries;
    std::vector<std::shared_ptr<Connection>> watched;
    while (!stopping) {
      {
        std::lock_guard guard(parked_lock);
        watched = parked;
      }
      entries.assign(1, pollfd{wake, POLLIN, 0});
      auto next_expiry = Clock::now() + 1s;
      for (const auto& connection : watched) {
        entries.push_back(pollfd{connection->socket, POLLIN, 0});
        next_expiry = std::min(next_expiry, connection->parked_at + limits.idle_timeout);
      }
      const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next_expiry - Clock::now()) + 1ms;
      const int ready = ::poll(entries.data(), entries.size(), static_cast<int>(std::max(wait, 0ms).count()));
      if (ready < 0 && errno != EINTR) break;
      if (entries[0].revents != 0) {
        std::uint64_t count = 0;
        [[maybe_unused]] const auto read = ::read(wake, &count, sizeof count);
      }
      const auto now = Clock::now();
      std::vector<std::shared_ptr<Connection>> ready_connections;
      {
        std::lock_guard guard(parked_lock);
        for (std::size_t i = 0; i < watched.size(); ++i) {
          const bool readable = entries[i + 1].revents != 0;
          const bool expired = now - watched[i]->parked_at >= limits.idle_timeout;
          if (!readable && !expired) continue;
          auto it = std::find(parked.begin(), parked.end(), watched[i]);
          if (it == parked.end()) continue;
          if (readable) ready_connections.push_back(*it);
          parked.erase(it);
        }
      }
      watched.clear();
      for (auto& connection : ready_connections) dispatch(std::move(connection));
    }
    std::lock_guard guard(parked_lock);
    parked.clear();
  }
};

ConnectionServer::ConnectionServer(ConnectionLimits limits) : state_(std::make_shared<State>()) {
  raise_descriptor_limit();
  state_->limits = limits;
  state_->server = this;
  state_->wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  State* state = state_.get();
  new_task_queue = [state] {
    auto* pool = new GrowingPool(state->limits.min_workers, state->limits.max_workers);
    state->pool = pool;
    return pool;
  };
  state_->parker = std::thread([state] { state->run_parker(); });
}

ConnectionServer::~ConnectionServer() { stop_serving(); }

void ConnectionServer::widen_backlog() { ::listen(svr_sock_, SOMAXCONN); }

void ConnectionServer::stop_serving() {
  if (state_->stopping.exchange(true)) return;
  state_->wake_parker();
  if (state_->parker.joinable()) state_->parker.join();
  stop();
}

bool ConnectionServer::process_and_close_socket(socket_t sock) {
  auto connection = std::make_shared<Connection>();
  connection->socket = sock;
  connection->requests_left = state_->limits.max_requests_per_connection;
  // Headers and body go out in separate writes; small answers must not wait for the client's
  // delayed acknowledgement.
  const int on = 1;
  ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (::getpeername(sock, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    connection->remote_ip = address_text(address, connection->remote_port);
  length = sizeof address;
  if (::getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    connection->local_ip = address_text(address, connection->local_port);

  if (!state_->admit(connection->remote_ip)) {
    [[maybe_unused]] const auto sent =
        ::send(sock, kTooManyConnections.data(), kTooManyConnections.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    return true;  // the connection closes here
  }
  connection->on_close = [state = state_, client = connection->remote_ip] { state->release(client); };
  state_->serve(std::move(connection));
  return true;
}

}  // namespace brennholt::platform
