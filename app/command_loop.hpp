#pragma once
// The one thread on which page calls are dispatched, in the order they arrive; the small
// commands run here to their end before the next call is taken.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/page_call.hpp"

namespace brennholt::app {

class CommandLoop {
 public:
  // `handler` answers true when it took the call; an untaken call is rejected as not found.
  explicit CommandLoop(std::function<bool(platform::PageCall)> handler);
  ~CommandLoop();

  void post(platform::PageCall call);

 private:
  void run();

  std::function<bool(platform::PageCall)> handler_;
  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<platform::PageCall> queue_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace brennholt::app
