/*
 * Serialises an event once and copies the text into a queue for each page. `emit` builds the JSON,
 * `emit_text` offers it to each live subscription through `push`, and a page's reader takes it out
 * with `next`. The hub keeps weak pointers only, so a subscription lives as long as its holder
 * keeps it, and expired entries go at the following send. The hub's lock is taken before a
 * subscription's, never the reverse.
 */
#include "platform/event_hub.hpp"

#include <algorithm>

namespace brennholt::platform {

std::optional<std::string> EventSubscription::next(std::chrono::milliseconds timeout) {
  std::unique_lock guard(lock_);
  ready_.wait_for(guard, timeout, [&] { return closed_ || !pending_.empty(); });
  // Tests the queue instead of the wait's result, because a timeout and a close both end with it
  // empty: closing discards whatever was unread.
  if (pending_.empty()) return std::nullopt;
  std::string text = std::move(pending_.front());
  pending_.pop_front();
  pending_bytes_ -= text.size();
  return text;
}

bool EventSubscription::closed() const {
  std::lock_guard guard(lock_);
  return closed_;
}

void EventSubscription::close() {
  {
    std::lock_guard guard(lock_);
    closed_ = true;
    pending_.clear();
    pending_bytes_ = 0;
  }
  ready_.notify_all();
}

bool EventSubscription::push(const std::string& text, std::size_t max_pending_bytes) {
  {
    std::lock_guard guard(lock_);
    if (closed_) return false;
    // Text that fills the limit exactly still fits, while one event larger than the limit closes
    // even an empty queue.
    if (pending_bytes_ + text.size() > max_pending_bytes) {
      closed_ = true;
      pending_.clear();
      pending_bytes_ = 0;
    } else {
      pending_.push_back(text);
      pending_bytes_ += text.size();
    }
  }
  // Also reached after an overflow, so a waiting reader wakes and finds the stream closed. The
  // result is still true then; the hub erases the entry at its next send, when `closed_` is
  // already set.
  ready_.notify_one();
  return true;
}

void EventHub::emit(std::string_view name, const nlohmann::json& payload) {
  nlohmann::json event = {{"event", name}, {"payload", payload}};
  std::string text;
  try {
    // Replacing invalid UTF-8 keeps a bad engine text from losing the whole event.
    text = event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  } catch (const std::exception&) {
    return;
  }
  emit_text(text);
}

void EventHub::emit_text(const std::string& event_json) {
  std::lock_guard guard(lock_);
  std::erase_if(subscribers_, [&](const std::weak_ptr<EventSubscription>& weak) {
    auto subscription = weak.lock();
    return !subscription || !subscription->push(event_json, kMaxPendingBytes);
  });
}

std::shared_ptr<EventSubscription> EventHub::subscribe() {
  auto subscription = std::make_shared<EventSubscription>();
  std::lock_guard guard(lock_);
  subscribers_.push_back(subscription);
  return subscription;
}

void EventHub::close_all() {
  std::lock_guard guard(lock_);
  for (auto& weak : subscribers_)
    if (auto subscription = weak.lock()) subscription->close();
  subscribers_.clear();
}

std::size_t EventHub::subscriber_count() const {
  std::lock_guard guard(lock_);
  return static_cast<std::size_t>(std::count_if(subscribers_.begin(), subscribers_.end(),
                                                [](const auto& weak) { return !weak.expired(); }));
}

}  // namespace brennholt::platform
