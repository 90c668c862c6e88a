#pragma once
// Events from the native side to every open page: a name and a JSON payload, fanned out to
// each page's event stream. Sending never waits for a page and never fails the sender.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace brennholt::platform {

// One page's stream: the serialised events it has not read yet.
class EventSubscription {
 public:
  // The next event's JSON text, or nothing after the timeout or once closed.
  std::optional<std::string> next(std::chrono::milliseconds timeout);
  bool closed() const;
  void close();

 private:
  friend class EventHub;
  bool push(const std::string& text, std::size_t max_pending_bytes);

  mutable std::mutex lock_;
  std::condition_variable ready_;
  std::deque<std::string> pending_;
  std::size_t pending_bytes_ = 0;
  bool closed_ = false;
};

class EventHub {
 public:
  // A page that stops reading is dropped once this much is waiting for it.
  static constexpr std::size_t kMaxPendingBytes = std::size_t{256} << 20;

  // Sends {"event": name, "payload": payload} to every subscription. Not-finite numbers become null.
  void emit(std::string_view name, const nlohmann::json& payload);
  // Sends an already serialised event object.
  void emit_text(const std::string& event_json);

  std::shared_ptr<EventSubscription> subscribe();
  void close_all();
  std::size_t subscriber_count() const;

 private:
  mutable std::mutex lock_;
  std::vector<std::weak_ptr<EventSubscription>> subscribers_;
};

}  // namespace brennholt::platform
