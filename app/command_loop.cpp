/*
 * Feeds queued calls to the handler on one thread, holding the lock only around the queue so that
 * calls can be posted while a handler runs.
 */
#include "app/command_loop.hpp"

#include "app/dispatcher.hpp"

namespace brennholt::app {

CommandLoop::CommandLoop(std::function<bool(platform::PageCall)> handler)
    : handler_(std::move(handler)), thread_([this] { run(); }) {}

CommandLoop::~CommandLoop() {
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void CommandLoop::post(platform::PageCall call) {
  {
    std::lock_guard guard(lock_);
    queue_.push_back(std::move(call));
  }
  wake_.notify_one();
}

void CommandLoop::run() {
  std::unique_lock guard(lock_);
  for (;;) {
    wake_.wait(guard, [&] { return stopping_ || !queue_.empty(); });
    // Stopping alone does not end the loop: calls still queued at destruction are handled first.
    if (queue_.empty()) return;
    platform::PageCall call = std::move(queue_.front());
    queue_.pop_front();
    guard.unlock();
    // Name and reply are copied because the call is moved away before a refusal needs them.
    const std::string name = call.command;
    auto reply = call.reply;
    if (!handler_(std::move(call))) reply.reject(command_not_found(name));
    guard.lock();
  }
}

}  // namespace brennholt::app
