#include "platform/page_connections.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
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
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/memory_release.hpp"

namespace brennholt::platform {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Open descriptors the process may hold: the waiting connections take at most half of them,
// the page's connections and the rest of the program the other half.
constexpr rlim_t kWantedDescriptors = 8192;
constexpr std::size_t kFewestWaitingGuests = 16;
// How often the collecting thread looks for connections past their time.
constexpr auto kSweepInterval = 100ms;
constexpr std::size_t kReadChunk = 16 * 1024;
constexpr std::string_view kHeadEnd = "\r\n\r\n";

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

// The descriptors the process may now hold, after raising its limit as far as allowed.
rlim_t raise_descriptor_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
  const rlim_t wanted = std::min(limit.rlim_max, kWantedDescriptors);
  if (limit.rlim_cur < wanted) {
    const rlim_t before = limit.rlim_cur;
    limit.rlim_cur = wanted;
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return before;
  }
  return limit.rlim_cur;
}

// Worker threads that grow in number, up to a cap, whenever a job arrives and none is idle.
class GrowingPool {
 public:
  GrowingPool(std::size_t min_workers, std::size_t max_workers) : max_workers_(std::max<std::size_t>(max_workers, 1)) {
    std::lock_guard guard(lock_);
    for (std::size_t i = 0; i < min_workers; ++i) add_worker();
  }
  ~GrowingPool() { shutdown(); }

  void enqueue(std::function<void()> job) {
    {
      std::lock_guard guard(lock_);
      if (stopping_) return;
      jobs_.push_back(std::move(job));
      if (idle_ < jobs_.size() && workers_.size() < max_workers_) add_worker();
    }
    wake_.notify_one();
  }

  void shutdown() {
    {
      std::lock_guard guard(lock_);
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

// cpp-httplib hands every accepted socket to its task queue; this one takes it over at once on
// the accepting thread, which only registers it with the collecting thread.
class HandOverAtOnce final : public httplib::TaskQueue {
 public:
  void enqueue(std::function<void()> job) override { job(); }
  void shutdown() override {}
};

}  // namespace

struct Connection;
using Waiting = std::list<std::shared_ptr<Connection>>;

// One accepted connection: its socket, addresses, the bytes read ahead of the parser, and the
// requests it may still make. Closed when the last holder lets go.
struct Connection {
  int socket = -1;
  std::string remote_ip;
  int remote_port = 0;
  std::string local_ip;
  int local_port = 0;
  std::string bytes;           // read ahead of the parser, from `consumed` on
  std::size_t consumed = 0;
  std::size_t scanned = 0;     // bytes already searched for the end of the head
  std::size_t requests_left = 0;
  bool page = false;           // has shown the session
  // A read that timed out or ran past the request's deadline: the request could not be read
  // whole, and the connection ends after its answer.
  bool timed_out = false;
  // While the collecting thread holds it:
  Clock::time_point waiting_since;
  std::optional<Clock::time_point> first_byte;
  bool counted_as_guest = false;  // when it began to wait
  Waiting::iterator place;

  ~Connection() {
    ::shutdown(socket, SHUT_RDWR);
    ::close(socket);
  }
  bool has_buffered_bytes() const { return consumed < bytes.size(); }
  std::size_t buffered() const { return bytes.size() - consumed; }
  void drop_consumed() {
    bytes.erase(0, consumed);
    scanned -= std::min(scanned, consumed);
    consumed = 0;
  }
  // The complete head at the front of the buffer, if there is one.
  std::optional<std::string_view> head() {
    const std::string_view text = std::string_view(bytes).substr(consumed);
    const std::size_t from = scanned > consumed + 3 ? scanned - consumed - 3 : 0;
    const std::size_t end = text.find(kHeadEnd, from);
    scanned = bytes.size();
    if (end == std::string_view::npos) return std::nullopt;
    scanned = consumed;  // the next head starts a new search
    return text.substr(0, end + kHeadEnd.size());
  }
};

namespace {

// The parser's view of a connection during one request: buffered reads that wait at most the
// read time-out and never past the request's deadline, writes that wait at most the write
// time-out.
class ConnectionStream final : public httplib::Stream {
 public:
  ConnectionStream(Connection& connection, const ConnectionLimits& limits)
      : connection_(connection), limits_(limits), deadline_(Clock::now() + limits.request_deadline) {}

  bool is_readable() const override {
    if (connection_.has_buffered_bytes()) return true;
    return poll_one(connection_.socket, POLLIN, read_wait()) > 0;
  }
  bool is_writable() const override {
    return poll_one(connection_.socket, POLLOUT, limits_.write_timeout) > 0;
  }

  ssize_t read(char* out, std::size_t size) override {
    if (!connection_.has_buffered_bytes()) {
      connection_.bytes.clear();
      connection_.consumed = connection_.scanned = 0;
      if (!is_readable()) {
        connection_.timed_out = true;
        return -1;
      }
      // A large read goes straight to the parser; small ones read ahead, so that the parser's
      // byte-wise reads cost no call each.
      if (size >= kReadChunk) {
        const ssize_t direct = recv_some(out, size);
        if (direct > 0) transferred_ += static_cast<std::size_t>(direct);
        return direct;
      }
      std::array<char, kReadChunk> chunk;
      const ssize_t count = recv_some(chunk.data(), chunk.size());
      if (count <= 0) return count;
      connection_.bytes.assign(chunk.data(), static_cast<std::size_t>(count));
    }
    const std::size_t count = std::min(size, connection_.buffered());
    std::memcpy(out, connection_.bytes.data() + connection_.consumed, count);
    connection_.consumed += count;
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
  // The read time-out, shortened to what is left of the request's deadline.
  std::chrono::milliseconds read_wait() const {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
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
  const Clock::time_point deadline_;
  std::size_t transferred_ = 0;
};

}  // namespace

struct ConnectionServer::State {
  ConnectionLimits limits;
  SessionCheck shows_session;
  ConnectionServer* server = nullptr;
  std::atomic<bool> stopping{false};
  GrowingPool page_workers;
  GrowingPool guest_workers;

  // Connections handed to the collecting thread: new ones and those back from a worker.
  std::mutex incoming_lock;
  std::vector<std::shared_ptr<Connection>> incoming;
  int wake = -1;
  int events = -1;
  std::thread collector;

  // The collecting thread's own: connections collecting their next head, longest waiting first.
  Waiting waiting;
  std::size_t waiting_guests = 0;

  State(ConnectionLimits given, SessionCheck check)
      : limits(given),
        shows_session(std::move(check)),
        page_workers(given.min_workers, given.max_workers),
        guest_workers(1, given.guest_workers) {}

  ~State() {
    if (wake >= 0) ::close(wake);
    if (events >= 0) ::close(events);
  }

  void wake_collector() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wake, &one, sizeof one);
  }

  // Hands the connection to the collecting thread for its next head.
  void collect(std::shared_ptr<Connection> connection) {
    {
      std::lock_guard guard(incoming_lock);
      if (stopping) return;  // dropping the last holder closes it
      incoming.push_back(std::move(connection));
    }
    wake_collector();
  }

  // Hands a connection whose head is complete to its pool.
  void dispatch(std::shared_ptr<Connection> connection) {
    if (stopping) return;
    GrowingPool& pool = connection->page ? page_workers : guest_workers;
    pool.enqueue([this, connection = std::move(connection)]() mutable { serve(std::move(connection)); });
  }

  // Whether the head at the front of the buffer is complete; the first that shows the session
  // makes the connection the page's.
  bool head_ready(Connection& connection) {
    const auto head = connection.head();
    if (!head) return false;
    if (!connection.page && shows_session(*head)) connection.page = true;
    return true;
  }

  // Serves requests while their heads are complete, then hands the connection back.
  void serve(std::shared_ptr<Connection> connection) {
    while (!stopping && connection->requests_left > 0) {
      const bool was_page = connection->page;
      if (!head_ready(*connection)) {
        connection->drop_consumed();
        collect(std::move(connection));
        return;
      }
      if (connection->page != was_page) {
        dispatch(std::move(connection));
        return;
      }
      ConnectionStream stream(*connection, limits);
      bool closed = false;
      const bool last = --connection->requests_left == 0;
      const std::size_t resident_before = resident_bytes();
      const bool served = server->process_request(stream, last, closed, nullptr);
      // The request and its answer are freed by now.
      release_memory_after_call(resident_before, stream.transferred());
      if (!served || closed || connection->timed_out) return;
    }
  }

  // --- the collecting thread ---

  // Takes the connection off the waiting list; it closes unless the caller holds it.
  void withdraw(Connection& connection) {
    ::epoll_ctl(events, EPOLL_CTL_DEL, connection.socket, nullptr);
    if (connection.counted_as_guest) --waiting_guests;
    waiting.erase(connection.place);
  }

  void take(std::shared_ptr<Connection> connection, Clock::time_point now) {
    if (head_ready(*connection)) {
      dispatch(std::move(connection));
      return;
    }
    if (!connection->page && waiting_guests >= limits.max_waiting_guests) {
      // Full: the guest that has waited longest makes room.
      const auto oldest = std::find_if(waiting.begin(), waiting.end(), [](const auto& c) { return c->counted_as_guest; });
      if (oldest != waiting.end()) withdraw(**oldest);
    }
    connection->waiting_since = now;
    connection->first_byte.reset();
    if (connection->has_buffered_bytes()) connection->first_byte = now;
    epoll_event interest{};
    interest.events = EPOLLIN | EPOLLRDHUP;
    interest.data.ptr = connection.get();
    if (::epoll_ctl(events, EPOLL_CTL_ADD, connection->socket, &interest) != 0) return;
    connection->counted_as_guest = !connection->page;
    if (connection->counted_as_guest) ++waiting_guests;
    Connection& taken = *connection;
    taken.place = waiting.insert(waiting.end(), std::move(connection));
  }

  // Reads one chunk of what arrived (more waits for the next round, so a body that follows
  // the head stays with the system until a worker reads it); the connection goes to a worker
  // once its head is complete.
  void on_readable(Connection& connection, Clock::time_point now) {
    std::array<char, kReadChunk> chunk;
    ssize_t count = 0;
    do {
      count = ::recv(connection.socket, chunk.data(), chunk.size(), MSG_DONTWAIT);
    } while (count < 0 && errno == EINTR);
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (count <= 0) {
      withdraw(connection);
      return;
    }
    if (!connection.first_byte) connection.first_byte = now;
    connection.bytes.append(chunk.data(), static_cast<std::size_t>(count));
    if (head_ready(connection)) {
      auto held = *connection.place;
      withdraw(connection);
      dispatch(std::move(held));
      return;
    }
    if (connection.buffered() > limits.max_head_bytes) withdraw(connection);
  }

  bool expired(const Connection& connection, Clock::time_point now) const {
    if (connection.page) {
      return connection.first_byte ? now - *connection.first_byte >= limits.request_deadline
                                   : now - connection.waiting_since >= limits.idle_timeout;
    }
    if (!connection.first_byte && now - connection.waiting_since >= limits.guest_silence) return true;
    return now - connection.waiting_since >= limits.guest_head_deadline;
  }

  void sweep(Clock::time_point now) {
    for (auto it = waiting.begin(); it != waiting.end();) {
      Connection& connection = **it++;
      if (expired(connection, now)) withdraw(connection);
    }
  }

  void run_collector() {
    std::array<epoll_event, 256> ready;
    auto next_sweep = Clock::now() + kSweepInterval;
    while (!stopping) {
      std::vector<std::shared_ptr<Connection>> arrived;
      {
        std::lock_guard guard(incoming_lock);
        arrived.swap(incoming);
      }
      auto now = Clock::now();
      for (auto& connection : arrived) take(std::move(connection), now);
      const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next_sweep - now) + 1ms;
      const int count = ::epoll_wait(events, ready.data(), static_cast<int>(ready.size()),
                                     static_cast<int>(std::max(wait, 0ms).count()));
      if (count < 0 && errno != EINTR) break;
      now = Clock::now();
      for (int i = 0; i < count; ++i) {
        if (ready[static_cast<std::size_t>(i)].data.ptr == nullptr) {
          std::uint64_t signals = 0;
          [[maybe_unused]] const auto read = ::read(wake, &signals, sizeof signals);
          continue;
        }
        // Only this connection's own event can close it within the round: the pointer is live.
        on_readable(*static_cast<Connection*>(ready[static_cast<std::size_t>(i)].data.ptr), now);
      }
      if (now >= next_sweep) {
        sweep(now);
        next_sweep = now + kSweepInterval;
      }
    }
    waiting.clear();
    std::lock_guard guard(incoming_lock);
    incoming.clear();
  }
};

ConnectionServer::ConnectionServer(ConnectionLimits limits, SessionCheck shows_session) {
  const rlim_t descriptors = raise_descriptor_limit();
  limits.max_waiting_guests =
      std::clamp<std::size_t>(static_cast<std::size_t>(descriptors / 2), kFewestWaitingGuests, limits.max_waiting_guests);
  state_ = std::make_shared<State>(limits, std::move(shows_session));
  state_->server = this;
  state_->wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  state_->events = ::epoll_create1(EPOLL_CLOEXEC);
  epoll_event wake{};
  wake.events = EPOLLIN;
  wake.data.ptr = nullptr;
  ::epoll_ctl(state_->events, EPOLL_CTL_ADD, state_->wake, &wake);
  new_task_queue = [] { return new HandOverAtOnce; };
  // The library's default also sets SO_REUSEPORT, which lets a second program bind the port
  // this one listens on and take a share of the page's connections. SO_REUSEADDR alone still
  // lets a restart take back its kept port while old connections linger in TIME_WAIT.
  set_socket_options([](socket_t socket) {
    const int yes = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  State* state = state_.get();
  state_->collector = std::thread([state] { state->run_collector(); });
}

ConnectionServer::~ConnectionServer() { stop_serving(); }

void ConnectionServer::widen_backlog() { ::listen(svr_sock_, SOMAXCONN); }

void ConnectionServer::stop_serving() {
  if (state_->stopping.exchange(true)) return;
  state_->wake_collector();
  if (state_->collector.joinable()) state_->collector.join();
  stop();
  state_->page_workers.shutdown();
  state_->guest_workers.shutdown();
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
  state_->collect(std::move(connection));
  return true;
}

}  // namespace brennholt::platform
