/*
 * Settles a page call once, through state held by a shared pointer. Downloads gather there until
 * the first answer takes them, fulfils the future and releases the callback; later answers and
 * downloads are dropped.
 */
#include "platform/page_call.hpp"

namespace brennholt::platform {

struct ReplyChannel::State {
  std::mutex lock;
  bool answered = false;
  std::promise<CallAnswer> promise;
  // Must stay declared after `promise`, which it is initialised from.
  std::shared_future<CallAnswer> future = promise.get_future().share();
  std::function<void()> then;
  std::vector<PageDownload> downloads;
};

ReplyChannel::ReplyChannel() : state_(std::make_shared<State>()) {}

void ReplyChannel::answer(CallAnswer a) const {
  std::function<void()> then;
  {
    std::lock_guard guard(state_->lock);
    if (state_->answered) return;
    state_->answered = true;
    // A failed answer does not receive the gathered files; they are discarded below.
    if (a.ok) a.downloads = std::move(state_->downloads);
    state_->downloads.clear();
    state_->promise.set_value(std::move(a));
    then = std::move(state_->then);
  }
  // Runs outside the lock, so the callback may use this channel without deadlocking.
  if (then) then();
}

void ReplyChannel::when_answered(std::function<void()> then) const {
  {
    std::lock_guard guard(state_->lock);
    if (!state_->answered) {
      // One callback is kept: registering again before the answer replaces it.
      state_->then = std::move(then);
      return;
    }
  }
  then();
}

void ReplyChannel::attach_download(PageDownload file) const {
  std::lock_guard guard(state_->lock);
  if (!state_->answered) state_->downloads.push_back(std::move(file));
}

bool ReplyChannel::answered() const {
  std::lock_guard guard(state_->lock);
  return state_->answered;
}

std::shared_future<CallAnswer> ReplyChannel::future() const { return state_->future; }

}  // namespace brennholt::platform
